/*
 * Drives a SetupWidget with simulated keys and clicks and checks what it shows, which notices it
 * raises and what system.txt holds afterwards. A test creates a PhoneTree and writes the settings
 * it needs before it opens the window, so that the window starts from known values. Dialogs go to
 * the ModalSeam handler, which the whole process shares: Notices has to be installed before the
 * soft key is pressed, because the message is answered during the click. Two further tests start
 * from the main window's menu, which also leads to the key setup window.
 */
#include "asnobody.h"
#include "fmtestutil.h"
#include "modalseam.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "my_widget_f4.h"
#include "password.h"
#include "phonescreen.h"
#include "phonetree.h"
#include "qwsevent.h"
#include "settings.h"
#include "setupwidget.h"
#include "tarneltest.h"
#include "util_cst.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"
#include "zscrollview.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Every notice the window shows, answered at once, and whether the window was still up.
struct Notices {
    // The handler keeps this and window as plain pointers: a copied Notices would record nothing,
    // and window must be alive whenever a message comes up.
    explicit Notices(const QWidget *window)
    {
        ModalSeam::setHandler([this, window](const ModalRequest &r) {
            // Requests of other kinds are answered the same way but not recorded. The three lists
            // grow together, so entry i of each belongs to the same message.
            if (r.kind == QLatin1String("message")) {
                texts << r.text;
                icons << r.icon;
                windowUp << window->isVisible();
            }
            return ModalAnswer {0, QString()};
        });
    }
    // Without this the handler would outlive the object and write through a dangling this at the
    // next message.
    ~Notices() { ModalSeam::clear(); }
    QStringList texts;
    QStringList icons;
    QList<bool> windowUp;
};

// The trailing spaces count, as the tests compare the whole text.
const char *const restartNotice = "Restart app to make changes    ";
const char *const keys[] = {"Taxis", "Hide", "click", "window"};

// findChildren returns every match, so bo_c adds two boxes and three names give four entries: 0
// Arrange, 1 SystemFiles, 2 OpenWith, 3 ScreenMode. The tests index by these positions.
QList<QComboBox *> combos(const SetupWidget &w)
{
    // In the order of the rows; the last two share a name.
    QList<QComboBox *> found;
    for (const char *name : {"bo_a", "bo_b", "bo_c"})
        found += w.findChildren<QComboBox *>(QString::fromLatin1(name));
    return found;
}

// Found by type alone, which is enough while the window holds a single ZMultiLineEdit. The result
// is null if there is none.
ZMultiLineEdit *passwordField(const SetupWidget &w)
{
    return w.findChild<ZMultiLineEdit *>();
}

// QVERIFY returns from this helper alone. If the key is not found the test is marked as failed,
// but its caller runs on, so later failures may just follow from this one.
void pressSoftKey(const QWidget &w, const char *name)
{
    auto *key = w.findChild<ZPushButton *>(QString::fromLatin1(name));
    QVERIFY(key);
    QTest::mouseClick(key, Qt::LeftButton);
}

// Empties the field as a user does, one Backspace per character.
void clearByKeys(ZMultiLineEdit *field)
{
    // Counted once before the loop, since text() shrinks with each Backspace. The field ends up
    // empty only if the cursor stands at the end of the text.
    const qsizetype n = field->text().size();
    for (qsizetype i = 0; i < n; ++i)
        QTest::keyClick(field, Qt::Key_Backspace);
}

// Types text key by key; a letter beyond ASCII comes as a keyboard sends it, with its text.
void typeInto(ZMultiLineEdit *field, const QString &text)
{
    // For these letters Qt's key code equals the code of the capital: a gives 0x41, Qt::Key_A, and
    // ä gives 0xC4, Qt::Key_Adiaeresis. The case is lost there, so the character itself goes along
    // as the text of the event.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key(QChar(c).toUpper().unicode()), QString(c),
                            Qt::NoModifier);
}

