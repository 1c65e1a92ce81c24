#include "jpegstream.h"
#include "pictureloader.h"
#include "picturewriters.h"
#include "tarneltest.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

// JPEGs decoded from their DC coefficients alone: at an eighth of their size they are what
// libjpeg gives at that scale (and the 8 x 8 means of the whole picture), at any sampling,
// colours, scan order and restart interval; broken files give the rows before the break.
namespace {

using namespace PictureWriters;
using Options = JpegOptions;

// Colours that change smoothly across the picture, as in a photo: subsampled colour is
// then close to what libjpeg gives, and a component in the wrong place is far from it.
QImage scene(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb(int(128 + 110 * std::sin(x / 61.0)),
                                int(128 + 110 * std::cos(y / 47.0)),
                                int(128 + 110 * std::sin((x + 2 * y) / 97.0))));
    return image;
}

// The scene with a fixed noise of up to 60 on every pixel: every block has its last
// coefficients too, and the entropy-coded data holds many stuffed bytes.
QImage noisy(QSize size)
{
    QImage image = scene(size);
    quint32 state = 12345;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            int c[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int &v : c) {
                state = state * 1103515245u + 12345u;
                v = std::clamp(v + int(state >> 16) % 121 - 60, 0, 255);
            }
            image.setPixel(x, y, qRgb(c[0], c[1], c[2]));
        }
    }
    return image;
}

// Four quarters of one colour each.
const QRgb quarterColours[4]
    = {qRgb(200, 40, 30), qRgb(30, 180, 60), qRgb(40, 50, 190), qRgb(235, 235, 225)};

QImage quarters(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(
                x, y,
                quarterColours[(y >= size.height() / 2 ? 2 : 0) + (x >= size.width() / 2 ? 1 : 0)]);
    return image;
}

struct Decoded {
    bool opened = false;
    bool wholePicture = false;
    PictureStream::Result result;
};

// Ours, at target (at an eighth when target is empty).
Decoded ours(const QByteArray &bytes, QSize target = QSize())
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    JpegStream jpeg;
    Decoded d;
    d.opened = jpeg.open(&buffer);
    if (!d.opened)
        return d;
    d.wholePicture = jpeg.holdsWholePicture();
    d.result = jpeg.read(target.isEmpty() ? jpeg.eighthSize() : target);
    return d;
}

QImage qtRead(const QByteArray &bytes, QSize scaled = QSize())
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

struct ReadErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void readFailed(j_common_ptr info)
{
    longjmp(reinterpret_cast<ReadErrors *>(info->err)->jump, 1);
}

// libjpeg's own decoding at a scale of 1/8 (which Qt asks for only when the size shown is
// an eighth or less), in red, green and blue; null when libjpeg refused.
QImage libjpegEighth(const QByteArray &bytes)
{
    jpeg_decompress_struct info {};
    ReadErrors errors {};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = readFailed;
    jpeg_create_decompress(&info);
    QImage image;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return QImage();
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image.convertToFormat(QImage::Format_RGB32);
}

// The mean of each 8 x 8 block of the picture (of what the last blocks hold of it).
QImage blockMeans(const QImage &picture)
{
    const QSize size((picture.width() + 7) / 8, (picture.height() + 7) / 8);
    QImage means(size, QImage::Format_RGB32);
    for (int by = 0; by < size.height(); ++by) {
        for (int bx = 0; bx < size.width(); ++bx) {
            int sum[3] = {}, n = 0;
            for (int y = by * 8; y < std::min(by * 8 + 8, picture.height()); ++y)
                for (int x = bx * 8; x < std::min(bx * 8 + 8, picture.width()); ++x, ++n) {
                    const QRgb p = picture.pixel(x, y);
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                }
            means.setPixel(bx, by,
                           qRgb((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n));
        }
    }
    return means;
}

// The largest difference of a channel in rows [from, to) and the mean over them; -1 when
// the sizes differ.
struct Difference {
    int most = -1;
    double mean = 0;
};
Difference difference(const QImage &a, const QImage &b, int from = 0, int to = -1)
{
    Difference d;
    if (a.size() != b.size() || a.isNull())
        return d;
    if (to < 0)
        to = a.height();
    d.most = 0;
    qint64 sum = 0, n = 0;
    for (int y = from; y < to; ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int c : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                d.most = std::max(d.most, qAbs(c));
                sum += qAbs(c);
                ++n;
            }
        }
    }
    d.mean = n ? double(sum) / double(n) : 0;
    return d;
}

