#include "asnobody.h"
#include "modalseam.h"
#include "my_widget_f4.h"
#include "phonescreen.h"
#include "phonetree.h"
#include "qwsevent.h"
#include "settings.h"
#include "tarneltest.h"
#include "util_cst.h"
#include "zpushbutton.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

namespace {

const char *const keyNames[] = {"Key_Up", "Key_Down", "Key_Left", "Key_Right", "Key_Enter",
                                "Key_A",  "Key_B",    "Key_C",    "Key_D"};
const char *const prompts[] = {" Press key  [UP]",    " Press key  [Down]",   " Press key  [Left]",
                               " Press key  [Right]", " Press key  [Center]", " Set key    [A]  ",
                               " Sey key    [B]  ",   " Set key    [C]  ",    " Set key    [D]  "};
const char *const finishText = "   Finish  \n   To see          changes,please  restart app   ";

// The keys a user gives: the joystick, its centre, letters and a phone key beyond the range
// of the old toolkit's codes.
const Qt::Key given[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left,   Qt::Key_Right, Qt::Key_Return,
                         Qt::Key_A,  Qt::Key_B,    Qt::Key_Camera, Qt::Key_Z};

QString code(Qt::Key k)
{
    return QString::number(qwsKeyCode(k));
}

QString prompt(const My_Widget_F4 &w)
{
    return w.findChild<QLabel *>("main_label")->text();
}

// system.txt with every key of the key table, the nine key codes set to 7.
void writeKeys(PhoneTree &tree, const QStringList &without = {})
{
    tree.writeSystemTxt();
    QByteArray contents;
    for (const QByteArray &line : tree.readAppFile("system.txt").split('\n')) {
        const QString key = QString::fromUtf8(line).section("::", 0, 0);
        if (line.isEmpty() || without.contains(key))
            continue;
        contents += key.startsWith("Key_") ? key.toUtf8() + "::7\r" : line;
        contents += '\n';
    }
    tree.writeAppFile("system.txt", contents);
}

// The file as it should be after these keys were stored: the other lines as they were.
QByteArray withCodes(const QByteArray &before, const QMap<QString, QString> &codes)
{
    QByteArray after;
    for (const QByteArray &line : before.split('\n')) {
        if (line.isEmpty())
            continue;
        const QString key = QString::fromUtf8(line).section("::", 0, 0);
        after += codes.contains(key) ? (key + "::" + codes.value(key)).toUtf8() + "\r" : line;
        after += '\n';
    }
    return after;
}

// A key setup window shown over a system.txt with every key line (but those left out).
struct Fixture {
    explicit Fixture(const QStringList &without = {})
    {
        writeKeys(tree, without);
        before = tree.readAppFile("system.txt");
        w = new My_Widget_F4;
        w->show();
        ok = QTest::qWaitForWindowExposed(w);
    }
    ~Fixture() { delete w; }
    PhoneTree tree;
    QByteArray before; // system.txt as the window found it
    QPointer<My_Widget_F4> w;
    bool ok = false;
};

// Key events as a keyboard sends them, with the text of a printable key.
void send(QTest::KeyAction action, QWidget *w, Qt::Key k)
{
    const QString text = k >= Qt::Key_Space && k <= Qt::Key_AsciiTilde
        ? QString(QChar(int(k))).toLower()
        : QString();
    QTest::sendKeyEvent(action, w, k, text, Qt::NoModifier);
}
void press(QWidget *w, Qt::Key k)
{
    send(QTest::Press, w, k);
}
void release(QWidget *w, Qt::Key k)
{
    send(QTest::Release, w, k);
}
void click(QWidget *w, Qt::Key k)
{
    send(QTest::Click, w, k);
}

// An auto-repeated press, as the keyboard sends it while the key is held.
void autoRepeat(QWidget *w, Qt::Key k)
{
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(w, &e);
}

} // namespace

// The key setup window: nine prompts, one stored code per press, the release skipped.
class TestKeySetup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { ModalSeam::clear(); }
    void layout();
    void ninePairsThenAgain();
    void overlappingKeysEachCount();
    void releaseWithoutPressIsNoKey();
    void autoRepeatIsAPressOfItsOwn();
    void exitAfterThreeKeys();
    void missingKeyLineStaysMissing();
    void unwritableSettingsAreNotClaimed();
    void screenshots();

private:
    QStringList m_notices;
};

void TestKeySetup::init()
{
    m_notices.clear();
    ModalSeam::setHandler([this](const ModalRequest &r) {
        m_notices << r.text;
        return ModalAnswer {0, QString()};
    });
}

