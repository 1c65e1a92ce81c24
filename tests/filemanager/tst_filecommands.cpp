/*
 * Runs the file commands (new folder, rename, copy, move, delete) on real files in a scratch tree
 * and checks the outcome from several sides: what is on the disk, which dialogs were shown, which
 * command lines ran and which folder was listed again. The usual path is to create the files,
 * queue the dialog answers in a ModalScript, call the command, and then compare. The answers have
 * to be queued first, because the command opens its dialogs and uses them up before it returns.
 * The fixture's records then tell a refusal before the shell, where no command line is noted, from
 * a command that ran and failed. Some tests instead work real dialog boxes through ModalDriver, or
 * start the commands from the main window's menus.
 */
#include "asnobody.h"
#include "directoryview.h"
#include "filecommands.h"
#include "fmtestutil.h"
#include "modaldriver.h"
#include "modalscript.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "phonetree.h"
#include "shell.h"
#include "tarneltest.h"
#include "testbytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The commands with a window, a record of every folder they list and of every command line.
struct Fixture : FmTest::CommandFixture {
    // Base classes are constructed before members, so window and lister() are ready when the
    // commands are built from them.
    FileCommands cmd {&window, lister()};
};

// A name with a quote, blanks, "$", ";", backquotes and a line break. Whatever the shell
// would run of it, were it ever taken apart, only makes a marker: no piece names a path
// that a delete or a move could reach.
const QString nastyName = QStringLiteral("it's a $(touch MARK1); touch MARK2 `touch MARK3`\n"
                                         "x");

// The name prompt refuses line breaks, so a typed name holds all but that.
const QString typedName = QString(nastyName).remove(QLatin1Char('\n'));

// Looks for a marker directly in each given folder, not below it. A stray touch would get a
// relative name, so its marker lands in whatever working directory the shell had. The caller
// therefore has to pass every folder that could be that one.
bool markerAppeared(const QStringList &folders)
{
    for (const QString &f : folders)
        for (const char *m : {"MARK1", "MARK2", "MARK3"})
            if (QFileInfo::exists(f + QLatin1Char('/') + QLatin1String(m)))
                return true;
    return false;
}

} // namespace

