#include "fmtestutil.h"
#include "my_image.h"
#include "my_listbox.h"
#include "qwsevent.h"
#include "settings.h"
#include "stagedapp.h"
#include "tarneltest.h"
#include "util_cst.h"
#include "vncclient.h"
#include "zpushbutton.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>

namespace {

constexpr quint32 XK_Return = 0xff0d;
constexpr quint32 XK_Right = 0xff53;
constexpr quint32 XK_Up = 0xff52;
constexpr quint32 XK_Down = 0xff54;

// The keys taught, in the order the key setup asks for them: letters, so that the
// joystick's own codes (which a fresh system.txt may hold) move nothing after the restart.
struct Taught {
    const char *key;
    char letter;
};
const Taught taught[] = {{"Key_Up", 'i'},    {"Key_Down", 'k'},  {"Key_Left", 'j'},
                         {"Key_Right", 'l'}, {"Key_Enter", 'o'}, {"Key_A", 'r'},
                         {"Key_B", 't'},     {"Key_C", 'q'},     {"Key_D", 'z'}};

quint32 keyOf(const char *name)
{
    for (const Taught &t : taught)
        if (qstrcmp(t.key, name) == 0)
            return quint32(t.letter);
    return 0;
}

// The code a letter's key event carries.
QString codeOf(char letter)
{
    return QString::number(qwsKeyCode(Qt::Key_A + (letter - 'a')));
}

// The menu keys that lead from the main menu, opened by a tap, to "KeySetup".
const quint32 toKeySetup[] = {XK_Up, XK_Up, XK_Up, XK_Right, XK_Down};

bool isRunning(qint64 pid)
{
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

// End to end with the real programs on VNC screens of the phone's size: the file manager's
// key setup window, reached through the menus, learns nine keys; after a restart the file
// manager moves its list and opens a picture with them, and the Img it starts pages
// through the folder and closes with them.
class TestLearnedKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void menuKeysReachKeySetup();
    void learnedKeysAfterRestart();

private:
    // Sends a key and waits until the screen shows that something happened.
    static bool keyChangesScreen(VncClient &screen, quint32 keysym);
    QProcess *startFileManager(quint16 port, quint16 childPort);
    QStringList rows(const QString &folder); // the rows the main window lists there

    StagedApp m_staged;
    QString m_card;
};

void TestLearnedKeys::initTestCase()
{
    QVERIFY(m_staged.isValid());
    QVERIFY(m_staged.stageApp());
    QVERIFY(QFileInfo(m_staged.app() + "/filemanager").isExecutable());
    QVERIFY(QFileInfo(m_staged.app() + "/Img").isExecutable());
    QVERIFY(m_staged.makeDemoTree());
    m_staged.enter();
    m_card = m_staged.phone() + "/mmc/mmca1";
    QVERIFY(QFile::exists(m_card + "/Pictures/Holiday/beach.jpg"));
    QVERIFY(QFile::copy(m_card + "/Pictures/sun.png", m_card + "/Pictures/Holiday/moon.png"));
}

void TestLearnedKeys::cleanupTestCase()
{
    m_staged.finish();
}

bool TestLearnedKeys::keyChangesScreen(VncClient &screen, quint32 keysym)
{
    const QImage before = screen.grab();
    screen.key(keysym);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        const QImage now = screen.grab();
        if (!now.isNull() && now != before)
            return true;
        QTest::qWait(20);
    }
    return false;
}

QProcess *TestLearnedKeys::startFileManager(quint16 port, quint16 childPort)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The file manager's own screen comes from its arguments; what it starts gets this one.
    env.insert("QT_QPA_PLATFORM", QString("vnc:size=240x320:port=%1").arg(childPort));
    return m_staged.start(m_staged.app() + "/filemanager",
                          {"-platform", QString("vnc:size=240x320:port=%1").arg(port)}, env);
}

QStringList TestLearnedKeys::rows(const QString &folder)
{
    const QString file = Ini::read("File");
    Ini::write("File", folder);
    My_Widget probe;
    const QStringList names = probe.listBox()->names();
    Ini::write("File", file);
    return names;
}