void TestKeySetup::layout()
{
    Fixture f;
    QVERIFY(f.ok);
    My_Widget_F4 &w = *f.w;
    QCOMPARE(w.getTitleBarWidget()->text(), QString("KeySetup"));
    QCOMPARE(w.getContentWidget(), w.findChild<QLabel *>("main_label"));
    QCOMPARE(prompt(w), QString(prompts[0]));
    auto *cst = w.findChild<UTIL_CST *>();
    QCOMPARE(cst->getMidBtn()->text(), QString(" "));
    QVERIFY(!cst->getLeftBtn()->icon().isNull());
    QVERIFY(!cst->getRightBtn()->icon().isNull());
    // The left and middle keys do nothing, and a tap is no key.
    QTest::mouseClick(cst->getLeftBtn(), Qt::LeftButton);
    QTest::mouseClick(cst->getMidBtn(), Qt::LeftButton);
    QTest::mouseClick(w.getContentWidget(), Qt::LeftButton);
    QVERIFY(w.isVisible());
    QCOMPARE(prompt(w), QString(prompts[0]));
    QCOMPARE(f.tree.readAppFile("system.txt"), f.before);
    QVERIFY(m_notices.isEmpty());

    // Every prompt and the finish text are shown whole on the screen.
    QLabel *label = w.findChild<QLabel *>("main_label");
    QStringList texts(std::begin(prompts), std::end(prompts));
    texts << finishText;
    for (const QString &text : texts) {
        const QRect need = label->fontMetrics().boundingRect(
            label->contentsRect(), Qt::TextWordWrap | label->alignment(), text);
        QVERIFY2(label->contentsRect().contains(need), qPrintable(text));
    }
}

void TestKeySetup::ninePairsThenAgain()
{
    Fixture f;
    QVERIFY(f.ok);
    My_Widget_F4 *w = f.w;

    QMap<QString, QString> stored;
    for (int s = 0; s < 9; ++s) {
        QCOMPARE(prompt(*w), QString(prompts[s]));
        // Each code is on disk as soon as its key goes down.
        press(w, given[s]);
        stored.insert(keyNames[s], code(given[s]));
        QCOMPARE(f.tree.readAppFile("system.txt"), withCodes(f.before, stored));
        const QString next = s < 8 ? QString(prompts[s + 1]) : QString(finishText);
        QCOMPARE(prompt(*w), next);
        release(w, given[s]);
        QCOMPARE(prompt(*w), next);
        QCOMPARE(f.tree.readAppFile("system.txt"), withCodes(f.before, stored));
    }
    QCOMPARE(Ini::read("Key_Up"), QString::number(qwsKeyCode(Qt::Key_Up)));

    // The tenth press starts again at the first prompt and stores nothing.
    click(w, Qt::Key_X);
    QCOMPARE(prompt(*w), QString(prompts[0]));
    QCOMPARE(f.tree.readAppFile("system.txt"), withCodes(f.before, stored));
    // The next round stores again, from Key_Up on.
    click(w, Qt::Key_Y);
    QCOMPARE(prompt(*w), QString(prompts[1]));
    stored.insert("Key_Up", code(Qt::Key_Y));
    QCOMPARE(f.tree.readAppFile("system.txt"), withCodes(f.before, stored));
    QVERIFY(m_notices.isEmpty());
}

void TestKeySetup::overlappingKeysEachCount()
{
    Fixture f;
    QVERIFY(f.ok);
    My_Widget_F4 *w = f.w;
    // Two keys held at once: the application lets go of the first before the second comes,
    // so each press is a key given, and no release is.
    press(w, Qt::Key_W);
    QCOMPARE(Ini::read("Key_Up"), code(Qt::Key_W));
    press(w, Qt::Key_S);
    QCOMPARE(Ini::read("Key_Down"), code(Qt::Key_S));
    QCOMPARE(prompt(*w), QString(prompts[2]));
    release(w, Qt::Key_W);
    release(w, Qt::Key_S);
    QCOMPARE(prompt(*w), QString(prompts[2]));
    click(w, Qt::Key_A);
    QCOMPARE(Ini::read("Key_Left"), code(Qt::Key_A));
    QCOMPARE(prompt(*w), QString(prompts[3]));
}

void TestKeySetup::releaseWithoutPressIsNoKey()
{
    Fixture f;
    QVERIFY(f.ok);
    My_Widget_F4 *w = f.w;
    // The key that chose the window from a menu went down elsewhere; its release comes here.
    release(w, Qt::Key_Return);
    QCOMPARE(prompt(*w), QString(prompts[0]));
    QCOMPARE(f.tree.readAppFile("system.txt"), f.before);
    // The first key pressed here is still the first one stored, and its release is skipped.
    click(w, Qt::Key_Up);
    QCOMPARE(Ini::read("Key_Up"), code(Qt::Key_Up));
    QCOMPARE(prompt(*w), QString(prompts[1]));
    QCOMPARE(Ini::read("Key_Down"), QString("7"));
}

