/*
 * Drives the save dialog with keys, clicks and menu entries on a temporary phone folder tree, then
 * compares the listing, the name field, the returned paths and the files left on disk. The tests
 * build a PhoneTree first and fill it before they construct Dialog, because the dialog lists a
 * folder on construction; declared in that order, the dialog is also destroyed before its tree.
 * Modal questions are answered in one of two ways: a ModalSeam handler supplies the answer and
 * records the request, or a ModalDriver clicks the real window while it blocks.
 */
#include "filebrowser.h"
#include "filedialog.h"
#include "filename.h"
#include "fs.h"
#include "modaldriver.h"
#include "modalseam.h"
#include "phonescreen.h"
#include "phonetree.h"
#include "qpopupmenu.h"
#include "tarneltest.h"
#include "testbytes.h"
#include "userinput.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compared letter for letter as Warning + Question, so a change of the dialog's wording or markup
// has to be made here too.
const QString Warning = QStringLiteral(
    "<qt><p>I'am <b>not responsible for any damage</b> you made on your phone!</p></qt>");
const QString Question = QStringLiteral("Really delete the file?");

// Resolves symbolic links, which the path of a temporary folder may contain. The path must exist
// at the time of the call: for a missing one Qt returns an empty string, and the comparison would
// say nothing about the folder.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

QStringList rows(const FileBrowser *browser)
{
    QStringList names;
    for (int i = 0; i < browser->count(); ++i)
        names << browser->item(i)->text();
    return names;
}

// The dialog and its parts, found as a user sees them.
struct Dialog {
    // Members are initialised in the order of their declaration, so dialog has to stay the first
    // one: the others search its children. findChild gives null for a name that is not found,
    // which layout() checks.
    Dialog()
        : dialog(new FileDialog(QStringLiteral("Save"), true)),
          browser(dialog->findChild<FileBrowser *>(QStringLiteral("browser"))),
          name(dialog->findChild<ZMultiLineEdit *>(QStringLiteral("nameEdit"))),
          ok(dialog->findChild<ZPushButton *>(QStringLiteral("CST_Mid"))),
          back(dialog->findChild<ZPushButton *>(QStringLiteral("CST_Right"))),
          menu(dialog->findChild<QPopupMenu *>(QStringLiteral("dialogMenu")))
    {
    }
    // The parts are children of the dialog and go with it, so they must not be deleted here as
    // well.
    ~Dialog() { delete dialog; }

    // Relies on Delete being the first entry of the menu, which layout() pins down.
    int deleteId() const { return menu->idAt(0); }
    // Triggers the entry's action without opening the menu. The text must match exactly, including
    // trailing blanks as in "SD Card  ".
    void choose(const QString &text)
    {
        for (int i = 0; i < menu->count(); ++i) {
            if (menu->text(menu->idAt(i)) == text) {
                menu->actionFor(menu->idAt(i))->trigger();
                return;
            }
        }
        // QFAIL records the failure and returns from this helper only; the calling test goes on
        // with its next line. The same holds for the check in highlight().
        QFAIL(qPrintable(QStringLiteral("no menu item ") + text));
    }
    // Takes the first row with this text. Where two rows read the same, as in namesAsBytes(),
    // select by row number instead.
    void highlight(const QString &row)
    {
        const int at = rows(browser).indexOf(row);
        QVERIFY2(at >= 0, qPrintable(row));
        browser->setCurrentRow(at);
    }

    FileDialog *dialog;
    FileBrowser *browser;
    ZMultiLineEdit *name;
    ZPushButton *ok;
    ZPushButton *back;
    QPopupMenu *menu;
};

} // namespace

// Qt Test runs the private slots as tests. One with a matching _data slot runs once per row of it,
// each time with a new tree and dialog.
class TestFileDialog : public QObject {
    Q_OBJECT

private slots:
    // Called after each test function and each data row, also after a failed one, so that a
    // handler set in one test does not answer questions in the next.
    void cleanup() { ModalSeam::clear(); }

