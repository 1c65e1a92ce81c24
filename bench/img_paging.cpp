// Time from a key press in Img to the next picture on the screen, for a folder of
// 12-megapixel JPEGs: paging at a reading pace (the next picture decoded ahead while one is
// shown) and paging at once after the last key, in turn, the ratio pair by pair; against
// decoding the same files whole with Qt and against `djpeg -scale 1/8` (libjpeg-turbo's
// smallest DCT scaling) as the floor of decoding one.
//   bench_img_paging [pictures (default 6)] [rounds (default 5)] [noise (default 12)]

#include "my_image.h"
#include "picturepreloader.h"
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
#include <QThread>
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
    QLabel *label = w.label();

    // Key press to picture painted (the release that follows is not timed). Each pair: a
    // page at a reading pace, once the preloader has the next picture decoded, then a page
    // at once after it, before the picture after that can have been decoded ahead. The
    // first pair warms the caches.
    const auto page = [&] {
        QElapsedTimer t;
        t.start();
        sendKey(&w, Qt::Key_Right, true);
        label->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        sendKey(&w, Qt::Key_Right, false);
        return ms;
    };
    // After each pair, the picture just shown decoded by djpeg (the floor) and by Qt at full
    // size, so that each comparison is taken pair by pair on the same file.
    const auto timeOf = [](const std::function<void()> &f) {
        QElapsedTimer t;
        t.start();
        f();
        return t.nsecsElapsed() / 1e6;
    };
    std::vector<double> reading, atOnce, ratios, floors, floorRatios, fulls, fullRatios;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < count; i += 2) {
            const int next = (w.currentIndex() + 1) % count;
            QElapsedTimer waited;
            waited.start();
            while (!w.preloader()->ready(next) && waited.elapsed() < 30000) {
                QCoreApplication::processEvents();
                QThread::msleep(1);
            }
            const double a = page();
            const double b = page();
            const QString shown = files.at(w.currentIndex());
            const double d = timeOf([&] { runDjpeg(shown); });
            const double f = timeOf([&] {
                QImageReader reader(shown);
                (void)reader.read();
            });
            if (r == 0 && i == 0)
                continue;
            reading.push_back(a);
            atOnce.push_back(b);
            ratios.push_back(a / b);
            floors.push_back(d);
            floorRatios.push_back(b / d);
            fulls.push_back(f);
            fullRatios.push_back(f / b);
        }
    }
    const auto spreadOf = [](std::vector<double> v, int decimals = 1) {
        std::sort(v.begin(), v.end());
        return QString::asprintf("%8.*f %8.*f %8.*f", decimals, v.front(), decimals,
                                 v[v.size() / 2], decimals, v.back());
    };
    const double pageAtOnce = median(atOnce);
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

    std::printf("\nper picture (%d rounds over %d pictures), milliseconds:\n", rounds, count);
    std::printf("                                           min   median      max\n");
    std::printf("  Img, key to picture, at a reading pace %s\n", qPrintable(spreadOf(reading)));
    std::printf("  Img, key to picture, at once after it  %s\n", qPrintable(spreadOf(atOnce)));
    std::printf("  reading pace / at once, pair by pair   %s\n", qPrintable(spreadOf(ratios, 3)));
    std::printf("  djpeg -scale 1/8 of the same picture   %s\n", qPrintable(spreadOf(floors)));
    std::printf("  Img at once / djpeg, pair by pair      %s\n",
                qPrintable(spreadOf(floorRatios, 3)));
    std::printf("  Qt full size of the same picture       %s\n", qPrintable(spreadOf(fulls)));
    std::printf("  Qt full size / Img at once, by pair    %s\n",
                qPrintable(spreadOf(fullRatios, 3)));
    std::printf("  Qt, decoding at full size              %8.1f   (%.1fx Img at once)\n", full,
                full / pageAtOnce);
    std::printf("  Qt, full size then scaled to the label %8.1f   (%.1fx Img at once)\n",
                fullScaled, fullScaled / pageAtOnce);
    std::printf("  djpeg -scale 1/8 (floor)               %8.1f   Img at once is %.2fx the floor\n",
                floor, pageAtOnce / floor);
    std::printf("  of which starting djpeg (8x8 JPEG)     %8.1f   Img at once is %.2fx the floor "
                "without it\n\n",
                spawn, pageAtOnce / std::max(0.01, floor - spawn));
    return 0;
}