QByteArray readSystemTxt()
{
    // A file that cannot be opened gives a null array, which compares equal to an empty one. A
    // test that must tell a missing file from an empty one has to check for existence as well.
    QFile f(Ini::appFile(QStringLiteral("system.txt")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The settings window: what it shows of system.txt, what Set writes back, Exit, the
// password's three cases, its notices, and how the main window opens it.
class TestSettingsWindow : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this after each test function and each data row, so a handler left behind by a
    // check that returned early does not reach the next one.
    void cleanup() { ModalSeam::clear(); }
    void layout();
    // QTest finds the data by the name: it runs the slot ending in _data first, then the slot
    // without that ending once per row.
    void showsAndSavesStoredChoices_data();
    void showsAndSavesStoredChoices();
    void changedChoicesAreSaved();
    void exitWritesNothing();
    void password_data();
    void password();
    void startPromptAfterRestart();
    void unwritableSettingsAreNotClaimedSaved();
    void passwordThatCannotBeHashedIsKept();
    void menuOpensFreshWindows_data();
    void menuOpensFreshWindows();
    void keysGoToTheKeySetupWindowOnly();
    void screenshot();
};

void TestSettingsWindow::layout()
{
    PhoneTree tree;
    tree.writeSystemTxt();
    SetupWidget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.getTitleBarWidget()->text(), QString("Setup   "));
    QCOMPARE(w.geometry(), ZMainWidget::normalGeometry());
    auto *sv = qobject_cast<ZScrollView *>(w.getContentWidget());
    QVERIFY(sv);
    QCOMPARE(sv->objectName(), QString("sv"));

    struct Row {
        const char *labelName;
        const char *text;
        int controlX;
        int y;
        QStringList items; // empty for the password field
    };
    // The rows stand 35 pixels apart, from y 10 to y 150. The spaces after labels and items are
    // part of the expected text.
    const Row rows[] = {
        {"sotr", "Arrange ", 90, 10, {"ByName     ", "ByType     ", "BySize     "}},
        {"lp_b", "SystemFiles", 90, 45, {"Hide       ", "Show       "}},
        {"lp_c", "OpenWith ", 90, 80, {"OneTap     ", "DoubleTap  ", "OneTap/Enter"}},
        {"lp_e", "ScreenMode", 90, 115, {"Normal     ", "Fullscreen "}},
        {"lp_d", "Password ", 85, 150, {}},
    };
    const QList<QComboBox *> boxes = combos(w);
    // Checked before the boxes are indexed, because at() must not be given an index beyond the
    // end.
    QCOMPARE(boxes.size(), 4);
    QCOMPARE(boxes.at(0)->objectName(), QString("bo_a"));
    QCOMPARE(boxes.at(3)->objectName(), QString("bo_c"));
    const QRect view = sv->viewport()->rect();
    for (int r = 0; r < 5; ++r) {
        const Row &row = rows[r];
        auto *label = sv->findChild<QLabel *>(row.labelName);
        QVERIFY2(label, row.labelName);
        QCOMPARE(label->text(), QString(row.text));
        QCOMPARE(label->pos(), QPoint(5, row.y));
        // Row 4 holds the password field, which is not among the boxes; it has no items to compare
        // either.
        QWidget *control = r < 4 ? static_cast<QWidget *>(boxes.at(r)) : passwordField(w);
        QCOMPARE(control->pos(), QPoint(row.controlX, row.y));
        if (r < 4) {
            QStringList items;
            for (int i = 0; i < boxes.at(r)->count(); ++i)
                items << boxes.at(r)->itemText(i);
            QCOMPARE(items, row.items);
        }
        // Every row is on the screen without scrolling, its text not cut.
        for (QWidget *part : {static_cast<QWidget *>(label), control}) {
            QVERIFY(part->isVisible());
            // The part's corner is brought into viewport coordinates, where contains() holds only
            // if the whole rectangle lies inside.
            const QRect inView(part->mapTo(sv->viewport(), QPoint()), part->size());
            QVERIFY2(view.contains(inView), row.labelName);
        }
        // Measured without the padding, so trailing spaces may be cut off but no letter may.
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text().trimmed()) <= label->width(),
                 row.text);
    }
    QVERIFY(!sv->verticalScrollBar()->isVisible());
    QCOMPARE(passwordField(w)->echoMode(), ZMultiLineEdit::Password);

    auto *cst = w.findChild<UTIL_CST *>();
    QVERIFY(cst);
    QCOMPARE(cst->getMidBtn()->text(), QString("Set  "));
    QVERIFY(!cst->getLeftBtn()->icon().isNull());
    QVERIFY(!cst->getRightBtn()->icon().isNull());
    // The left key does nothing.
    Notices notices(&w);
    // Read just before the click, so that the comparison below covers the left key and nothing
    // earlier.
    const QByteArray before = tree.readAppFile("system.txt");
    pressSoftKey(w, "CST_Left");
    QVERIFY(w.isVisible());
    QVERIFY(notices.texts.isEmpty());
    QCOMPARE(tree.readAppFile("system.txt"), before);
}

