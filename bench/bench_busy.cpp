#include "busynotice.h"
#include "filename.h"
#include "foreground.h"
#include "pairs.h"
#include "settings.h"
#include "zapplication.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// bench_busy [--runs N] [DIR]: copying 2 GB of mixed files (made in DIR/busy on the first
// run) through the foreground runner, busy notice, bar and all, in turn with the same
// `cp -r` run plainly (Shell::run, as every command ran before); and, during the runner's
// copies, how long the window takes to paint and the notice to get a key.
namespace {

constexpr double CopyTarget = 1.05; // runner / plain cp, median
constexpr double AnswerTarget = 50; // milliseconds, worst

// The mix: a few big files (video), some middle ones (music, pictures), many small ones
// (documents, thumbnails), in folders of up to 100.
struct Kind {
    int count;
    qint64 size;
};
constexpr Kind Mix[] = {{4, 256 << 20}, {40, 16 << 20}, {2000, 128 << 10}, {10000, 10 << 10}};

// Bytes that do not compress and cannot be shared (a splitmix64 stream).
void fill(QByteArray &buffer, quint64 &state)
{
    auto *words = reinterpret_cast<quint64 *>(buffer.data());
    for (qsizetype i = 0; i < buffer.size() / 8; ++i) {
        quint64 z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        words[i] = z ^ (z >> 31);
    }
}

bool ensureTree(const QString &src, qint64 *total, int *files)
{
    *total = 0;
    *files = 0;
    for (const Kind &k : Mix) {
        *total += k.count * k.size;
        *files += k.count;
    }
    if (QFile::exists(src + QStringLiteral("/.done")))
        return true;
    QByteArray buffer(1 << 20, 0);
    quint64 state = 16;
    int n = 0;
    for (const Kind &k : Mix) {
        for (int i = 0; i < k.count; ++i, ++n) {
            const QString folder
                = src + QStringLiteral("/d%1").arg(n / 100, 3, 10, QLatin1Char('0'));
            if (!QDir().mkpath(folder))
                return false;
            QFile f(folder + QStringLiteral("/f%1.bin").arg(n));
            if (!f.open(QIODevice::WriteOnly))
                return false;
            for (qint64 left = k.size; left > 0; left -= buffer.size()) {
                fill(buffer, state);
                const qint64 part = std::min<qint64>(left, buffer.size());
                if (f.write(buffer.constData(), part) != part)
                    return false;
            }
        }
    }
    QFile done(src + QStringLiteral("/.done"));
    return done.open(QIODevice::WriteOnly);
}

// CPU milliseconds this process has used (the window, the polls, the size count's thread).
double ownCpuMs()
{
    rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3
        + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A window that notes when it was painted.
class Canvas : public QWidget {
public:
    QElapsedTimer asked;
    std::vector<double> *latencies = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Qt::darkGray);
        if (asked.isValid() && latencies) {
            latencies->push_back(double(asked.nsecsElapsed()) / 1e6);
            asked.invalidate();
        }
    }
};