QString describe(const Difference &d)
{
    return QStringLiteral("largest difference %1, mean %2").arg(d.most).arg(d.mean, 0, 'f', 2);
}

Options options(Options::Colours colours, bool progressive, QList<QSize> sampling = {},
                int restartInterval = 0, bool scansApart = false, int quality = 90)
{
    Options o;
    o.quality = quality;
    o.colours = colours;
    o.progressive = progressive;
    o.sampling = sampling;
    o.restartInterval = restartInterval;
    o.scansApart = scansApart;
    return o;
}

// Where the n-th marker of code starts (FF then code never stands inside entropy-coded data).
qsizetype markerAt(const QByteArray &bytes, uchar code, int n = 0)
{
    const char marker[2] = {char(0xff), char(code)};
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i) {
        at = bytes.indexOf(QByteArray(marker, 2), at + 1);
        if (at < 0)
            return -1;
    }
    return at;
}

// Where the entropy-coded data of the n-th scan starts.
qsizetype scanData(const QByteArray &bytes, int n)
{
    const qsizetype sos = markerAt(bytes, 0xda, n);
    return sos + 2 + ((uchar(bytes[sos + 2]) << 8) | uchar(bytes[sos + 3]));
}

} // namespace

Q_DECLARE_METATYPE(Options)

