/*
 * Drives the picture viewer's window over a temporary phone folder and checks which picture is
 * current, where its label lies and what colours it holds. A test first fills m_tree with files,
 * then start() writes system.txt and builds the window, in that order, because the window takes
 * its picture and keys from there. Most keys go straight into qwsEvent through press(); a few
 * tests send real Qt key events to a shown window instead. Notices are answered by a ModalSeam
 * handler, by a timer or by a ModalDriver, since an unanswered one would block the test.
 */
#include "filename.h"
#include "fs.h"
#include "gifmovie.h"
#include "modaldriver.h"
#include "modalseam.h"
#include "my_image.h"
#include "phonescreen.h"
#include "phonetree.h"
#include "picturepreloader.h"
#include "qwsevent.h"
#include "settings.h"
#include "tarneltest.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <memory>
#include <unistd.h>

namespace {

// Two frames, red then blue, 8 x 6, 300 ms each, looping: long enough that polling every
// 50 ms sees each frame even on a loaded machine.
const unsigned char animatedGif[]
    = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x08, 0x00, 0x06, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00,
       0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x1e, 0x00, 0x00, 0x00, 0x21, 0xff, 0x0b,
       0x4e, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2e, 0x30, 0x03, 0x01, 0x00, 0x00,
       0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x06, 0x00, 0x00, 0x02, 0x06, 0x84, 0x8f,
       0xa9, 0xcb, 0x7d, 0x05, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x1e, 0x00, 0x00, 0x00, 0x2c, 0x00,
       0x00, 0x00, 0x00, 0x08, 0x00, 0x06, 0x00, 0x80, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x02,
       0x06, 0x84, 0x8f, 0xa9, 0xcb, 0x7d, 0x05, 0x00, 0x3b};
// Must agree with animatedGif: the paging rows compare the label's size with it.
const QSize gifSize(8, 6);

QByteArray gifBytes()
{
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    return QByteArray(reinterpret_cast<const char *>(animatedGif), sizeof animatedGif);
}

// The order is shared with keys in code() and names in boundKeys(), which are indexed by it; a new
// key goes into all three at the same place. Loops over the keys run from Up to Enter, so these
// stay first and last.
enum Bound { Up, Down, Left, Right, A, B, C, Enter };

int code(Bound k)
{
    static const int keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right,
                               Qt::Key_A,  Qt::Key_B,    Qt::Key_C,    Qt::Key_Return};
    // The same code is stored in system.txt and sent in events, so a binding and its key press
    // match by construction.
    return qwsKeyCode(keys[k]);
}

// Settings that bind every key to what code() gives, so the tests that use them do not depend on
// the shipped key codes.
QList<QPair<QString, QString>> boundKeys(const QString &imgFile)
{
    static const char *const names[]
        = {"Key_Up", "Key_Down", "Key_Left", "Key_Right", "Key_A", "Key_B", "Key_C", "Key_Enter"};
    QList<QPair<QString, QString>> values {{"ImgFile", imgFile}};
    for (int k = Up; k <= Enter; ++k)
        values.append({names[k], QString::number(code(Bound(k)))});
    return values;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture whose top-left quarter is red and the rest green, so turns can be told apart.
QByteArray markedPicture(const QSize &size, const char *format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    // In 40 x 20 the red covers x 0 to 19 and y 0 to 9. One corner alone is red, so each of the
    // four turns puts it somewhere else.
    for (int y = 0; y < size.height() / 2; ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixelColor(x, y, Qt::red);
    return encoded(image, format);
}

// Hands the window an event directly, with no need for it to be shown. The window must report
// every event as handled, even that of an unbound key. A failed QVERIFY here leaves just this
// helper; the test is marked failed but runs on.
void sendKey(My_Image &w, int keyCode, bool press)
{
    QWSKeyEvent e;
    e.simpleData.keycode = static_cast<unsigned short>(keyCode);
    e.simpleData.is_press = press;
    QVERIFY(w.qwsEvent(&e));
}

// One press and its release: the press acts, the release is swallowed.
void press(My_Image &w, int keyCode)
{
    sendKey(w, keyCode, true);
    sendKey(w, keyCode, false);
}

// Takes the place as fractions from 0 to 1 of the label's pixmap, not of the screen. Scaling by
// the size less one keeps 1 inside: at a width of 40, 0.9 gives column 35 and 1 gives column 39.
QColor shownAt(const QLabel *label, double fx, double fy)
{
    const QImage image = label->pixmap().toImage();
    return image.pixelColor(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
}

// A camera-sized scene: sky, sun, hills and a house, drawn to any size.
QByteArray scene(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything is placed in fractions of these, so the landscape and the portrait picture show
    // the same scene.
    const double w = size.width(), h = size.height();
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, QColor(40, 90, 190));
    sky.setColorAt(1, QColor(190, 220, 250));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 60));
    // Both radii come from the width, which keeps the sun round in either shape.
    p.drawEllipse(QPointF(w * 0.78, h * 0.2), w * 0.08, w * 0.08);
    p.setBrush(QColor(60, 140, 60));
    // The centre lies below the lower edge, so just the top of the ellipse shows as a hill, from
    // 0.55 of the height down.
    p.drawEllipse(QPointF(w * 0.25, h * 1.05), w * 0.6, h * 0.5);
    p.setBrush(QColor(40, 110, 50));
    p.drawEllipse(QPointF(w * 0.85, h * 1.1), w * 0.55, h * 0.5);
    p.setBrush(QColor(200, 60, 50));
    // The roof's base is at 0.62 of the height, where the wall begins, and it overhangs the wall
    // by 0.02 of the width on each side.
    const QPointF roof[] = {{w * 0.38, h * 0.62}, {w * 0.5, h * 0.5}, {w * 0.62, h * 0.62}};
    p.drawPolygon(roof, 3);
    p.setBrush(QColor(240, 230, 200));
    p.drawRect(QRectF(w * 0.4, h * 0.62, w * 0.2, h * 0.16));
    p.setBrush(QColor(90, 60, 40));
    // The door ends at 0.78 of the height, level with the foot of the wall (0.62 + 0.16).
    p.drawRect(QRectF(w * 0.47, h * 0.68, w * 0.06, h * 0.1));
    // The frame shows that nothing of the edges is cut off.
    p.setPen(QPen(Qt::white, qMax(2.0, w / 80)));
    p.setBrush(Qt::NoBrush);
    // An outline drawn with a pen reaches one pixel past its rectangle on the right and below,
    // hence the -1. The pen is centred on the edge, so about half its width falls inside: some 10
    // of 20 pixels at a width of 1600.
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    // Painting has to be finished before the image is encoded.
    p.end();
    return encoded(image, "JPEG");
}

} // namespace

