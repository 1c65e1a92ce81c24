#include "textfile.h"

#include <QCoreApplication>
#include <cstdio>

// Rewrites a file with TextFile::write, alternately all "a" and all "b", until killed;
// says "written" after each write.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const qsizetype size = QByteArray(argv[2]).toLongLong();
    const QByteArray contents[2] = {QByteArray(size, 'a'), QByteArray(size, 'b')};
    for (int i = 0;; ++i) {
        if (!TextFile::write(path, contents[i % 2]))
            return 1;
        std::puts("written");
        std::fflush(stdout);
    }
}
