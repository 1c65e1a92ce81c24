/*
 * Runs and times competing jobs, then condenses the samples for printing. interleave gives one row
 * of times per job, with equal positions coming from the same round, so two rows can go straight
 * into ratios and the result into spread. takeRuns has to come before baseFolder, which takes
 * whatever argument is then first.
 */
#include "pairs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <thread>

namespace Bench {

Spread spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    // With an even count the upper middle value is taken: for 1, 2, 3, 4 index 2 gives 3.
    return {values.front(), values[values.size() / 2], values.back()};
}

double median(const std::vector<double> &values)
{
    return spread(values).median;
}

double timeMs(const std::function<void()> &f)
{
    QElapsedTimer clock;
    clock.start();
    f();
    return double(clock.nsecsElapsed()) / 1e6;
}

// The time includes starting the shell. A command that exits with an error is reported on stderr,
// but its time is still returned.
double shellMs(const QString &command)
{
    QProcess p;
    const double ms = timeMs([&] {
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        p.waitForFinished(-1);
    });
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::fprintf(stderr, "failed: %s\n", qPrintable(command));
    return ms;
}

std::vector<std::vector<double>> interleave(const std::vector<std::function<void()>> &jobs,
                                            int rounds)
{
    std::vector<std::vector<double>> times(jobs.size());
    for (int r = 0; r <= rounds; ++r) {
        for (size_t j = 0; j < jobs.size(); ++j) {
            const double ms = timeMs(jobs[j]);
            if (r > 0) // the first round warms the caches, as a second look at a folder finds them
                times[j].push_back(ms);
        }
    }
    return times;
}

std::vector<double> ratios(const std::vector<double> &a, const std::vector<double> &b)
{
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        r.push_back(a[i] / b[i]);
    return r;
}

QString machine()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    QString avg;
    if (load.open(QIODevice::ReadOnly))
        avg = QString::fromLatin1(load.readAll()).section(QLatin1Char(' '), 0, 2);
    return QStringLiteral("%1 cores, load %2").arg(std::thread::hardware_concurrency()).arg(avg);
}

QString quoted(const QString &path)
{
    QString q = path;
    // A quote inside the path closes the word, adds an escaped quote and opens the word again:
    // it's becomes 'it'\''s'.
    q.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

int takeRuns(QStringList &args, int fallback)
{
    const qsizetype i = args.indexOf(QStringLiteral("--runs"));
    if (i < 0 || i + 1 >= args.size())
        return fallback;
    // Text that is no number converts to 0 and so gives 1 run.
    const int runs = std::max(1, args.at(i + 1).toInt());
    args.remove(i, 2);
    return runs;
}

QString baseFolder(const QStringList &args)
{
    return args.isEmpty() ? QDir::tempPath() + QStringLiteral("/tarnel-bench") : args.first();
}

} // namespace Bench
