// Big pictures in Img: reading one at the size it is shown (PictureLoader) against Qt's own
// reading of the same file at that size (QImageReader with the scaled size, as Img read
// every picture before), each in a process of its own, in turn, the ratios of time and of
// peak memory pair by pair; and the whole viewer showing it, from its start.
//   bench_img_big [runs (default 5)] [only the pictures whose label holds this]

#include "my_image.h"
#include "pictureloader.h"
#include "picturewriters.h"
#include "zapplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace PictureWriters;

// Returns the highest resident memory the process has reached so far, in kB, or 0 if it cannot be
// read. The mark never falls during normal running, so readings to be compared need separate
// processes.
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For a line such as "VmHWM:   51200 kB" the label is cut off, the padding trimmed and the
        // part before the unit taken, giving 51200.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Numbers the quarters 0 and 1 across the top, 2 and 3 across the bottom. In a 6000 x 6000 picture
// the point (4000, 1000) is in quarter 1 and (1000, 3000) in quarter 2.
int quarterOf(int x, int y, int w, int h)
{
    return (y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0);
}

// Indexed by quarterOf, so it needs four entries. The channels stay between 30 and 240, which
// leaves room for the small offsets that picture adds or subtracts without wrapping a byte.
const QList<QRgb> palette {qRgb(200, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 200),
                           qRgb(240, 240, 240)};

// Returns the bytes of a whole encoded file. Any kind not tested for here falls through to the RLE
// bitmap at the end.
QByteArray picture(const QString &kind, int w, int h)
{
    if (kind == QLatin1String("grey16"))
        return bigPng(w, h, true, [&](int y, uchar *row) {
            for (int x = 0; x < w; ++x) {
                // Multiplying by 257 spreads an 8-bit grey over 16 bits. Quarter 3 gives 220 * 257
                // = 56540, at most 56546 with the column offset, so it still fits. The high byte
                // is stored first, as PNG requires.
                const int v = (40 + 60 * quarterOf(x, y, w, h)) * 257 + x % 7;
                row[2 * x] = uchar(v >> 8);
                row[2 * x + 1] = uchar(v);
            }
        });
    if (kind == QLatin1String("rgb"))
        return bigPng(w, h, false, [&](int y, uchar *row) {
            for (int x = 0; x < w; ++x) {
                const QRgb c = palette.at(quarterOf(x, y, w, h));
                row[3 * x] = uchar(qRed(c) - x % 5);
                row[3 * x + 1] = uchar(qGreen(c));
                row[3 * x + 2] = uchar(qBlue(c) - y % 3);
            }
        });
    if (kind == QLatin1String("jpeg"))
        return jpeg(w, h, JpegOptions(), [&](int y, uchar *row) {
            for (int x = 0; x < w; ++x) {
                const QRgb c = palette.at(quarterOf(x, y, w, h));
                // The remainder is taken before the multiplication, so red drops by at most 12,
                // green rises by at most 12 and blue drops by at most 8; the extremes are 18 and
                // 252.
                row[3 * x] = uchar(qRed(c) - x % 5 * 3);
                row[3 * x + 1] = uchar(qGreen(c) + (x + y) % 7 * 2);
                row[3 * x + 2] = uchar(qBlue(c) - y % 3 * 4);
            }
        });
    if (kind == QLatin1String("gif"))
        return bigGif(w, h, palette, [&](int y, uchar *row) {
            // The exclusive or swaps colours 0 with 1 and 2 with 3 in blocks 3 wide and 5 high, so
            // the index never leaves the palette. At x = 3, y = 0 colour 0 becomes 1.
            for (int x = 0; x < w; ++x)
                row[x] = uchar(quarterOf(x, y, w, h) ^ ((x / 3 + y / 5) % 2));
        });
    // No offsets are mixed in here: each half row is a single colour, which run-length coding
    // stores as long runs.
    return bigRleBmp(w, h, palette, [&](int x, int y) { return uchar(quarterOf(x, y, w, h)); });
}

// In the child: Img showing the picture that system.txt names, or Qt reading it.
int child(ZApplication &app, const QString &how, const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    if (how == QLatin1String("img")) {
        My_Image w(nullptr);
        w.show();
        // Waiting for exposure runs the event loop, and the label is looked at only if the window
        // did appear.
        shown = QTest::qWaitForWindowExposed(&w) && !w.label()->pixmap().isNull();
        app.processEvents();
        std::printf("%.3f %ld %d\n", clock.nsecsElapsed() / 1e6, peakKb(), shown ? 1 : 0);
        return 0;
    } else if (how == QLatin1String("ours")) {
        shown = !PictureLoader::load(path, 0, QSize(240, 320)).image.isNull();
    } else {
        QImageReader reader(path);
        const QSize own = reader.size();
        // The scaled size must be set before read. Fitting 7000 x 5000 into 235 x 315 is limited
        // by the width and gives 235 x 167.
        reader.setScaledSize(own.scaled(235, 315, Qt::KeepAspectRatio));
        shown = !reader.read().isNull();
    }
    std::printf("%.3f %ld %d\n", clock.nsecsElapsed() / 1e6, peakKb(), shown ? 1 : 0);
    return 0;
}

struct Run {
    double ms = 0;
    double peakMb = 0;
    bool shown = false;
};

// Starts this same executable in child mode, with appDir as working directory because the viewer's
// system.txt is there. A timeout or a reply without exactly three fields ends the whole benchmark,
// while a picture that was not read is an ordinary result with shown false.
Run run(const QString &appDir, const QString &how, const QString &path)
{
    QProcess p;
    p.setWorkingDirectory(appDir);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), how, path});
    if (!p.waitForFinished(300000))
        qFatal("the child did not finish");
    const QList<QByteArray> v = p.readAllStandardOutput().trimmed().split(' ');
    if (v.size() != 3)
        qFatal("the child said nothing");
    return {v[0].toDouble(), v[1].toDouble() / 1024, v[2] == "1"};
}

