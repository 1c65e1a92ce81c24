#include "labelgeometry.h"
#include "tarneltest.h"

namespace {

struct Expected {
    QRect label;
    QSize drawn;
};

// A picture larger than the screen, into the 235 x 315 box centred on 117, 157, in whole
// pixels (at least one across): its width at the box's height, or else its height at the
// box's width.
Expected inBox(int w, int h)
{
    const int widthAtBoxHeight = qMax(1, int(qint64(315) * w / h));
    if (h > w && widthAtBoxHeight <= 235)
        return {QRect(117 - widthAtBoxHeight / 2, 0, widthAtBoxHeight, 315),
                QSize(widthAtBoxHeight, 315)};
    const int heightAtBoxWidth = qMax(1, int(qint64(235) * h / w));
    return {QRect(0, 157 - heightAtBoxWidth / 2, 235, heightAtBoxWidth),
            QSize(235, heightAtBoxWidth)};
}

// Turned by a quarter: h wide and w high, into the 240 x 320 window, centred on it.
Expected turnedInWindow(int w, int h)
{
    int across = h, down = w;
    if (qint64(across) * 320 > qint64(down) * 240) {
        down = qMax(1, int(qint64(down) * 240 / across));
        across = 240;
    } else {
        across = qMax(1, int(qint64(across) * 320 / down));
        down = 320;
    }
    return {QRect(120 - across / 2, 160 - down / 2, across, down), QSize(down, across)};
}

} // namespace

class TestLabelGeometry : public QObject {
    Q_OBJECT
private slots:
    void place_data();
    void place();
    void largePictureSeenWhole_data();
    void largePictureSeenWhole();
};

void TestLabelGeometry::place_data()
{
    QTest::addColumn<QSize>("own");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QRect>("label");
    QTest::addColumn<QSize>("drawn");

    // Pictures that fit the screen keep the label the viewer has always given them.
    QTest::newRow("200x100") << QSize(200, 100) << 0 << QRect(17, 107, 200, 100) << QSize(200, 100);
    QTest::newRow("odd size") << QSize(7, 5) << 0 << QRect(114, 155, 7, 5) << QSize(7, 5);
    // As wide or high as the screen: moved back onto it, whole and unscaled.
    QTest::newRow("240x320") << QSize(240, 320) << 0 << QRect(0, 0, 240, 320) << QSize(240, 320);
    QTest::newRow("238x100") << QSize(238, 100) << 0 << QRect(0, 107, 238, 100) << QSize(238, 100);
    QTest::newRow("234x316") << QSize(234, 316) << 0 << QRect(0, 0, 234, 316) << QSize(234, 316);
    QTest::newRow("not loaded") << QSize(0, 0) << 0 << QRect(117, 157, 0, 0) << QSize(0, 0);
    QTest::newRow("not loaded turned") << QSize(0, 0) << 90 << QRect(117, 157, 0, 0) << QSize(0, 0);

    // Larger pictures: the two the viewer has always been described with.
    QTest::newRow("480x320") << QSize(480, 320) << 0 << QRect(0, 79, 235, 156) << QSize(235, 156);
    QTest::newRow("300x600") << QSize(300, 600) << 0 << QRect(39, 0, 157, 315) << QSize(157, 315);

    // The others, from the picture and the 235 x 315 box centred on 117, 157: a picture
    // higher than wide meets the box's height if its width at that height (truncated) fits
    // the box, any other meets the box's width. Half and full turns are placed the same.
    for (const int angle : {0, 180, 360}) {
        const auto row = [angle](const char *name, int w, int h) {
            const Expected e = inBox(w, h);
            QTest::addRow("%s at %d", name, angle) << QSize(w, h) << angle << e.label << e.drawn;
        };
        row("241x100", 241, 100);
        row("12 MP", 4000, 3000);
        row("12 MP portrait", 3000, 4000);
        row("tall 600x1000", 600, 1000);
        row("square 400", 400, 400);
        row("300x320 wider than the screen", 300, 320);
        row("330x340 near square", 330, 340);
        row("long and thin", 10000, 2);
        row("tall and thin", 2, 10000);
        row("A4 scan", 4960, 7016);
        // The width at the box's height is 235.5 and 235: truncated, both just fit.
        row("471x630", 471, 630);
        row("470x630", 470, 630);
        row("472x630, 236 wide at the box's height", 472, 630);
    }

    // Half and full turns of pictures that fit the screen.
    QTest::newRow("200x100 at 180")
        << QSize(200, 100) << 180 << QRect(17, 107, 200, 100) << QSize(200, 100);
    QTest::newRow("240x200 at 180")
        << QSize(240, 200) << 180 << QRect(0, 57, 240, 200) << QSize(240, 200);
    // Higher than 240: the label is the box's height, the picture in it at its own size or,
    // higher than the box, fitted to its height.
    QTest::newRow("200x300 at 180, taller label")
        << QSize(200, 300) << 180 << QRect(117 - 210 / 2, 0, 315 * 200 / 300, 315)
        << QSize(200, 300);
    QTest::newRow("200x318 at 180, fitted into the taller label")
        << QSize(200, 318) << 180 << QRect(117 - 198 / 2, 0, 315 * 200 / 318, 315)
        << QSize(315 * 200 / 318, 315);

    // Quarter turns: the picture stands h wide and w high, centred on the 240 x 320 window,
    // fitted into it when it is larger.
    QTest::newRow("200x100 at 90")
        << QSize(200, 100) << 90 << QRect(70, 60, 100, 200) << QSize(200, 100);
    QTest::newRow("200x100 at 270")
        << QSize(200, 100) << 270 << QRect(70, 60, 100, 200) << QSize(200, 100);
    QTest::newRow("320x240 at 90")
        << QSize(320, 240) << 90 << QRect(0, 0, 240, 320) << QSize(320, 240);
    for (const int angle : {90, 270}) {
        const auto row = [angle](const char *name, int w, int h) {
            const Expected e = turnedInWindow(w, h);
            QTest::addRow("%s at %d", name, angle) << QSize(w, h) << angle << e.label << e.drawn;
        };
        row("480x320", 480, 320);
        row("12 MP", 4000, 3000);
        row("wide 1000x100", 1000, 100);
        row("tall 300x600", 300, 600);
        row("A4 scan", 4960, 7016);
    }
}

