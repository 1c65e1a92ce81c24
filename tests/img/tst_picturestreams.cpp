#include "bmpstream.h"
#include "gifstream.h"
#include "picturewriters.h"
#include "pngstream.h"
#include "tarneltest.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <png.h>

namespace {

using namespace PictureWriters;

QImage premultiplied(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Qt's own reading of a small picture: what the row-by-row decoders must give at full size.
QList<QImage> qtFrames(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QList<QImage> frames;
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
        frames << premultiplied(frame);
        if (!reader.canRead())
            break;
    }
    return frames;
}

// The largest difference of any channel of any pixel; -1 when the sizes differ.
int difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = premultiplied(a).pixel(x, y), q = premultiplied(b).pixel(x, y);
            most = std::max({most, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                             qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q))});
        }
    }
    return most;
}

// Colours, greys and alphas all over the range, on an odd size that cuts interlace passes.
QImage colourful(QSize size = QSize(13, 11))
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgba((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256,
                                 (x * y * 7 + 90) % 256,
                                 (x + y) % 4 == 0 ? 255 : (x * 23 + y * 19) % 256));
    return image;
}

QImage indexed(int colours, bool alpha, QSize size = QSize(13, 11))
{
    QImage image(size, QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i)
        table << qRgba((i * 97) % 256, (i * 41 + 30) % 256, (i * 13 + 200) % 256,
                       alpha ? (i * 67) % 256 : 255);
    image.setColorTable(table);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, uint((x * 3 + y * 5) % colours));
    return image;
}

template<typename Read>
QImage atOwnSize(Read read, const QByteArray &bytes, bool *complete = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const auto result = read(&buffer, [](QSize own) { return own; });
    if (complete)
        *complete = result.complete;
    return result.image;
}

// The decoder reads the whole picture, at its own size, as Qt does to within tolerance.
template<typename Read> void matchesQt(Read read, const QByteArray &bytes, int tolerance)
{
    const QList<QImage> qt = qtFrames(bytes);
    QCOMPARE(qt.size(), 1);
    bool complete = false;
    const QImage ours = atOwnSize(read, bytes, &complete);
    QVERIFY(complete);
    const int d = difference(ours, qt.first());
    QVERIFY2(d >= 0 && d <= tolerance, qPrintable(QString::number(d)));
}

QList<QImage> gifFrames(const QByteArray &bytes, QSize target = QSize())
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    GifStream stream;
    QList<QImage> frames;
    if (!stream.open(&buffer, [target](QSize own) { return target.isValid() ? target : own; }))
        return frames;
    GifStream::Frame frame;
    while (stream.next(&frame))
        frames << frame.image;
    return frames;
}

const QList<QRgb> gifPalette {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                              qRgb(255, 255, 255)};

GifFrame solid(const QRect &rect, uchar index, int disposal = 0, int transparent = -1)
{
    GifFrame f;
    f.rect = rect;
    f.indices = QList<uchar>(rect.width() * rect.height(), index);
    f.disposal = disposal;
    f.transparent = transparent;
    return f;
}

} // namespace