void TestSettingsWindow::showsAndSavesStoredChoices_data()
{
    QTest::addColumn<QByteArray>("stored"); // null: no system.txt
    QTest::addColumn<QList<int>>("shown"); // Arrange, SystemFiles, OpenWith, ScreenMode
    QTest::addColumn<QByteArray>("saved"); // system.txt after Set; null: none
    QTest::addColumn<bool>("written"); // false: the notice says the settings were not saved

    // Gives the true value of the written column a name: the settings were saved and the restart
    // notice is due.
    const bool restart = true;
    // Null and empty arrays mean different things in this table: here no file may come into being,
    // while in the next row the file must still exist and stay empty. Both count as not saved.
    QTest::newRow("no file") << QByteArray() << QList<int> {0, 0, 0, 0} << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray("") << QList<int> {0, 0, 0, 0} << QByteArray("")
                                << false;
    QTest::newRow("Taxis 2")
        << QByteArray("Taxis::2\r\nHide::0\r\nclick::0\r\nwindow::0\r\nPassWord::\r\n")
        << QList<int> {2, 0, 0, 0}
        << QByteArray("Taxis::2\r\nHide::0\r\nclick::0\r\nwindow::0\r\nPassWord::\r\n") << restart;
    // The file has no PassWord line, and Set does not add one.
    QTest::newRow("every choice set")
        << QByteArray("Taxis::1\r\nHide::1\r\nclick::2\r\nwindow::1\r\n") << QList<int> {1, 1, 2, 1}
        << QByteArray("Taxis::1\r\nHide::1\r\nclick::2\r\nwindow::1\r\n") << restart;
    // A bad value falls back to 0 by itself; the valid Hide::1 beside it is kept.
    QTest::newRow("click not a number")
        << QByteArray("Taxis::0\r\nHide::1\r\nclick::abc\r\nwindow::0\r\n")
        << QList<int> {0, 1, 0, 0} << QByteArray("Taxis::0\r\nHide::1\r\nclick::0\r\nwindow::0\r\n")
        << restart;
    // Taxis and click allow 0 to 2, Hide and window 0 to 1. Values beyond either end become 0 and
    // are not moved to the nearest limit: 3 does not turn into 2.
    QTest::newRow("out of range") << QByteArray("Taxis::3\r\nHide::-1\r\nclick::7\r\nwindow::2\r\n")
                                  << QList<int> {0, 0, 0, 0}
                                  << QByteArray("Taxis::0\r\nHide::0\r\nclick::0\r\nwindow::0\r\n")
                                  << restart;
    // The whole value has to be a number. Reading just the leading digits would give 2 and 1 here
    // instead of 0 and 0.
    QTest::newRow("number with more text")
        << QByteArray("Taxis::2x\r\nwindow::1.0\r\n") << QList<int> {0, 0, 0, 0}
        << QByteArray("Taxis::0\r\nwindow::0\r\n") << restart;
    // The bare line Hide still counts as that key's line, so it is completed to Hide::0 rather
    // than left alone or doubled.
    QTest::newRow("empty values, one without \"::\"")
        << QByteArray("Taxis::\r\nHide\r\nclick::\r\nwindow::\r\n") << QList<int> {0, 0, 0, 0}
        << QByteArray("Taxis::0\r\nHide::0\r\nclick::0\r\nwindow::0\r\n") << restart;
    // No line is added for a key the file does not have; the other lines stay as they were,
    // with CR LF ends.
    QTest::newRow("missing key lines stay missing")
        << QByteArray("File::/mmc/mmca1/a::b\nTaxis::1\nKey_Up::4115\nwindow::1")
        << QList<int> {1, 0, 0, 1}
        << QByteArray("File::/mmc/mmca1/a::b\r\nTaxis::1\r\nKey_Up::4115\r\nwindow::1\r\n")
        << restart;
}

