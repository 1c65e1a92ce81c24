/*
 * Paints widgets into images and compares them pixel by pixel: scroll bars of PhoneStyle against
 * those of Fusion, a soft key with a menu against one without, and icons from RES_ICON_Reader
 * against a fresh rendering of their SVG drawings. Each _data method fills the table that the test
 * of the same name reads with QFETCH, one run per row. Qt Test runs the slots in the order of
 * their declaration, and the thread test depends on that, since earlier painting could already
 * have started the threads it looks for.
 */
#include "phonestyle.h"
#include "qpopupmenu.h"
#include "res_icon_reader.h"
#include "tarneltest.h"
#include "util_listbox.h"
#include "zpushbutton.h"

#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QSvgRenderer>
#include <memory>

// The programs' look: Fusion's scroll bars painted by the painting thread alone and pixel
// for pixel as Fusion paints them, and the icons as their drawings in common/icons.
class TestLook : public QObject {
    Q_OBJECT

private slots:
    // First: a process whose threads no other painting has started yet.
    void tallListPaintsOnItsOwnThread();
    void scrollBarsAsFusion_data();
    void scrollBarsAsFusion();
    void softKeyWithMenuShowsNoArrow();
    void iconsAsTheirDrawings_data();
    void iconsAsTheirDrawings();
    void iconsAtOtherSizes();
};

namespace {

// Linux keeps one directory per live thread of the process here, so the number of entries is the
// number of threads, whoever started them.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

// Draws the scroll bar alone, with no window involved. The white fill gives both styles the same
// background wherever they blend or leave pixels untouched.
QImage painted(QStyle *style, const QStyleOptionSlider &option, qreal dpr)
{
    // The image is sized in device pixels and then told its ratio, so the painter still works in
    // the option's coordinates. A bar of 12 by 281 at 1.5 gives 18 by 422 pixels, as QSize rounds
    // 421.5 up.
    QImage image(option.rect.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter p(&image);
    style->drawComplexControl(QStyle::CC_ScrollBar, &option, &p);
    return image;
}

} // namespace

void TestLook::tallListPaintsOnItsOwnThread()
{
    QVERIFY(dynamic_cast<PhoneStyle *>(QApplication::style()));
    UTIL_ListBox list;
    // 200 rows are far more than 320 pixels can show, so the list needs its vertical scroll bar.
    for (int i = 0; i < 200; ++i)
        new UTIL_ListBoxItem(&list, QStringLiteral("row %1").arg(i));
    list.setGeometry(0, 0, 240, 320);
    // Counted after the list is filled and before it is shown, so only threads started by showing
    // and painting it make a difference.
    const int before = threadCount();
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Without a visible bar the thread count could stay the same merely because no bar was
    // painted.
    QVERIFY(list.verticalScrollBar()->isVisible());
    QCOMPARE(threadCount(), before);
}

void TestLook::scrollBarsAsFusion_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("short") << Qt::Vertical << QSize(12, 60) << 0 << false << 1.0;
    // This row and the next sit on both sides of a boundary: a bar of exactly StripRows rows and
    // one a single row longer.
    QTest::newRow("one strip") << Qt::Vertical << QSize(12, PhoneStyle::StripRows) << 3 << false
                               << 1.0;
    QTest::newRow("one row more") << Qt::Vertical << QSize(12, PhoneStyle::StripRows + 1) << 3
                                  << false << 1.0;
    QTest::newRow("list") << Qt::Vertical << QSize(12, 280) << 0 << false << 1.0;
    QTest::newRow("list, moved") << Qt::Vertical << QSize(12, 280) << 57 << false << 1.0;
    QTest::newRow("list, at the end") << Qt::Vertical << QSize(12, 280) << 100 << false << 1.0;
    QTest::newRow("handle pressed") << Qt::Vertical << QSize(12, 280) << 40 << true << 1.0;
    QTest::newRow("wide and tall") << Qt::Vertical << QSize(40, 777) << 21 << false << 1.0;
    QTest::newRow("horizontal") << Qt::Horizontal << QSize(240, 12) << 30 << false << 1.0;
    // At 1.5 the height of 281 comes to 421.5 device pixels, so edges in the bar's coordinates do
    // not all fall on whole pixels.
    QTest::newRow("list, 1.5 pixels a pixel")
        << Qt::Vertical << QSize(12, 281) << 10 << false << 1.5;
    QTest::newRow("list, 3 pixels a pixel") << Qt::Vertical << QSize(12, 281) << 10 << false << 3.0;
}

