#include "labelgeometry.h"
#include "tarneltest.h"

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

    // Larger pictures: the label the viewer has always given, the picture scaled into it.
    QTest::newRow("480x320") << QSize(480, 320) << 0 << QRect(0, 79, 235, 156) << QSize(235, 156);
    QTest::newRow("300x600") << QSize(300, 600) << 0 << QRect(39, 0, 157, 315) << QSize(157, 315);
    QTest::newRow("241x100") << QSize(241, 100) << 0 << QRect(0, 109, 235, 97) << QSize(235, 97);
    QTest::newRow("12 MP") << QSize(4000, 3000) << 0 << QRect(0, 69, 235, 176) << QSize(235, 176);
    QTest::newRow("12 MP portrait")
        << QSize(3000, 4000) << 0 << QRect(0, 1, 235, 313) << QSize(235, 313);
    QTest::newRow("tall 600x1000")
        << QSize(600, 1000) << 0 << QRect(23, 0, 189, 315) << QSize(189, 315);

    // Larger pictures the label would have cut or put off the screen: fitted to the width.
    QTest::newRow("square 400") << QSize(400, 400) << 0 << QRect(0, 40, 235, 235)
                                << QSize(235, 235);
    QTest::newRow("300x320 wider than the screen")
        << QSize(300, 320) << 0 << QRect(0, 32, 235, 250) << QSize(235, 250);
    QTest::newRow("330x340 near square")
        << QSize(330, 340) << 0 << QRect(0, 36, 235, 242) << QSize(235, 242);
    QTest::newRow("long and thin")
        << QSize(10000, 2) << 0 << QRect(0, 157, 235, 1) << QSize(235, 1);

    // Half and full turns.
    QTest::newRow("200x100 at 180")
        << QSize(200, 100) << 180 << QRect(17, 107, 200, 100) << QSize(200, 100);
    QTest::newRow("200x300 at 180, taller label")
        << QSize(200, 300) << 180 << QRect(12, 0, 210, 315) << QSize(200, 300);
    QTest::newRow("480x320 at 360")
        << QSize(480, 320) << 360 << QRect(0, 79, 235, 156) << QSize(235, 156);
    QTest::newRow("300x200 at 180")
        << QSize(300, 200) << 180 << QRect(0, 79, 235, 156) << QSize(235, 156);
    QTest::newRow("200x318 at 180, fitted into the taller label")
        << QSize(200, 318) << 180 << QRect(18, 0, 198, 315) << QSize(198, 315);
    QTest::newRow("240x200 at 180")
        << QSize(240, 200) << 180 << QRect(0, 57, 240, 200) << QSize(240, 200);
    QTest::newRow("300x600 at 180")
        << QSize(300, 600) << 180 << QRect(39, 0, 157, 315) << QSize(157, 315);

    // Quarter turns: centred on the window, the picture standing h wide and w high.
    QTest::newRow("200x100 at 90")
        << QSize(200, 100) << 90 << QRect(70, 60, 100, 200) << QSize(200, 100);
    QTest::newRow("200x100 at 270")
        << QSize(200, 100) << 270 << QRect(70, 60, 100, 200) << QSize(200, 100);
    QTest::newRow("320x240 at 90")
        << QSize(320, 240) << 90 << QRect(0, 0, 240, 320) << QSize(320, 240);
    QTest::newRow("480x320 at 90")
        << QSize(480, 320) << 90 << QRect(14, 0, 213, 320) << QSize(320, 213);
    QTest::newRow("12 MP at 270") << QSize(4000, 3000) << 270 << QRect(0, 0, 240, 320)
                                  << QSize(320, 240);
    QTest::newRow("wide 1000x100 at 90")
        << QSize(1000, 100) << 90 << QRect(104, 0, 32, 320) << QSize(320, 32);
    QTest::newRow("tall 300x600 at 90")
        << QSize(300, 600) << 90 << QRect(0, 100, 240, 120) << QSize(120, 240);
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