void TestSettingsWindow::showsAndSavesStoredChoices()
{
    QFETCH(QByteArray, stored);
    QFETCH(QList<int>, shown);
    QFETCH(QByteArray, saved);
    QFETCH(bool, written);
    PhoneTree tree;
    if (!stored.isNull())
        tree.writeAppFile("system.txt", stored);

    // Both rounds expect the same indexes and the same bytes, so saving twice must change nothing
    // more. In the out of range row the first round reads 3 and writes 0, the second reads 0 and
    // writes 0.
    for (int opening = 0; opening < 2; ++opening) {
        // The second opening shows what the first one saved.
        SetupWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QList<int> current;
        for (QComboBox *c : combos(w))
            current << c->currentIndex();
        QCOMPARE(current, shown);
        QCOMPARE(passwordField(w)->text(), QString());

        Notices notices(&w);
        pressSoftKey(w, "CST_Mid");
        QCOMPARE(notices.texts.size(), 1);
        // The prefix is 20 characters long, so a size above 20 means that some reason follows it.
        if (written)
            QCOMPARE(notices.texts.at(0), QString(restartNotice));
        else // with the reason
            QVERIFY2(notices.texts.at(0).startsWith("Settings not saved: ")
                         && notices.texts.at(0).size() > 20,
                     qPrintable(notices.texts.at(0)));
        QCOMPARE(notices.icons, QStringList {"Dialog_Exclamatory_Mark.gif"});
        QCOMPARE(notices.windowUp, QList<bool> {true}); // before the window closes
        QVERIFY(!w.isVisible());
        // Needed beside the next comparison, which would take a missing file for an empty one.
        QCOMPARE(QFile::exists(Ini::appFile("system.txt")), !saved.isNull());
        QCOMPARE(readSystemTxt(), saved);
    }
}

void TestSettingsWindow::changedChoicesAreSaved()
{
    PhoneTree tree;
    // The starting values leave room for each key press below: Taxis 2 and window 1 can go up,
    // Hide 0 and click 0 can go down.
    tree.writeSystemTxt({{"Taxis", "2"}, {"Hide", "0"}, {"click", "0"}, {"window", "1"}});
    const QByteArray before = tree.readAppFile("system.txt");
    SetupWidget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QList<QComboBox *> boxes = combos(w);
    // The joystick moves through a closed combo box's items.
    QTest::keyClick(boxes.at(0), Qt::Key_Up); // BySize -> ByType
    QTest::keyClick(boxes.at(1), Qt::Key_Down); // Hide -> Show
    QTest::keyClick(boxes.at(2), Qt::Key_Down);
    QTest::keyClick(boxes.at(2), Qt::Key_Down); // OneTap -> OneTap/Enter
    QTest::keyClick(boxes.at(3), Qt::Key_Up); // Fullscreen -> Normal
    Notices notices(&w);
    pressSoftKey(w, "CST_Mid");
    QCOMPARE(notices.texts, QStringList {restartNotice});
    // Built from the bytes read before Set, so the comparison also fails if a line that belongs to
    // no combo box was altered.
    QString expected = QString::fromUtf8(before);
    expected.replace("Taxis::2", "Taxis::1")
        .replace("Hide::0", "Hide::1")
        .replace("click::0", "click::2")
        .replace("window::1", "window::0");
    QCOMPARE(QString::fromUtf8(tree.readAppFile("system.txt")), expected);
}

