#include "fixture.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "qpopupmenu.h"
#include "shell.h"
#include "zapplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

// bench_listing [--qdir] [--runs N] [DIR]: the file list on a folder of 100 000 files and
// 1 000 folders (built in DIR on the first run), side by side with `ls -lA` of it.
namespace {

int runs = 3;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template<typename F> double timeMs(F f)
{
    std::vector<double> t;
    f(); // warm: the first run fills caches, as a second listing of a folder would find them
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        f();
        t.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(t);
}

void setTz(bool set)
{
    if (set)
        qputenv("TZ", "Europe/Berlin");
    else
        qunsetenv("TZ");
    tzset();
}

int sortItem(My_Widget &w, const char *text)
{
    auto *m = w.findChild<QPopupMenu *>(QStringLiteral("sort_menu"));
    for (int i = 0; i < m->count(); ++i)
        if (m->text(m->idAt(i)) == QLatin1String(text))
            return m->idAt(i);
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    ZApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool withQDir = args.removeAll(QStringLiteral("--qdir")) > 0;
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size()) {
        runs = std::max(1, args.at(i + 1).toInt());
        args.remove(i, 2);
    }
    const QString dir
        = args.isEmpty() ? QDir::tempPath() + QStringLiteral("/tarnel-bench") : args.first();
    if (!Fixture::ensure(dir, false)) {
        std::fprintf(stderr, "bench_listing: cannot build the fixture in %s\n", qPrintable(dir));
        return 1;
    }
    const QString flat = Fixture::flatDir(dir);

    // An application folder of its own, so the benchmark touches no one's settings.
    QTemporaryDir appDir;
    QDir::setCurrent(appDir.path());
    QDir().mkpath(appDir.path() + QStringLiteral("/small"));
    QFile sys(appDir.path() + QStringLiteral("/system.txt"));
    if (!sys.open(QIODevice::WriteOnly))
        return 1;
    sys.write("PassWord::\r\nHide::1\r\nTaxis::0\r\nwindow::1\r\nclick::0\r\nFile::"
              + QFile::encodeName(appDir.path()) + "/small\r\n");
    sys.close();

    My_Widget w;
    w.show();
    QElapsedTimer exposing;
    exposing.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && exposing.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    My_ListBox *list = w.listBox();

    const double ls = timeMs([&] {
        Shell::run(QStringLiteral("ls -lA ") + Shell::word(flat) + QStringLiteral(" >/dev/null"));
    });
    std::printf("folder: %s (%d files, %d folders; hidden entries listed)\n", qPrintable(flat),
                Fixture::FlatFiles, Fixture::FlatFolders);
    std::printf("median of %d warm runs\n\n", runs);
    std::printf("%-34s %10s %8s\n", "", "ms", "x ls -lA");
    std::printf("%-34s %10.1f %8.2f\n", "ls -lA", ls, 1.0);

    struct Sort {
        const char *item;
        const char *label;
        QDir::SortFlags flags;
    };
    const Sort sorts[] = {{"ByName", "name", QDir::Name},
                          {"ByTime", "time", QDir::Time},
                          {"BySize", "size", QDir::Size}};
    double worst = 0;
    for (bool tz : {true, false}) {
        setTz(tz);
        for (const Sort &s : sorts) {
            w.menuSelect(sortItem(w, s.item));
            const double t = timeMs([&] {
                w.qListBox(flat);
                list->viewport()->repaint(); // the first screen of rows, painted
            });
            worst = std::max(worst, t / ls);
            std::printf("qListBox by %-5s TZ %-5s + paint %10.1f %8.2f\n", s.label,
                        tz ? "set" : "unset", t, t / ls);
        }
        if (withQDir) {
            for (const Sort &s : sorts) {
                const double t = timeMs([&] {
                    QDir d(flat, QString(), s.flags | QDir::DirsFirst | QDir::IgnoreCase,
                           QDir::AllEntries | QDir::Hidden);
                    (void)d.entryList();
                });
                std::printf("QDir::entryList by %-5s TZ %-5s %10.1f %8.2f\n", s.label,
                            tz ? "set" : "unset", t, t / ls);
            }
        }
    }
    setTz(true);

    // One screen and one page of scrolling on the listed folder (by name).
    w.menuSelect(sortItem(w, "ByName"));
    w.qListBox(flat);
    list->viewport()->repaint();
    std::vector<double> paints, pages;
    const int visible = list->numItemsVisible();
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer clock;
        clock.start();
        list->viewport()->repaint();
        paints.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        list->setTopItem(list->topItem() + visible);
        list->viewport()->repaint();
        pages.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("\n%-34s %10.2f (%d rows)\n", "paint one screen", median(paints), visible);
    std::printf("%-34s %10.2f (max %.2f)\n", "scroll one page", median(pages),
                *std::max_element(pages.begin(), pages.end()));
    std::printf("\nworst listing: %.2f x ls -lA (target 0.40)\n", worst);
    return 0;
}
