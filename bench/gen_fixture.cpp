#include "fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

// gen_fixture [DIR]: builds the benchmark fixture (default: $TMPDIR/tarnel-bench).
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                 : QDir::tempPath() + QStringLiteral("/tarnel-bench");
    if (!Fixture::ensure(dir, true)) {
        std::fprintf(stderr, "gen_fixture: cannot build the fixture in %s\n", qPrintable(dir));
        return 1;
    }
    std::printf("%s\n", qPrintable(dir));
    return 0;
}