void TestSettingsWindow::exitWritesNothing()
{
    PhoneTree tree;
    tree.writeSystemTxt({{"Taxis", "1"}, {"PassWord", "secret"}});
    const QString file = Ini::appFile("system.txt");
    const QByteArray before = tree.readAppFile("system.txt");
    // A rewrite with the same bytes would pass the content check, so the time of the last change
    // is compared too.
    const QDateTime changed = QFileInfo(file).lastModified();
    // QPointer becomes null when the window is deleted, which lets the test tell a hidden window
    // from a destroyed one.
    QPointer<SetupWidget> w = new SetupWidget;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Both kinds of input are changed first, so that Exit has something to discard.
    QTest::keyClick(combos(*w).at(0), Qt::Key_Down);
    clearByKeys(passwordField(*w));
    Notices notices(w);
    pressSoftKey(*w, "CST_Right");
    QVERIFY(notices.texts.isEmpty());
    QVERIFY(w); // hidden, not deleted
    QVERIFY(!w->isVisible());
    QCOMPARE(tree.readAppFile("system.txt"), before);
    QCOMPARE(QFileInfo(file).lastModified(), changed);
    delete w;
}

void TestSettingsWindow::password_data()
{
    QTest::addColumn<QString>("stored"); // "hash:" + text stores the hash of text
    QTest::addColumn<QString>("typed"); // null: the field is left alone; else cleared, then typed
    QTest::addColumn<QString>("accepts"); // what the stored value accepts afterwards; "": none
    // An empty string skips this check.
    QTest::addColumn<QString>("refuses");
    // False does not demand a change; the comparison is just left out.
    QTest::addColumn<bool>("unchanged"); // the stored value stays byte for byte

    // Set must recognise that the untouched field holds a hash. Hashing it again would store a
    // value that no longer accepts "0ld pass".
    QTest::newRow("hashed, left alone") << "hash:0ld pass" << QString() << "0ld pass"
                                        << "0ld" << true;
    QTest::newRow("plain, left alone, gets hashed") << "secret" << QString() << "secret"
                                                    << "Secret" << false;
    // Typed is empty but not null here, so the field is cleared and nothing is entered. That
    // removes the password instead of storing the hash of an empty text.
    QTest::newRow("hashed, cleared") << "hash:0ld pass"
                                     << ""
                                     << ""
                                     << "0ld pass" << false;
    QTest::newRow("plain, cleared") << "secret"
                                    << ""
                                    << ""
                                    << "secret" << false;
    QTest::newRow("hashed, replaced") << "hash:0ld pass"
                                      << "n3w pass"
                                      << "n3w pass"
                                      << "0ld pass" << false;
    QTest::newRow("none, set") << ""
                               << "n3w pass"
                               << "n3w pass"
                               << "" << false;
    QTest::newRow("none, left alone") << "" << QString() << ""
                                      << "" << true;
    // Typing the text that is stored means the password that text is.
    QTest::newRow("plain, typed again") << "secret"
                                        << "secret"
                                        << "secret"
                                        << "secre" << false;
    QTest::newRow("non-ASCII") << "hash:x"
                               << "pässwörd"
                               << "pässwörd"
                               << "passwort" << false;
}