// Qt Test uses one object for all the tests and calls init() and cleanup() around each of them,
// and around each data row, so no test sees another's folder or window.
class TestImage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startsOnTheGivenPicture();
    void paging_data();
    void paging();
    void eventsArePairsFromTheFirst();
    void realKeysReachTheWindow();
    void turnCycle();
    void slideShowSteps();
    void slideShowStoppedByPaging_data();
    void slideShowStoppedByPaging();
    void gifAnimatesUnturnedStillTurned();
    void noKeyCodesStored_data();
    void noKeyCodesStored();
    void folderNamedLikeAPicture();
    void brokenPictureGivesANotice();
    void hiddenPictureNamedIsShown();
    void namesAreBytes();
    void neighboursDecodedAhead();
    void largePictureShownWhole_data();
    void largePictureShownWhole();
    void turnedLargePictureFitted();
    void closingKeys_data();
    void closingKeys();
    void missingPictureNoticeThenEnd();
    void missingPictureNoticeWords_data();
    void missingPictureNoticeWords();
    void screenshots();

private:
    // The folder of the edge case: a.jpg, B.GIF, b.png, c.txt, d.jpeg, each of its own size.
    void makeEdgeFolder();
    // Both overloads return a window that m_w owns: the pointer holds until the next start() or
    // cleanup(). This one binds all the keys; the other writes just the settings it is given.
    My_Image *start(const QString &imgFile);
    My_Image *start(const QList<QPair<QString, QString>> &settings);
    // The label's size on the window, which is not the same check as the size of the pixmap in it.
    QSize shownSize() const { return m_w->label()->geometry().size(); }

    // Declared before the window so that it is destroyed after it.
    std::unique_ptr<PhoneTree> m_tree;
    std::unique_ptr<My_Image> m_w;
};

void TestImage::init()
{
    m_tree = std::make_unique<PhoneTree>();
    // When this fails, Qt Test does not run the test function, so no test works on a missing
    // folder.
    QVERIFY(m_tree->isValid());
}

void TestImage::cleanup()
{
    // The window goes before the folder it reads from. Clearing the seam keeps one test's handler
    // and count of notices out of the next.
    m_w.reset();
    m_tree.reset();
    ModalSeam::clear();
}

void TestImage::makeEdgeFolder()
{
    // Each picture has a size of its own, so the label's size alone tells which one is shown.
    // B.GIF, in capitals, tests the sorting and the suffix; c.txt must be left out of the list.
    m_tree->createFile("mmc/mmca1/pics/a.jpg", markedPicture(QSize(30, 20), "JPEG"));
    m_tree->createFile("mmc/mmca1/pics/B.GIF", gifBytes());
    m_tree->createFile("mmc/mmca1/pics/b.png", markedPicture(QSize(50, 40)));
    m_tree->createFile("mmc/mmca1/pics/c.txt", "not a picture");
    m_tree->createFile("mmc/mmca1/pics/d.jpeg", markedPicture(QSize(70, 60), "JPEG"));
}

My_Image *TestImage::start(const QString &imgFile)
{
    return start(boundKeys(imgFile));
}

My_Image *TestImage::start(const QList<QPair<QString, QString>> &settings)
{
    // Has to come before the window is built, as the window loads its picture while it is being
    // constructed.
    m_tree->writeSystemTxt(settings);
    m_w = std::make_unique<My_Image>(nullptr);
    return m_w.get();
}

void TestImage::startsOnTheGivenPicture()
{
    makeEdgeFolder();
    My_Image &w = *start(m_tree->path("mmc/mmca1/pics/b.png"));
    QVERIFY(!w.ended());
    // Sorted without regard to case: by plain character codes B.GIF would come before a.jpg.
    QCOMPARE(w.pictureNames(), QStringList({"a.jpg", "B.GIF", "b.png", "d.jpeg"}));
    QCOMPARE(w.currentIndex(), 2);
    QCOMPARE(w.folderPrefix(), m_tree->path("mmc/mmca1/pics/"));
    QCOMPARE(w.geometry(), QRect(0, 0, 240, 320));
    // A small picture keeps its own size and is centred on (117, 157), the middle of the 235 x 315
    // box; 50 x 40 therefore starts at (92, 137).
    QCOMPARE(w.label()->geometry(), QRect(117 - 25, 157 - 20, 50, 40));
    QCOMPARE(w.label()->pixmap().size(), QSize(50, 40));
    QVERIFY(w.label()->isVisibleTo(&w));
    QCOMPARE(w.turnStep(), 0);
    QVERIFY(!w.slideShowTimer()->isActive());
}