class TestPictureStreams : public QObject {
    Q_OBJECT
private slots:
    // Every kind of PNG, read row by row, is the picture Qt reads (16 bits: to within the
    // rounding of the low byte).
    void pngAsQtReadsIt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("tolerance");
        const QImage c = colourful();
        for (const bool interlaced : {false, true}) {
            const char *how = interlaced ? ", interlaced" : "";
            for (int depth : {1, 2, 4, 8, 16})
                QTest::addRow("grey %d%s", depth, how)
                    << png(c, PNG_COLOR_TYPE_GRAY, depth, interlaced) << (depth == 16 ? 1 : 0);
            for (int depth : {8, 16}) {
                QTest::addRow("grey and alpha %d%s", depth, how)
                    << png(c, PNG_COLOR_TYPE_GRAY_ALPHA, depth, interlaced) << 1;
                QTest::addRow("RGB %d%s", depth, how)
                    << png(c, PNG_COLOR_TYPE_RGB, depth, interlaced) << (depth == 16 ? 1 : 0);
                QTest::addRow("RGBA %d%s", depth, how)
                    << png(c, PNG_COLOR_TYPE_RGB_ALPHA, depth, interlaced) << depth / 8;
            }
            for (int depth : {1, 2, 4, 8})
                QTest::addRow("palette %d with alpha%s", depth, how)
                    << png(indexed(1 << depth, true), PNG_COLOR_TYPE_PALETTE, depth, interlaced)
                    << 1;
        }
    }
    void pngAsQtReadsIt()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, tolerance);
        matchesQt(PngStream::read, bytes, tolerance);
    }

    // Bitmaps of every depth and coding, read row by row, are the pictures Qt reads. Channels
    // of 5 and 6 bits are stretched to 0..255 (Qt multiplies them, reaching 248 for 5 bits).
    void bmpAsQtReadsIt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("tolerance");
        const QImage c = colourful();
        for (int bits : {1, 4, 8})
            QTest::addRow("%d bits", bits) << bmp(indexed(1 << bits, false), bits) << 0;
        QTest::newRow("RLE8") << bmp(indexed(256, false, QSize(40, 9)), 8, 1) << 0;
        QTest::newRow("RLE8, runs") << bmp(indexed(3, false, QSize(300, 5)), 8, 1) << 0;
        QTest::newRow("RLE4") << bmp(indexed(16, false, QSize(41, 9)), 4, 2) << 0;
        QTest::newRow("RLE4, runs") << bmp(indexed(2, false, QSize(301, 4)), 4, 2) << 0;
        QTest::newRow("24 bits") << bmp(c, 24) << 0;
        QTest::newRow("24 bits, top down") << bmp(c, 24, 0, true) << 0;
        QTest::newRow("32 bits") << bmp(c, 32) << 0;
        QTest::newRow("16 bits, 5-5-5") << bmp(c, 16) << 8;
        static const quint32 rgb565[4] = {0xf800, 0x07e0, 0x001f, 0};
        QTest::newRow("16 bits, 5-6-5") << bmp(c, 16, 3, false, rgb565) << 8;
        static const quint32 argb[4] = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
        QTest::newRow("32 bits with alpha") << bmp(c, 32, 3, false, argb) << 1;
    }
    void bmpAsQtReadsIt()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, tolerance);
        matchesQt(BmpStream::read, bytes, tolerance);
    }

    // GIF frames laid over each other as Qt lays them: transparency, interlacing, frames
    // smaller than the screen, and disposal of a frame to nothing or to the one before.
    void gifAsQtReadsIt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QSize screen(9, 7);
        GifFrame pattern;
        pattern.rect = QRect(0, 0, 9, 7);
        for (int i = 0; i < 63; ++i)
            pattern.indices << uchar(i % 4);
        QTest::newRow("one frame") << gif(screen, gifPalette, {pattern});
        GifFrame interlaced = pattern;
        interlaced.interlaced = true;
        QTest::newRow("interlaced") << gif(screen, gifPalette, {interlaced});
        GifFrame holes = pattern;
        holes.transparent = 3;
        QTest::newRow("transparent") << gif(screen, gifPalette, {holes});
        QTest::newRow("over the one before")
            << gif(screen, gifPalette, {pattern, solid(QRect(2, 1, 4, 3), 2), holes});
        QTest::newRow("disposed to nothing")
            << gif(screen, gifPalette,
                   {solid(QRect(0, 0, 9, 7), 0, 0, 3), solid(QRect(1, 1, 3, 3), 1, 2, 3),
                    solid(QRect(5, 2, 2, 2), 2, 0, 3)});
        QTest::newRow("disposed to the one before")
            << gif(screen, gifPalette,
                   {pattern, solid(QRect(1, 1, 5, 4), 1, 3), solid(QRect(6, 4, 2, 2), 2)});
    }
    void gifAsQtReadsIt()
    {
        QFETCH(QByteArray, bytes);
        const QList<QImage> qt = qtFrames(bytes);
        const QList<QImage> ours = gifFrames(bytes);
        QCOMPARE(ours.size(), qt.size());
        for (qsizetype i = 0; i < qt.size(); ++i)
            QCOMPARE(difference(ours.at(i), qt.at(i)), 0);
    }

    // Shrunk, every shown pixel is the average of the pixels it covers: here blocks of one
    // colour each (one of them transparent), and shares of 3 and 2 columns out of 5.
    void shrunkToBoxAverages()
    {
        QImage blocks(6, 4, QImage::Format_ARGB32);
        const QRgb colours[6] = {qRgb(255, 0, 0),   qRgb(0, 255, 0),     qRgb(0, 0, 255),
                                 qRgba(0, 0, 0, 0), qRgb(255, 255, 255), qRgb(10, 20, 30)};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                blocks.setPixel(x, y, colours[(y / 2) * 3 + x / 2]);
        QImage expected(3, 2, QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 6; ++i)
            expected.setPixel(i % 3, i / 3, qPremultiply(colours[i]));
        const auto half = [](QSize own) { return own / 2; };
        for (const QByteArray &bytes :
             {png(blocks, PNG_COLOR_TYPE_RGB_ALPHA, 8, false),
              png(blocks, PNG_COLOR_TYPE_RGB_ALPHA, 8, true), bmp(blocks, 32)}) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            const QImage shrunk = PngStream::isPng(bytes) ? PngStream::read(&buffer, half).image
                                                          : BmpStream::read(&buffer, half).image;
            if (!PngStream::isPng(bytes)) // this BMP has no alpha: the fourth block is black
                expected.setPixel(0, 1, qRgb(0, 0, 0));
            QCOMPARE(difference(shrunk, expected), 0);
        }

        QImage row(5, 1, QImage::Format_RGB32);
        for (int x = 0; x < 5; ++x)
            row.setPixel(x, 0, qRgb(x * 30, 0, 0));
        QBuffer buffer;
        buffer.setData(png(row, PNG_COLOR_TYPE_RGB, 8, false));
        buffer.open(QIODevice::ReadOnly);
        const QImage two = PngStream::read(&buffer, [](QSize) { return QSize(2, 1); }).image;
        QCOMPARE(qRed(two.pixel(0, 0)), (0 + 30 + 60) / 3);
        QCOMPARE(qRed(two.pixel(1, 0)), (90 + 120) / 2);
    }

    // A GIF shrunk while its frames are laid over each other: a frame over half of each
    // shown pixel gives half of each colour; disposed, it gives the half back.
    void gifShrunkWeighsShares()
    {
        const QSize screen(4, 2);
        const QByteArray bytes = gif(screen, gifPalette,
                                     {solid(QRect(0, 0, 4, 2), 0), solid(QRect(0, 0, 4, 1), 2, 2),
                                      solid(QRect(0, 0, 1, 1), 0, 0, 0)});
        const QList<QImage> frames = gifFrames(bytes, QSize(2, 1));
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames.at(0).pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(frames.at(1).pixel(1, 0), qRgb(128, 0, 128));
        // The blue half was disposed to nothing, leaving half of the red; a transparent frame
        // changes nothing more.
        QCOMPARE(frames.at(2).pixel(0, 0), qRgba(128, 0, 0, 128));
        QCOMPARE(frames.at(2).pixel(1, 0), qRgba(128, 0, 0, 128));
    }

    // A GIF disposed to the background without a transparent colour: the place is cleared to
    // nothing, as browsers do (Qt paints the background colour).
    void gifBackgroundIsNothing()
    {
        const QByteArray bytes = gif(QSize(2, 1), gifPalette,
                                     {solid(QRect(0, 0, 2, 1), 0), solid(QRect(0, 0, 1, 1), 1, 2),
                                      solid(QRect(1, 0, 1, 1), 2)});
        const QList<QImage> frames = gifFrames(bytes);
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames.at(2).pixel(0, 0), 0u);
        QCOMPARE(frames.at(2).pixel(1, 0), qRgb(0, 0, 255));
    }

    // A file cut short shows what it holds; one that is no picture, or a picture refused for
    // its size, shows nothing.
    void brokenFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("something");
        // Large enough to take many reads (PNG) and data blocks (GIF).
        const QImage c = colourful(QSize(256, 256));
        const QByteArray p = png(c, PNG_COLOR_TYPE_RGB, 8, false);
        QTest::newRow("PNG cut") << p.left(p.size() * 2 / 3) << true;
        QTest::newRow("PNG header only") << p.left(40) << false;
        const QByteArray b = bmp(c, 24);
        QTest::newRow("BMP cut") << b.left(b.size() / 2) << true;
        GifFrame frame = solid(QRect(0, 0, 256, 256), 1);
        for (int i = 0; i < frame.indices.size(); ++i)
            frame.indices[i] = uchar((i * 7 + i / 13) % 4);
        const QByteArray g = gif(QSize(256, 256), gifPalette, {frame});
        QTest::newRow("GIF cut") << g.left(g.size() / 2) << true;
        QTest::newRow("GIF header only") << g.left(13) << false;
        QTest::newRow("not a picture") << QByteArray("BM but nothing else") << false;
    }
    void brokenFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, something);
        QImage image;
        bool complete = true;
        if (PngStream::isPng(bytes)) {
            image = atOwnSize(PngStream::read, bytes, &complete);
        } else if (GifStream::isGif(bytes)) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            GifStream stream;
            GifStream::Frame frame;
            if (stream.open(&buffer, [](QSize own) { return own; }) && stream.next(&frame)) {
                image = frame.image;
                complete = frame.complete;
            }
        } else {
            image = atOwnSize(BmpStream::read, bytes, &complete);
        }
        QCOMPARE(!image.isNull(), something);
        if (something) {
            QVERIFY(!complete);
            // The rows that arrived are there; the rest is left transparent.
            const QImage p = premultiplied(image);
            int seen = 0;
            for (int y = 0; y < p.height(); ++y)
                for (int x = 0; x < p.width(); ++x)
                    seen += p.pixel(x, y) != 0;
            QVERIFY(seen > 0 && seen < p.width() * p.height());
        }
    }
};

TARNEL_TEST_MAIN(TestPictureStreams)
#include "tst_picturestreams.moc"