void TestSettingsWindow::password()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, accepts);
    QFETCH(QString, refuses);
    QFETCH(bool, unchanged);
    // The prefix is five characters long: "hash:0ld pass" leaves "0ld pass" to be hashed. Other
    // values go into the file as they are.
    if (stored.startsWith("hash:"))
        stored = Password::hash(stored.mid(5));
    PhoneTree tree;
    tree.writeSystemTxt({{"PassWord", stored}});
    SetupWidget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ZMultiLineEdit *field = passwordField(w);
    // text() gives the real content, even for a hash, while toPlainText() gives what is drawn: one
    // bullet per character, so six for "secret".
    QCOMPARE(field->text(), stored);
    // Masked: the stored value is not on the screen.
    QCOMPARE(field->toPlainText(), QString(stored.size(), QChar(0x2022)));
    if (!typed.isNull()) {
        clearByKeys(field);
        typeInto(field, typed);
        QCOMPARE(field->text(), typed);
    }
    Notices notices(&w);
    pressSoftKey(w, "CST_Mid");
    QCOMPARE(notices.texts, QStringList {restartNotice});

    const QString now = Ini::read("PassWord");
    if (unchanged)
        QCOMPARE(now, stored);
    // No accepted password means that the stored value itself must be empty, not merely that it
    // refuses some text.
    if (accepts.isEmpty()) {
        QCOMPARE(now, QString());
    } else {
        // A plain value in the file would fail here even if it were the right password.
        QVERIFY2(Password::isHashed(now), qPrintable(now));
        QVERIFY(Password::matches(accepts, now));
    }
    if (!refuses.isEmpty())
        QVERIFY(!Password::matches(refuses, now));
    // The new value must replace the old line; a second PassWord line would make the count 2.
    QCOMPARE(tree.readAppFile("system.txt").count("PassWord::"), 1);
}

void TestSettingsWindow::startPromptAfterRestart()
{
    PhoneTree tree;
    tree.createFile("mmc/mmca1/a.txt");
    tree.writeSystemTxt();
    // Each call opens a new window on the current file, so the field first holds the hash saved by
    // the call before, and that has to be cleared before typing.
    auto setPassword = [](const QString &text) {
        SetupWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        clearByKeys(passwordField(w));
        typeInto(passwordField(w), text);
        Notices notices(&w);
        pressSoftKey(w, "CST_Mid");
    };
    // The file manager as it starts again, with the password typed (or not asked for).
    auto start = [](const QString &typed, int *asked) {
        *asked = 0;
        // Every request gets the typed text as its answer, but only password requests are counted,
        // so another dialog at the start does not distort the number.
        ModalSeam::setHandler([typed, asked](const ModalRequest &r) {
            if (r.kind == QLatin1String("password"))
                ++*asked;
            return ModalAnswer {0, typed};
        });
        // The handler is installed just around the constructor, so the password must be asked for,
        // and judged, before the constructor returns.
        My_Widget w;
        ModalSeam::clear();
        return !w.passwordRefused();
    };

    int asked = 0;
    setPassword("k3y");
    QVERIFY(start("k3y", &asked));
    QCOMPARE(asked, 1);
    // A wrong password is refused after one question; there is no second try.
    QVERIFY(!start("k3", &asked));
    QCOMPARE(asked, 1);
    setPassword("");
    // With the password cleared, the answer does not matter because the question is not asked.
    QVERIFY(start("anything", &asked));
    QCOMPARE(asked, 0);
}

