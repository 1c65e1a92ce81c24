// Shows the picture system.txt names, as Img does, and tells what is on the screen and the
// most memory the process took: run by tst_bigpictures in a process of its own, so that
// the peak is this picture's alone.
#include "my_image.h"
#include "zapplication.h"

#include <QFile>
#include <QLabel>
#include <QTest>
#include <cstdio>

int main(int argc, char **argv)
{
    ZApplication app(argc, argv);
    My_Image w(nullptr);
    if (w.ended())
        return 1;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 2;
    const QRect label = w.label()->geometry();
    const QImage shown = w.label()->pixmap().toImage();
    std::printf("label %d %d %d %d\n", label.x(), label.y(), label.width(), label.height());
    std::printf("shown %d %d\n", shown.width(), shown.height());
    // The colour at each tenth of the picture, row by row.
    for (int fy = 1; fy < 10; fy += 2) {
        for (int fx = 1; fx < 10; fx += 2) {
            const QRgb c = shown.isNull()
                ? 0
                : shown.pixel(fx * shown.width() / 10, fy * shown.height() / 10);
            std::printf("colour %d %d %d %d %d\n", fx, fy, qRed(c), qGreen(c), qBlue(c));
        }
    }
    // The most this program held (getrusage's peak would count what the test held when it
    // started the program).
    QFile status(QStringLiteral("/proc/self/status"));
    long peak = -1;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').first().toLong();
    }
    std::printf("peak %ld\n", peak);
    return 0;
}