void TestImage::paging_data()
{
    QTest::addColumn<int>("startAt");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("shown");

    // The sizes makeEdgeFolder() gives the files, in the order of the list: index 0 is a, 3 is d.
    const QSize a(30, 20), gif = gifSize, b(50, 40), d(70, 60);
    QTest::newRow("right") << 0 << QList<int> {Right} << 1 << gif;
    QTest::newRow("up is next") << 1 << QList<int> {Up} << 2 << b;
    QTest::newRow("left") << 2 << QList<int> {Left} << 1 << gif;
    QTest::newRow("down is previous") << 3 << QList<int> {Down} << 2 << b;
    QTest::newRow("next on the last shows the first") << 3 << QList<int> {Right} << 0 << a;
    QTest::newRow("previous on the first shows the last") << 0 << QList<int> {Left} << 3 << d;
    // Four steps in a folder of four pictures end where they began.
    QTest::newRow("round the folder") << 2 << QList<int> {Up, Up, Up, Up} << 2 << b;
    // From 0 back to 3, back to 2, then forward to 3.
    QTest::newRow("back and forth") << 0 << QList<int> {Down, Down, Right} << 3 << d;
}

void TestImage::paging()
{
    QFETCH(int, startAt);
    QFETCH(QList<int>, keys);
    QFETCH(int, index);
    QFETCH(QSize, shown);
    makeEdgeFolder();
    const QStringList names {"a.jpg", "B.GIF", "b.png", "d.jpeg"};
    My_Image &w = *start(m_tree->path("mmc/mmca1/pics/" + names.at(startAt)));
    QCOMPARE(w.currentIndex(), startAt);
    for (int k : keys)
        press(w, code(Bound(k)));
    QCOMPARE(w.currentIndex(), index);
    QCOMPARE(shownSize(), shown);
}

void TestImage::eventsArePairsFromTheFirst()
{
    makeEdgeFolder();
    My_Image &w = *start(m_tree->path("mmc/mmca1/pics/a.jpg"));
    // The index after each of six events: a press moves on by one, and the release that follows
    // leaves it there.
    const QList<int> expected {1, 1, 2, 2, 3, 3};
    for (int i = 0; i < expected.size(); ++i) {
        sendKey(w, code(Right), i % 2 == 0);
        QCOMPARE(w.currentIndex(), expected.at(i));
    }
    // An event of no bound key still takes its turn in the pairing.
    sendKey(w, qwsKeyCode(Qt::Key_Z), true);
    sendKey(w, qwsKeyCode(Qt::Key_Z), false);
    sendKey(w, code(Right), true);
    // One step on from 3, the last of four pictures, wraps to 0. Had the Z events upset the
    // pairing, this press would have been swallowed and the index still 3.
    QCOMPARE(w.currentIndex(), 0);
    sendKey(w, code(Right), false);
    QCOMPARE(w.currentIndex(), 0);
}

// The real keyboard through the application object, with the shipped key codes: the first
// press acts. The release of the key that started the viewer (pressed in the file manager)
// never reaches it, whether or not it arrives.
void TestImage::realKeysReachTheWindow()
{
    makeEdgeFolder();
    My_Image &w = *start(QList<QPair<QString, QString>> {
        {"ImgFile", m_tree->path("mmc/mmca1/pics/a.jpg")}}); // the shipped key codes
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The native window exists once the widget has been shown, so this cannot be taken earlier.
    QWindow *win = w.windowHandle();
    QTest::keyPress(win, Qt::Key_Right);
    QCOMPARE(w.currentIndex(), 1);
    QTest::keyRelease(win, Qt::Key_Right);
    QCOMPARE(w.currentIndex(), 1);
    QTest::keyRelease(win, Qt::Key_Return); // a stray release: no slide show, no shift
    QVERIFY(!w.slideShowTimer()->isActive());
    QTest::keyClick(win, Qt::Key_Left);
    QCOMPARE(w.currentIndex(), 0);
    QTest::keyClick(win, Qt::Key_A);
    QCOMPARE(w.turnStep(), 1);
    QTest::keyClick(win, Qt::Key_B);
    QCOMPARE(w.turnStep(), 0);
    QTest::keyClick(win, Qt::Key_Return);
    QVERIFY(w.slideShowTimer()->isActive());
    QTest::keyClick(win, Qt::Key_Down);
    QVERIFY(!w.slideShowTimer()->isActive());
    // Down does two things at once: it stops the slide show and steps back from 0 to the last
    // picture.
    QCOMPARE(w.currentIndex(), 3);
}

