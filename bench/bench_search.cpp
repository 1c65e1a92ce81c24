#include "f_file_8_n.h"
#include "fixture.h"
#include "pairs.h"
#include "qpopupmenu.h"
#include "search_widget.h"
#include "searchwalk.h"
#include "smy_listbox.h"
#include "zapplication.h"
#include "zmultilineedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

// bench_search [--runs N] [DIR]: the search over the fixture's tree of 200 000 files (built in
// DIR on the first run) on the memory card, in turn with `find <tree> -iname`, from the
// middle soft key until the results window has painted its first screen; then the results
// window on 100 000 hits.
namespace {

int runs = 5;

void waitExposed(QWidget &w)
{
    QElapsedTimer exposing;
    exposing.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && exposing.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// One search from the form as the user starts it, until the first screen of hits is painted;
// the number of hits goes to hits.
void searchOnce(Search_Widget &form, int *hits)
{
    F_File_8_N *before = form.results();
    form.CFile();
    while (form.results() == before || !form.results()->isVisible())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    F_File_8_N *results = form.results();
    waitExposed(*results);
    results->listBox()->viewport()->repaint();
    *hits = results->listBox()->count();
    results->close();
}

struct Case {
    const char *label;
    const char *text; // the name field
    bool picture; // "Picture" ticked
    const char *find; // the find expression beside it
};

double benchSearch(Search_Widget &form, const QString &tree)
{
    const Case cases[] = {
        {"name \"notes\"", "notes", false, "-iname '*notes*'"},
        {"wildcard \"*.mp3\"", "*.mp3", false, "-iname '*.mp3'"},
        {"Picture box", "", true,
         "-type f \\( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.gif' -o -iname '*.png' "
         "-o -iname '*.bmp' \\)"},
    };
    std::printf("search from the soft key until the results have painted their first screen,\n"
                "%d pairs with find after one warm pair (ms; ratio search / find)\n",
                runs);
    std::printf("%-20s %7s %8s %8s %8s %8s %8s\n", "", "hits", "search", "find", "x min",
                "x median", "x max");
    double worst = 0;
    for (const Case &c : cases) {
        form.findChild<ZMultiLineEdit *>(QStringLiteral("Edit"))
            ->setText(QString::fromUtf8(c.text));
        form.findChild<QCheckBox *>(QStringLiteral("CBa"))->setChecked(c.picture);
        const QString find = QStringLiteral("find ") + Bench::quoted(tree) + QLatin1Char(' ')
            + QLatin1String(c.find);
        int hits = 0;
        const auto t
            = Bench::interleave({[&] { Bench::shellMs(find + QStringLiteral(" >/dev/null")); },
                                 [&] { searchOnce(form, &hits); }},
                                runs);
        const Bench::Spread r = Bench::spread(Bench::ratios(t[1], t[0]));
        worst = std::max(worst, r.median);
        std::printf("%-20s %7d %8.1f %8.1f %8.2f %8.2f %8.2f\n", c.label, hits, Bench::median(t[1]),
                    Bench::median(t[0]), r.min, r.median, r.max);
    }
    return worst;
}

// The walk alone, without the window, by the number of reader threads.
void benchReaders(const QString &card)
{
    std::printf("\nthe walk alone (name \"notes\"), by reader threads beside the walk, "
                "in turn, median of %d (ms)\n",
                runs);
    SearchQuery q;
    q.text = QStringLiteral("notes");
    const std::vector<int> counts = {0, 1, 2, 3, 4};
    std::vector<std::function<void()>> jobs;
    for (int readers : counts)
        jobs.push_back([&card, walk = SearchWalk(q, readers)] { walk.run({card}); });
    const auto t = Bench::interleave(jobs, runs);
    for (size_t i = 0; i < counts.size(); ++i)
        std::printf("%d reader(s)%s %8.1f\n", counts[i],
                    counts[i] == SearchWalk::defaultReaders() ? " (default)" : "          ",
                    Bench::median(t[i]));
}

// The results window on many hits: opened until its first screen is painted, then "FCheck"
// ticking and unticking every row until the screen is painted again.
void benchResults(const QString &card)
{
    constexpr int count = 100000;
    QStringList names, folders;
    for (int i = 0; i < count; ++i) {
        names.append(QStringLiteral("Photo_%1.jpg").arg(i));
        folders.append(card + QStringLiteral("/folder_%1").arg(i / 50));
    }
    std::vector<double> opened, ticked;
    for (int i = 0; i <= runs; ++i) {
        F_File_8_N *w = nullptr;
        const double o = Bench::timeMs([&] {
            w = new F_File_8_N(nullptr, names, folders);
            w->show();
            waitExposed(*w);
            w->listBox()->viewport()->repaint();
        });
        w->menuSelect(w->findChild<QPopupMenu *>()->idAt(0)); // "Copy file": the select mode
        QCheckBox *box = w->findChild<QCheckBox *>(QStringLiteral("FCheck"));
        double worst = 0;
        for (int k = 0; k < 10; ++k) {
            worst = std::max(worst, Bench::timeMs([&] {
                                 box->click();
                                 w->listBox()->viewport()->repaint();
                             }));
        }
        delete w;
        if (i == 0)
            continue; // warm
        opened.push_back(o);
        ticked.push_back(worst);
    }
    const Bench::Spread o = Bench::spread(opened), t = Bench::spread(ticked);
    std::printf("\nresults window, %d hits (ms, min / median / max of %d)\n", count, runs);
    std::printf("opened, first screen painted   %8.1f %8.1f %8.1f   (target 300)\n", o.min,
                o.median, o.max);
    std::printf("\"FCheck\" on or off, repainted  %8.1f %8.1f %8.1f   (target 100; worst of 10)\n",
                t.min, t.median, t.max);
}

} // namespace

int main(int argc, char **argv)
{
    ZApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    runs = Bench::takeRuns(args, runs);
    const QString dir = Bench::baseFolder(args);
    if (!Fixture::ensure(dir, true)) {
        std::fprintf(stderr, "bench_search: cannot build the fixture in %s\n", qPrintable(dir));
        return 1;
    }
    const QString tree = Fixture::treeDir(dir);

    // A phone of its own whose memory card is the fixture's tree (through a link, which the
    // search follows and find is given the real folder for).
    QTemporaryDir phone;
    QDir().mkpath(phone.path() + QStringLiteral("/mmc"));
    QDir().mkpath(phone.path() + QStringLiteral("/diska"));
    const QString card = phone.path() + QStringLiteral("/mmc/mmca1");
    if (!QFile::link(tree, card))
        return 1;
    qputenv("TARNEL_ROOT", QFile::encodeName(phone.path()));
    QDir::setCurrent(phone.path());

    Search_Widget form(nullptr);
    form.findChild<QComboBox *>(QStringLiteral("CB"))->setCurrentIndex(2); // "SD/MMC"
    form.show();
    waitExposed(form);
    std::printf("tree: %s (%d folders, %d files, a few links); %d reader thread(s); %s\n\n",
                qPrintable(tree), Fixture::TreeFolders, Fixture::TreeFiles,
                SearchWalk::defaultReaders(), qPrintable(Bench::machine()));
    const double worst = benchSearch(form, tree);
    benchReaders(card);
    benchResults(card);
    std::printf("\nworst search (median of its pairs): %.2f x find (target 0.50)\n", worst);
    return 0;
}