// The keys sent over VNC below choose "KeySetup" in the same menus, here in this process.
void TestLearnedKeys::menuKeysReachKeySetup()
{
    My_Widget probe;
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe));
    QPopupMenu *menu = FmTest::menu(probe, "main_menu");
    QPopupMenu *system = FmTest::menu(probe, "system_menu");
    QSignalSpy chosen(system, &QPopupMenu::activated);
    menu->popup(QPoint(0, 100));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    const QHash<quint32, Qt::Key> keys {
        {XK_Up, Qt::Key_Up}, {XK_Down, Qt::Key_Down}, {XK_Right, Qt::Key_Right}};
    for (quint32 k : toKeySetup) {
        QWidget *popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        QTest::keyClick(popup, keys.value(k));
    }
    QTRY_VERIFY(system->isVisible());
    QCOMPARE(system->activeAction()->text(), QString("KeySetup"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), FmTest::id(system, "KeySetup"));
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != &probe && w->isVisible() && !qobject_cast<QMenu *>(w))
            w->close();
}

void TestLearnedKeys::learnedKeysAfterRestart()
{
    Ini::write("File", m_card);
    for (const Taught &t : taught)
        Ini::write(t.key, "0");
    QPoint menuKey, exitKey;
    {
        My_Widget probe;
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        auto *cst = probe.findChild<UTIL_CST *>();
        menuKey = cst->getLeftBtn()->mapToGlobal(cst->getLeftBtn()->rect().center());
        exitKey = cst->getRightBtn()->mapToGlobal(cst->getRightBtn()->rect().center());
    }

    // The key setup window of the running file manager, through its menus.
    const quint16 firstPort = VncClient::freePort();
    QProcess *first = startFileManager(firstPort, VncClient::freePort());
    QVERIFY(first->waitForStarted());
    VncClient screen;
    // Each wait for a program also ends when the program has: a failed start fails at once.
    QTRY_VERIFY_WITH_TIMEOUT(screen.connectTo(firstPort) || first->state() == QProcess::NotRunning,
                             15000);
    QCOMPARE(first->state(), QProcess::Running);
    QImage shown;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(shown = screen.grab()).isNull() && shown.pixel(menuKey) != qRgb(0, 0, 0), 15000);
    screen.tap(menuKey);
    QTRY_VERIFY_WITH_TIMEOUT(screen.grab() != shown, 5000);
    for (quint32 k : toKeySetup)
        QVERIFY(keyChangesScreen(screen, k));
    QVERIFY(keyChangesScreen(screen, XK_Return));
    // The release of that Return is no key for the first prompt.
    QCOMPARE(Ini::read("Key_Up"), QString("0"));
    for (const Taught &t : taught) {
        screen.key(quint32(t.letter));
        QTRY_COMPARE_WITH_TIMEOUT(Ini::read(t.key), codeOf(t.letter), 5000);
    }
    shown = screen.grab();
    screen.tap(exitKey); // the key setup window's Exit
    QTRY_VERIFY_WITH_TIMEOUT(screen.grab() != shown, 5000);
    screen.tap(exitKey); // the main window's: the program ends
    QVERIFY(first->waitForFinished(10000));
    for (const Taught &t : taught)
        QCOMPARE(Ini::read(t.key), codeOf(t.letter));

    // After the restart: the joystick moves nothing, the learned keys move the list.
    const QStringList cardRows = rows(m_card);
    const QStringList pictureRows = rows(m_card + "/Pictures");
    const QStringList holidayRows = rows(m_card + "/Pictures/Holiday");
    QVERIFY(cardRows.indexOf("Pictures") > 1);
    QVERIFY(pictureRows.indexOf("Holiday") > 0);
    QCOMPARE(holidayRows, (QStringList {"..", "beach.jpg", "moon.png", "sky.jpg"}));

    const quint16 port = VncClient::freePort();
    const quint16 imgPort = VncClient::freePort();
    QVERIFY(port != imgPort);
    QProcess *second = startFileManager(port, imgPort);
    QVERIFY(second->waitForStarted());
    VncClient manager;
    QTRY_VERIFY_WITH_TIMEOUT(manager.connectTo(port) || second->state() == QProcess::NotRunning,
                             15000);
    QCOMPARE(second->state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(
        !(shown = manager.grab()).isNull() && shown.pixel(menuKey) != qRgb(0, 0, 0), 15000);
    const quint32 up = keyOf("Key_Up"), down = keyOf("Key_Down"), left = keyOf("Key_Left");
    const quint32 enter = keyOf("Key_Enter");
    // Down twice, Up once: the first folder; Enter lists it, Left its parent again.
    for (quint32 k : {XK_Down, XK_Down, XK_Return, down, down, up, enter})
        manager.key(k);
    QTRY_COMPARE_WITH_TIMEOUT(Ini::read("File"), m_card + "/" + cardRows.at(1), 10000);
    manager.key(left);
    QTRY_COMPARE_WITH_TIMEOUT(Ini::read("File"), m_card, 10000);
    // The parent is listed with the folder just left highlighted, row 1.
    for (int i = 1; i < cardRows.indexOf("Pictures"); ++i)
        manager.key(down);
    manager.key(enter);
    QTRY_COMPARE_WITH_TIMEOUT(Ini::read("File"), m_card + "/Pictures", 10000);
    for (int i = 0; i < pictureRows.indexOf("Holiday"); ++i)
        manager.key(down);
    manager.key(enter);
    const QString holiday = m_card + "/Pictures/Holiday";
    QTRY_COMPARE_WITH_TIMEOUT(Ini::read("File"), holiday, 10000);
    manager.key(down);
    manager.key(enter); // beach.jpg: the file manager starts Img
    QTRY_COMPARE_WITH_TIMEOUT(Ini::read("ImgFile"), holiday + "/beach.jpg", 10000);
    qint64 img = 0;
    QVERIFY((img = m_staged.waitForProcess("Img", 10000)) > 0);

    // What Img shows of each picture, from the same window built here.
    auto picture = [](const QString &path) {
        Ini::write("ImgFile", path);
        My_Image probe;
        probe.setPalette(QPalette(QColor(0, 0, 0))); // as Img's main gives it
        probe.setAutoFillBackground(true);
        probe.show();
        return QTest::qWaitForWindowExposed(&probe) ? probe.grab().toImage() : QImage();
    };
    const QImage beach = picture(holiday + "/beach.jpg");
    const QImage moon = picture(holiday + "/moon.png");
    const QImage sky = picture(holiday + "/sky.jpg");
    Ini::write("ImgFile", holiday + "/beach.jpg");
    auto looksLike = [](const QImage &s, const QImage &expected) {
        if (s.size() != expected.size())
            return false;
        int off = 0;
        for (int y = 10; y < 320; y += 20)
            for (int x = 10; x < 240; x += 20) {
                const QColor a = s.pixelColor(x, y), b = expected.pixelColor(x, y);
                if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green())
                        + qAbs(a.blue() - b.blue())
                    > 60)
                    ++off;
            }
        return off < 8;
    };
    QVERIFY(!looksLike(sky, beach) && !looksLike(moon, beach) && !looksLike(moon, sky));
    VncClient viewer;
    QTRY_VERIFY_WITH_TIMEOUT(viewer.connectTo(imgPort) || !StagedApp::running(img), 15000);
    QVERIFY2(StagedApp::running(img), "Img ended before its screen came up");
    QTRY_VERIFY_WITH_TIMEOUT(looksLike(viewer.grab(), beach), 15000);
    // Three pictures in the folder, so that each key's direction shows.
    const struct {
        const char *key;
        const QImage &then;
    } paging[] = {{"Key_Right", moon}, {"Key_Up", sky}, {"Key_Down", moon}, {"Key_Left", beach}};
    for (const auto &p : paging) {
        viewer.key(keyOf(p.key));
        QTRY_VERIFY2_WITH_TIMEOUT(looksLike(viewer.grab(), p.then), p.key, 10000);
    }
    viewer.key(keyOf("Key_A")); // a quarter turn
    QTRY_VERIFY_WITH_TIMEOUT(!looksLike(viewer.grab(), beach), 10000);
    viewer.key(keyOf("Key_B")); // unturned again
    QTRY_VERIFY_WITH_TIMEOUT(looksLike(viewer.grab(), beach), 10000);
    viewer.key(keyOf("Key_C")); // closes Img
    QTRY_VERIFY_WITH_TIMEOUT(!isRunning(img), 10000);
    QCOMPARE(second->state(), QProcess::Running);
}

TARNEL_TEST_MAIN(TestLearnedKeys)
#include "tst_learnedkeys.moc"
