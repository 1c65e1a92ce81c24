/*
 * Writes pictures of tens of megapixels into a temporary phone folder and has a separate program
 * show each one. Every data row goes the same way: picture() makes the bytes, system.txt names the
 * file, and the program at SHOW_PICTURE runs to its end and prints what it showed as lines of a
 * key and numbers. The test reads those lines back and checks place, shape, colours and peak
 * memory. picture() and the colour checks share the same four quarters, so their numbering must
 * stay the same.
 */
#include "phonetree.h"
#include "picturewriters.h"
#include "tarneltest.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

// Pictures Qt would decode whole, or not at all (above its 128 MB limit: shown black), are
// shown whole, each by Img in a process of its own that stays under 100 MB.
namespace {

using namespace PictureWriters;

// Quarters of one colour each: top left, top right, bottom left, bottom right.
const QRgb quarters[4]
    = {qRgb(200, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 200), qRgb(240, 240, 240)};
const int greys[4] = {20, 90, 160, 230};

// Bit 0 of the result is the right half, bit 1 the lower half; a middle pixel counts as right or
// lower. In 6000 x 6000, (3000, 2999) gives 1 and (2999, 3000) gives 2.
int quarterOf(int x, int y, QSize own)
{
    return (y >= own.height() / 2 ? 2 : 0) + (x >= own.width() / 2 ? 1 : 0);
}

QByteArray picture(const QString &kind, QSize own)
{
    const int w = own.width(), h = own.height();
    if (kind == QLatin1String("grey16"))
        return bigPng(w, h, true, [&](int y, uchar *row) {
            for (int x = 0; x < w; ++x) {
                // Times 257 puts the same byte in both halves: 20 becomes 5140, 0x1414, so cutting
                // the sample to its high byte gives back exactly 20.
                const int v = greys[quarterOf(x, y, own)] * 257;
                row[2 * x] = uchar(v >> 8);
                row[2 * x + 1] = uchar(v);
            }
        });
    if (kind == QLatin1String("rgb"))
        return bigPng(w, h, false, [&](int y, uchar *row) {
            for (int x = 0; x < w; ++x) {
                const QRgb c = quarters[quarterOf(x, y, own)];
                row[3 * x] = uchar(qRed(c));
                row[3 * x + 1] = uchar(qGreen(c));
                row[3 * x + 2] = uchar(qBlue(c));
            }
        });
    if (kind == QLatin1String("jpeg"))
        return jpeg(w, h, JpegOptions(), [&](int y, uchar *row) {
            for (int x = 0; x < w; ++x) {
                const QRgb c = quarters[quarterOf(x, y, own)];
                row[3 * x] = uchar(qRed(c));
                row[3 * x + 1] = uchar(qGreen(c));
                row[3 * x + 2] = uchar(qBlue(c));
            }
        });
    // The palette is in the order of quarterOf, so a pixel's index is simply its quarter's number.
    const QList<QRgb> palette(quarters, quarters + 4);
    if (kind == QLatin1String("gif"))
        return bigGif(w, h, palette, [&](int y, uchar *row) {
            for (int x = 0; x < w; ++x)
                row[x] = uchar(quarterOf(x, y, own));
        });
    // Any kind not matched above ends here, "bmp" among them.
    return bigRleBmp(w, h, palette, [&](int x, int y) { return uchar(quarterOf(x, y, own)); });
}

} // namespace