void TestImage::turnCycle()
{
    m_tree->createFile("mmc/mmca1/t.png", markedPicture(QSize(40, 20)));
    My_Image &w = *start(m_tree->path("mmc/mmca1/t.png"));
    QLabel *label = w.label();

    struct Turn {
        int step;
        QRect label;
        double redX, redY; // where the red quarter lies in the shown picture
    };
    // Unturned, the label is centred on (117, 157), the middle of the box. A quarter turn swaps
    // the sides and centres it on (120, 160), the middle of the whole 240 x 320 screen. So 40 x 20
    // starts at (97, 147) and, standing, at (110, 140).
    const QRect upright(117 - 20, 157 - 10, 40, 20);
    const QRect standing(120 - 10, 160 - 20, 20, 40);
    const Turn turns[] = {
        {1, standing, 0.9, 0.1}, // 90: the top-left goes to the top-right
        {2, upright, 0.9, 0.9}, // 180
        {3, standing, 0.1, 0.9}, // 270
        {0, upright, 0.1, 0.1}, // 360
        {1, standing, 0.9, 0.1}, // 90 again
    };
    // Five turns, one more than a full circle, so that the step is seen to go from 3 to 0 and on
    // to 1.
    for (const Turn &t : turns) {
        press(w, code(A));
        QCOMPARE(w.turnStep(), t.step);
        QCOMPARE(label->geometry(), t.label);
        QCOMPARE(label->pixmap().size(), t.label.size());
        QCOMPARE(w.turnedPicture().size(), t.label.size());
        QCOMPARE(shownAt(label, t.redX, t.redY), QColor(Qt::red));
        // The opposite corner must be green; a picture that is red all over would pass the check
        // before this one.
        QCOMPARE(shownAt(label, 1 - t.redX, 1 - t.redY), QColor(Qt::green));
    }
    // From a quarter turn, B goes straight back to the unturned picture and its place.
    press(w, code(B));
    QCOMPARE(w.turnStep(), 0);
    QCOMPARE(label->geometry(), upright);
    QCOMPARE(shownAt(label, 0.1, 0.1), QColor(Qt::red));
    press(w, code(A));
    QCOMPARE(w.turnStep(), 1);
    QCOMPARE(label->geometry(), standing);
    QCOMPARE(shownAt(label, 0.9, 0.1), QColor(Qt::red));
    // Paging shows the next picture unturned, and the next turn is a quarter again.
    press(w, code(Right));
    // The folder holds t.png alone, so the next picture is the same one, shown afresh without its
    // turn.
    QCOMPARE(w.turnStep(), 0);
    QCOMPARE(label->geometry(), upright);
}

// Driven by the slide-show timer itself: a step every 3 s, wrapping to the first; turns and
// unturned redisplays keep it running.
void TestImage::slideShowSteps()
{
    m_tree->createFile("mmc/mmca1/show/1.png", markedPicture(QSize(40, 20)));
    m_tree->createFile("mmc/mmca1/show/2.png", markedPicture(QSize(60, 30)));
    // Starts on the last picture, so that the first step of the timer must wrap to 0.
    My_Image &w = *start(m_tree->path("mmc/mmca1/show/2.png"));
    QTimer *timer = w.slideShowTimer();
    press(w, code(Enter));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 3000);
    QVERIFY(!timer->isSingleShot());
    QElapsedTimer clock;
    clock.start();
    // Waits up to 1.5 s beyond the 3 s interval, for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(w.currentIndex(), 0, 4500);
    // A coarse timer may fire 5% early, at 2850 ms, and the clock starts a little after the timer;
    // 2800 leaves room for both.
    QVERIFY2(clock.elapsed() >= 2800,
             qPrintable(QString::number(clock.elapsed()))); // coarse timer: 5% early at most
    QCOMPARE(shownSize(), QSize(40, 20));

    // A, B and A again leave the picture turned while the timer runs. Its next step must still
    // come, and show the other picture unturned.
    press(w, code(A));
    QCOMPARE(w.turnStep(), 1);
    press(w, code(B));
    press(w, code(A));
    QVERIFY(timer->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(w.currentIndex(), 1, 4500);
    QCOMPARE(w.turnStep(), 0);
    QCOMPARE(shownSize(), QSize(60, 30));
    QVERIFY(timer->isActive());

    // A second Enter stops the show and stays on the current picture.
    press(w, code(Enter));
    QVERIFY(!timer->isActive());
    QCOMPARE(w.currentIndex(), 1);
}

void TestImage::slideShowStoppedByPaging_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("index");
    // The test starts on B.GIF, index 1, so the next picture is 2 and the previous one 0. A key
    // that stopped the show without paging would leave 1.
    QTest::newRow("Key_Up") << int(Up) << 2;
    QTest::newRow("Key_Down") << int(Down) << 0;
    QTest::newRow("Key_Left") << int(Left) << 0;
    QTest::newRow("Key_Right") << int(Right) << 2;
}

void TestImage::slideShowStoppedByPaging()
{
    QFETCH(int, key);
    QFETCH(int, index);
    makeEdgeFolder();
    My_Image &w = *start(m_tree->path("mmc/mmca1/pics/B.GIF"));
    press(w, code(Enter));
    QVERIFY(w.slideShowTimer()->isActive());
    press(w, code(Bound(key)));
    QVERIFY(!w.slideShowTimer()->isActive());
    QCOMPARE(w.currentIndex(), index); // stepped once
}