void TestKeySetup::autoRepeatIsAPressOfItsOwn()
{
    Fixture f;
    QVERIFY(f.ok);
    My_Widget_F4 *w = f.w;
    // Up held: press, one repeat, release. The repeat reaches the window as a press of its
    // own, after a release, so it is the next key given; the pairs stay in step.
    press(w, Qt::Key_Up);
    QCOMPARE(Ini::read("Key_Up"), code(Qt::Key_Up));
    autoRepeat(w, Qt::Key_Up);
    QCOMPARE(Ini::read("Key_Down"), code(Qt::Key_Up));
    QCOMPARE(prompt(*w), QString(prompts[2]));
    release(w, Qt::Key_Up);
    QCOMPARE(prompt(*w), QString(prompts[2]));
    press(w, Qt::Key_Left); // a press acts at once, as before the repeat
    QCOMPARE(Ini::read("Key_Left"), code(Qt::Key_Left));
    release(w, Qt::Key_Left);
    QCOMPARE(prompt(*w), QString(prompts[3]));
}

void TestKeySetup::exitAfterThreeKeys()
{
    Fixture f;
    QVERIFY(f.ok);
    My_Widget_F4 *w = f.w;
    for (Qt::Key k : {Qt::Key_I, Qt::Key_K, Qt::Key_J})
        click(w, k);
    QTest::mouseClick(w->findChild<UTIL_CST *>()->getRightBtn(), Qt::LeftButton);
    QVERIFY(f.w); // hidden, not deleted
    QVERIFY(!w->isVisible());
    QCOMPARE(f.tree.readAppFile("system.txt"),
             withCodes(f.before,
                       {{"Key_Up", code(Qt::Key_I)},
                        {"Key_Down", code(Qt::Key_K)},
                        {"Key_Left", code(Qt::Key_J)}}));
    QVERIFY(m_notices.isEmpty());
}

void TestKeySetup::missingKeyLineStaysMissing()
{
    Fixture f({"Key_Left", "Key_D"});
    QVERIFY(f.ok);
    My_Widget_F4 *w = f.w;
    QMap<QString, QString> stored;
    for (int s = 0; s < 9; ++s) {
        click(w, given[s]);
        stored.insert(keyNames[s], code(given[s]));
    }
    // The prompts went on as usual, and the finish text says the keys are stored.
    QCOMPARE(prompt(*w), QString(finishText));
    const QByteArray after = f.tree.readAppFile("system.txt");
    QCOMPARE(after, withCodes(f.before, stored));
    QVERIFY(!after.contains("Key_Left::"));
    QVERIFY(!after.contains("Key_D::"));
    QCOMPARE(Ini::read("Key_C"), code(Qt::Key_Camera));
}

void TestKeySetup::unwritableSettingsAreNotClaimed()
{
    Fixture f;
    QVERIFY(f.ok);
    ReadOnlyFolder readOnly(f.tree.appDir());
    QVERIFY(readOnly.ok());
    QString shown;
    {
        AsNobody nobody;
        if (!nobody.ok())
            QSKIP("cannot drop root's rights here");
        // The prompts go on.
        for (int s = 0; s < 8; ++s) {
            click(f.w, given[s]);
            QCOMPARE(prompt(*f.w), QString(prompts[s + 1]));
        }
        click(f.w, given[8]);
        shown = prompt(*f.w);
        // The next round starts as usual.
        click(f.w, Qt::Key_Up);
        QCOMPARE(prompt(*f.w), QString(prompts[0]));
    }
    QVERIFY2(shown.startsWith("   Not saved  \n   ") && shown.size() > 20, qPrintable(shown));
    QCOMPARE(f.tree.readAppFile("system.txt"), f.before);
    QVERIFY(m_notices.isEmpty());
}

void TestKeySetup::screenshots()
{
    if (qEnvironmentVariableIsEmpty("TARNEL_SCREENSHOT_DIR"))
        QSKIP("set TARNEL_SCREENSHOT_DIR to take the screenshots");
    Fixture f;
    QVERIFY(f.ok);
    QVERIFY(!savePhoneScreen("keysetup-first").isEmpty());
    for (Qt::Key k : given)
        click(f.w, k);
    QCOMPARE(prompt(*f.w), QString(finishText));
    QVERIFY(!savePhoneScreen("keysetup-finish").isEmpty());
}

TARNEL_TEST_MAIN(TestKeySetup)
#include "tst_keysetup.moc"