class TestJpegStream : public QObject {
    Q_OBJECT
private slots:
    // The eighth-size picture is what libjpeg decodes at a scale of 1/8, which is the DC
    // coefficients too (subsampled colour comes out a little smoother: libjpeg's takes two
    // or four of its coefficients). Whether libjpeg would hold the whole picture decides
    // which JPEGs the viewer gives to this decoder.
    void asLibjpegAtAnEighth_data()
    {
        QTest::addColumn<Options>("o");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wholePicture");
        // Subsampled colour comes from fewer coefficients than libjpeg's: within 24.
        QTest::addColumn<int>("tolerance");
        const QSize full(1, 1), half(2, 1), quarter(4, 1), tall(1, 2), square(2, 2);
        const QSize s(320, 240);
        QTest::newRow("progressive 4:2:0") << options(Options::YCbCr, true) << s << true << 24;
        QTest::newRow("progressive 4:2:0, MCUs cut at the edges")
            << options(Options::YCbCr, true) << QSize(328, 232) << true << 24;
        QTest::newRow("progressive 4:4:4")
            << options(Options::YCbCr, true, {full, full, full}) << s << true << 1;
        QTest::newRow("progressive 4:2:2")
            << options(Options::YCbCr, true, {half, full, full}) << s << true << 24;
        QTest::newRow("progressive 4:1:1")
            << options(Options::YCbCr, true, {quarter, full, full}) << s << true << 24;
        QTest::newRow("progressive 4:4:0")
            << options(Options::YCbCr, true, {tall, full, full}) << s << true << 24;
        QTest::newRow("progressive, chroma finer than luma")
            << options(Options::YCbCr, true, {full, square, square}) << s << true << 24;
        QTest::newRow("progressive grey") << options(Options::Grey, true) << s << true << 1;
        QTest::newRow("progressive grey, 2 x 2 sampled")
            << options(Options::Grey, true, {square}) << s << true << 1;
        QTest::newRow("progressive, DC scans apart, 4:2:0")
            << options(Options::YCbCr, true, {}, 0, true) << s << true << 24;
        QTest::newRow("progressive, DC scans apart, restart every 7 MCUs")
            << options(Options::YCbCr, true, {half, full, full}, 7, true) << s << true << 24;
        QTest::newRow("progressive, restart every MCU")
            << options(Options::YCbCr, true, {}, 1) << s << true << 24;
        QTest::newRow("progressive grey, restart every 5 MCUs")
            << options(Options::Grey, true, {}, 5) << s << true << 1;
        QTest::newRow("sequential, a scan for each component")
            << options(Options::YCbCr, false, {}, 0, true) << s << true << 24;
        QTest::newRow("baseline 4:2:0") << options(Options::YCbCr, false) << s << false << 24;
        QTest::newRow("baseline 4:4:4, restart every 3 MCUs")
            << options(Options::YCbCr, false, {full, full, full}, 3) << s << false << 1;
        QTest::newRow("baseline grey") << options(Options::Grey, false) << s << false << 1;
        // Noise at quality 100: blocks whose last AC value is not 0 end without an end code.
        const QSize n(328, 240);
        QTest::newRow("noisy, baseline 4:4:4")
            << options(Options::YCbCr, false, {full, full, full}, 0, false, 100) << n << false << 1;
        QTest::newRow("noisy, a scan for each component, restart every 2 MCUs")
            << options(Options::YCbCr, false, {full, full, full}, 2, true, 100) << n << true << 1;
        QTest::newRow("noisy, progressive 4:4:4")
            << options(Options::YCbCr, true, {full, full, full}, 0, false, 100) << n << true << 1;
        QTest::newRow("progressive, DC scans apart, MCUs cut at the edges")
            << options(Options::YCbCr, true, {}, 0, true) << QSize(328, 232) << true << 24;
        QTest::newRow("progressive RGB (Adobe)") << options(Options::Rgb, true) << s << true << 1;
        QTest::newRow("progressive CMYK (Adobe)") << options(Options::Cmyk, true) << s << true << 1;
        QTest::newRow("progressive YCCK (Adobe)")
            << options(Options::Ycck, true, {full, full, full, full}) << s << true << 1;
        QTest::newRow("progressive YCCK (Adobe), 4:2:0")
            << options(Options::Ycck, true, {square, full, full, square}) << s << true << 24;
    }
    void asLibjpegAtAnEighth()
    {
        QFETCH(Options, o);
        QFETCH(QSize, size);
        QFETCH(bool, wholePicture);
        QFETCH(int, tolerance);
        const QByteArray bytes = jpeg(o.quality == 100 ? noisy(size) : scene(size), o);
        QVERIFY(!bytes.isEmpty());
        const Decoded d = ours(bytes);
        QVERIFY(d.opened);
        QCOMPARE(d.wholePicture, wholePicture);
        QVERIFY(d.result.complete);
        QCOMPARE(d.result.ownSize, size);
        const QImage mine = d.result.image.convertToFormat(QImage::Format_RGB32);
        const QImage libjpeg = qtRead(bytes, size / 8);
        QCOMPARE(libjpeg.size(), size / 8);
        const Difference dq = difference(mine, libjpeg);
        QVERIFY2(dq.most >= 0 && dq.most <= tolerance, qPrintable(describe(dq)));
        // And close to the means of what the whole picture decodes to.
        const Difference dm = difference(mine, blockMeans(qtRead(bytes)));
        QVERIFY2(dm.most >= 0 && dm.most <= 24 && dm.mean < 2.5, qPrintable(describe(dm)));
    }