void TestImage::gifAnimatesUnturnedStillTurned()
{
    m_tree->createFile("mmc/mmca1/anim.gif", gifBytes());
    My_Image &w = *start(m_tree->path("mmc/mmca1/anim.gif"));
    QLabel *label = w.label();
    // There is a movie while the GIF plays unturned, and none once it is turned.
    QVERIFY(w.movie());
    QCOMPARE(label->geometry(), QRect(117 - 4, 157 - 3, 8, 6));
    // A frame is one colour throughout, so its corner pixel is enough to tell which frame is up.
    QCOMPARE(shownAt(label, 0, 0), QColor(Qt::red));
    // It plays: the second frame, blue, comes up, then the first again.
    QTRY_COMPARE(shownAt(label, 0, 0), QColor(Qt::blue));
    QTRY_COMPARE(shownAt(label, 0, 0), QColor(Qt::red));
    QVERIFY(w.movie()->framesShown() >= 2);

    // Turned, it is still: the label keeps the turned first frame.
    press(w, code(A));
    QVERIFY(!w.movie());
    QCOMPARE(label->pixmap().size(), QSize(6, 8));
    const QImage still = label->pixmap().toImage();
    QTest::qWait(700);
    QCOMPARE(label->pixmap().toImage(), still);

    press(w, code(B));
    QVERIFY(w.movie());
    // Blue is the second frame: seeing it proves that the GIF plays again, not merely that its
    // first frame is back.
    QTRY_COMPARE(shownAt(label, 0, 0), QColor(Qt::blue));
}

void TestImage::noKeyCodesStored_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty values") << "";
    QTest::newRow("not numbers") << "key";
    QTest::newRow("zero") << "0";
}

// Every binding is then 0, which is no key's code: no key acts, not even an unnamed one
// (an event of code 0).
void TestImage::noKeyCodesStored()
{
    QFETCH(QString, stored);
    makeEdgeFolder();
    // ImgFile is a good one, so the window does open on a picture and the keys alone are under
    // test.
    QList<QPair<QString, QString>> settings {{"ImgFile", m_tree->path("mmc/mmca1/pics/a.jpg")}};
    for (const char *key :
         {"Key_Up", "Key_Down", "Key_Left", "Key_Right", "Key_A", "Key_B", "Key_C", "Key_Enter"})
        settings.append({key, stored});
    My_Image &w = *start(settings);
    w.show();
    for (int k = Up; k <= Enter; ++k)
        press(w, code(Bound(k)));
    press(w, 0);
    QCOMPARE(w.currentIndex(), 0);
    QCOMPARE(w.turnStep(), 0);
    QVERIFY(!w.slideShowTimer()->isActive());
    // Key_C, which closes the window when bound, has not done so either.
    QVERIFY(w.isVisible());
}

// A folder is no picture, whatever its name: it is not among the pictures at all.
void TestImage::folderNamedLikeAPicture()
{
    m_tree->createFile("mmc/mmca1/trip/a.jpg", markedPicture(QSize(30, 20), "JPEG"));
    m_tree->createDir("mmc/mmca1/trip/holiday.png");
    m_tree->createFile("mmc/mmca1/trip/z.bmp", markedPicture(QSize(20, 10), "BMP"));
    My_Image &w = *start(m_tree->path("mmc/mmca1/trip/a.jpg"));
    QCOMPARE(w.pictureNames(), QStringList({"a.jpg", "z.bmp"}));
    // By name holiday.png would lie between the two pictures, so this step shows that paging goes
    // past the folder.
    press(w, code(Right));
    QCOMPARE(w.currentIndex(), 1);
    QCOMPARE(shownSize(), QSize(20, 10));
}

// A picture that cannot be decoded is said so; paging goes on, and so does a slide show
// once the notice is answered.
void TestImage::brokenPictureGivesANotice()
{
    m_tree->createFile("mmc/mmca1/trip/a.jpg", markedPicture(QSize(30, 20), "JPEG"));
    const QString broken = m_tree->createFile("mmc/mmca1/trip/b.png", "not a picture at all");
    m_tree->createFile("mmc/mmca1/trip/c.bmp", markedPicture(QSize(20, 10), "BMP"));
    // Answers each notice with button 0 at once, so that press() returns instead of waiting at a
    // box.
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, {}}; });
    My_Image &w = *start(m_tree->path("mmc/mmca1/trip/a.jpg"));
    // The broken b.png is the neighbour of a.jpg and may be decoded ahead, but that must not raise
    // a notice before the picture is paged to.
    QVERIFY(ModalSeam::asked().isEmpty());
    press(w, code(Right));
    QCOMPARE(w.currentIndex(), 1);
    QCOMPARE(ModalSeam::asked().size(), 1);
    const ModalRequest notice = ModalSeam::asked().first();
    QCOMPARE(notice.text, "Cannot show the picture" + broken);
    QCOMPARE(notice.buttons, QStringList({"OK  "}));
    QCOMPARE(notice.icon, QStringLiteral("Dialog_Empty_Trash.gif"));
    // With nothing to show, the label shrinks to nothing; the previous picture does not stay under
    // the new index.
    QCOMPARE(shownSize(), QSize(0, 0));
    press(w, code(A)); // turned, it cannot be shown either
    QCOMPARE(ModalSeam::asked().size(), 2);
    press(w, code(Right));
    QCOMPARE(shownSize(), QSize(20, 10));

    // From c.bmp back over b.png, which brings the third notice, to a.jpg, which brings none.
    press(w, code(Left));
    press(w, code(Left));
    QCOMPARE(ModalSeam::asked().size(), 3);
    press(w, code(Enter)); // from a.jpg, the slide show comes to b.png next
    QVERIFY(w.slideShowTimer()->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(w.currentIndex(), 1, 5000);
    // The step of the timer raised the fourth notice, and answering it left the show running.
    QCOMPARE(ModalSeam::asked().size(), 4);
    QVERIFY(w.slideShowTimer()->isActive());
}