// Notes when a key posted to the notice reached it.
class KeyWatch : public QObject {
public:
    QElapsedTimer posted;
    std::vector<double> latencies;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress && posted.isValid()) {
            latencies.push_back(double(posted.nsecsElapsed()) / 1e6);
            posted.invalidate();
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    ZApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const int runs = Bench::takeRuns(args, 5);
    const QString base = Bench::baseFolder(args);
    const QString src = base + QStringLiteral("/busy/src");
    const QString dst = base + QStringLiteral("/busy/dst");
    qint64 total = 0;
    int files = 0;
    if (!ensureTree(src, &total, &files)) {
        std::fprintf(stderr, "bench_busy: cannot make the files in %s\n", qPrintable(src));
        return 1;
    }
    std::printf("%s, %s\n", qPrintable(QDateTime::currentDateTime().toString(Qt::ISODate)),
                qPrintable(Bench::machine()));
    std::printf("copying %s (%d files, %.2f GB) with the busy notice, in turn with plain "
                "cp -r, %d pairs after a warm one\n",
                qPrintable(src), files, double(total) / (1 << 30), runs);

    Canvas window;
    window.setGeometry(0, 0, 240, 320);
    window.show();
    std::vector<double> paints;
    window.latencies = &paints;
    KeyWatch keys;
    std::vector<int> lastPercent;

    // The copy goes again before the next one, and what it wrote reaches the disk first, so
    // that neither side pays for the other's writeback.
    const QString removeDst
        = QStringLiteral("rm -rf ") + Bench::quoted(dst) + QStringLiteral("; sync");
    const QString plain = QStringLiteral("/bin/cp -r ") + Bench::quoted(src) + QLatin1Char(' ')
        + Bench::quoted(dst);
    // Runs the copy through the runner, poking the window and the notice every 100 ms.
    auto withNotice = [&] {
        QTimer poke;
        QPointer<BusyNotice> watched;
        QObject::connect(&poke, &QTimer::timeout, [&] {
            window.asked.start();
            window.update();
            Foreground *wait = Foreground::running();
            BusyNotice *notice = wait ? wait->notice() : nullptr;
            if (!notice)
                return;
            if (watched != notice) {
                notice->installEventFilter(&keys);
                watched = notice;
            }
            keys.posted.start();
            QCoreApplication::postEvent(
                notice, new QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier));
            QCoreApplication::postEvent(
                notice, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier));
        });
        poke.start(100);
        Foreground wait(&window);
        const Shell::Result r
            = wait.run(plain, {CN("Copying"), QStringLiteral("src"), Progress::copying(src)});
        lastPercent.push_back(wait.notice() ? wait.notice()->percent() : -2);
        // A look asked just before the end is answered after the untimed clean-up: not counted.
        window.asked.invalidate();
        keys.posted.invalidate();
        if (!r.ok())
            std::fprintf(stderr, "failed: %s\n", qPrintable(plain));
    };
    // In turn, A B B A A B ..., so that neither side always goes first; the copy is removed
    // (untimed) after each; the first pair warms up.
    std::vector<double> timesPlain;
    std::vector<double> timesNotice;
    std::vector<double> watching; // CPU of this process per copy with the notice
    for (int round = 0; round <= runs; ++round) {
        double a = 0;
        double b = 0;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (round % 2 == 0)) // As every command ran before: Shell::run.
                a = Bench::timeMs([&] { Shell::run(plain); });
            else {
                const double cpu = ownCpuMs();
                b = Bench::timeMs(withNotice);
                if (round > 0)
                    watching.push_back(ownCpuMs() - cpu);
            }
            Bench::shellMs(removeDst);
        }
        if (round == 0) {
            paints.clear();
            keys.latencies.clear();
            lastPercent.clear();
            continue;
        }
        timesPlain.push_back(a);
        timesNotice.push_back(b);
    }
    const std::vector<std::vector<double>> t {timesPlain, timesNotice};
    const Bench::Spread r = Bench::spread(Bench::ratios(t[1], t[0]));
    std::printf("%-34s %9s %9s %17s\n", "", "ms", "cp ms", "x cp (min med max)");
    std::printf("%-34s %9.0f %9.0f %5.3f %5.3f %5.3f  %s\n", "copy with the notice",
                Bench::median(t[1]), Bench::median(t[0]), r.min, r.median, r.max,
                r.median <= CopyTarget ? "met" : "NOT MET");
    const Bench::Spread p = Bench::spread(paints);
    const Bench::Spread k = Bench::spread(keys.latencies);
    std::printf("%-34s %zu looks, min %.1f median %.1f max %.1f ms  %s\n", "window painted after",
                paints.size(), p.min, p.median, p.max, p.max <= AnswerTarget ? "met" : "NOT MET");
    std::printf("%-34s %zu keys, min %.1f median %.1f max %.1f ms  %s\n", "key reached the notice",
                keys.latencies.size(), k.min, k.median, k.max,
                k.max <= AnswerTarget ? "met" : "NOT MET");
    const Bench::Spread c = Bench::spread(watching);
    std::printf("%-34s min %.0f median %.0f max %.0f ms CPU (%.1f %% of the copy's median)\n",
                "watching, this process", c.min, c.median, c.max,
                100 * c.median / Bench::median(t[1]));
    QStringList bars;
    for (int v : lastPercent)
        bars << QString::number(v);
    std::printf("bar at the end of each copy: %s %%\n", qPrintable(bars.join(' ')));
    std::printf("targets: median <= %.2f x cp -r; worst answer <= %.0f ms\n", CopyTarget,
                AnswerTarget);
    return 0;
}
