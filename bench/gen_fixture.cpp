/*
 * Builds the flat folder and the tree where they are missing, then prints their base folder on
 * standard output; failure is reported on standard error with status 1.
 */
#include "fixture.h"
#include "pairs.h"

#include <QCoreApplication>
#include <cstdio>

// gen_fixture [DIR]: builds the benchmark fixture (default: $TMPDIR/tarnel-bench).
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = Bench::baseFolder(app.arguments().mid(1));
    if (!Fixture::ensure(dir, true)) {
        std::fprintf(stderr, "gen_fixture: cannot build the fixture in %s\n", qPrintable(dir));
        return 1;
    }
    std::printf("%s\n", qPrintable(dir));
    return 0;
}