void TestSettingsWindow::unwritableSettingsAreNotClaimedSaved()
{
    PhoneTree tree;
    tree.writeSystemTxt({{"Taxis", "0"}, {"PassWord", "secret"}});
    const QByteArray before = tree.readAppFile("system.txt");
    // The application folder can be read, not written: system.txt cannot be replaced.
    ReadOnlyFolder readOnly(tree.appDir());
    QVERIFY(readOnly.ok());
    {
        // Root may write into a read-only folder, so the save would succeed with root's rights.
        // The inner block limits the change of user to the window's lifetime, and the window,
        // declared later, is destroyed first.
        AsNobody nobody;
        if (!nobody.ok())
            QSKIP("cannot drop root's rights here");
        SetupWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::keyClick(combos(w).at(0), Qt::Key_Down);
        Notices notices(&w);
        pressSoftKey(w, "CST_Mid");
        QCOMPARE(notices.texts.size(), 1);
        QVERIFY2(notices.texts.at(0).startsWith("Settings not saved: ")
                     && notices.texts.at(0).size() > 20,
                 qPrintable(notices.texts.at(0)));
        // The window closes after a failed save too, so the notice is the user's one sign of it.
        QVERIFY(!w.isVisible());
    }
    // The plain password stays plain as well, although a successful Set would have hashed it.
    QCOMPARE(tree.readAppFile("system.txt"), before);
}

void TestSettingsWindow::passwordThatCannotBeHashedIsKept()
{
    PhoneTree tree;
    const QString old = Password::hash("0ld pass");
    tree.writeSystemTxt({{"Taxis", "0"}, {"PassWord", old}});
    SetupWidget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(combos(w).at(0), Qt::Key_Down);
    clearByKeys(passwordField(w));
    // Typed before the limit is lowered, so that little more than Set itself runs short of memory.
    typeInto(passwordField(w), "n3w pass");
    Notices notices(&w);

    // The hash needs far more memory than the process may take on now.
    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
    QFile statm("/proc/self/statm");
    QVERIFY(statm.open(QIODevice::ReadOnly));
    // The first number in statm is the size of the address space in pages, the same measure that
    // RLIMIT_AS limits. With pages of 4096 bytes, 100000 pages are 409600000 bytes.
    const rlim_t inUse = statm.readAll().split(' ').value(0).toULongLong() * sysconf(_SC_PAGESIZE);
    // Leaves 24 MiB, or 25165824 bytes, for the window's ordinary work. Only the soft limit is
    // lowered; a lowered hard limit could not be raised again without special rights.
    const rlimit tight {inUse + 24 * 1024 * 1024, saved.rlim_max};
    // setrlimit refuses a soft limit above the hard one, so the test cannot go on in that case.
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < tight.rlim_cur)
        QSKIP("the memory limit is already low");
    QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
    // Tries the hash under the limit first. If it still succeeds, pressing Set would store the new
    // password and the test would prove nothing.
    const bool hashFails = Password::hash("probe").isNull();
    if (hashFails)
        pressSoftKey(w, "CST_Mid");
    // Restored before the checks on the outcome, since a failed check or a skip returns at once
    // and would leave the later tests under the tight limit.
    QCOMPARE(setrlimit(RLIMIT_AS, &saved), 0);
    if (!hashFails)
        QSKIP("the memory limit does not stop the hash here");

    // The order matters: the password notice comes first, then the usual restart notice, as the
    // rest was saved.
    QCOMPARE(notices.texts,
             (QStringList {"Password not changed: it could not be hashed", restartNotice}));
    QCOMPARE(Ini::read("PassWord"), old);
    QCOMPARE(Ini::read("Taxis"), QString("1")); // the other settings are saved
    QVERIFY(!w.isVisible());
}

void TestSettingsWindow::menuOpensFreshWindows_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("title");
    QTest::newRow("Setup") << "Setup   "
                           << "SetupWidget"
                           << "Setup   ";
    QTest::newRow("KeySetup") << "KeySetup"
                              << "My_Widget_F4"
                              << "KeySetup";
}