void TestLook::scrollBarsAsFusion()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(QSize, size);
    QFETCH(int, value);
    QFETCH(bool, pressed);
    QFETCH(qreal, dpr);
    QScrollBar bar(orientation);
    bar.setRange(0, 100);
    bar.setPageStep(40);
    bar.setValue(value);
    bar.resize(size);
    QStyleOptionSlider option;
    // Takes the rectangle, palette and state from the bar, so the resize has to come before it;
    // painted() sizes its image by this rectangle.
    option.initFrom(&bar);
    option.orientation = orientation;
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = option.sliderValue = value;
    option.pageStep = bar.pageStep();
    option.singleStep = 1;
    option.subControls = QStyle::SC_All;
    // initFrom knows only the plain widget and not its orientation, so the state flag is set by
    // hand.
    if (orientation == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    if (pressed) {
        // The sunken state says that something is held down, the active sub-control says what:
        // here the handle and not an arrow.
        option.state |= QStyle::State_Sunken;
        option.activeSubControls = QStyle::SC_ScrollBarSlider;
    }
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    PhoneStyle phone;
    const QImage expected = painted(fusion.get(), option, dpr);
    const QImage actual = painted(&phone, option, dpr);
    QCOMPARE(actual, expected);
}

// A soft key whose press opens a menu looks as the same key without one: no drop-down arrow,
// no room kept for it.
void TestLook::softKeyWithMenuShowsNoArrow()
{
    QPopupMenu menu(nullptr, "menu");
    menu.insertItem(QStringLiteral("About    "));
    ZPushButton plain(nullptr, "plain");
    ZPushButton withMenu(nullptr, "with_menu");
    for (ZPushButton *key : {&plain, &withMenu}) {
        key->setText(QStringLiteral("Menu"));
        key->resize(80, 24);
    }
    withMenu.setPopup(&menu);
    // Both checks are needed. The keys were resized to the same 80 by 24, so room kept for an
    // arrow shows in the size hint, while a drawn arrow shows in the grabbed image.
    QCOMPARE(withMenu.sizeHint(), plain.sizeHint());
    QCOMPARE(withMenu.grab().toImage(), plain.grab().toImage());
}

void TestLook::iconsAsTheirDrawings_data()
{
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<int>("size");
    const QDir icons(QStringLiteral(TARNEL_ICON_SOURCES));
    const QStringList drawings = icons.entryList({QStringLiteral("*.svg")}, QDir::Files);
    // A wrong or empty directory would otherwise give a table without rows. With at least 11
    // drawings there are at least 33 rows, three sizes for each.
    QVERIFY(drawings.size() > 10);
    for (const QString &svg : drawings)
        for (int size : {16, 20, 32})
            QTest::addRow("%s@%d", qPrintable(svg), size) << icons.filePath(svg) << size;
}

// What the build rendered is what the drawing shows at that size, for every drawing; the
// shown name is the drawing's with any extension.
void TestLook::iconsAsTheirDrawings()
{
    QFETCH(QString, drawing);
    QFETCH(int, size);
    QSvgRenderer svg(drawing);
    QVERIFY(svg.isValid());
    QImage expected(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the drawing does not have to cover them all.
    expected.fill(Qt::transparent);
    {
        QPainter p(&expected);
        svg.render(&p);
    }
    // completeBaseName drops the last extension only: "a.b.svg" becomes "a.b" and then "a.b.gif".
    const QString name = QFileInfo(drawing).completeBaseName() + QStringLiteral(".gif");
    // Images of different formats compare as unequal, so the icon is brought to the format of the
    // expected image.
    const QImage actual = RES_ICON_Reader()
                              .getIcon(name, size)
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(actual, expected);
}

// Sizes the build did not render come from the largest drawing, never from the neutral
// one of unknown names.
void TestLook::iconsAtOtherSizes()
{
    const RES_ICON_Reader reader;
    // None of these is among the 16, 20 and 32 compared above: one lies below them, one between
    // and one beyond.
    for (int size : {8, 24, 48}) {
        const QImage folder
            = reader.getIcon(QStringLiteral("FMMS_Personal_Folder_S"), size).toImage();
        const QImage unknown = reader.getIcon(QStringLiteral("No_Such_Drawing"), size).toImage();
        QCOMPARE(folder.size(), QSize(size, size));
        QCOMPARE(unknown.size(), QSize(size, size));
        QVERIFY(folder != unknown);
        QVERIFY(!unknown.isNull());
    }
}

TARNEL_TEST_MAIN(TestLook)
#include "tst_look.moc"
