#include "f_file_6_n.h"
#include "fixture.h"
#include "fmy_listbox.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "pairs.h"
#include "qpopupmenu.h"
#include "zapplication.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

// bench_listing [--qdir] [--runs N] [DIR]: the file list and the multi-select window on a
// folder of 100 000 files and 1 000 folders (built in DIR on the first run), each listing in
// turn with `ls -lA` of it and with the `ls` that does the same work in the same order:
// `ls -A` by name (it reads no file status, nor does a listing by name), `ls -lAt` by time,
// `ls -lAS` by size. Then the main window while a folder of 300 000 entries is read.
namespace {

int runs = 5;

// The listing must take at most this much of ls's time: the median of the pairs, and
// every single pair.
constexpr double TargetMedian = 0.25;
constexpr double TargetPair = 0.30;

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

// A folder that takes long is read off the window's thread: wait until its rows are in.
template<typename W> void waitListed(W &w)
{
    while (w.isReading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

struct Order {
    const char *item; // the "Arrange " item
    const char *label;
    QDir::SortFlags flags;
    const char *ls; // the ls that sorts the same way
};
const Order orders[] = {{"ByName", "name", QDir::Name, "ls -A"},
                        {"ByTime", "time", QDir::Time, "ls -lAt"},
                        {"BySize", "size", QDir::Size, "ls -lAS"}};

bool worstMet = true;

// Prints one row: the listing's median, then its ratio to each ls as min / median / max.
void printRow(const QString &label, const std::vector<std::vector<double>> &t, bool judged)
{
    const Bench::Spread a = Bench::spread(Bench::ratios(t[1], t[0]));
    const Bench::Spread b = Bench::spread(Bench::ratios(t[1], t[2]));
    bool met = a.median <= TargetMedian && a.max <= TargetPair;
    if (judged) // by name the matching ls reads no status: no target against it
        met = met && b.median <= TargetMedian && b.max <= TargetPair;
    worstMet = worstMet && met;
    std::printf("%-26s %7.1f %7.1f %5.2f %5.2f %5.2f %7.1f %5.2f %5.2f %5.2f  %s\n",
                qPrintable(label), Bench::median(t[1]), Bench::median(t[0]), a.min, a.median, a.max,
                Bench::median(t[2]), b.min, b.median, b.max, met ? "met" : "NOT MET");
}

void printHead(const char *what)
{
    std::printf("\n%s, %d pairs after a warm one, ms and ratios (min median max)\n", what, runs);
    std::printf("%-26s %7s %7s %17s %7s %17s\n", "", "ms", "ls -lA", "x ls -lA", "ls same",
                "x ls same order");
}

std::function<void()> shellJob(const QString &command)
{
    return [command] { Bench::shellMs(command); };
}

// Each order with TZ set and unset: the listing in turn with ls -lA and the matching ls.
void benchOrders(My_Widget &w, const QString &flat, const char *what,
                 const std::function<void()> &listing)
{
    printHead(what);
    for (bool tz : {true, false}) {
        setTz(tz);
        for (const Order &o : orders) {
            w.menuSelect(sortItem(w, o.item)); // stores Taxis, which the windows read
            const QString dir = QLatin1Char(' ') + Bench::quoted(flat);
            const auto t = Bench::interleave(
                {shellJob(QStringLiteral("ls -lA") + dir + QStringLiteral(" >/dev/null")), listing,
                 shellJob(QLatin1String(o.ls) + dir + QStringLiteral(" >/dev/null"))},
                runs);
            printRow(QStringLiteral("by %1 TZ %2, vs %3")
                         .arg(QLatin1String(o.label),
                              tz ? QStringLiteral("set") : QStringLiteral("unset"),
                              QLatin1String(o.ls).mid(3)),
                     t, o.flags != QDir::Name);
        }
    }
    setTz(true);
    w.menuSelect(sortItem(w, "ByName"));
}

void benchQDir(const QString &flat)
{
    std::printf("\nQDir::entryList, the same filter and sort flags, %d pairs with ls -lA\n", runs);
    for (bool tz : {true, false}) {
        setTz(tz);
        for (const Order &o : orders) {
            const auto t = Bench::interleave(
                {shellJob(QStringLiteral("ls -lA ") + Bench::quoted(flat)
                          + QStringLiteral(" >/dev/null")),
                 [&] {
                     QDir d(flat, QString(), o.flags | QDir::DirsFirst | QDir::IgnoreCase,
                            QDir::AllEntries | QDir::Hidden);
                     (void)d.entryList();
                 }},
                runs);
            const Bench::Spread r = Bench::spread(Bench::ratios(t[1], t[0]));
            std::printf("by %-5s TZ %-5s %10.1f ms  x ls -lA %5.2f %5.2f %5.2f\n", o.label,
                        tz ? "set" : "unset", Bench::median(t[1]), r.min, r.median, r.max);
        }
    }
    setTz(true);
}

// The multi-select window's commands on the 101 000 rows, each until the screen is painted.
void benchSelectCommands(My_Widget &w, const QString &flat)
{
    F_File_6_N win(&w, QStringLiteral("Copy file"), flat, 1);
    win.show();
    waitExposed(win);
    waitListed(win);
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
    std::printf("\nmulti-select window, %d rows; ms until the screen is painted, over 50 runs\n",
                list->count());
    std::printf("%-28s %8s %8s %8s\n", "", "min", "median", "max");
    for (const Command &c : commands) {
        std::vector<double> t;
        for (int i = 0; i < 50; ++i)
            t.push_back(Bench::timeMs([&] {
                c.run();
                list->viewport()->repaint();
            }));
        const Bench::Spread r = Bench::spread(t);
        std::printf("%-28s %8.2f %8.2f %8.2f\n", c.label, r.min, r.median, r.max);
    }
}

// A folder of 300 000 entries (hard links to a few files, made once) for the window's pause.
QString ensureHuge(const QString &dir)
{
    const QString huge = dir + QStringLiteral("/huge");
    if (QFile::exists(huge + QStringLiteral("/.done")))
        return huge;
    QDir().mkpath(huge);
    const QByteArray d = QFile::encodeName(huge);
    QByteArray base;
    for (int i = 0; i < 300000; ++i) {
        if (i % 60000 == 0) { // below ext4's limit of links to one file
            base = d + "/.base" + QByteArray::number(i / 60000);
            QFile f(QFile::decodeName(base));
            if (!f.open(QIODevice::WriteOnly))
                return QString();
        }
        if (::link(base.constData(), (d + "/entry " + QByteArray::number(i)).constData()) != 0
            && errno != EEXIST)
            return QString();
    }
    QFile done(huge + QStringLiteral("/.done"));
    return done.open(QIODevice::WriteOnly) ? huge : QString();
}

// The main window while the folder of 300 000 entries is read: how long the call that
// starts the listing holds the window, and the longest the event loop does not turn (a key
// pressed meanwhile waits at most that long) until the rows are shown; in turn with ls -lA.
void benchWindowWhileReading(My_Widget &w, const QString &huge)
{
    std::printf("\nthe main window while %s (300 000 entries) is read, %d pairs with ls -lA\n",
                qPrintable(huge), runs);
    std::printf("%-14s %9s %9s %9s %9s %17s\n", "", "held ms", "pause ms", "rows ms", "ls -lA",
                "x ls -lA");
    for (const Order &o : orders) {
        w.menuSelect(sortItem(w, o.item));
        std::vector<double> held, pause, rows;
        const auto t = Bench::interleave(
            {shellJob(QStringLiteral("ls -lA ") + Bench::quoted(huge)
                      + QStringLiteral(" >/dev/null")),
             [&] {
                 w.qListBox(QDir::tempPath()); // from elsewhere, as a user comes in
                 QElapsedTimer clock;
                 clock.start();
                 w.qListBox(huge);
                 held.push_back(double(clock.nsecsElapsed()) / 1e6);
                 double longest = 0;
                 while (w.isReading()) {
                     QElapsedTimer turn;
                     turn.start();
                     QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
                     longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
                 }
                 w.listBox()->viewport()->repaint();
                 pause.push_back(longest);
                 rows.push_back(double(clock.nsecsElapsed()) / 1e6);
             }},
            runs);
        // The warm round is not among the times above: drop its entries.
        held.erase(held.begin());
        pause.erase(pause.begin());
        rows.erase(rows.begin());
        const Bench::Spread h = Bench::spread(held), p = Bench::spread(pause);
        const Bench::Spread r = Bench::spread(Bench::ratios(t[1], t[0]));
        std::printf("by %-11s %9.1f %9.1f %9.1f %9.1f %5.2f %5.2f %5.2f  (held max %.1f, "
                    "pause max %.1f)\n",
                    o.label, h.median, p.median, Bench::median(rows), Bench::median(t[0]), r.min,
                    r.median, r.max, h.max, p.max);
    }
    w.menuSelect(sortItem(w, "ByName"));
}

} // namespace

int main(int argc, char **argv)
{
    ZApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool withQDir = args.removeAll(QStringLiteral("--qdir")) > 0;
    runs = Bench::takeRuns(args, runs);
    const QString dir = Bench::baseFolder(args);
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

    std::printf("%s, %s\n", qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)),
                qPrintable(Bench::machine()));
    std::printf("folder: %s (%d files, %d folders; hidden entries listed)\n", qPrintable(flat),
                Fixture::FlatFiles, Fixture::FlatFolders);
    std::printf("target: median <= %.2f and every pair <= %.2f x ls -lA, and x ls -lAt / -lAS "
                "by time / size\n",
                TargetMedian, TargetPair);

