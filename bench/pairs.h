#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Timing helpers shared by the benchmarks: commands compared side by side are run in turn,
// round after round, so that a machine whose speed drifts slows both sides of a pair alike;
// each figure is then quoted as the min, median and max over the rounds.
namespace Bench {

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spread(std::vector<double> values);
double median(const std::vector<double> &values);

// Milliseconds that f takes.
double timeMs(const std::function<void()> &f);

// Milliseconds that /bin/sh -c command takes (a line built from our own paths only).
double shellMs(const QString &command);

// Runs every job once per round, in turn, for one warm round and then rounds counted ones.
// The result holds, per job, its time in each counted round.
std::vector<std::vector<double>> interleave(const std::vector<std::function<void()>> &jobs,
                                            int rounds);

// a[i] / b[i] for each round.
std::vector<double> ratios(const std::vector<double> &a, const std::vector<double> &b);

// The machine: "15 cores, load 3.1 2.9 2.5", for the head of a run's output.
QString machine();

// A single-quoted shell word of one of our own paths.
QString quoted(const QString &path);

// Takes "--runs N" out of args: N (at least 1), or fallback when it is not given.
int takeRuns(QStringList &args, int fallback);

// The folder a benchmark builds its files in: the first argument, else $TMPDIR/tarnel-bench.
QString baseFolder(const QStringList &args);

} // namespace Bench