void TestLabelGeometry::place()
{
    QFETCH(QSize, own);
    QFETCH(int, angle);
    QFETCH(QRect, label);
    QFETCH(QSize, drawn);
    const LabelPlacement p
        = LabelGeometry::place(own.width(), own.height(), angle, QSize(240, 320));
    QCOMPARE(p.label, label);
    QCOMPARE(p.picture, drawn);
}

// Every picture larger than the screen ends up whole on the screen, never enlarged, its
// aspect ratio kept to within a pixel.
void TestLabelGeometry::largePictureSeenWhole_data()
{
    QTest::addColumn<int>("angle");
    for (int angle : {0, 90, 180, 270, 360})
        QTest::addRow("%d", angle) << angle;
}

void TestLabelGeometry::largePictureSeenWhole()
{
    QFETCH(int, angle);
    const QRect screen(0, 0, 240, 320);
    for (int w = 100; w <= 2000; w += 37) {
        for (int h = 100; h <= 2000; h += 41) {
            if (w <= 240 && h <= 320)
                continue;
            const LabelPlacement p = LabelGeometry::place(w, h, angle, screen.size());
            const bool quarter = angle == 90 || angle == 270;
            const QSize shown = quarter ? p.picture.transposed() : p.picture;
            QVERIFY2(screen.contains(p.label), qPrintable(QStringLiteral("%1x%2").arg(w).arg(h)));
            QCOMPARE(p.label.size(), shown);
            QVERIFY(p.picture.width() <= w && p.picture.height() <= h);
            QVERIFY(qAbs(double(p.picture.width()) / p.picture.height() - double(w) / h)
                    <= double(w) / h / qMin(p.picture.width(), p.picture.height()) + 1e-9);
        }
    }
}

TARNEL_TEST_MAIN(TestLabelGeometry)
#include "tst_labelgeometry.moc"
