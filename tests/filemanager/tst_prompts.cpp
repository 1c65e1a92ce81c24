/*
 * Tests the password prompt of F_Login::getDirectory and the name prompt of
 * F_File_Edit::getDirectory, each in two ways. In the table tests answerWith installs a ModalSeam
 * handler, so no dialog is operated and the recorded request can be checked along with the result.
 * In the real-dialog tests getDirectory blocks inside the dialog, so a WhenModal must exist before
 * the call; its timer finds the open dialog, types, and presses a button. What the dialog looked
 * like is copied into a Seen and asserted once getDirectory has returned. A null result stands for
 * Cancel or refusal throughout.
 */
#include "f_file_edit.h"
#include "f_login.h"
#include "modalseam.h"
#include "password.h"
#include "phonetree.h"
#include "tarneltest.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <functional>

namespace {

// Answers every prompt with text (null = Cancel).
void answerWith(const QString &text)
{
    // The handler captures text by value because it runs after this function has returned. It
    // gives the same answer to every request until cleanup() clears it.
    ModalSeam::setHandler([text](const ModalRequest &) { return ModalAnswer {0, text}; });
}

// Runs action on the first modal dialog that opens, while its exec() runs.
class WhenModal : public QObject {
public:
    // Must be constructed before the call that opens the dialog, since that call does not return
    // until the dialog closes. The timer then fires inside the dialog's own event loop.
    explicit WhenModal(std::function<void(QDialog *)> action) : m_action(std::move(action))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // No modal dialog is up yet, so the timer keeps running and looks again 10 ms later.
            if (!dialog)
                return;
            // Stopped before the action runs: if the action lets events through, another tick must
            // not start it a second time.
            m_timer.stop();
            seen = true;
            m_action(dialog);
        });
        m_timer.start(10);
    }
    // Tells only that a dialog was found, not that the action could finish its work. Tests read it
    // after the blocking call returns.
    bool seen = false;

private:
    std::function<void(QDialog *)> m_action;
    QTimer m_timer;
};

