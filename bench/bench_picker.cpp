#include "directory.h"
#include "directoryview.h"
#include "pairs.h"
#include "zapplication.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QWindow>
#include <cstdio>

// bench_picker [--runs N] [DIR]: the folder picker opening a folder of 10 000 subfolders
// (made in DIR/picker on the first run) until its first screen is painted, in turn with
// `ls -d */` in that folder.
namespace {

constexpr int Folders = 10000;
constexpr double Target = 0.6;

bool ensureFolders(const QString &dir)
{
    if (QFile::exists(dir + QStringLiteral("/.done")))
        return true;
    QDir d;
    for (int i = 0; i < Folders; ++i)
        if (!d.mkpath(dir + QStringLiteral("/Folder %1").arg(i, 5, 10, QLatin1Char('0'))))
            return false;
    QFile done(dir + QStringLiteral("/.done"));
    return done.open(QIODevice::WriteOnly);
}

} // namespace

int main(int argc, char **argv)
{
    ZApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const int runs = Bench::takeRuns(args, 5);
    const QString base = Bench::baseFolder(args);
    const QString dir = base + QStringLiteral("/picker");
    if (!ensureFolders(dir)) {
        std::fprintf(stderr, "bench_picker: cannot make the folders in %s\n", qPrintable(dir));
        return 1;
    }
    std::printf("%s, %s\n", qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)),
                qPrintable(Bench::machine()));
    std::printf("folder picker opening %s (%d subfolders) until painted, in turn with "
                "ls -d */ there, %d pairs after a warm one\n",
                qPrintable(dir), Folders, runs);

    const auto t = Bench::interleave(
        {[&] {
             Bench::shellMs(QStringLiteral("cd %1 && ls -d */ >/dev/null").arg(Bench::quoted(dir)));
         },
         [&] {
             // The tree as the picker builds it, its top item the big folder, opened.
             DirectoryView view(nullptr, "DirectoryView", true);
             view.setColumnCount(1);
             view.resize(220, 200);
             auto *top = new Directory(&view, dir + QLatin1Char('/'));
             view.show();
             top->setOpen(true);
             while (view.isReading()) // a folder that takes long arrives through the loop
                 QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
             view.viewport()->repaint();
             if (top->childCount() != Folders)
                 qFatal("the picker shows %d folders", top->childCount());
         }},
        runs);
    const Bench::Spread r = Bench::spread(Bench::ratios(t[1], t[0]));
    std::printf("%-24s %8s %8s %17s\n", "", "ms", "ls ms", "x ls (min med max)");
    std::printf("%-24s %8.1f %8.1f %5.2f %5.2f %5.2f  %s\n", "opened and painted",
                Bench::median(t[1]), Bench::median(t[0]), r.min, r.median, r.max,
                r.median <= Target ? "met" : "NOT MET");
    std::printf("target: median <= %.2f x ls -d */\n", Target);
    return 0;
}