    void layout()
    {
        PhoneTree tree;
        Dialog d;
        QVERIFY(d.browser && d.name && d.ok && d.back && d.menu);
        // The two separators count as entries with an empty text: five commands and two separators
        // make 7.
        QCOMPARE(d.menu->count(), 7);
        const QStringList texts {"Delete",    "", "System Dir", "Phone Dir",
                                 "SD Card  ", "", "Ezx Setup  "};
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(d.menu->text(d.menu->idAt(i)), texts.at(i));
        // Nothing is highlighted and no name is typed yet, so there is nothing to delete or to
        // save.
        QVERIFY(!d.menu->isItemEnabled(d.deleteId()));
        QVERIFY(!d.ok->isEnabled());
        QCOMPARE(d.ok->text(), QStringLiteral("Save"));
        d.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.dialog));
        // The window takes the full width and ends at the bottom of the 240x320 screen: 33 + 287 =
        // 320.
        QCOMPARE(d.dialog->geometry(), QRect(0, 33, 240, 287));
        // Name field above the list, both within the window.
        QVERIFY(d.name->mapTo(d.dialog, QPoint(0, 0)).y()
                < d.browser->mapTo(d.dialog, QPoint(0, 0)).y());
        QVERIFY(d.browser->mapTo(d.dialog, QPoint(0, d.browser->height())).y()
                <= d.dialog->height());
        QVERIFY(d.browser->height() > 100);
    }

    void listing()
    {
        PhoneTree tree;
        for (const char *folder : {"diska/Music", "diska/.hidden", "diska/zeta"})
            tree.createDir(QString::fromLatin1(folder));
        for (const char *file : {"notes.txt", "photo.jpg", ".secret.txt", "Readme.TXT", "b.html",
                                 "c.xml", "d.cfg", "e.dhm", "f.ini", "g.lin", "h.phm", "i.sh",
                                 "j.htm", "notes.txt.bak", "txt", "k.text"})
            tree.createFile(QStringLiteral("diska/") + QString::fromLatin1(file), "x");
        Dialog d;
        // Folders come first, hidden ones included, then files, both sorted without regard to
        // case: "notes.txt" stands before "Readme.TXT". The suffix is matched without case too.
        // Left out are photo.jpg, notes.txt.bak (only its last suffix counts), k.text and txt,
        // which has no suffix at all.
        QCOMPARE(rows(d.browser),
                 QStringList({"..", ".hidden", "Music", "zeta", ".secret.txt", "b.html", "c.xml",
                              "d.cfg", "e.dhm", "f.ini", "g.lin", "h.phm", "i.sh", "j.htm",
                              "notes.txt", "Readme.TXT"}));
        QCOMPARE(d.dialog->getFilePath(), canonical(tree.path("diska")));
    }

    void unreadablePhoneKeepsCurrentDirectory()
    {
        PhoneTree tree;
        // Must happen before the dialog is constructed: with its usual first folder gone, it has
        // to list the application's folder instead.
        QVERIFY(QDir(tree.path("diska")).removeRecursively());
        tree.writeAppFile(QStringLiteral("memo.txt"), "x");
        Dialog d;
        QCOMPARE(d.dialog->getFilePath(), canonical(tree.appDir()));
        QVERIFY(rows(d.browser).contains(QStringLiteral("memo.txt")));
    }

    // ".." by the centre key lists the parent under its canonical name; a tap on a folder
    // lists it; a tap on a file lists nothing new.
    void walking()
    {
        PhoneTree tree;
        tree.createDir(QStringLiteral("diska/Music/Old"));
        tree.createFile(QStringLiteral("diska/Music/song.txt"), "x");
        Dialog d;
        d.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.dialog));

        d.highlight(QStringLiteral("Music"));
        // The row was made current above only to find its rectangle; the click at its centre is
        // what opens the folder.
        QTest::mouseClick(d.browser->viewport(), Qt::LeftButton, {},
                          d.browser->visualItemRect(d.browser->currentItem()).center());
        QCOMPARE(d.dialog->getFilePath(), canonical(tree.path("diska/Music")));
        QCOMPARE(rows(d.browser), QStringList({"..", "Old", "song.txt"}));

        d.highlight(QStringLiteral("song.txt"));
        QTest::keyClick(d.browser, Qt::Key_Return);
        QCOMPARE(d.dialog->getFilePath(), canonical(tree.path("diska/Music")));

        // Walks up twice from diska/Music. Each step must give the parent's own path; if ".." were
        // merely appended, the path would grow with every step.
        for (const char *expected : {"diska", ""}) {
            d.highlight(QStringLiteral(".."));
            QTest::keyClick(d.browser, Qt::Key_Return);
            const QString path = d.dialog->getFilePath();
            QCOMPARE(path, canonical(tree.path(QString::fromLatin1(expected))));
            QVERIFY(!path.endsWith(QLatin1String("/..")));
        }
    }

    // The phone's centre key walks into a folder; a tap beside the rows lists it again.
    void centreKeyAndTapBesideRows()
    {
        PhoneTree tree;
        tree.createDir(QStringLiteral("diska/Music/Old"));
        Dialog d;
        d.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.dialog));
        d.browser->setDir(tree.path("diska"));
        d.highlight(QStringLiteral("Music"));
        d.browser->setFocus();
        UserInput::key(Qt::Key_Select, d.dialog);
        QCOMPARE(d.dialog->getFilePath(), canonical(tree.path("diska/Music")));
        QCOMPARE(rows(d.browser), QStringList({"..", "Old"}));

        // Created after the folder was listed, so its row can appear only if the tap reads the
        // folder again.
        tree.createFile(QStringLiteral("diska/Music/new.txt"), "x");
        const QPoint beside(5, d.browser->viewport()->height() - 3);
        // The point lies 3 pixels above the lower edge of the list. If rows ever reach down there,
        // the click would hit one of them and test something else, hence this check.
        QVERIFY(!d.browser->itemAt(beside));
        QTest::mouseClick(d.browser->viewport(), Qt::LeftButton, {}, beside);
        QCOMPARE(rows(d.browser), QStringList({"..", "Old", "new.txt"}));
        QCOMPARE(d.dialog->getFilePath(), canonical(tree.path("diska/Music")));
    }

    // On a file the centre key is the middle soft key, "Save", as F2 is; on a folder, where
    // that key is off, it walks in (above).
    void centreKeyOnAFilePressesTheMiddleSoftKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Select") << int(Qt::Key_Select);
        QTest::newRow("F2") << int(Qt::Key_F2);
    }
    void centreKeyOnAFilePressesTheMiddleSoftKey()
    {
        QFETCH(int, key);
        PhoneTree tree;
        tree.createFile(QStringLiteral("diska/song.txt"), "x");
        Dialog d;
        d.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.dialog));
        d.browser->setDir(tree.path("diska"));
        d.highlight(QStringLiteral("song.txt"));
        d.browser->setFocus();
        // The centre key stands for the soft key only while that key is enabled, which
        // highlighting a file brings about.
        QVERIFY(d.ok->isEnabled());
        QSignalSpy pressed(d.ok, &QPushButton::clicked);
        UserInput::key(Qt::Key(key), d.dialog);
        // Waits for the click, which need not have arrived when the key call returns.
        QTRY_COMPARE(pressed.size(), 1);
        QCOMPARE(d.dialog->getFilePath(), canonical(tree.path("diska")));
    }

    void highlightFillsName()
    {
        PhoneTree tree;
        tree.createDir(QStringLiteral("diska/Music"));
        tree.createFile(QStringLiteral("diska/readme.txt"), "x");
        Dialog d;
        // Connected before the first highlight, so the count of 1 below shows that one highlight
        // reports one file.
        QSignalSpy picked(d.browser, &FileBrowser::picked);
        d.highlight(QStringLiteral("readme.txt"));
        QCOMPARE(d.name->text(), QStringLiteral("readme.txt"));
        QVERIFY(d.ok->isEnabled());
        QVERIFY(d.menu->isItemEnabled(d.deleteId()));
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked.at(0).at(0).toString(), canonical(tree.path("diska/readme.txt")));
        QCOMPARE(d.browser->selectedFile(), canonical(tree.path("diska/readme.txt")));

        // Moving from a file to a folder has to undo everything the file set: name, both enabled
        // states and the selected file.
        d.highlight(QStringLiteral("Music"));
        QCOMPARE(d.name->text(), QString());
        QVERIFY(!d.ok->isEnabled());
        QVERIFY(!d.menu->isItemEnabled(d.deleteId()));
        QCOMPARE(d.browser->selectedFile(), QString());
    }

    // A highlighted file's name is its own: blanks as they are. Typing after it makes it a
    // typed name again, whose white space is folded.
    void highlightedNameKept_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("two blanks") << "my  notes.txt";
        QTest::newRow("leading blank") << " lead.txt";
        QTest::newRow("tab") << "tab\tname.txt";
    }
    void highlightedNameKept()
    {
        QFETCH(QString, name);
        PhoneTree tree;
        tree.createFile(QStringLiteral("diska/") + name, "x");
        // The folded name exists as a file of its own, so a dialog that folded a highlighted name
        // would point to a different real file. For "my  notes.txt" the result must keep both
        // blanks; after the typed "x" it becomes "my notes.txtx".
        tree.createFile(QStringLiteral("diska/") + name.simplified(), "y");
        Dialog d;
        d.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.dialog));
        d.highlight(name);
        const QString folder = canonical(tree.path("diska")) + QLatin1Char('/');
        QCOMPARE(d.dialog->getFileName(), folder + name);
        d.name->moveCursor(QTextCursor::End);
        QTest::keyClicks(d.name, QStringLiteral("x"));
        QCOMPARE(d.dialog->getFileName(), folder + (name + QStringLiteral("x")).simplified());
    }

    // Names that are not UTF-8 are listed, walked into, chosen and deleted by their bytes;
    // the rows show them readably (U+FFFD for the bytes), beside a UTF-8 name that looks alike.
    void namesAsBytes()
    {
        PhoneTree tree;
        const QByteArray diska = QFile::encodeName(tree.path("diska"));
        const QString shown = QString::fromUtf8("a\uFFFD.txt");
        tree.createFile(QStringLiteral("diska/") + shown, "utf-8");
        // The temporary folder cannot remove names that are not UTF-8 by itself.
        const auto removeRaw = qScopeGuard([diska] {
            ::unlink((diska + "/a\xff.txt").constData());
            ::unlink((diska + "/d\xfe/in.txt").constData());
            ::rmdir((diska + "/d\xfe").constData());
        });
        QCOMPARE(::mkdir((diska + "/d\xfe").constData(), 0755), 0);
        // A hex escape takes in all hex digits that follow it. Here "." and "/" end it; a name
        // such as "\xffa" would need a split literal.
        for (const QByteArray &file : {diska + "/a\xff.txt", diska + "/d\xfe/in.txt"}) {
            FILE *f = std::fopen(file.constData(), "wb");
            QVERIFY(f);
            std::fputs("raw", f);
            std::fclose(f);
        }
        Dialog d;
        // Row 0 is "..", row 1 the folder, row 2 the file with the raw byte and row 3 the UTF-8
        // one. Rows 2 and 3 read the same, so only the paths behind them tell them apart.
        QCOMPARE(rows(d.browser), QStringList({"..", QString::fromUtf8("d\uFFFD"), shown, shown}));
        const QString raw = FileName::decode(diska + "/a\xff.txt");
        d.browser->setCurrentRow(2);
        QCOMPARE(d.name->text(), shown);
        QCOMPARE(d.dialog->getFileName(), raw);
        QCOMPARE(d.browser->selectedFile(), raw);
        d.browser->setCurrentRow(3);
        QCOMPARE(d.dialog->getFileName(), tree.path("diska/") + shown);

        // Answer 0 is the first button, "Delete".
        ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, {}}; });
        d.browser->setCurrentRow(2);
        d.choose(QStringLiteral("Delete"));
        // Had the file been deleted by its displayed text, this look-alike would be the one gone.
        QCOMPARE(readBytes(tree.path("diska/") + shown), QByteArray("utf-8"));
        QCOMPARE(rows(d.browser), QStringList({"..", QString::fromUtf8("d\uFFFD"), shown}));
        QVERIFY(!Fs::exists(raw));

        d.browser->setCurrentRow(1);
        QTest::keyClick(d.browser, Qt::Key_Return);
        QCOMPARE(d.dialog->getFilePath(), FileName::decode(diska + "/d\xfe"));
        QCOMPARE(rows(d.browser), QStringList({"..", "in.txt"}));
    }

    void typedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("fileName");
        // The field keeps the blanks as typed; only getFileName() trims the ends and folds each
        // inner run to one blank, so one blank stays before ".txt".
        QTest::newRow("white space") << "  my   note .txt "
                                     << "  my   note .txt "
                                     << "my note .txt";
        QTest::newRow("refused characters") << "a/b\\c:d*e?f\"g<h>i|.txt"
                                            << "abcdefghi|.txt"
                                            << "abcdefghi|.txt";
        QTest::newRow("line break refused") << "one\ntwo"
                                            << "onetwo"
                                            << "onetwo";
    }
    void typedName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, fileName);
        PhoneTree tree;
        Dialog d;
        d.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.dialog));
        d.name->setFocus();
        // Sent one by one, so that a line break becomes a press of Return, as on a keyboard. The
        // field must ignore it: "one", Return, "two" gives "onetwo".
        for (QChar c : typed) {
            if (c == QLatin1Char('\n'))
                QTest::keyClick(d.name, Qt::Key_Return);
            else
                QTest::keyClicks(d.name, QString(c));
        }
        QCOMPARE(d.name->text(), field);
        QVERIFY(d.ok->isEnabled());
        QCOMPARE(d.dialog->getFileName(),
                 canonical(tree.path("diska")) + QLatin1Char('/') + fileName);
    }

    // The real dialog, run modally: the middle key, the right key and closing end it.
    void runModal_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("middle key") << "middle" << 1;
        QTest::newRow("middle key while empty") << "empty middle" << 0;
        QTest::newRow("right key") << "right" << 0;
        QTest::newRow("close") << "close" << 0;
    }
    void runModal()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        PhoneTree tree;
        Dialog d;
        // Runs from the driver's timer while exec() below blocks. Each branch has to end the
        // dialog, or exec() does not return. A failed check inside leaves only this action, not
        // the test.
        ModalDriver driver({[&](QWidget *modal) {
            QCOMPARE(modal, static_cast<QWidget *>(d.dialog));
            if (how == QLatin1String("middle")) {
                QTest::keyClicks(d.name, QStringLiteral("new.txt"));
                QTest::mouseClick(d.ok, Qt::LeftButton);
            } else if (how == QLatin1String("empty middle")) {
                QTest::mouseClick(d.ok, Qt::LeftButton); // disabled: nothing happens
                QVERIFY(d.dialog->isVisible());
                // The disabled key left the dialog open, so the right key ends it, which gives the
                // expected 0.
                QTest::mouseClick(d.back, Qt::LeftButton);
            } else if (how == QLatin1String("right")) {
                QTest::keyClicks(d.name, QStringLiteral("new.txt"));
                QTest::mouseClick(d.back, Qt::LeftButton);
            } else {
                d.dialog->close();
            }
        }});
        QCOMPARE(d.dialog->exec(), result);
        QCOMPARE(driver.handled(), 1);
        QVERIFY(!d.dialog->isVisible());
        // A name is checked only where the dialog was accepted.
        if (result == 1)
            QCOMPARE(d.dialog->getFileName(),
                     canonical(tree.path("diska")) + QStringLiteral("/new.txt"));
    }

    void startingFolders_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("folder");
        QTest::newRow("System Dir") << "System Dir"
                                    << "ezxlocal";
        QTest::newRow("Phone Dir") << "Phone Dir"
                                   << "diska";
        QTest::newRow("SD Card") << "SD Card  "
                                 << "mmc/mmca1";
        QTest::newRow("Ezx Setup") << "Ezx Setup  "
                                   << "ezxlocal/download/appwrite/setup";
    }
    void startingFolders()
    {
        QFETCH(QString, item);
        QFETCH(QString, folder);
        PhoneTree tree;
        tree.createDir(QStringLiteral("elsewhere"));
        Dialog d;
        // The dialog starts in diska, so without this detour the "Phone Dir" row would pass even
        // if its entry did nothing.
        d.dialog->setDir(tree.path("elsewhere"));
        QCOMPARE(d.dialog->getFilePath(), canonical(tree.path("elsewhere")));
        d.choose(item);
        QCOMPARE(d.dialog->getFilePath(), canonical(tree.path(folder)));
    }

    void missingCardKeepsListing()
    {
        PhoneTree tree;
        // The card's folder cannot be listed now; the jump has to leave both the path and the rows
        // of diska as they were.
        QVERIFY(QDir(tree.path("mmc")).removeRecursively());
        tree.createFile(QStringLiteral("diska/a.txt"));
        Dialog d;
        d.choose(QStringLiteral("SD Card  "));
        QCOMPARE(d.dialog->getFilePath(), canonical(tree.path("diska")));
        QCOMPARE(rows(d.browser), QStringList({"..", "a.txt"}));
    }

    // The question, with the warning for the system folders; the file goes on "Delete".
    void deleteFile_data()
    {
        // The answer is the index of the button, 0 for "Delete" and 1 for "Cancel", or -1 for a
        // box closed without one. The warning is expected for ezxlocal and a folder deep below it,
        // but not for the phone or card folders.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<bool>("removed");
        QTest::newRow("phone, Delete") << "diska" << 0 << false << true;
        QTest::newRow("phone, Cancel") << "diska" << 1 << false << false;
        QTest::newRow("system, Delete") << "ezxlocal" << 0 << true << true;
        QTest::newRow("system setup, Cancel")
            << "ezxlocal/download/appwrite/setup" << 1 << true << false;
        QTest::newRow("card, closed") << "mmc/mmca1" << -1 << false << false;
    }
    void deleteFile()
    {
        QFETCH(QString, folder);
        QFETCH(int, answer);
        QFETCH(bool, warned);
        QFETCH(bool, removed);
        PhoneTree tree;
        const QString file = tree.createFile(folder + QStringLiteral("/old.txt"), "x");
        // A neighbour that must survive in each case, so that a listing emptied by mistake is
        // noticed.
        tree.createFile(folder + QStringLiteral("/keep.txt"), "x");
        ModalSeam::setHandler([answer](const ModalRequest &) { return ModalAnswer {answer, {}}; });
        Dialog d;
        d.dialog->setDir(tree.path(folder));
        d.highlight(QStringLiteral("old.txt"));
        d.choose(QStringLiteral("Delete"));

        // Checked before first() is called, which must not be used on an empty list.
        QCOMPARE(ModalSeam::asked().size(), 1);
        const ModalRequest &asked = ModalSeam::asked().first();
        QCOMPARE(asked.text, warned ? Warning + Question : Question);
        QCOMPARE(asked.icon, QStringLiteral("Dialog_Empty_Trash.gif"));
        QCOMPARE(asked.buttons, QStringList({"Delete", "Cancel"}));
        QCOMPARE(asked.defaultButton, 1); // the centre key alone deletes nothing
        QCOMPARE(QFile::exists(file), !removed);
        QCOMPARE(rows(d.browser).contains(QStringLiteral("old.txt")), !removed);
        QVERIFY(rows(d.browser).contains(QStringLiteral("keep.txt")));
    }

    void deleteMissingFileAsksNothing()
    {
        PhoneTree tree;
        const QString file = tree.createFile(QStringLiteral("diska/gone.txt"), "x");
        ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, {}}; });
        Dialog d;
        d.highlight(QStringLiteral("gone.txt"));
        // Removed behind the dialog's back: its row is still highlighted, and Delete has to find
        // out by itself that the file is gone.
        QVERIFY(QFile::remove(file));
        d.choose(QStringLiteral("Delete"));
        QVERIFY(ModalSeam::asked().isEmpty());
        QVERIFY(rows(d.browser).contains(QStringLiteral("gone.txt"))); // not listed again
    }

    // The highlighted file stays the target after a jump; the new folder is listed again.
    void deleteAfterJump()
    {
        PhoneTree tree;
        const QString file = tree.createFile(QStringLiteral("diska/first.txt"), "x");
        tree.createFile(QStringLiteral("ezxlocal/sys.txt"), "x");
        ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, {}}; });
        Dialog d;
        d.highlight(QStringLiteral("first.txt"));
        // Changes the listed folder but keeps the target, so that the name field and Delete still
        // refer to diska/first.txt.
        d.choose(QStringLiteral("System Dir"));
        QVERIFY(d.menu->isItemEnabled(d.deleteId()));
        QCOMPARE(d.name->text(), QStringLiteral("first.txt"));
        d.choose(QStringLiteral("Delete"));
        QCOMPARE(ModalSeam::asked().size(), 1);
        // No warning, although ezxlocal is listed: what counts is the folder of the file to be
        // deleted.
        QCOMPARE(ModalSeam::asked().first().text, Question);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(d.dialog->getFilePath(), canonical(tree.path("ezxlocal")));
        QVERIFY(rows(d.browser).contains(QStringLiteral("sys.txt")));
    }

    // The real question box, answered with its real button.
    void deleteWithRealQuestion()
    {
        PhoneTree tree;
        const QString file = tree.createFile(QStringLiteral("ezxlocal/real.txt"), "x");
        Dialog d;
        d.dialog->setDir(tree.path("ezxlocal"));
        d.highlight(QStringLiteral("real.txt"));
        d.dialog->show();
        // No ModalSeam handler is set here, so a real box opens and choose() blocks until this
        // action has clicked its button. The picture is taken first, while the box is still up.
        ModalDriver driver({[](QWidget *box) {
            savePhoneScreen(QStringLiteral("edit-delete-warning"));
            ModalDriver::press(QStringLiteral("Delete"))(box);
        }});
        d.choose(QStringLiteral("Delete"));
        QCOMPARE(driver.handled(), 1);
        QCOMPARE(driver.shownTexts, QStringList({Warning + Question}));
        QCOMPARE(driver.shownRich, QList<bool>({true})); // the markup itself is not shown
        QVERIFY(!QFile::exists(file));
        QVERIFY(!rows(d.browser).contains(QStringLiteral("real.txt")));
    }

    // The running dialog on the phone screen (saved when TARNEL_SCREENSHOT_DIR is set).
    void screenshot()
    {
        PhoneTree tree;
        for (const char *folder : {"diska/Music", "diska/Notes", "diska/.system"})
            tree.createDir(QString::fromLatin1(folder));
        for (const char *file : {"diary.txt", "index.html", "setup.ini", "run.sh"})
            tree.createFile(QStringLiteral("diska/") + QString::fromLatin1(file), "x");
        tree.createFile(QString::fromUtf8("diska/读书笔记.txt"), "x");
        Dialog d;
        // Declared outside the action, so that the picture can be checked after the dialog has
        // closed.
        QImage screen;
        // The screen has to be grabbed while exec() runs; the right key then ends the dialog with
        // 0.
        ModalDriver driver({[&](QWidget *) {
            d.highlight(QStringLiteral("diary.txt"));
            screen = grabPhoneScreen();
            savePhoneScreen(QStringLiteral("edit-savedialog"));
            QTest::mouseClick(d.back, Qt::LeftButton);
        }});
        QCOMPARE(d.dialog->exec(), 0);
        QCOMPARE(screen.size(), QSize(240, 320));
        QVERIFY(QRect(0, 0, 240, 320).contains(d.dialog->geometry()));
    }
};

// The moc output is included below because a class with Q_OBJECT is defined in this source file
// and not in a header.
TARNEL_TEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