// Compares the whole text, trailing blanks included: "OK   " finds the button and "OK" would not.
// Returns null when no button matches.
ZPushButton *button(QDialog *dialog, const QString &text)
{
    for (ZPushButton *b : dialog->findChildren<ZPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// What a test finds in a real prompt before it presses a button.
struct Seen {
    QString label;
    // A default QSize is -1 by -1, so a dialog that was never inspected fails the size comparison.
    QSize size;
    bool passwordEcho = false;
    // The text as the field displays it, which under password echo is not what was typed.
    QString shownText;
    bool hasButtons = false;
    bool plainLabel = false;
};

// Types keys into the real field of the real prompt, then presses buttonText.
void typeAndPress(QDialog *dialog, const std::function<void(ZMultiLineEdit *)> &type,
                  const QString &buttonText, Seen *seen)
{
    auto *field = dialog->findChild<ZMultiLineEdit *>();
    auto *label = dialog->findChild<QLabel *>(QStringLiteral("lp_d"));
    ZPushButton *ok = button(dialog, QStringLiteral("OK   "));
    ZPushButton *cancel = button(dialog, QStringLiteral("Cancel"));
    ZPushButton *pressed = button(dialog, buttonText);
    // Without the field, the label or the button to press, the dialog has to be closed here, or
    // its exec() would never end and the test would hang. Seen keeps its defaults, so the label
    // comparison in the test then fails.
    if (!field || !label || !pressed) {
        dialog->close();
        return;
    }
    // Everything is copied before the click, because the click ends the dialog. The checks wait
    // for the test function: a failing QVERIFY only returns from the function it stands in, which
    // here would leave the dialog open.
    seen->label = label->text();
    seen->plainLabel = label->textFormat() == Qt::PlainText;
    seen->size = dialog->size();
    seen->hasButtons = ok && cancel;
    type(field);
    seen->passwordEcho = field->echoMode() == ZMultiLineEdit::Password;
    seen->shownText = field->toPlainText();
    // Ends the dialog's exec(), so that the blocked getDirectory call can go on to its result.
    QTest::mouseClick(pressed, Qt::LeftButton);
}

} // namespace

class TestPrompts : public QObject {
    Q_OBJECT

    QString m_hashed; // "secret"
    QString m_hashedUnicode; // "pässwörd 密码"

private slots:
    // Qt Test runs this once before the first data function, so the hashes are ready when
    // login_data builds its rows.
    void initTestCase()
    {
        m_hashed = Password::hash(QStringLiteral("secret"));
        m_hashedUnicode = Password::hash(QStringLiteral("pässwörd 密码"));
        // Guards the "hashed" rows: were the value not recognised as hashed, they would exercise
        // the plain comparison instead.
        QVERIFY(Password::isHashed(m_hashed));
        QVERIFY(!m_hashed.contains(QStringLiteral("secret")));
    }

    // Runs after each row. The real-dialog tests rely on no handler being left over from an
    // answerWith call.
    void cleanup() { ModalSeam::clear(); }

    void login_data()
    {
        QTest::addColumn<QByteArray>("systemTxt"); // null: no system.txt at all
        // QString("") is not null: it stands for OK pressed on an empty field, while QString()
        // stands for Cancel.
        QTest::addColumn<QString>("typed"); // null: Cancel
        QTest::addColumn<QString>("expected");
        const QByteArray hashed = m_hashed.toUtf8();
        const QString accepted = QStringLiteral("1");

        QTest::newRow("hashed, right") << "Key_Up::0\r\nPassWord::" + hashed + "\r\nHide::0\r\n"
                                       << QStringLiteral("secret") << accepted;
        QTest::newRow("hashed, wrong") << "PassWord::" + hashed + "\r\n"
                                       << QStringLiteral("secreT") << QString();
        // Someone who has read the stored value must not get in by typing it, so a hashed entry
        // may not be compared as plain text.
        QTest::newRow("hashed, the stored form typed") << "PassWord::" + hashed + "\r\n"
                                                       << m_hashed << QString();
        QTest::newRow("hashed, non-ASCII") << "PassWord::" + m_hashedUnicode.toUtf8() + "\r\n"
                                           << QStringLiteral("pässwörd 密码") << accepted;
        QTest::newRow("plain, right")
            << QByteArray("PassWord::secret\r\n") << QStringLiteral("secret") << accepted;
        QTest::newRow("plain, other case")
            << QByteArray("PassWord::secret\r\n") << QStringLiteral("SECRET") << QString();
        QTest::newRow("plain, non-ASCII") << QStringLiteral("PassWord::pässwörd\r\n").toUtf8()
                                          << QStringLiteral("pässwörd") << accepted;
        QTest::newRow("plain, trailing blank typed")
            << QByteArray("PassWord::secret\r\n") << QStringLiteral("secret ") << QString();
        QTest::newRow("two lines, first matches")
            << "PassWord::secret\r\nPassWord::" + hashed + "\r\n"
            << QStringLiteral("secret") << accepted;
        // The hash on the first line belongs to "secret", so "other" can only match the second
        // line: one failed line must not end the search.
        QTest::newRow("two lines, second matches")
            << "PassWord::" + hashed + "\r\nPassWord::other\r\n"
            << QStringLiteral("other") << accepted;
        // The line splits at "::" into PassWord, secret and more; only the second piece counts as
        // the password.
        QTest::newRow("further pieces ignored")
            << QByteArray("PassWord::secret::more\r\n") << QStringLiteral("secret") << accepted;
        // The empty piece before the first "::" is skipped, so PassWord is still taken as the key
        // and secret as its value.
        QTest::newRow("leading :: dropped")
            << QByteArray("::PassWord::secret\r\n") << QStringLiteral("secret") << accepted;
        QTest::newRow("last line without line end")
            << QByteArray("Hide::0\r\nPassWord::secret") << QStringLiteral("secret") << accepted;
        // With no value piece left, the key's own name must not be accepted as the password. The
        // next row checks the same without any "::".
        QTest::newRow("nothing after ::")
            << QByteArray("PassWord::\r\nHide::0\r\n") << QStringLiteral("PassWord") << QString();
        QTest::newRow("no :: at all")
            << QByteArray("PassWord\r\n") << QStringLiteral("PassWord") << QString();
        QTest::newRow("key case differs")
            << QByteArray("password::secret\r\n") << QStringLiteral("secret") << QString();
        QTest::newRow("another key's value") << QByteArray("File::secret\r\nPassWord::x\r\n")
                                             << QStringLiteral("secret") << QString();
        QTest::newRow("empty field")
            << QByteArray("PassWord::secret\r\n") << QString("") << QString();
        QTest::newRow("Cancel") << QByteArray("PassWord::secret\r\n") << QString() << QString();
        QTest::newRow("no system.txt") << QByteArray() << QStringLiteral("secret") << QString();
        // QByteArray("") is empty but not null, so login() does write a file, unlike in the row
        // above.
        QTest::newRow("empty system.txt")
            << QByteArray("") << QStringLiteral("secret") << QString();
    }
    void login()
    {
        QFETCH(QByteArray, systemTxt);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        PhoneTree tree;
        if (!systemTxt.isNull())
            tree.writeAppFile(QStringLiteral("system.txt"), systemTxt);
        // Has to come before getDirectory, which would otherwise open a real dialog and wait for a
        // user.
        answerWith(typed);

        const QString result = F_Login::getDirectory();
        QCOMPARE(result, expected);
        // QString() and QString("") compare equal, so the comparison above cannot tell them apart.
        // Callers' null result needs this check of its own.
        QCOMPARE(result.isNull(), expected.isNull());

        // Holds for every row: a wrong password is not asked for again, and a missing system.txt
        // does not skip the prompt.
        QCOMPARE(ModalSeam::asked().size(), 1);
        const ModalRequest req = ModalSeam::asked().first();
        QCOMPARE(req.kind, QStringLiteral("password"));
        QCOMPARE(req.text, QStringLiteral("Enter password"));
        QCOMPARE(req.buttons, (QStringList {QStringLiteral("OK   "), QStringLiteral("Cancel")}));
        QVERIFY(req.initial.isEmpty());
        // Reading the settings changes nothing in them.
        if (!systemTxt.isNull())
            QCOMPARE(tree.readAppFile(QStringLiteral("system.txt")), systemTxt);
    }

    void loginRealDialog_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("expected");
        QTest::newRow("right password, OK")
            << QStringLiteral("secret") << QStringLiteral("OK   ") << QStringLiteral("1");
        // Begins with the right password, so a match on the start alone would wrongly pass.
        QTest::newRow("wrong password, OK")
            << QStringLiteral("secrets") << QStringLiteral("OK   ") << QString();
        QTest::newRow("right password, Cancel")
            << QStringLiteral("secret") << QStringLiteral("Cancel") << QString();
        QTest::newRow("nothing typed, OK") << QString() << QStringLiteral("OK   ") << QString();
    }
    void loginRealDialog()
    {
        QFETCH(QString, keys);
        QFETCH(QString, press);
        QFETCH(QString, expected);
        PhoneTree tree;
        tree.writeSystemTxt({{QStringLiteral("PassWord"), m_hashed}});
        Seen seen;
        // The lambdas capture locals by reference. That holds because they run while getDirectory
        // blocks below, with this function's frame still alive.
        WhenModal driver([&](QDialog *d) {
            typeAndPress(
                d, [&](ZMultiLineEdit *f) { QTest::keyClicks(f, keys); }, press, &seen);
        });

        const QString result = F_Login::getDirectory();
        QVERIFY(driver.seen);
        QCOMPARE(result, expected);
        QCOMPARE(result.isNull(), expected.isNull());
        QCOMPARE(seen.label, QStringLiteral("Enter password"));
        QCOMPARE(seen.size, QSize(220, 100));
        QVERIFY(seen.hasButtons);
        QVERIFY(seen.passwordEcho);
        // One sign is shown per key: "secret" must give six characters, none of them "s".
        QCOMPARE(seen.shownText.size(), keys.size());
        // at(0) is out of range on an empty string, so the row that types nothing skips this
        // check.
        if (!keys.isEmpty())
            QVERIFY(!seen.shownText.contains(keys.at(0)));
        QVERIFY(!QApplication::activeModalWidget());
    }

    void name_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("typed"); // null: Cancel
        QTest::addColumn<QString>("expected");
        QTest::newRow("unchanged") << QStringLiteral("photo.jpg") << QStringLiteral("photo.jpg")
                                   << QStringLiteral("photo.jpg");
        QTest::newRow("blanks kept")
            << QString("") << QStringLiteral("  my folder  ") << QStringLiteral("  my folder  ");
        QTest::newRow("non-ASCII")
            << QStringLiteral("a") << QStringLiteral("照片 ñ") << QStringLiteral("照片 ñ");
        QTest::newRow("shell characters pass")
            << QString("") << QStringLiteral("it's $(x) `y`; & z")
            << QStringLiteral("it's $(x) `y`; & z");
        // The answer comes from the handler, not from a field, so this shows that getDirectory
        // filters the text itself. The eight printable characters and both line breaks go, and the
        // letters a to k remain.
        QTest::newRow("refused characters dropped")
            << QString("") << QStringLiteral("a?b/c<d>e\\f:g\"h*i\nj\rk")
            << QStringLiteral("abcdefghijk");
        // Filtering leaves nothing, and an empty name is reported as null, just like Cancel.
        QTest::newRow("only refused characters")
            << QStringLiteral("x") << QStringLiteral("?*/") << QString();
        QTest::newRow("cleared") << QStringLiteral("photo.jpg") << QString("") << QString();
        QTest::newRow("Cancel") << QStringLiteral("photo.jpg") << QString() << QString();
    }
    void name()
    {
        QFETCH(QString, initial);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        answerWith(typed);

        const QString result
            = F_File_Edit::getDirectory(QStringLiteral("New Folder Name:"), initial);
        QCOMPARE(result, expected);
        QCOMPARE(result.isNull(), expected.isNull());

        QCOMPARE(ModalSeam::asked().size(), 1);
        const ModalRequest req = ModalSeam::asked().first();
        QCOMPARE(req.kind, QStringLiteral("name"));
        QCOMPARE(req.text, QStringLiteral("New Folder Name:"));
        QCOMPARE(req.initial, initial);
        QCOMPARE(req.buttons, (QStringList {QStringLiteral("OK   "), QStringLiteral("Cancel")}));
    }

    void nameRealDialog_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("keys"); // typed at the end of the initial text
        QTest::addColumn<bool>("clearFirst");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("expected");
        QTest::newRow("OK without editing")
            << QStringLiteral("My Photos") << QString() << false << QStringLiteral("OK   ")
            << QStringLiteral("My Photos");
        QTest::newRow("typed, blanks kept")
            << QString() << QStringLiteral("  new folder  ") << false << QStringLiteral("OK   ")
            << QStringLiteral("  new folder  ");
        // The keys land after the initial "a", and the refused ones leave no gap: a plus bcdefghi.
        QTest::newRow("refused characters")
            << QStringLiteral("a") << QStringLiteral("?b/c<d>e\\f:g\"h*i") << false
            << QStringLiteral("OK   ") << QStringLiteral("abcdefghi");
        QTest::newRow("cleared, OK")
            << QStringLiteral("old") << QString() << true << QStringLiteral("OK   ") << QString();
        QTest::newRow("Cancel") << QStringLiteral("old") << QStringLiteral("new") << false
                                << QStringLiteral("Cancel") << QString();
    }
    void nameRealDialog()
    {
        QFETCH(QString, initial);
        QFETCH(QString, keys);
        QFETCH(bool, clearFirst);
        QFETCH(QString, press);
        QFETCH(QString, expected);
        Seen seen;
        WhenModal driver([&](QDialog *d) {
            typeAndPress(
                d,
                [&](ZMultiLineEdit *f) {
                    // Keys are added to the initial text, so an empty field needs select all and
                    // Backspace first.
                    if (clearFirst) {
                        QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
                        QTest::keyClick(f, Qt::Key_Backspace);
                    }
                    QTest::keyClicks(f, keys);
                },
                press, &seen);
        });

        // A file name in the label is shown as it is, markup and all.
        const QString label = QStringLiteral("[a<b>c</b> &amp; d.txt]Rename");
        const QString result = F_File_Edit::getDirectory(label, initial);
        QVERIFY(driver.seen);
        QCOMPARE(result, expected);
        QCOMPARE(result.isNull(), expected.isNull());
        QCOMPARE(seen.label, label);
        // QLabel::text() returns the string as set even when it is rendered as rich text. Only the
        // text format shows that the tags are not interpreted.
        QVERIFY(seen.plainLabel);
        QCOMPARE(seen.size, QSize(220, 120));
        QVERIFY(seen.hasButtons);
        QVERIFY(!seen.passwordEcho);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void nameRefusesLineBreaksAndPastedCharacters()
    {
        QString shown;
        // Starts false, so that a dialog without the field fails the test instead of passing
        // unchecked.
        bool refusesAll = false;
        WhenModal driver([&](QDialog *d) {
            auto *field = d->findChild<ZMultiLineEdit *>();
            if (!field) {
                d->close();
                return;
            }
            refusesAll = true;
            // One accepted character turns the flag false for good.
            for (QChar c : QStringLiteral("\n\r?/<>\\:\"*"))
                refusesAll = refusesAll && !field->accepts(c);
            // The other direction: a field that refused everything would pass the loop above.
            refusesAll = refusesAll && field->accepts(QLatin1Char('a'))
                && field->accepts(QLatin1Char(' ')) && field->accepts(QLatin1Char('.'));
            // Pasting brings in several characters at once, without a key press for each. Dropping
            // the line breaks, "?", "*" and ":" leaves "xyzw".
            QApplication::clipboard()->setText(QStringLiteral("x\ny?z\r\n*w:"));
            field->paste();
            // Read before OK is pressed, to show that the field itself drops the characters and
            // not only the code that handles the answer.
            shown = field->text();
            QTest::mouseClick(button(d, QStringLiteral("OK   ")), Qt::LeftButton);
        });

        const QString result = F_File_Edit::getDirectory(QStringLiteral("Rename:"), QString());
        QVERIFY(driver.seen);
        QVERIFY(refusesAll);
        QCOMPARE(shown, QStringLiteral("xyzw"));
        QCOMPARE(result, QStringLiteral("xyzw"));
    }
};

// The moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
TARNEL_TEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