class TestBigPictures : public QObject {
    Q_OBJECT
private slots:
    void shownWholeInLittleMemory_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("own");
        QTest::newRow("16-bit grey PNG, 6000 x 6000") << "grey16" << QSize(6000, 6000);
        QTest::newRow("RGB PNG, 7000 x 5000") << "rgb" << QSize(7000, 5000);
        // At four bytes a pixel this is 121,000,000 bytes: below Qt's limit, yet more than the
        // process may take.
        QTest::newRow("GIF, 5500 x 5500") << "gif" << QSize(5500, 5500);
        QTest::newRow("RLE8 BMP, 100 megapixels") << "bmp" << QSize(10000, 10000);
        // libjpeg holds every coefficient of a progressive JPEG: 167 MB for this one.
        QTest::newRow("progressive JPEG, 48 megapixels") << "jpeg" << QSize(8000, 6000);
    }
    void shownWholeInLittleMemory()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, own);
        PhoneTree tree;
        const QString suffix = kind == QLatin1String("gif") ? "gif"
            : kind == QLatin1String("bmp")                  ? "bmp"
            : kind == QLatin1String("jpeg")                 ? "jpg"
                                                            : "png";
        const QString path = tree.createFile("mmc/mmca1/big." + suffix, picture(kind, own));
        tree.writeSystemTxt({{"ImgFile", path}});
        QProcess img;
        img.setWorkingDirectory(tree.appDir());
        img.start(QStringLiteral(SHOW_PICTURE), {});
        QVERIFY(img.waitForFinished(60000));
        // The program returns 1 when the window has ended without a picture and 2 when it did not
        // come up, so its output is read only after this.
        QCOMPARE(img.exitCode(), 0);
        const QString out = QString::fromUtf8(img.readAllStandardOutput());

        // Finds the line that starts with key and returns the numbers after it: "colour 1 3" gives
        // red, green and blue. Without such a line the list is empty, hence the size checks before
        // any indexing.
        const auto numbers = [&out](const QString &key) {
            QList<int> values;
            const QRegularExpressionMatch m
                = QRegularExpression("^" + key + "((?: -?\\d+)+)$",
                                     QRegularExpression::MultilineOption)
                      .match(out);
            for (const QString &v : m.captured(1).split(' ', Qt::SkipEmptyParts))
                values << v.toInt();
            return values;
        };
        // Whole, on the screen: fitted into the 235 x 315 box, its own shape kept.
        const QList<int> label = numbers("label");
        QCOMPARE(label.size(), 4);
        const QRect shown(label[0], label[1], label[2], label[3]);
        QVERIFY(QRect(0, 0, 240, 320).contains(shown));
        // One side must fill the box; the ratio may be slightly off through whole pixels: 235 x
        // 167 gives 1.407 for 7000 x 5000's 1.4.
        QVERIFY(shown.width() == 235 || shown.height() == 315);
        QVERIFY(qAbs(double(shown.width()) / shown.height() - double(own.width()) / own.height())
                < 0.01);
        QCOMPARE(numbers("shown"), QList<int>({shown.width(), shown.height()}));
        // Each quarter in its colour (the middle rows and columns lie on the borders).
        for (int fy : {1, 3, 7, 9}) {
            for (int fx : {1, 3, 7, 9}) {
                const QList<int> c = numbers(QStringLiteral("colour %1 %2").arg(fx).arg(fy));
                QCOMPARE(c.size(), 3);
                // The same numbering as quarterOf, in tenths: fx 7 and fy 3 give 1, top right.
                const int q = (fy > 5 ? 2 : 0) + (fx > 5 ? 1 : 0);
                const QRgb want = kind == QLatin1String("grey16")
                    ? qRgb(greys[q], greys[q], greys[q])
                    : quarters[q];
                QVERIFY2(qAbs(c[0] - qRed(want)) <= 2 && qAbs(c[1] - qGreen(want)) <= 2
                             && qAbs(c[2] - qBlue(want)) <= 2,
                         qPrintable(out));
            }
        }
        const QList<int> peak = numbers("peak");
        QCOMPARE(peak.size(), 1);
        // VmHWM counts in kilobytes, so the limit is 102400.
        QVERIFY2(peak[0] < 100 * 1024, qPrintable(QStringLiteral("peak %1 KB").arg(peak[0])));
    }
};

TARNEL_TEST_MAIN(TestBigPictures)
#include "tst_bigpictures.moc"