// A hidden picture named by ImgFile is the one shown, among the folder's other pictures;
// the other hidden ones stay out.
void TestImage::hiddenPictureNamedIsShown()
{
    m_tree->createFile("mmc/mmca1/pics/a.jpg", markedPicture(QSize(30, 20), "JPEG"));
    m_tree->createFile("mmc/mmca1/pics/.b.png", markedPicture(QSize(50, 40)));
    m_tree->createFile("mmc/mmca1/pics/.c.png", markedPicture(QSize(60, 40)));
    m_tree->createFile("mmc/mmca1/pics/d.png", markedPicture(QSize(70, 40)));
    My_Image &w = *start(m_tree->path("mmc/mmca1/pics/.b.png"));
    // The dot sorts before the letters, which puts the hidden picture at index 0. The other hidden
    // one, .c.png, is missing from the list.
    QCOMPARE(w.pictureNames(), QStringList({".b.png", "a.jpg", "d.png"}));
    QCOMPARE(w.currentIndex(), 0);
    QCOMPARE(shownSize(), QSize(50, 40));
}

// A picture whose name is not UTF-8 is listed, shown and paged to by its bytes, beside
// one whose UTF-8 name shows the same.
void TestImage::namesAreBytes()
{
    const QByteArray folder = QFile::encodeName(m_tree->path("mmc/mmca1/pics"));
    QVERIFY(QDir().mkpath(m_tree->path("mmc/mmca1/pics")));
    // The escape \xff ends at the dot, which is no hexadecimal digit; a name with a digit or a
    // letter from a to f there would be read as part of it.
    QFile raw(FileName::decode(folder + "/a\xff.png"));
    QVERIFY(Fs::open(raw, FileName::decode(folder + "/a\xff.png"), QIODevice::WriteOnly));
    raw.write(markedPicture(QSize(50, 40)));
    raw.close();
    // U+FFFD is the character that stands in for undecodable bytes, so both names look alike on
    // the screen. The pictures differ in size, which shows the one that was really opened.
    m_tree->createFile(QStringLiteral("mmc/mmca1/pics/a") + QChar(0xFFFD) + ".png",
                       markedPicture(QSize(70, 60)));
    // The temporary folder cannot remove a name that is not UTF-8 by itself.
    const auto removeRaw = qScopeGuard([folder] { ::unlink((folder + "/a\xff.png").constData()); });
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, {}}; });
    // system.txt holds the name's own bytes.
    m_tree->writeSystemTxt(boundKeys(QString()));
    // Must follow writeSystemTxt(), which has just stored an empty ImgFile. start() would build
    // the window straight after writing the file, leaving no place for this, so the window is
    // built by hand below.
    QVERIFY(Ini::write(QStringLiteral("ImgFile"), FileName::decode(folder + "/a\xff.png")));
    m_w = std::make_unique<My_Image>(nullptr);
    My_Image &w = *m_w;
    QVERIFY(ModalSeam::asked().isEmpty());
    QCOMPARE(w.pictureNames().size(), 2);
    QCOMPARE(w.folderPrefix() + w.pictureNames().at(w.currentIndex()),
             FileName::decode(folder + "/a\xff.png"));
    QCOMPARE(shownSize(), QSize(50, 40));
    press(w, code(Right));
    QCOMPARE(shownSize(), QSize(70, 60));
    // Two pictures in the folder: the second step wraps round to the first.
    press(w, code(Right));
    QCOMPARE(shownSize(), QSize(50, 40));
}

// While a picture is shown the next and the one before are decoded: once they are, what
// becomes of their files no longer matters to the screen (here they are replaced).
void TestImage::neighboursDecodedAhead()
{
    for (const char *name : {"a.png", "b.png", "c.png", "d.png"})
        m_tree->createFile(QStringLiteral("mmc/mmca1/pics/") + name, markedPicture(QSize(50, 40)));
    My_Image &w = *start(m_tree->path("mmc/mmca1/pics/b.png"));
    // The window does not wait for its neighbours to be decoded, so the test has to, before it
    // replaces their files.
    QTRY_VERIFY(w.preloader()->ready(2) && w.preloader()->ready(0));
    // Two steps away from the picture shown, so not decoded yet. The rest of the test relies on
    // this: d.png must still be unread when it is replaced.
    QVERIFY(!w.preloader()->ready(3));
    // The new pictures are 20 x 10 against 50 x 40, so the size shown tells whether the old or the
    // new file was decoded. b.png is left as it was.
    for (const char *name : {"a.png", "c.png", "d.png"})
        m_tree->createFile(QStringLiteral("mmc/mmca1/pics/") + name, markedPicture(QSize(20, 10)));
    press(w, code(Right));
    QCOMPARE(w.currentIndex(), 2);
    QCOMPARE(shownSize(), QSize(50, 40)); // decoded before it was replaced
    QTRY_VERIFY(w.preloader()->ready(3) && w.preloader()->ready(1));
    press(w, code(Right));
    QCOMPARE(shownSize(), QSize(20, 10)); // decoded ahead, after it was replaced
    press(w, code(Left));
    press(w, code(Left));
    // Back from 3 over 2 to b.png, whose file was not replaced.
    QCOMPARE(w.currentIndex(), 1);
    QCOMPARE(shownSize(), QSize(50, 40));
}

