// Time from a key press in Img to the next picture on the screen, for a folder of
// 12-megapixel JPEGs, against decoding the same files whole with Qt and against
// `djpeg -scale 1/8` (libjpeg-turbo's smallest DCT scaling) as the floor.
//   bench_img_paging [pictures (default 6)] [rounds (default 5)] [noise (default 12)]

#include "my_image.h"
#include "qwsevent.h"
#include "zapplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Something like a photo: soft gradients, shapes and sensor noise, so the JPEG holds as
// much detail as a camera's (a few megabytes at quality 90).
QImage photoLike(int seed, int noise)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 47 + 120) % 360, 200, 90));
    p.fillRect(image.rect(), sky);
    QRandomGenerator rng(seed);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 60; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv(rng.bounded(360), 40 + rng.bounded(200), 40 + rng.bounded(215)));
        p.drawEllipse(QPointF(rng.bounded(4000), rng.bounded(3000)), 50 + rng.bounded(600),
                      50 + rng.bounded(400));
    }
    p.end();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(rng.bounded(2 * noise + 1)) - noise;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return image;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds per file, the median over rounds of the mean over the files.
double timePerFile(const QStringList &files, int rounds,
                   const std::function<void(const QString &)> &work)
{
    std::vector<double> means;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        for (const QString &f : files)
            work(f);
        means.push_back(t.nsecsElapsed() / 1e6 / files.size());
    }
    return median(means);
}

void runDjpeg(const QString &file)
{
    QProcess djpeg;
    djpeg.start("djpeg", {"-scale", "1/8", "-outfile", "/dev/null", file});
    if (!djpeg.waitForFinished(30000) || djpeg.exitCode() != 0)
        std::fprintf(stderr, "djpeg failed on %s\n", qPrintable(file));
}

void sendKey(QWidget *w, int key, bool press)
{
    QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ZApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? std::max(2, args.at(1).toInt()) : 6;
    const int rounds = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 5;
    const int noise = args.size() > 3 ? std::clamp(args.at(3).toInt(), 0, 100) : 12;

    QTemporaryDir tmp;
    const QString pics = tmp.path() + "/pics";
    const QString appDir = tmp.path() + "/app";
    QDir().mkpath(pics);
    QDir().mkpath(appDir);
    std::printf("writing %d JPEGs of 4000 x 3000, noise %d, into %s ...\n", count, noise,
                qPrintable(pics));
    QStringList files;
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        const QString f = pics + QString::asprintf("/photo%02d.jpg", i);
        photoLike(i + 1, noise).save(f, "JPEG", 90);
        files << f;
        bytes += QFileInfo(f).size();
    }
    QFile tiny(tmp.path() + "/tiny.jpg");
    QImage(8, 8, QImage::Format_RGB32).save(tiny.fileName(), "JPEG");
    std::printf("mean file size %.1f MB\n", bytes / 1e6 / count);

    QFile system(appDir + "/system.txt");
    system.open(QIODevice::WriteOnly);
    system.write(
        QString("ImgFile::%1\r\nKey_Up::0\r\nKey_Down::0\r\nKey_Left::0\r\nKey_Right::%2\r\n"
                "Key_Enter::0\r\nKey_A::0\r\nKey_B::0\r\nKey_C::0\r\n")
            .arg(files.first())
            .arg(qwsKeyCode(Qt::Key_Right))
            .toUtf8());
    system.close();
    QDir::setCurrent(appDir);

    My_Image w(nullptr);
    w.show();
    QCoreApplication::processEvents();
    sendKey(&w, Qt::Key_Right, false); // the viewer skips the first key event
    QLabel *label = w.label();

    // Key press to picture painted; the release that follows is not timed, nor is the first
    // page, which warms the caches.
    std::vector<double> pages;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < count; ++i) {
            const qint64 before = t.nsecsElapsed();
            sendKey(&w, Qt::Key_Right, true);
            label->repaint();
            const qint64 after = t.nsecsElapsed();
            sendKey(&w, Qt::Key_Right, false);
            if (r > 0 || i > 0)
                pages.push_back((after - before) / 1e6);
        }
    }
    const double page = median(pages);
    std::printf("shown at %dx%d in a label of %dx%d\n", w.shownPicture().width(),
                w.shownPicture().height(), label->width(), label->height());

    const double full = timePerFile(files, rounds, [](const QString &f) {
        QImageReader reader(f);
        if (reader.read().isNull())
            std::fprintf(stderr, "cannot read %s\n", qPrintable(f));
    });
    const double fullScaled = timePerFile(files, rounds, [](const QString &f) {
        QImageReader reader(f);
        (void)reader.read().scaled(235, 176, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
    const double floor = timePerFile(files, rounds, runDjpeg);
    const double spawn = timePerFile({tiny.fileName()}, rounds * 4, runDjpeg);

    std::printf("\nper picture (median of %d rounds over %d pictures), milliseconds:\n", rounds,
                count);
    std::printf("  Img, key press to next picture shown   %8.1f\n", page);
    std::printf("  Qt, decoding at full size              %8.1f   (%.1fx Img)\n", full,
                full / page);
    std::printf("  Qt, full size then scaled to the label %8.1f   (%.1fx Img)\n", fullScaled,
                fullScaled / page);
    std::printf("  djpeg -scale 1/8 (floor)               %8.1f   Img is %.2fx the floor\n", floor,
                page / floor);
    std::printf(
        "  of which starting djpeg (8x8 JPEG)     %8.1f   Img is %.2fx the floor without it\n\n",
        spawn, page / std::max(0.01, floor - spawn));
    return 0;
}