// Qt Test runs each private slot as a test, once for every row of the slot with the same name plus
// "_data". Each test builds its tree as a local variable, so rows do not share one. Q_OBJECT
// stands in a .cpp file here, which is why the .moc file has to be included at the end.
class TestFileCommands : public QObject {
    Q_OBJECT

private slots:
    // The proposed name is the first free one in the series "New Folder ", "New Folder (1)", "New
    // Folder (2)" and so on. The plain name ends in a blank, and that blank is part of the name.
    void newFolderFindsFreeName_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("none taken") << QStringList() << "New Folder ";
        QTest::newRow("0 taken") << QStringList {"New Folder "} << "New Folder (1)";
        QTest::newRow("0 and 1 taken")
            << QStringList {"New Folder ", "New Folder (1)"} << "New Folder (2)";
        // The prefix "file:" is a mark for the test body, which strips it and creates a file
        // instead of a folder. Files and folders share one name space, so a file must block a name
        // just as a folder does.
        QTest::newRow("a file takes a name too")
            << QStringList {"New Folder ", "file:New Folder (1)"} << "New Folder (2)";
    }

    // Accepts the proposal as it stands, so the prompt's initial value, the folder on the disk,
    // the notice and the highlighted row must all carry the same name.
    void newFolderFindsFreeName()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, proposed);
        Fixture f;
        for (const QString &name : taken) {
            // mid(5) drops the five characters of "file:", so "file:New Folder (1)" creates a file
            // called "New Folder (1)".
            if (name.startsWith(QLatin1String("file:")))
                f.tree.createFile(QStringLiteral("mmc/mmca1/") + name.mid(5));
            else
                f.tree.createDir(QStringLiteral("mmc/mmca1/") + name);
        }
        ModalScript s;
        // The first answer is for the name prompt, the second closes the success notice.
        s.name(proposed).button(0);
        f.cmd.newFolder(f.card);
        // QVERIFY2 leaves the test when it fails, so the recorded dialogs are looked at only after
        // the script ran as planned; problems() gives the reason in the failure text.
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QCOMPARE(s.last(QStringLiteral("name"))->initial, proposed);
        // The prompt's own text stays "New Folder " whichever number is proposed; only the
        // prefilled name changes.
        QCOMPARE(s.last(QStringLiteral("name"))->text, QStringLiteral("New Folder "));
        // The trailing blank of the default name is kept.
        QVERIFY(QFileInfo(f.card + QLatin1Char('/') + proposed).isDir());
        QCOMPARE(s.messages().last(), QStringLiteral("New folder [%1] success").arg(proposed));
        // Comparing the whole list also proves that the folder was listed once and not twice.
        QCOMPARE(f.listed, QStringList {f.card});
        QCOMPARE(f.highlighted, QStringList {proposed}); // the new folder
    }

    // The series of names ends after twenty. With none left the command gives up before the
    // prompt, so no dialog opens, no command line runs and no folder is listed.
    void newFolderWithAllTwentyTakenDoesNothing()
    {
        Fixture f;
        f.tree.createDir(QStringLiteral("mmc/mmca1/New Folder "));
        // The plain name created above plus the numbers 1 to 19 make the twenty.
        for (int i = 1; i < 20; ++i)
            f.tree.createDir(QStringLiteral("mmc/mmca1/New Folder (%1)").arg(i));
        // No answer is queued, since no dialog is expected.
        ModalScript s;
        f.cmd.newFolder(f.card);
        QVERIFY(s.done());
        QVERIFY(ModalSeam::asked().isEmpty());
        QVERIFY(f.commands.isEmpty());
        QVERIFY(f.listed.isEmpty());
    }

    // Covers the two ways to end without a new folder: a cancelled prompt, which must leave no
    // trace, and a mkdir that runs and fails.
    void newFolderCancelledOrFailed()
    {
        Fixture f;
        {
            // The inner block ends this script before the second one below is created, so the two
            // never exist side by side.
            ModalScript s;
            // A null string stands for a cancelled prompt.
            s.name(QString());
            f.cmd.newFolder(f.card);
            QVERIFY(s.done());
            QVERIFY(f.commands.isEmpty());
            QVERIFY(f.listed.isEmpty());
        }
        // A name that exists already: mkdir fails, and the notice says so.
        f.tree.createDir(QStringLiteral("mmc/mmca1/music"));
        ModalScript s;
        s.name(QStringLiteral("music")).button(0);
        f.cmd.newFolder(f.card);
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        // The text "File exists" is the system's own wording for the error, so this shows that the
        // tool's message reaches the notice and is not swallowed.
        QVERIFY2(s.messages().last().startsWith(QLatin1String("Failed: "))
                     && s.messages().last().contains(QLatin1String("File exists")),
                 qPrintable(s.messages().last()));
    }

    // The plain case of a rename. The prompt is prefilled with the old name, and the folder is
    // listed again with the renamed row highlighted.
    void renameMovesTheEntry()
    {
        Fixture f;
        f.tree.createFile(QStringLiteral("mmc/mmca1/old.txt"), "data");
        ModalScript s;
        s.name(QStringLiteral("new name.txt")).button(0);
        f.cmd.rename(f.card, QStringLiteral("old.txt"));
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QCOMPARE(s.last(QStringLiteral("name"))->text, QStringLiteral("[old.txt]Rename"));
        QCOMPARE(s.last(QStringLiteral("name"))->initial, QStringLiteral("old.txt"));
        QVERIFY(!QFileInfo::exists(f.card + QStringLiteral("/old.txt")));
        // Reading the content shows that the same file moved, and not that an empty one appeared
        // under the new name.
        QCOMPARE(readBytes(f.card + QStringLiteral("/new name.txt")), QByteArray("data"));
        QCOMPARE(s.messages().last(), QStringLiteral("Rename file[new name.txt] success"));
        QCOMPARE(f.listed, QStringList {f.card});
        QCOMPARE(f.highlighted, QStringList {"new name.txt"}); // under its new name
    }

    void renameOntoExistingNameChangesNothing_data()
    {
        QTest::addColumn<bool>("targetIsFolder");
        QTest::newRow("onto a file") << false;
        QTest::newRow("onto a folder") << true; // mv would move the row into it
    }

    // The refusal has to come before the shell: mv would overwrite a file of that name without
    // asking, and would put a.txt inside a folder of that name.
    void renameOntoExistingNameChangesNothing()
    {
        QFETCH(bool, targetIsFolder);
        Fixture f;
        f.tree.createFile(QStringLiteral("mmc/mmca1/a.txt"), "A");
        if (targetIsFolder)
            f.tree.createDir(QStringLiteral("mmc/mmca1/b"));
        else
            f.tree.createFile(QStringLiteral("mmc/mmca1/b"), "B");
        ModalScript s;
        // The button closes the "already exists" notice; there is no question to answer, since a
        // rename never offers to replace.
        s.name(QStringLiteral("b")).button(0);
        f.cmd.rename(f.card, QStringLiteral("a.txt"));
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QCOMPARE(s.messages().last(), QStringLiteral("[b] already exists! "));
        QVERIFY(f.commands.isEmpty());
        QCOMPARE(readBytes(f.card + QStringLiteral("/a.txt")), QByteArray("A"));
        // An empty folder b proves that a.txt was not moved into it; for a file, the old content
        // proves that it was not overwritten.
        if (targetIsFolder)
            QVERIFY(QDir(f.card + QStringLiteral("/b")).isEmpty());
        else
            QCOMPARE(readBytes(f.card + QStringLiteral("/b")), QByteArray("B"));
    }

    // On a card that ignores case (FAT, here through FUSE, with the card's own inode numbers
    // as the kernel gives them), "Music.mp3" names the entry "music.mp3" itself: renaming one
    // to the other is neither refused as "already exists" nor by mv as "the same file".
    void caseOnlyRenameOnCardIgnoringCase()
    {
        // Given a list of folders, findExecutable searches those alone and not PATH. mkfs.vfat
        // often lies in a system folder that an ordinary user's PATH leaves out.
        if (QStandardPaths::findExecutable("mkfs.vfat", {"/sbin", "/usr/sbin"}).isEmpty()
            || QStandardPaths::findExecutable("fusefat").isEmpty()
            || !QFileInfo::exists("/dev/fuse"))
            QSKIP("no FAT file system to be had here (dosfstools, fusefat, /dev/fuse)");
        QTemporaryDir dir;
        const QString image = dir.path() + "/card.img";
        const QString card = dir.path() + "/card";
        QVERIFY(QDir().mkdir(card));
        QFile img(image);
        // 4 << 20 is 4194304 bytes, so the image is 4 MiB. resize() alone gives the file its
        // length, with nothing written to it.
        QVERIFY(img.open(QIODevice::WriteOnly) && img.resize(4 << 20));
        img.close();
        // execute() returns the exit code, or a negative number if the program could not start or
        // crashed, so "!= 0" covers every kind of failure. The || also keeps the mount from being
        // tried on an image that was not formatted.
        if (QProcess::execute(QStandardPaths::findExecutable("mkfs.vfat", {"/sbin", "/usr/sbin"}),
                              {image})
                != 0
            || QProcess::execute("fusefat", {"-o", "rw+,use_ino", image, card}) != 0)
            QSKIP("cannot mount a FAT file system here");
        // Declared after dir and so destroyed before it: the card is unmounted first, and only
        // then does QTemporaryDir delete the folder that holds the mount point. The guard also
        // runs when a check below fails and returns early.
        const auto unmount = qScopeGuard([&] { QProcess::execute("fusermount", {"-u", card}); });
        QFile song(card + "/music.mp3");
        QVERIFY(song.open(QIODevice::WriteOnly));
        song.write("song");
        song.close();
        // Makes sure of the ground for this test: on a file system that does tell case apart, the
        // rename below would pass without proving anything.
        QVERIFY2(QFileInfo::exists(card + "/MUSIC.MP3"), "the file system does not ignore case");

        Fixture f;
        ModalScript s;
        s.name("Music.mp3").button(0);
        // The commands take the folder as an argument, so they can work on the mounted card here
        // instead of the fixture's own folder.
        f.cmd.rename(card, "music.mp3");
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QCOMPARE(s.messages().last(), QString("Rename file[Music.mp3] success"));
        // Exactly one entry with the new spelling: neither a second file beside the old one nor
        // the old spelling left in place.
        QCOMPARE(QDir(card).entryList(QDir::Files), QStringList {"Music.mp3"});
        QCOMPARE(readBytes(card + "/Music.mp3"), QByteArray("song"));
    }

    // A cancelled rename ends at the prompt: no command line, and no new listing either, unlike a
    // cancelled delete.
    void renameCancelled()
    {
        Fixture f;
        f.tree.createFile(QStringLiteral("mmc/mmca1/a.txt"));
        ModalScript s;
        s.name(QString());
        f.cmd.rename(f.card, QStringLiteral("a.txt"));
        QVERIFY(s.done());
        QVERIFY(f.commands.isEmpty());
        QVERIFY(f.listed.isEmpty());
        QVERIFY(QFileInfo::exists(f.card + QStringLiteral("/a.txt")));
    }

    // A symbolic link that points nowhere is an entry all the same: a command that took its
    // name for free would replace it without a word.
    void danglingLinkIsAnEntry_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *c : {"rename", "copy", "move", "new folder"})
            QTest::newRow(c) << c;
    }

    // Puts the dangling link where each command wants to write: at the typed name, at the first
    // proposed folder name, or at the item's name in the destination. The command must then behave
    // as it does for an ordinary entry.
    void danglingLinkIsAnEntry()
    {
        QFETCH(QString, command);
        Fixture f;
        const QString source = f.tree.createFile(QStringLiteral("mmc/mmca1/item"), "new");
        const QString dest = f.tree.createDir(QStringLiteral("diska/dest"));
        const QString nowhere = f.tree.path(QStringLiteral("nowhere"));
        QString link;
        ModalScript s;
        QString asked;
        if (command == QLatin1String("rename")) {
            link = f.card + QStringLiteral("/taken");
            s.name(QStringLiteral("taken")).button(0);
            asked = QStringLiteral("[taken] already exists! ");
        } else if (command == QLatin1String("new folder")) {
            link = f.card + QStringLiteral("/New Folder ");
            s.name(QString()); // looked at, then cancelled
        } else {
            link = dest + QStringLiteral("/item");
            // Picks the destination, then answers the question with button 1, which declines to
            // replace.
            s.folder(dest).button(1);
            asked = QStringLiteral("[item] already exists in %1, replace it?").arg(dest);
        }
        // The first argument is what the link points to, the second is the link itself.
        QVERIFY(QFile::link(nowhere, link));
        // exists() follows the link and so reports false, although the entry is there. This is the
        // trap the test is about: a check by exists() alone would take the name for free.
        QVERIFY(!QFileInfo::exists(link));

        if (command == QLatin1String("rename"))
            f.cmd.rename(f.card, QStringLiteral("item"));
        else if (command == QLatin1String("copy"))
            f.cmd.copy(f.card, QStringLiteral("item"));
        else if (command == QLatin1String("move"))
            f.cmd.move(f.card, QStringLiteral("item"));
        else
            f.cmd.newFolder(f.card);
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        // No notice is due for a new folder; that the proposal skips to "(1)" shows that the link
        // counted as taken.
        if (command == QLatin1String("new folder"))
            QCOMPARE(s.last(QStringLiteral("name"))->initial, QStringLiteral("New Folder (1)"));
        else
            QCOMPARE(s.messages(), QStringList {asked});
        QVERIFY(f.commands.isEmpty());
        // The link still points to its old target, so it was neither replaced nor written through.
        QCOMPARE(QFileInfo(link).symLinkTarget(), nowhere);
        QCOMPARE(readBytes(source), QByteArray("new"));
    }

    // Closing the question "replace it?" without a button is no OK: nothing runs, and the
    // entry in the destination stays as it was. Closed through the seam, and a real box
    // closed with its key.
    void replaceQuestionClosedKeepsEntry_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("realBox");
        QTest::newRow("copy") << false << false;
        QTest::newRow("move") << true << false;
        QTest::newRow("copy, real box") << false << true;
        QTest::newRow("move, real box") << true << true;
    }

    // Both ways of closing must end alike: the question is the last dialog, no command line is
    // recorded, and both files keep their content.
    void replaceQuestionClosedKeepsEntry()
    {
        QFETCH(bool, move);
        QFETCH(bool, realBox);
        Fixture f;
        const QString source = f.tree.createFile(QStringLiteral("mmc/mmca1/item"), "new");
        const QString dest = f.tree.createDir(QStringLiteral("diska/dest"));
        const QString existing = f.tree.createFile(QStringLiteral("diska/dest/item"), "old");
        const QString question
            = QStringLiteral("[item] already exists in %1, replace it?").arg(dest);
        // Shared by both branches, which differ in how the dialogs are answered and not in what is
        // called.
        auto run = [&] {
            move ? f.cmd.move(f.card, QStringLiteral("item"))
                 : f.cmd.copy(f.card, QStringLiteral("item"));
        };
        if (realBox) {
            // With the seam cleared, the commands open real widgets, and the driver below works
            // them one after the other.
            ModalSeam::clear();
            // Handles the folder picker: points its view at the destination, then presses the
            // select button. A failing QVERIFY in here returns from the lambda alone, but the test
            // is still marked as failed.
            auto pick = [&dest](QWidget *picker) {
                auto *view = picker->findChild<DirectoryView *>();
                QVERIFY(view);
                view->setDir(dest);
                QVERIFY(ModalDriver::press(picker, QStringLiteral("SelectFolder")));
            };
            auto escape = [](QWidget *box) { QTest::keyClick(box, Qt::Key_Escape); };
            // A further box (the confirmation) would mean the closed question counted as OK.
            ModalDriver driver({pick, escape, escape});
            run();
            // Three handlers are on hand but only two may be used, one for the picker and one for
            // the question. A count of 3 would mean that the confirmation opened.
            QCOMPARE(driver.handled(), 2);
            QCOMPARE(driver.shownTexts, QStringList {question});
        } else {
            ModalScript s;
            // Button -1 stands for a box closed without pressing any button.
            s.folder(dest).button(-1);
            run();
            QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
            QCOMPARE(s.messages(), QStringList {question});
        }
        QVERIFY(f.commands.isEmpty());
        QCOMPARE(readBytes(existing), QByteArray("old"));
        QCOMPARE(readBytes(source), QByteArray("new"));
    }

    // Copy and move: the picker, the question before replacing an entry of the same name
    // in the destination, then the confirmation. -1 means the question is not asked.
    void copyAndMove_data()
    {
        // In "replace" and "confirm", 0 is OK, 1 is cancel and -1 means that the box never opens.
        // A cancel ends the run, so what follows it is -1: "replace cancelled" has replace 1,
        // confirm -1 and runs false.
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("picked"); // null: picker cancelled
        QTest::addColumn<int>("replace");
        QTest::addColumn<int>("confirm");
        QTest::addColumn<bool>("runs");
        // The test body only asks whether this value is null; the real path of the destination is
        // put in there.
        const QString d = QStringLiteral("dest");
        for (bool move : {false, true}) {
            const char *op = move ? "move" : "copy";
            // newRow() returns a reference, which a lambda with a deduced return type would turn
            // into a copy. Returning the address avoids that, hence the * in front of each row.
            auto row = [&](const char *what) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(op, what)));
            };
            *row("file") << move << false << false << d << -1 << 0 << true;
            *row("folder") << move << true << false << d << -1 << 0 << true;
            *row("file onto existing, OK") << move << false << true << d << 0 << 0 << true;
            *row("file onto existing, replace cancelled")
                << move << false << true << d << 1 << -1 << false;
            *row("file onto existing, confirm cancelled")
                << move << false << true << d << 0 << 1 << false;
            *row("file, confirm cancelled") << move << false << false << d << -1 << 1 << false;
            *row("picker cancelled") << move << false << false << QString() << -1 << -1 << false;
        }
        // Only copy has this row. cp -r merges into a folder of the same name, so inner.txt goes
        // from "old" to "new", while mv does not merge into a folder that has content.
        QTest::newRow("copy folder onto existing, OK")
            << false << true << true << d << 0 << 0 << true;
    }

    // One body for every row: the columns decide which files exist, which answers are queued and
    // what must be left on the disk.
    void copyAndMove()
    {
        QFETCH(bool, move);
        QFETCH(bool, folder);
        QFETCH(bool, existing);
        QFETCH(QString, picked);
        QFETCH(int, replace);
        QFETCH(int, confirm);
        QFETCH(bool, runs);
        Fixture f;
        const QString name = QStringLiteral("item");
        const QString src = f.card + QLatin1Char('/') + name;
        const QString dest = f.tree.createDir(QStringLiteral("diska/dest"));
        if (folder)
            f.tree.createFile(QStringLiteral("mmc/mmca1/item/inner.txt"), "new");
        else
            f.tree.createFile(QStringLiteral("mmc/mmca1/item"), "new");
        if (existing && folder)
            f.tree.createFile(QStringLiteral("diska/dest/item/inner.txt"), "old");
        else if (existing)
            f.tree.createFile(QStringLiteral("diska/dest/item"), "old");

        ModalScript s;
        // The answers are queued in the order the dialogs open: picker, replace question,
        // confirmation, notice. "File onto existing, OK" thus queues the folder and three times
        // button 0, while "picker cancelled" queues a null folder and nothing more.
        s.folder(picked.isNull() ? QString() : dest);
        if (replace >= 0)
            s.button(replace);
        if (confirm >= 0)
            s.button(confirm);
        if (runs)
            s.button(0); // the done notice
        move ? f.cmd.move(f.card, name) : f.cmd.copy(f.card, name);
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));

        const QString copied
            = folder ? dest + QStringLiteral("/item/inner.txt") : dest + QStringLiteral("/item");
        const QString original = folder ? src + QStringLiteral("/inner.txt") : src;
        if (runs) {
            QCOMPARE(readBytes(copied), QByteArray("new"));
            // The original is gone after a move and still there after a copy.
            QCOMPARE(QFileInfo::exists(original), !move);
            const QStringList msgs = s.messages();
            // The confirmation comes just before the done notice, so it is found from the end. Its
            // index is 0 for a fresh copy and 1 when the replace question came first; the picker
            // adds no message.
            QCOMPARE(
                msgs.at(msgs.size() - 2),
                QStringLiteral("Set      item%1%2file?").arg(move ? "Move  " : "Copy  ", dest));
            QCOMPARE(msgs.last(),
                     move ? QStringLiteral("itemMove success  ")
                          : QStringLiteral("itemCopy done     "));
        } else {
            QVERIFY(f.commands.isEmpty());
            QCOMPARE(readBytes(original), QByteArray("new"));
            // readBytes() yields "<missing>" for a file that is not there, so one comparison
            // covers both an untouched old entry and none at all.
            QCOMPARE(readBytes(copied), existing ? QByteArray("old") : QByteArray("<missing>"));
        }
        if (replace >= 0)
            QCOMPARE(s.messages().first(),
                     QStringLiteral("[item] already exists in %1, replace it?").arg(dest));
        // A move re-lists the folder once the question was asked; a copy never does.
        const bool asked = !picked.isNull() && replace != 1;
        // "asked" refers to the confirmation, whatever its answer. A move with confirm 1 therefore
        // lists the folder again although nothing ran, while a move that stops at the replace
        // question (replace 1) or at the picker does not.
        QCOMPARE(f.listed, move && asked ? QStringList {f.card} : QStringList());
        QCOMPARE(f.highlighted, move && asked ? QStringList {name} : QStringList());
        // The picker opens at the listed folder.
        QCOMPARE(s.last(QStringLiteral("folder"))->initial, f.card);
    }

    // A failure in the tool itself, as against a refusal by the command: cp runs, cannot write,
    // and its message must show up in the notice with no done notice in its place.
    void copyIntoUnwritableFolderReportsFailure()
    {
        Fixture f;
        f.tree.createFile(QStringLiteral("mmc/mmca1/a.txt"), "A");
        const QString dest = f.tree.createDir(QStringLiteral("diska/readonly"));
        // The tree must stay reachable once the rights are dropped, or the copy would fail for
        // some reason other than the destination's permissions.
        AsNobody::openUp(QFileInfo(f.tree.root()).absolutePath());
        // Read and execute without write: the folder can be entered and listed, but no entry can
        // be created in it.
        QVERIFY(QFile::setPermissions(
            dest, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        ModalScript s;
        // Picker, confirmation, then the failure notice.
        s.folder(dest).button(0).button(0);
        {
            // Root is not bound by permission bits, so the copy would succeed when the tests run
            // as root. The block limits the lowered rights to the command itself.
            AsNobody nobody;
            if (!nobody.ok())
                QSKIP("cannot drop root's rights here");
            f.cmd.copy(f.card, QStringLiteral("a.txt"));
        }
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        const QString notice = s.messages().last();
        QVERIFY2(notice.startsWith(QLatin1String("Failed: "))
                     && notice.contains("Permission denied"),
                 qPrintable(notice));
        QVERIFY(!QFileInfo::exists(dest + QStringLiteral("/a.txt")));
    }

    void deleteAsksAndAlwaysRelists_data()
    {
        // Answer 0 is OK, answer 1 is cancel.
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("answer");
        QTest::newRow("file, OK") << false << 0;
        QTest::newRow("folder, OK") << true << 0;
        QTest::newRow("cancel") << true << 1;
    }

    // Whatever the answer, the folder is listed again once with the same name highlighted; the
    // disk and the notice depend on the answer.
    void deleteAsksAndAlwaysRelists()
    {
        QFETCH(bool, folder);
        QFETCH(int, answer);
        Fixture f;
        // The folder holds a subfolder and so is not empty, which makes the row fail unless the
        // delete goes down into it.
        const QString target = folder ? f.tree.createDir(QStringLiteral("mmc/mmca1/gone/sub"))
                                      : f.tree.createFile(QStringLiteral("mmc/mmca1/gone"));
        Q_UNUSED(target);
        ModalScript s;
        s.button(answer);
        // The done notice, with its own button, appears only after an OK.
        if (answer == 0)
            s.button(0);
        f.cmd.remove(f.card, QStringLiteral("gone"));
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QCOMPARE(s.messages().first(),
                 QStringLiteral("Really want delete [gone] It will not recover!"));
        QCOMPARE(QFileInfo::exists(f.card + QStringLiteral("/gone")), answer != 0);
        if (answer == 0)
            QCOMPARE(s.messages().last(), QStringLiteral("goneDelete done!  "));
        QCOMPARE(f.listed, QStringList {f.card});
        QCOMPARE(f.highlighted, QStringList {"gone"}); // its row, or the one in its place
    }

    // A tool's success is not taken on its word (rm -f succeeds on a path that names
    // nothing): the done notice comes only for work that happened.
    void doneOnlyWhenDone_data()
    {
        QTest::addColumn<QString>("op");
        for (const char *op : {"delete", "copy", "move", "rename", "new folder"})
            QTest::newRow(op) << QString(op);
    }

    // Swaps the shell for one that reports success without working, so the commands can learn the
    // truth only by looking at the disk afterwards.
    void doneOnlyWhenDone()
    {
        QFETCH(QString, op);
        Fixture f;
        f.tree.createFile(QStringLiteral("mmc/mmca1/item"), "x");
        const QString dest = f.tree.createDir(QStringLiteral("diska/dest"));
        // Every command "succeeds" and does nothing.
        Shell::setRecorder([&f](const QString &c) {
            f.commands << c;
            return false;
        });
        ModalScript s;
        if (op == "delete") {
            s.button(0).button(0);
            f.cmd.remove(f.card, "item");
        } else if (op == "copy" || op == "move") {
            // Picker, confirmation, notice; dest is empty, so no replace question comes between
            // them.
            s.folder(dest).button(0).button(0);
            op == "copy" ? f.cmd.copy(f.card, "item") : f.cmd.move(f.card, "item");
        } else if (op == "rename") {
            s.name("renamed").button(0);
            f.cmd.rename(f.card, "item");
        } else {
            s.name("made").button(0);
            f.cmd.newFolder(f.card);
        }
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        // Exactly one command line shows that the failure was noticed after the command ran, and
        // that it was not tried a second time.
        QCOMPARE(f.commands.size(), 1);
        const QString notice = s.messages().last();
        QVERIFY2(notice.startsWith("Failed: "), qPrintable(notice));
        QCOMPARE(readBytes(f.card + "/item"), QByteArray("x"));
    }

    // Neither name stands for an entry of the folder: ".." is its parent, and an empty name joined
    // to the path gives the folder itself. A recursive delete of either would take far more than
    // one row, so not even the question may open.
    void deleteOfParentRowDoesNothing()
    {
        Fixture f;
        ModalScript s;
        f.cmd.remove(f.card, QStringLiteral(".."));
        f.cmd.remove(f.card, QString());
        QVERIFY(ModalSeam::asked().isEmpty());
        QVERIFY(f.commands.isEmpty());
        QVERIFY(f.listed.isEmpty());
        QVERIFY(QFileInfo::exists(f.card));
    }

    // The ".." row names the parent: "cp -r A/.. D" would pour A's parent into D.
    void parentRowIsNeverCopiedMovedOrRenamed()
    {
        Fixture f;
        const QString dest = f.tree.createDir(QStringLiteral("diska/dest"));
        // The parent of the listed folder gets a keep.txt of its own. If ".." were ever copied,
        // the one in the destination would change from "precious" to "other".
        f.tree.createFile(QStringLiteral("diska/dest/keep.txt"), "precious");
        f.tree.createFile(QStringLiteral("mmc/keep.txt"), "other");
        ModalScript s; // no dialog may open
        f.cmd.copy(f.card, QStringLiteral(".."));
        f.cmd.move(f.card, QStringLiteral(".."));
        f.cmd.rename(f.card, QStringLiteral(".."));
        // The empty name would again mean the listed folder itself.
        f.cmd.copy(f.card, QString());
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QVERIFY(ModalSeam::asked().isEmpty());
        QVERIFY(f.commands.isEmpty());
        QCOMPARE(readBytes(dest + QStringLiteral("/keep.txt")), QByteArray("precious"));
        QVERIFY(QFileInfo(f.card).isDir());
    }

    // Each command's exact line, run for real with a name the shell must not take apart.
    void exactCommandLines_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("new folder") << "newFolder";
        QTest::newRow("rename") << "rename";
        QTest::newRow("copy") << "copy";
        QTest::newRow("move") << "move";
        QTest::newRow("delete") << "delete";
    }

    // Checks two things at once: the command line as text, and its real effect when the shell
    // reads it.
    void exactCommandLines()
    {
        QFETCH(QString, command);
        Fixture f;
        // The destination has a blank, "$" and ";" in its name, so the second argument is put to
        // the test as well as the first.
        const QString dest = f.tree.createDir(QStringLiteral("diska/to $x;y"));
        // A new folder's name comes through the prompt, so it has to be the one without a line
        // break. The other commands start from an entry that is already on the disk and can have
        // the full name.
        const QString entry = f.card + QLatin1Char('/')
            + (command == QLatin1String("newFolder") ? typedName : nastyName);
        if (command != QLatin1String("newFolder"))
            f.tree.createFile(QStringLiteral("mmc/mmca1/") + nastyName, "payload");
        const QString renamed = typedName + QStringLiteral(" 2");
        ModalScript s;
        QString expected;
        QString mustExist;
        if (command == QLatin1String("newFolder")) {
            s.name(typedName).button(0);
            f.cmd.newFolder(f.card);
            // The expected line is quoted with Shell::word() too, so the text comparison fixes the
            // tool, its options and the order of arguments. That the quoting itself holds is shown
            // by the checks on files and markers below.
            expected = QStringLiteral("/bin/mkdir ") + Shell::word(entry);
            mustExist = entry;
        } else if (command == QLatin1String("rename")) {
            s.name(renamed).button(0);
            f.cmd.rename(f.card, nastyName);
            expected = QStringLiteral("/bin/mv ") + Shell::word(entry) + QLatin1Char(' ')
                + Shell::word(f.card + QLatin1Char('/') + renamed);
            mustExist = f.card + QLatin1Char('/') + renamed;
        } else if (command == QLatin1String("copy")) {
            s.folder(dest).button(0).button(0);
            f.cmd.copy(f.card, nastyName);
            expected = QStringLiteral("/bin/cp -r ") + Shell::word(entry) + QLatin1Char(' ')
                + Shell::word(dest);
            mustExist = dest + QLatin1Char('/') + nastyName;
        } else if (command == QLatin1String("move")) {
            s.folder(dest).button(0).button(0);
            f.cmd.move(f.card, nastyName);
            expected = QStringLiteral("/bin/mv ") + Shell::word(entry) + QLatin1Char(' ')
                + Shell::word(dest);
            mustExist = dest + QLatin1Char('/') + nastyName;
        } else {
            s.button(0).button(0);
            f.cmd.remove(f.card, nastyName);
            expected = QStringLiteral("/bin/rm -f -r ") + Shell::word(entry);
        }
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QCOMPARE(f.commands, QStringList {expected});
        QVERIFY2(!s.messages().last().startsWith(QLatin1String("Failed")),
                 qPrintable(s.messages().last()));
        // Empty for a delete, which leaves nothing to look for.
        if (!mustExist.isEmpty())
            QVERIFY(QFileInfo::exists(mustExist));
        // Copy is left out because its source stays, new folder because its entry is the result.
        if (command == QLatin1String("delete") || command == QLatin1String("move")
            || command == QLatin1String("rename"))
            QVERIFY(!QFileInfo::exists(entry));
        QVERIFY(!markerAppeared({f.card, dest, f.tree.appDir(), QDir::currentPath()}));
    }

    // Every menu item of the file commands, in the main window, on its current row.
    void fromTheMenus_data()
    {
        // The item texts have to match to the last blank, and they differ between the menus: Copy
        // ends in two blanks in "file_menu" and in one in "item_menu".
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("op");
        QTest::newRow("file menu, New Folder") << "file_menu"
                                               << "New Folder "
                                               << "newFolder";
        QTest::newRow("file menu, Rename") << "file_menu"
                                           << "Rename"
                                           << "rename";
        QTest::newRow("item menu, Rename") << "item_menu"
                                           << "Rename"
                                           << "rename";
        QTest::newRow("file menu, Copy") << "file_menu"
                                         << "Copy  "
                                         << "copy";
        QTest::newRow("item menu, Copy") << "item_menu"
                                         << "Copy "
                                         << "copy";
        QTest::newRow("file menu, Move") << "file_menu"
                                         << "Move  "
                                         << "move";
        QTest::newRow("item menu, Move") << "item_menu"
                                         << "Move "
                                         << "move";
        QTest::newRow("file menu, Delete") << "file_menu"
                                           << "Delete"
                                           << "delete";
        QTest::newRow("item menu, Del") << "item_menu"
                                        << "Del  "
                                        << "delete";
    }

    // The same commands by the user's way. The list belongs to the real window here, so its rows
    // show that the window was refreshed, which the fixture's record of listings cannot.
    void fromTheMenus()
    {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QString, op);
        PhoneTree tree;
        tree.createFile(QStringLiteral("mmc/mmca1/doc.txt"), "doc");
        const QString dest = tree.createDir(QStringLiteral("diska/dest"));
        tree.writeSystemTxt();
        ModalScript s;
        // Built after the files, since doc.txt is looked up in its list right away.
        My_Widget w;
        const QString card = tree.path(QStringLiteral("mmc/mmca1"));
        // The commands act on the current row, so doc.txt has to be selected before a menu item is
        // chosen.
        w.listBox()->setCurrentItem(int(w.listBox()->names().indexOf(QStringLiteral("doc.txt"))));
        w.isOpen();
        // What the list must show afterwards, and the path that must have appeared; "created"
        // stays empty for a delete.
        QStringList expectedRows;
        QString created;
        if (op == QLatin1String("newFolder")) {
            s.name(QStringLiteral("New Folder ")).button(0);
            expectedRows = QStringList {"..", "New Folder ", "doc.txt"};
            created = card + QStringLiteral("/New Folder ");
        } else if (op == QLatin1String("rename")) {
            s.name(QStringLiteral("renamed.txt")).button(0);
            expectedRows = QStringList {"..", "renamed.txt"};
            created = card + QStringLiteral("/renamed.txt");
        } else if (op == QLatin1String("copy")) {
            s.folder(dest).button(0).button(0);
            expectedRows = QStringList {"..", "doc.txt"};
            created = dest + QStringLiteral("/doc.txt");
        } else if (op == QLatin1String("move")) {
            s.folder(dest).button(0).button(0);
            expectedRows = QStringList {".."};
            created = dest + QStringLiteral("/doc.txt");
        } else {
            s.button(0).button(0);
            expectedRows = QStringList {".."};
        }
        // The dialogs open and close within this call, which is why their answers were queued
        // above.
        QVERIFY(FmTest::choose(w, qPrintable(menu), item));
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        if (!created.isEmpty())
            QVERIFY(QFileInfo::exists(created));
        // Copy and move write to another folder, but the window must stay where it was.
        QCOMPARE(w.currentPath(), card);
        QCOMPARE(w.listBox()->names(), expectedRows);
        QVERIFY(!s.messages().last().startsWith(QLatin1String("Failed")));
    }

    // The real question box and the real notice, pressed like a person would.
    void realDialogsOfADelete()
    {
        Fixture f;
        f.tree.createFile(QStringLiteral("mmc/mmca1/x.txt"));
        QStringList shown;
        // Makes a handler that notes the box's text and presses the given button. "button" is
        // captured by value, because the parameter is gone by the time the handler runs; "shown"
        // is captured by reference, so both handlers add to one list.
        auto pressing = [&shown](const QString &button) {
            return [&shown, button](QWidget *box) {
                // The text is read before the press, because pressing closes the box.
                if (auto *label = box->findChild<QLabel *>(QStringLiteral("ZMessageBox_text")))
                    shown << label->text();
                QVERIFY(ModalDriver::press(box, button));
            };
        };
        // One handler for the question and one for the notice. The button's text includes its
        // three trailing blanks.
        ModalDriver driver({pressing(QStringLiteral("OK   ")), pressing(QStringLiteral("OK   "))});
        f.cmd.remove(f.card, QStringLiteral("x.txt"));
        QCOMPARE(driver.handled(), 2);
        // The parentheses around the list keep the preprocessor from splitting it at its comma
        // into a further macro argument.
        QCOMPARE(shown,
                 (QStringList {"Really want delete [x.txt] It will not recover!",
                               "x.txtDelete done!  "}));
        QVERIFY(!QFileInfo::exists(f.card + QStringLiteral("/x.txt")));
    }
};

TARNEL_TEST_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