void TestImage::largePictureShownWhole_data()
{
    QTest::addColumn<QSize>("own");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QRect>("label");
    // The sides are scaled to fit 235 x 315 and cut to whole pixels: 320 * 235 / 480 = 156.67
    // gives 156, and the top is 157 - 78 = 79. In the next row the height limits: 300 * 315 / 600
    // = 157.5 gives 157, and the left is 117 - 78 = 39.
    QTest::newRow("480x320") << QSize(480, 320) << QByteArray("PNG") << QRect(0, 79, 235, 156);
    QTest::newRow("300x600") << QSize(300, 600) << QByteArray("PNG") << QRect(39, 0, 157, 315);
    QTest::newRow("JPEG 1600x1200")
        << QSize(1600, 1200) << QByteArray("JPEG") << QRect(0, 69, 235, 176);
    QTest::newRow("square BMP 400")
        << QSize(400, 400) << QByteArray("BMP") << QRect(0, 40, 235, 235);
}

// The whole picture is scaled into the label: its far corner is in the label too.
void TestImage::largePictureShownWhole()
{
    QFETCH(QSize, own);
    QFETCH(QByteArray, format);
    QFETCH(QRect, label);
    // The format in small letters is also the suffix: big.png, big.jpeg or big.bmp.
    const QString name = "big." + format.toLower();
    m_tree->createFile("mmc/mmca1/" + name, markedPicture(own, format.constData()));
    My_Image &w = *start(m_tree->path("mmc/mmca1/" + name));
    QCOMPARE(w.label()->geometry(), label);
    QCOMPARE(w.shownPicture().size(), label.size());
    QCOMPARE(w.label()->pixmap().size(), label.size());
    // A wide tolerance, because JPEG and scaling shift the colours a little; red and green are
    // much further apart than 40.
    auto near = [](const QColor &c, const QColor &want) {
        return qAbs(c.red() - want.red()) < 40 && qAbs(c.green() - want.green()) < 40
            && qAbs(c.blue() - want.blue()) < 40;
    };
    QVERIFY(near(shownAt(w.label(), 0.2, 0.2), Qt::red));
    QVERIFY(near(shownAt(w.label(), 0.4, 0.4), Qt::red));
    // This tells scaling from cutting. In the 480 x 320 picture red reaches to 240 x 160, so a
    // piece of 235 x 156 cut from its corner would be red all over.
    QVERIFY(near(shownAt(w.label(), 0.6, 0.6), Qt::green));
    QVERIFY(near(shownAt(w.label(), 0.95, 0.95), Qt::green));
}

void TestImage::turnedLargePictureFitted()
{
    m_tree->createFile("mmc/mmca1/wide.png", markedPicture(QSize(480, 320)));
    My_Image &w = *start(m_tree->path("mmc/mmca1/wide.png"));
    press(w, code(A));
    // Turned, the picture is 320 x 480 and may use the whole 240 x 320 screen: the height limits,
    // 320 * 320 / 480 = 213.33 gives a width of 213, and the left is 120 - 106 = 14.
    QCOMPARE(w.label()->geometry(), QRect(14, 0, 213, 320));
    QCOMPARE(w.turnedPicture().size(), QSize(213, 320));
    QCOMPARE(shownAt(w.label(), 0.9, 0.1), QColor(Qt::red));
    QCOMPARE(shownAt(w.label(), 0.1, 0.9), QColor(Qt::green));
    press(w, code(A));
    // Turned by 180 degrees it lies flat again and goes back into the 235 x 315 box.
    QCOMPARE(w.label()->geometry(), QRect(0, 79, 235, 156));
    QCOMPARE(shownAt(w.label(), 0.9, 0.9), QColor(Qt::red));
}

void TestImage::closingKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("keyC"); // what Key_C is set to, "" for the shipped code
    QTest::addColumn<QString>("keyUp");
    QTest::newRow("c") << int(Qt::Key_C) << QString() << QString();
    QTest::newRow("escape") << int(Qt::Key_Escape) << QString() << QString();
    // With both bindings at 0 no stored key can close the window, yet Escape must.
    QTest::newRow("escape with no keys set") << int(Qt::Key_Escape) << "0"
                                             << "0";
    // Closing has to win over the binding: if Escape paged as Key_Up, the window would stay open
    // and the index would be 1, not the 0 checked at the end.
    QTest::newRow("escape bound to up")
        << int(Qt::Key_Escape) << QString() << QString::number(qwsKeyCode(Qt::Key_Escape));
}