// Formats minimum, median and maximum. The vector is a copy, so sorting leaves the caller's order
// alone, and it must not be empty. With an even count the upper middle value is taken: the third
// smallest of four.
QString spread(std::vector<double> v, const char *format = "%8.1f")
{
    std::sort(v.begin(), v.end());
    return QString::asprintf(format, v.front()) + QString::asprintf(format, v[v.size() / 2])
        + QString::asprintf(format, v.back());
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application object is built, which picks the platform then. Child
    // processes inherit it, and a value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ZApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Must come before the arguments are read as a run count, or a child would start a benchmark
    // of its own.
    if (args.size() == 4 && args.at(1) == QLatin1String("--child"))
        return child(app, args.at(2), args.at(3));
    // Text that is not a number converts to 0 and is raised to 1, so the lists passed to spread
    // are never empty.
    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5;
    const QString only = args.size() > 2 ? args.at(2) : QString();

    QTemporaryDir tmp;
    const QString appDir = tmp.filePath(QStringLiteral("app"));
    QDir().mkpath(appDir);
    const struct {
        const char *label;
        const char *kind;
        const char *suffix;
        int w, h;
    } pictures[] = {
        {"16-bit grey PNG 6000 x 6000", "grey16", "png", 6000, 6000},
        {"RGB PNG 7000 x 5000", "rgb", "png", 7000, 5000},
        {"GIF 5500 x 5500", "gif", "gif", 5500, 5500},
        {"RLE8 BMP 10000 x 10000", "bmp", "bmp", 10000, 10000},
        {"progressive JPEG 8000 x 6000", "jpeg", "jpg", 8000, 6000},
        {"progressive JPEG 10000 x 10000", "jpeg", "jpg", 10000, 10000},
    };
    std::printf("Img and Qt, each in a process of its own, %d runs in turn (min median max)\n\n",
                runs);
    for (const auto &pic : pictures) {
        if (!only.isEmpty() && !QString::fromLatin1(pic.label).contains(only))
            continue;
        // Each in a folder of its own: the viewer would decode the others ahead.
        QDir().mkpath(tmp.filePath(QString::fromLatin1(pic.kind)));
        // The two JPEG entries share one folder and name, so the second overwrites the first once
        // that one has been measured.
        const QString path
            = tmp.filePath(QString::fromLatin1(pic.kind) + QStringLiteral("/big.") + pic.suffix);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(picture(QString::fromLatin1(pic.kind), pic.w, pic.h));
        f.close();
        // Rewritten for each picture before any run, since the viewer learns from this file, not
        // from its arguments, what to show.
        QFile system(appDir + QStringLiteral("/system.txt"));
        system.open(QIODevice::WriteOnly);
        system.write(("ImgFile::" + path + "\r\n").toUtf8());
        system.close();
        run(appDir, QStringLiteral("ours"), path); // warm: the file is in the page cache
        std::vector<double> oursMs, qtMs, oursMb, qtMb, timeRatio, memoryRatio, imgMs, imgMb;
        bool oursRead = true, qtRead = true, imgShown = true;
        for (int i = 0; i < runs; ++i) {
            const Run a = run(appDir, QStringLiteral("ours"), path);
            const Run b = run(appDir, QStringLiteral("qt"), path);
            const Run c = run(appDir, QStringLiteral("img"), path);
            oursMs.push_back(a.ms);
            qtMs.push_back(b.ms);
            oursMb.push_back(a.peakMb);
            qtMb.push_back(b.peakMb);
            // Each ratio pairs two runs of the same round, so a slow spell of the machine tends to
            // touch both: 120 ms against 400 ms gives 0.30, and below 1 means PictureLoader took
            // less.
            timeRatio.push_back(a.ms / b.ms);
            memoryRatio.push_back(a.peakMb / b.peakMb);
            imgMs.push_back(c.ms);
            imgMb.push_back(c.peakMb);
            // One failed run is enough to mark the whole row, although its time still counts in
            // the figures.
            oursRead = oursRead && a.shown;
            qtRead = qtRead && b.shown;
            imgShown = imgShown && c.shown;
        }
        // The file size is in millions of bytes, whereas the peak memory figures below divide kB
        // by 1024.
        std::printf("%s, %.1f MB file:\n", pic.label, double(QFileInfo(path).size()) / 1e6);
        std::printf("  PictureLoader, read, ms             %s%s\n", qPrintable(spread(oursMs)),
                    oursRead ? "" : "  (nothing read)");
        std::printf("  Qt, read at the shown size, ms      %s%s\n", qPrintable(spread(qtMs)),
                    qtRead ? "" : "  (nothing read: over Qt's limit)");
        std::printf("  PictureLoader / Qt, time            %s\n",
                    qPrintable(spread(timeRatio, "%8.2f")));
        std::printf("  PictureLoader, peak memory, MB      %s\n", qPrintable(spread(oursMb)));
        std::printf("  Qt, peak memory, MB                 %s\n", qPrintable(spread(qtMb)));
        std::printf("  PictureLoader / Qt, peak memory     %s\n",
                    qPrintable(spread(memoryRatio, "%8.2f")));
        std::printf("  Img, start to picture shown, ms     %s%s\n", qPrintable(spread(imgMs)),
                    imgShown ? "" : "  (not shown)");
        std::printf("  Img, peak memory, MB                %s\n\n", qPrintable(spread(imgMb)));
    }
    return 0;
}