void TestSettingsWindow::menuOpensFreshWindows()
{
    QFETCH(QString, item);
    QFETCH(QString, windowClass);
    QFETCH(QString, title);
    PhoneTree tree;
    // Starting in full screen makes a change of the main window's geometry visible at the end.
    tree.writeSystemTxt({{"window", "1"}});
    My_Widget main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Compares the exact class name, so a subclass would not be counted. The search covers the
    // main window's children, hidden ones included, so a closed window that was kept would show up
    // as a second one.
    auto opened = [&main, windowClass] {
        QList<ZMainWidget *> found;
        for (ZMainWidget *w : main.findChildren<ZMainWidget *>())
            if (windowClass == QLatin1String(w->metaObject()->className()))
                found << w;
        return found;
    };

    QPointer<ZMainWidget> first;
    // The first round has no earlier window to replace; the other two check that replacing works
    // more than once.
    for (int opening = 0; opening < 3; ++opening) {
        QVERIFY(FmTest::choose(main, "system_menu", item));
        const QList<ZMainWidget *> now = opened();
        // One window at a time: the one opened before is gone, a new one is up.
        QCOMPARE(now.size(), 1);
        ZMainWidget *w = now.first();
        QVERIFY(w != first);
        // The closed window must really be deleted by now, not just hidden. QPointer shows this
        // even if the new window was given the same address.
        if (opening > 0)
            QVERIFY(!first);
        // It is a window of its own although it has a parent; the parent is what lets opened()
        // find it.
        QVERIFY(w->isWindow());
        QCOMPARE(w->parentWidget(), &main);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->getTitleBarWidget()->text(), title);
        QCOMPARE(w->geometry(), ZMainWidget::normalGeometry());
        pressSoftKey(*w, "CST_Right");
        QVERIFY(!w->isVisible());
        first = w;
    }
    QVERIFY(main.isVisible());
    // Only the settings window leaves full screen, without changing the stored mode.
    QCOMPARE(main.geometry(),
             item == QLatin1String("Setup   ") ? ZMainWidget::normalGeometry()
                                               : ZMainWidget::fullScreenGeometry());
    QCOMPARE(Ini::read("window"), QString("1"));
}

void TestSettingsWindow::keysGoToTheKeySetupWindowOnly()
{
    PhoneTree tree;
    for (const char *f : {"a", "b", "c"})
        tree.createFile(QString("mmc/mmca1/") + f);
    // The main window reads these codes when it is created, so they have to be in the file before
    // that.
    tree.writeSystemTxt({{"Key_Up", QString::number(qwsKeyCode(Qt::Key_Up))},
                         {"Key_Down", QString::number(qwsKeyCode(Qt::Key_Down))}});
    My_Widget main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(FmTest::choose(main, "system_menu", "KeySetup"));
    auto *keySetup = main.findChild<My_Widget_F4 *>();
    QVERIFY(keySetup);
    QVERIFY(QTest::qWaitForWindowExposed(keySetup));
    QTest::keyClick(keySetup, Qt::Key_Down);
    // The first key pressed in this window is stored for Key_Up, so pressing Down there puts
    // Down's code on that line.
    QCOMPARE(Ini::read("Key_Up"), QString::number(qwsKeyCode(Qt::Key_Down)));
    QCOMPARE(main.listBox()->currentItem(), 0); // the main list did not move
    pressSoftKey(*keySetup, "CST_Right");
    // Back in the main window, its own keys act again: they are read at the next start.
    QTest::keyClick(&main, Qt::Key_Up);
    // Moving up from item 0 wraps round to item 3. Had the main window taken over the new setting,
    // Up would no longer be its Key_Up.
    QCOMPARE(main.listBox()->currentItem(), 3);
}

void TestSettingsWindow::screenshot()
{
    if (qEnvironmentVariableIsEmpty("TARNEL_SCREENSHOT_DIR"))
        QSKIP("set TARNEL_SCREENSHOT_DIR to take the screenshots");
    PhoneTree tree;
    // Choices other than the first ones and a stored password, so that the picture shows changed
    // boxes and a masked field.
    tree.writeSystemTxt({{"Taxis", "1"}, {"click", "2"}, {"PassWord", "secret"}});
    SetupWidget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!savePhoneScreen("settings-window").isEmpty());
}

// The test class is declared in a .cpp file, so its moc code has to be included below it; without
// that its meta object would be undefined and the program would not link.
TARNEL_TEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