    const int rowsOfFlat = Fixture::FlatFiles + Fixture::FlatFolders;
    My_Widget w;
    w.show();
    waitExposed(w);
    My_ListBox *list = w.listBox();

    benchOrders(w, flat, "qListBox until the first screen of rows is painted", [&] {
        w.qListBox(flat);
        waitListed(w);
        list->viewport()->repaint();
        if (list->count() != rowsOfFlat + 1) // and ".."
            qFatal("the list shows %d rows", list->count());
    });
    if (withQDir)
        benchQDir(flat);

    // One screen and one page of scrolling on the listed folder (by name).
    w.qListBox(flat);
    waitListed(w);
    list->viewport()->repaint();
    std::vector<double> paints, pages;
    const int visible = list->numItemsVisible();
    for (int i = 0; i < 200; ++i) {
        paints.push_back(Bench::timeMs([&] { list->viewport()->repaint(); }));
        pages.push_back(Bench::timeMs([&] {
            list->setTopItem(list->topItem() + visible);
            list->viewport()->repaint();
        }));
    }
    const Bench::Spread paint = Bench::spread(paints), page = Bench::spread(pages);
    std::printf("\n%-34s %6.2f %6.2f %6.2f ms (%d rows)\n", "paint one screen", paint.min,
                paint.median, paint.max, visible);
    std::printf("%-34s %6.2f %6.2f %6.2f ms\n", "scroll one page", page.min, page.median, page.max);

    benchOrders(
        w, flat, "multi-select window opened until its first screen of rows is painted", [&] {
            auto win = std::make_unique<F_File_6_N>(&w, QStringLiteral("Copy file"), flat, 1);
            win->show();
            waitExposed(*win);
            waitListed(*win);
            win->listBox()->viewport()->repaint();
            if (win->listBox()->count() != rowsOfFlat)
                qFatal("the window shows %d rows", win->listBox()->count());
        });
    benchSelectCommands(w, flat);

    const QString huge = ensureHuge(dir);
    if (huge.isEmpty()) {
        std::fprintf(stderr, "bench_listing: cannot make the folder of 300 000 entries\n");
        return 1;
    }
    benchWindowWhileReading(w, huge);

    std::printf("\nevery listing within the target: %s\n", worstMet ? "yes" : "NO");
    return 0;
}
