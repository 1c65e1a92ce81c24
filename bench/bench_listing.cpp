#include "f_file_6_n.h"
#include "fixture.h"
#include "fmy_listbox.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "qpopupmenu.h"
#include "shell.h"
#include "zapplication.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

// bench_listing [--qdir] [--runs N] [DIR]: the file list and the multi-select window on a
// folder of 100 000 files and 1 000 folders (built in DIR on the first run), side by side
// with `ls -lA` of it.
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

int itemOf(QPopupMenu *m, const char *text)
{
    for (int i = 0; i < m->count(); ++i)
        if (m->text(m->idAt(i)) == QLatin1String(text))
            return m->idAt(i);
    return -1;
}

int sortItem(My_Widget &w, const char *text)
{
    return itemOf(w.findChild<QPopupMenu *>(QStringLiteral("sort_menu")), text);
}

void waitExposed(QWidget &w)
{
    QElapsedTimer exposing;
    exposing.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && exposing.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

struct Spread {
    double min, median, max;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

// The multi-select window on the folder: opened (listed and its first screen painted) in
// turn with `ls -lA`, each pair giving one ratio; then its commands on the 101 000 rows.
double benchMultiSelect(My_Widget &w, const QString &flat)
{
    std::printf("\nmulti-select window, opened until its first screen is painted, "
                "%d pairs with ls -lA\n",
                runs);
    std::printf("%-28s %8s %8s %8s %8s %8s %8s\n", "", "ms", "ls ms", "x min", "x median", "x max",
                "");
    struct Sort {
        const char *item;
        const char *label;
    };
    const Sort sorts[] = {{"ByName", "name"}, {"ByTime", "time"}, {"BySize", "size"}};
    double worst = 0;
    for (bool tz : {true, false}) {
        setTz(tz);
        for (const Sort &s : sorts) {
            w.menuSelect(sortItem(w, s.item)); // stores Taxis, which the window reads
            std::vector<double> opened, ls, ratios;
            for (int i = 0; i <= runs; ++i) {
                QElapsedTimer clock;
                clock.start();
                Shell::run(QStringLiteral("ls -lA ") + Shell::word(flat)
                           + QStringLiteral(" >/dev/null"));
                const double l = double(clock.nsecsElapsed()) / 1e6;
                clock.restart();
                auto win = std::make_unique<F_File_6_N>(&w, QStringLiteral("Copy file"), flat, 1);
                win->show();
                waitExposed(*win);
                win->listBox()->viewport()->repaint();
                const double t = double(clock.nsecsElapsed()) / 1e6;
                win.reset(); // not timed: the main window drops a closed one later
                if (i == 0)
                    continue; // warm
                opened.push_back(t);
                ls.push_back(l);
                ratios.push_back(t / l);
            }
            const Spread r = spread(ratios);
            worst = std::max(worst, r.median);
            std::printf("opened by %-5s TZ %-5s    %8.1f %8.1f %8.2f %8.2f %8.2f\n", s.label,
                        tz ? "set" : "unset", median(opened), median(ls), r.min, r.median, r.max);
        }
    }
    setTz(true);
    w.menuSelect(sortItem(w, "ByName"));

    // The commands as the user gives them, each until the screen is painted again.
    F_File_6_N win(&w, QStringLiteral("Copy file"), flat, 1);
    win.show();
    waitExposed(win);
    FMy_ListBox *list = win.listBox();
    auto *menu = win.findChild<QPopupMenu *>(QStringLiteral("select_menu"));
    auto *box = win.findChild<QCheckBox *>(QStringLiteral("FCheck"));
    const auto choose = [&](const char *text) { menu->actionFor(itemOf(menu, text))->trigger(); };
    struct Command {
        const char *label;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"\"Sel All\"", [&] { choose("Sel All"); }},
        {"\" Sel 1 \"", [&] { choose(" Sel 1 "); }},
        {"\" UnSel \"", [&] { choose(" UnSel "); }},
        {"\"FCheck\" tapped", [&] { box->click(); }},
        {"Enter on a row", [&] { QMetaObject::invokeMethod(&win, "Open"); }},
        {"paint one screen", [] {}},
    };
    std::printf("\n%d rows; ms until the screen is painted, over 50 runs\n", list->count());
    std::printf("%-28s %8s %8s %8s\n", "", "min", "median", "max");
    for (const Command &c : commands) {
        std::vector<double> t;
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer clock;
            clock.start();
            c.run();
            list->viewport()->repaint();
            t.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        const Spread r = spread(t);
        std::printf("%-28s %8.2f %8.2f %8.2f\n", c.label, r.min, r.median, r.max);
    }
    return worst;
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

    const double worstSelect = benchMultiSelect(w, flat);
    std::printf("\nworst multi-select opening (median of its pairs): %.2f x ls -lA (target 0.40)\n",
                worstSelect);
    return 0;
}