    // Any size, down to one pixel: the last blocks hold the right and bottom edges, and
    // the last MCUs are cut.
    void anySize_data()
    {
        QTest::addColumn<Options>("o");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("tolerance");
        for (const QSize size :
             {QSize(203, 117), QSize(9, 300), QSize(300, 9), QSize(1, 1), QSize(17, 8)}) {
            const QString name = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(name + ", 4:2:0"))
                << options(Options::YCbCr, true) << size << 24;
            QTest::newRow(qPrintable(name + ", 4:2:0, DC scans apart"))
                << options(Options::YCbCr, true, {}, 0, true) << size << 24;
            QTest::newRow(qPrintable(name + ", 4:4:4, DC scans apart"))
                << options(Options::YCbCr, true, {{1, 1}, {1, 1}, {1, 1}}, 0, true) << size << 1;
            QTest::newRow(qPrintable(name + ", grey, restart every 2 MCUs"))
                << options(Options::Grey, true, {}, 2) << size << 1;
        }
    }
    void anySize()
    {
        QFETCH(Options, o);
        QFETCH(QSize, size);
        QFETCH(int, tolerance);
        const QByteArray bytes = jpeg(scene(size), o);
        const Decoded d = ours(bytes);
        QVERIFY(d.opened);
        QVERIFY(d.result.complete);
        QCOMPARE(d.result.image.size(), QSize((size.width() + 7) / 8, (size.height() + 7) / 8));
        const Difference dl = difference(d.result.image.convertToFormat(QImage::Format_RGB32),
                                         libjpegEighth(bytes));
        QVERIFY2(dl.most >= 0 && dl.most <= tolerance, qPrintable(describe(dl)));
    }

    // The viewer reads each JPEG as it reads it through Qt, at the size shown: a progressive
    // one shown at an eighth or less from its DC coefficients, the others through Qt.
    void loadedAsShown_data()
    {
        QTest::addColumn<Options>("o");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("angle");
        QTest::newRow("progressive, a ninth")
            << options(Options::YCbCr, true) << QSize(2115, 1410) << 0;
        QTest::newRow("progressive, turned, a tenth")
            << options(Options::YCbCr, true) << QSize(3200, 2400) << 90;
        QTest::newRow("progressive, tall, an eighth")
            << options(Options::YCbCr, true) << QSize(1260, 2520) << 0;
        QTest::newRow("progressive, a quarter (through Qt)")
            << options(Options::YCbCr, true) << QSize(940, 700) << 0;
        QTest::newRow("progressive, its own size (through Qt)")
            << options(Options::YCbCr, true) << QSize(200, 150) << 0;
        QTest::newRow("a scan for each component, a ninth")
            << options(Options::YCbCr, false, {}, 0, true) << QSize(2115, 1410) << 180;
        QTest::newRow("baseline, a ninth (through Qt)")
            << options(Options::YCbCr, false) << QSize(2115, 1410) << 0;
    }
    void loadedAsShown()
    {
        QFETCH(Options, o);
        QFETCH(QSize, size);
        QFETCH(int, angle);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("picture.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = jpeg(quarters(size), o);
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        const QSize window(240, 320);
        const LoadedPicture loaded = PictureLoader::load(file.fileName(), angle, window);
        const LabelPlacement placement
            = LabelGeometry::place(size.width(), size.height(), angle, window);
        QCOMPARE(loaded.ownSize, size);
        QCOMPARE(loaded.image.size(), placement.picture);
        const QImage shown = loaded.image.convertToFormat(QImage::Format_RGB32);
        // Each quarter in its colour, away from the borders between them.
        for (const QPointF at :
             {QPointF(0.2, 0.2), QPointF(0.8, 0.2), QPointF(0.2, 0.8), QPointF(0.8, 0.8)}) {
            const QRgb c = shown.pixel(int(at.x() * shown.width()), int(at.y() * shown.height()));
            const QRgb want = quarterColours[(at.y() > 0.5 ? 2 : 0) + (at.x() > 0.5 ? 1 : 0)];
            QVERIFY2(
                qAbs(qRed(c) - qRed(want)) <= 3 && qAbs(qGreen(c) - qGreen(want)) <= 3
                    && qAbs(qBlue(c) - qBlue(want)) <= 3,
                qPrintable(QStringLiteral("%1 %2 %3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c))));
        }
        const Difference dq = difference(shown, qtRead(bytes, placement.picture));
        QVERIFY2(dq.most >= 0 && dq.mean < 2, qPrintable(describe(dq)));
    }

    // A broken file shows the rows decoded before the break (the rest stays empty) or,
    // when nothing could be, nothing, which the viewer answers with its notice.
    void brokenFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("intact");
        QTest::addColumn<bool>("opens");
        // How many of the 32 rows at an eighth are shown: -1 for at least one but not all.
        QTest::addColumn<int>("rows");
        const QSize size(256, 256);
        const QByteArray progressive = jpeg(quarters(size), options(Options::YCbCr, true));
        const QByteArray apart = jpeg(quarters(size), options(Options::YCbCr, true, {}, 0, true));
        const QByteArray restarts = jpeg(quarters(size), options(Options::YCbCr, true, {}, 4));
        const QByteArray baseline = jpeg(quarters(size), options(Options::YCbCr, false));
        const qsizetype first = scanData(progressive, 0);
        const qsizetype second = markerAt(progressive, 0xda, 1);
        const auto row
            = [](const char *name, const QByteArray &bytes, const QByteArray &intact, bool opens,
                 int rows) { QTest::newRow(name) << bytes << intact << opens << rows; };
        row("cut inside the first DC scan", progressive.left((first + second) / 2), progressive,
            true, -1);
        row("cut in the AC scans", progressive.left(markerAt(progressive, 0xda, 3) + 100),
            progressive, true, 32);
        row("cut before any data", progressive.left(first), progressive, true, 0);
        row("cut in the header", progressive.left(first - 20), progressive, false, 0);
        row("no end marker", progressive.chopped(2), progressive, true, 32);
        row("only the start marker", progressive.left(2), progressive, false, 0);
        row("empty", QByteArray(), progressive, false, 0);
        row("cut inside the DC scan of one component",
            apart.left((scanData(apart, 2) + markerAt(apart, 0xda, 3)) / 2), apart, true, -1);
        row("cut before the DC scan of the last component", apart.left(markerAt(apart, 0xda, 2)),
            apart, true, 0);
        QByteArray lostRestart = restarts;
        lostRestart.remove(markerAt(lostRestart, 0xd3), 2);
        row("a restart marker lost", lostRestart, restarts, true, -1);
        QByteArray garbage = progressive;
        for (qsizetype i = (first + second) / 2; i < second - 2; ++i)
            garbage[i] = char(0xff);
        row("damaged inside the first DC scan", garbage, progressive, true, -1);
        QByteArray noTables = progressive;
        noTables[markerAt(noTables, 0xc4) + 1] = char(0xfe); // the table becomes a comment
        row("no Huffman table", noTables, progressive, true, 0);
        QByteArray badTable = progressive;
        badTable[markerAt(badTable, 0xc4) + 5] = char(16); // 16 codes of 1 bit
        row("a Huffman table of too many codes", badTable, progressive, false, 0);
        QByteArray twelveBits = progressive;
        twelveBits[markerAt(twelveBits, 0xc2) + 4] = char(12);
        row("12 bits", twelveBits, progressive, false, 0);
        row("baseline cut in half", baseline.left(baseline.size() / 2), baseline, true, -1);
    }
    void brokenFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, opens);
        QFETCH(int, rows);
        const Decoded d = ours(bytes, QSize(32, 32));
        QCOMPARE(d.opened, opens);
        if (!opens)
            return;
        QVERIFY(!d.result.complete || rows == 32);
        if (rows == 0) {
            QVERIFY(d.result.image.isNull());
            QCOMPARE(d.result.ownSize, QSize(256, 256));
            return;
        }
        QCOMPARE(d.result.image.size(), QSize(32, 32));
        int shown = 0;
        while (shown < 32 && qAlpha(d.result.image.pixel(0, shown)) == 255)
            ++shown;
        if (rows > 0)
            QCOMPARE(shown, rows);
        else
            QVERIFY2(shown > 0 && shown < 32, qPrintable(QString::number(shown)));
        for (int y = shown; y < 32; ++y)
            QCOMPARE(qAlpha(d.result.image.pixel(31, y)), 0);
        // What is shown is what the whole file gives (the last row shown is spread from the
        // rows above it alone; a lost refinement of the DC leaves out its last bit).
        QFETCH(QByteArray, intact);
        const Decoded whole = ours(intact, QSize(32, 32));
        QVERIFY(whole.result.complete);
        const Difference dw
            = difference(d.result.image.convertToFormat(QImage::Format_RGB32),
                         whole.result.image.convertToFormat(QImage::Format_RGB32), 0, shown - 1);
        QVERIFY2(dw.most >= 0 && dw.most <= 2, qPrintable(describe(dw)));
    }
};

TARNEL_TEST_MAIN(TestJpegStream)
#include "tst_jpegstream.moc"