// A real key, run as the program runs: closing its only window ends the event loop.
void TestImage::closingKeys()
{
    QFETCH(int, key);
    QFETCH(QString, keyC);
    QFETCH(QString, keyUp);
    makeEdgeFolder();
    QList<QPair<QString, QString>> settings {{"ImgFile", m_tree->path("mmc/mmca1/pics/a.jpg")}};
    // A null string leaves the setting out, so the shipped code applies.
    if (!keyC.isNull())
        settings << QPair<QString, QString> {"Key_C", keyC};
    if (!keyUp.isNull())
        settings << QPair<QString, QString> {"Key_Up", keyUp};
    My_Image &w = *start(settings);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool timedOut = false;
    // Queued so that the key arrives once exec() below is running; a window closed before that
    // would have no loop to end.
    QTimer::singleShot(0, &w, [&] { QTest::keyClick(w.windowHandle(), Qt::Key(key)); });
    QTimer::singleShot(5000, qApp, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    // The loop returns 0 when the closed window ends it, and 1 when the 5 s timer has to.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!timedOut);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.currentIndex(), 0);
}

// The real notice, dismissed with its button; then the event loop ends at once.
void TestImage::missingPictureNoticeThenEnd()
{
    const QString path = m_tree->path("mmc/mmca1/gone.jpg");
    QString shownText;
    QStringList buttons;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        // Stopped before the click, so that the box is read and answered once.
        answer.stop();
        for (QLabel *l : box->findChildren<QLabel *>())
            if (!l->text().isEmpty())
                shownText = l->text();
        const auto found = box->findChildren<QAbstractButton *>();
        for (QAbstractButton *b : found)
            buttons << b->text();
        if (!found.isEmpty())
            found.first()->click();
    });
    // Has to run before start(): the window's constructor does not return until the notice is
    // dismissed, and in the meantime the box's own event loop fires this timer.
    answer.start(20);
    My_Image &w = *start(path);
    QCOMPARE(shownText, "Cannot find the picture" + path);
    QCOMPARE(buttons, QStringList({"OK  "}));
    QVERIFY(w.ended());
    QVERIFY(!w.isVisible());
    // A window that ended without a picture has made no label, so callers must ask ended() before
    // they use it.
    QVERIFY(!w.label());

    bool timedOut = false;
    QTimer::singleShot(5000, qApp, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    QElapsedTimer clock;
    clock.start();
    // The notice was answered before this loop began, and the loop must still end by itself, well
    // before the 5 s timer stops it with 1.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!timedOut);
    QVERIFY(clock.elapsed() < 4000);
    QVERIFY(!w.isVisible());
}

void TestImage::missingPictureNoticeWords_data()
{
    QTest::addColumn<QString>("imgFile");
    QTest::newRow("picture gone") << "mmc/mmca1/gone.png";
    QTest::newRow("no ImgFile, no pictures in the application folder") << "";
    // A folder, named with its closing slash; it holds just a.txt, which is no picture.
    QTest::newRow("folder without pictures") << "mmc/mmca1/texts/";
}

void TestImage::missingPictureNoticeWords()
{
    QFETCH(QString, imgFile);
    m_tree->createFile("mmc/mmca1/texts/a.txt", "x");
    // An empty name stays empty and is not joined to the phone folder, so ImgFile is stored blank
    // and the notice ends after its fixed words.
    const QString path = imgFile.isEmpty() ? QString() : m_tree->path(imgFile);
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, QString()}; });
    My_Image &w = *start(path);
    QCOMPARE(ModalSeam::asked().size(), 1);
    const ModalRequest &notice = ModalSeam::asked().first();
    QCOMPARE(notice.kind, "message");
    QCOMPARE(notice.text, "Cannot find the picture" + path);
    QCOMPARE(notice.icon, "Dialog_Empty_Trash.gif");
    QCOMPARE(notice.buttons, QStringList({"OK  "}));
    QVERIFY(w.ended());
}

void TestImage::screenshots()
{
    // Skipped in an ordinary run; the variable must be set for the pictures to be taken.
    if (qEnvironmentVariableIsEmpty("TARNEL_SCREENSHOT_DIR"))
        QSKIP("set TARNEL_SCREENSHOT_DIR to take the screenshots");
    // The digits fix the order, so that Right leads from the landscape to the portrait picture and
    // then to the broken one.
    m_tree->createFile("mmc/mmca1/Pictures/1-landscape.jpg", scene(QSize(1600, 1200)));
    m_tree->createFile("mmc/mmca1/Pictures/2-portrait.jpg", scene(QSize(1200, 1600)));
    m_tree->createFile("mmc/mmca1/Pictures/3-broken.png", "half a picture");
    My_Image &w = *start(m_tree->path("mmc/mmca1/Pictures/1-landscape.jpg"));
    // The black background that main gives the window.
    w.setPalette(QPalette(QColor(0, 0, 0)));
    // The palette just sets the colour; the widget paints it when this is on.
    w.setAutoFillBackground(true);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!savePhoneScreen("img-landscape").isEmpty());
    press(w, code(A));
    // Turned, 1600 x 1200 has the screen's own 3 to 4 shape and fills it exactly.
    QCOMPARE(w.label()->geometry(), QRect(0, 0, 240, 320));
    savePhoneScreen("img-turned");
    press(w, code(Right));
    // In the 235 x 315 box the width limits: 1600 * 235 / 1200 = 313.33 gives 313, and the top is
    // 157 - 156 = 1.
    QCOMPARE(w.label()->geometry(), QRect(0, 1, 235, 313));
    savePhoneScreen("img-portrait");
    // A file that is no picture: the notice over the black screen.
    ModalDriver driver({[](QWidget *notice) {
        // The notice must fit on the phone's screen, or the screenshot would lack part of it.
        QVERIFY(QRect(0, 0, 240, 320).contains(notice->geometry()));
        savePhoneScreen("img-cannot-show");
        QVERIFY(ModalDriver::press(notice, QStringLiteral("OK  ")));
    }});
    // Returns after the driver, set up beforehand, has pressed the button of the notice that this
    // step raises.
    press(w, code(Right));
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(driver.shownTexts.value(0),
             "Cannot show the picture" + m_tree->path("mmc/mmca1/Pictures/3-broken.png"));
}

TARNEL_TEST_MAIN(TestImage)
#include "tst_image.moc"
