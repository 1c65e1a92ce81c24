/*
 * Copies and moves an entry onto an existing one of the same name and checks that the result is
 * exactly the new entry or, when the command fails, exactly the old one. The tests build source
 * and destination, take text snapshots of them, run the command and compare again. Three of them
 * go through FileCommands with scripted dialogs; the last one drives EntryTransfer directly.
 * Snapshots of the source have to be taken before the command, because a move takes it away.
 */
#include "entrytransfer.h"
#include "filecommands.h"
#include "fmtestutil.h"
#include "fulldisk.h"
#include "modalscript.h"
#include "tarneltest.h"
#include "testbytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The command object is built from the base's window and lister, which exist by then because a
// base is constructed before the members.
struct Fixture : FmTest::CommandFixture {
    FileCommands cmd {&window, lister()};
};

// Everything below folder (itself included), one line an entry: a folder as "name/", a
// link as "name -> target", a file as "name = contents". Links are not followed.
QStringList snapshot(const QString &folder)
{
    // The link test comes first because isDir() follows links: a link to a folder would otherwise
    // be written as a folder.
    const auto describe = [](const QFileInfo &info, const QString &name) {
        if (info.isSymLink())
            return name + " -> " + info.symLinkTarget();
        if (info.isDir())
            return name + "/";
        // Latin-1 maps each byte to one character, so files with different bytes cannot end up
        // with the same line.
        return name + " = " + QString::fromLatin1(readBytes(info.filePath()));
    };
    const QFileInfo top(folder);
    // exists() looks at a link's target and is false for a dangling one, so the link itself is
    // asked for as well.
    if (!top.exists() && !top.isSymLink())
        return {"<missing>"};
    // The top entry is written as "." and not by its path, so snapshots of the source and the
    // destination can be compared directly.
    QStringList lines {describe(top, ".")};
    if (top.isDir() && !top.isSymLink()) {
        // Hidden brings in names such as ".hidden", and System brings in broken links, which QDir
        // would otherwise leave out.
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            lines << describe(it.fileInfo(), QDir(folder).relativeFilePath(it.filePath()));
        }
    }
    // The iterator promises no order, so the lines are sorted to make two snapshots comparable.
    lines.sort();
    return lines;
}

// Builds one kind of entry at path; "elsewhere" is a folder outside both sides.
void make(PhoneTree &tree, const QString &relative, const QString &kind)
{
    const QString path = tree.path(relative);
    if (kind == "file") {
        tree.createFile(relative, "new file");
    } else if (kind == "folder") {
        tree.createFile(relative + "/a.txt", "new a");
        tree.createFile(relative + "/sub/b.txt", "new b");
    } else if (kind == "old file") {
        tree.createFile(relative, "old file, longer than the new one");
    } else if (kind == "old folder") {
        // Names the new folder holds too, and names it does not: none may survive.
        tree.createFile(relative + "/a.txt", "old a");
        tree.createFile(relative + "/only-old.txt", "old");
        tree.createFile(relative + "/sub/old-b.txt", "old b");
        tree.createFile(relative + "/.hidden", "old");
    } else if (kind == "link to a folder") {
        // The link's target holds a file, so a command that wrote or deleted through the link
        // would change the snapshot of "elsewhere".
        tree.createFile("elsewhere/keep.txt", "keep");
        QVERIFY(QFile::link(tree.path("elsewhere"), path));
    } else if (kind == "dangling link") {
        // Nothing is created at "nowhere", so the name is taken although exists() says false.
        QVERIFY(QFile::link(tree.path("nowhere"), path));
    }
}

// Our own temporary names, which a finished command must not leave behind.
QStringList leftovers(const QString &folder)
{
    // The names begin with a dot, so Hidden is needed to find them.
    return QDir(folder).entryList(
        {".~tarnel*"}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestEntryTransfer : public QObject {
    Q_OBJECT
private slots:
    void replaceLeavesExactlyTheNewEntry_data();
    void replaceLeavesExactlyTheNewEntry();
    void replaceOnAnotherFileSystem_data();
    void replaceOnAnotherFileSystem();
    void failedReplaceLosesNothing_data();
    void failedReplaceLosesNothing();
    void nothingToReplace_data();
    void nothingToReplace();
};

void TestEntryTransfer::replaceLeavesExactlyTheNewEntry_data()
{
    // Two commands, two sources and four kinds of old entry make 16 rows.
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("old");
    for (const bool move : {false, true}) {
        for (const char *source : {"file", "folder"}) {
            for (const char *old :
                 {"old file", "old folder", "link to a folder", "dangling link"}) {
                QTest::addRow("%s %s onto %s", move ? "move" : "copy", source, old)
                    << move << QString(source) << QString(old);
            }
        }
    }
}

void TestEntryTransfer::replaceLeavesExactlyTheNewEntry()
{
    QFETCH(bool, move);
    QFETCH(QString, source);
    QFETCH(QString, old);
    Fixture f;
    make(f.tree, "mmc/mmca1/item", source);
    // Created before the old entry, because making a link does not create the folder it goes into.
    const QString dest = f.tree.createDir("diska/dest");
    make(f.tree, "diska/dest/item", old);
    f.tree.createFile("diska/dest/neighbour.txt", "stays");
    const QStringList wanted = snapshot(f.card + "/item");
    // For the kinds without a link this folder does not exist, and both snapshots are then
    // "<missing>".
    const QStringList elsewhere = snapshot(f.tree.path("elsewhere"));

    ModalScript s;
    s.folder(dest).button(0).button(0).button(0); // replace it?, the question, the notice
    // The call returns after the dialogs have been answered, so the script and its messages can be
    // checked right after it.
    move ? f.cmd.move(f.card, "item") : f.cmd.copy(f.card, "item");
    QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
    const QStringList msgs = s.messages();
    QCOMPARE(msgs.first(), QString("[item] already exists in %1, replace it?").arg(dest));
    QCOMPARE(msgs.last(), move ? QString("itemMove success  ") : QString("itemCopy done     "));

    QCOMPARE(snapshot(dest + "/item"), wanted);
    QCOMPARE(snapshot(f.card + "/item"), move ? QStringList {"<missing>"} : wanted);
    QCOMPARE(readBytes(dest + "/neighbour.txt"), QByteArray("stays"));
    // Replacing a link replaces the link, never what it leads to.
    QCOMPARE(snapshot(f.tree.path("elsewhere")), elsewhere);
    QCOMPARE(leftovers(dest), QStringList());
    // Only the tools of the file commands do the work.
    QCOMPARE(f.commands.size(), 1);
    const QString line = f.commands.first();
    // Finds a program at the start of the line or after "&& ", "|| " or "{ ", with its path in
    // group 2. From "/bin/cp -r 'a' 'b' && /bin/rm -r 'c'" it takes /bin/cp and /bin/rm; quoted
    // arguments are passed over.
    static const QRegularExpression tool("(^|&& |\\|\\| |\\{ )(/bin/[a-z]+)");
    auto it = tool.globalMatch(line);
    // Without a first match the loop below would check nothing and still pass.
    QVERIFY(it.hasNext());
    while (it.hasNext()) {
        const QString name = it.next().captured(2);
        QVERIFY2(name == "/bin/cp" || name == "/bin/mv" || name == "/bin/rm", qPrintable(line));
    }
}

void TestEntryTransfer::replaceOnAnotherFileSystem_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("source");
    for (const bool move : {false, true}) {
        for (const char *source : {"file", "folder"})
            QTest::addRow("%s %s", move ? "move" : "copy", source) << move << QString(source);
    }
}

void TestEntryTransfer::replaceOnAnotherFileSystem()
{
    QFETCH(bool, move);
    QFETCH(QString, source);
    Tmpfs fs("size=1m");
    if (!fs.mounted())
        QSKIP(qPrintable(fs.why()));
    Fixture f;
    make(f.tree, "mmc/mmca1/item", source);
    // This is mode 0704, an unusual one that a freshly made entry would hardly get by chance. The
    // owner keeps all rights, so that a folder can still be listed and moved.
    QVERIFY(QFile::setPermissions(f.card + "/item",
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadOther));
    const QStringList wanted = snapshot(f.card + "/item");
    // Read after the entry is complete, since adding files to a folder changes the folder's own
    // time.
    const QDateTime changed = QFileInfo(f.card + "/item").lastModified();
    // The old entry is a folder in both cases, so a file source also has to replace a folder here,
    // not go into it.
    QVERIFY(QDir(fs.path()).mkpath("item/only-old"));

    ModalScript s;
    s.folder(fs.path()).button(0).button(0).button(0);
    move ? f.cmd.move(f.card, "item") : f.cmd.copy(f.card, "item");
    QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
    QVERIFY2(!s.messages().last().startsWith("Failed"), qPrintable(s.messages().last()));
    QCOMPARE(snapshot(fs.path() + "/item"), wanted);
    QCOMPARE(snapshot(f.card + "/item"), move ? QStringList {"<missing>"} : wanted);
    QCOMPARE(leftovers(fs.path()), QStringList());
    if (move) {
        // A move keeps what the entry was, as mv keeps it between file systems.
        const QFileInfo moved(fs.path() + "/item");
        QCOMPARE(moved.lastModified(), changed);
        // Mode 0704 lets others read and gives the group nothing; a folder made anew with the
        // common 0755 would fail on the group's execute bit.
        QVERIFY(moved.permission(QFile::ReadOther) && !moved.permission(QFile::ExeGroup));
    }
}

void TestEntryTransfer::failedReplaceLosesNothing_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move to another file system") << true;
}

void TestEntryTransfer::failedReplaceLosesNothing()
{
    QFETCH(bool, move);
    // The destination card has room for the old folder but not for the new one.
    Tmpfs fs("size=128k");
    if (!fs.mounted())
        QSKIP(qPrintable(fs.why()));
    Fixture f;
    f.tree.createFile("mmc/mmca1/item/big1", QByteArray(60000, 'n'));
    f.tree.createFile("mmc/mmca1/item/big2", QByteArray(60000, 'n'));
    f.tree.createFile("mmc/mmca1/item/big3", QByteArray(60000, 'n'));
    QVERIFY(QDir(fs.path()).mkpath("item/sub"));
    QFile old(fs.path() + "/item/sub/old.txt");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(20000, 'o'));
    old.close();
    const QStringList source = snapshot(f.card + "/item");
    const QStringList before = snapshot(fs.path() + "/item");

    ModalScript s;
    s.folder(fs.path()).button(0).button(0).button(0);
    move ? f.cmd.move(f.card, "item") : f.cmd.copy(f.card, "item");
    QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
    const QString notice = s.messages().last();
    // The notice has to carry the reason given by the system, not just say that the command
    // failed.
    QVERIFY2(notice.startsWith("Failed: ") && notice.contains("No space left on device"),
             qPrintable(notice));
    // The old entry, the source and the folder around them are each checked: nothing lost, nothing
    // half copied, no temporary name left.
    QCOMPARE(snapshot(fs.path() + "/item"), before);
    QCOMPARE(snapshot(f.card + "/item"), source);
    QCOMPARE(leftovers(fs.path()), QStringList());
}

// Without an entry of that name in the way, the commands are the plain tools, and an entry
// copied or moved onto itself is not "replaced" (which would remove it).
void TestEntryTransfer::nothingToReplace_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("ontoItself");
    QTest::newRow("copy") << false << false;
    QTest::newRow("move") << true << false;
    QTest::newRow("copy onto itself") << false << true;
    QTest::newRow("move onto itself") << true << true;
}

void TestEntryTransfer::nothingToReplace()
{
    QFETCH(bool, move);
    QFETCH(bool, ontoItself);
    Fixture f;
    make(f.tree, "mmc/mmca1/item", "folder");
    // For the last two rows the destination is the folder the entry already lies in, so the name
    // is taken by the entry itself.
    const QString dest = ontoItself ? f.card : f.tree.createDir("diska/dest");
    const QStringList wanted = snapshot(f.card + "/item");
    // Built directly, without FileCommands, so no dialog has to be answered.
    const EntryTransfer t(move ? EntryTransfer::Move : EntryTransfer::Copy, f.card + "/item", dest);
    QVERIFY(!t.replaces());
    QCOMPARE(t.command(),
             QString("%1 '%2/item' '%3'").arg(move ? "/bin/mv" : "/bin/cp -r", f.card, dest));
    Foreground wait(nullptr);
    const Shell::Result result = t.run(wait);
    // cp and mv refuse to put an entry onto itself, so these rows expect a failure and then an
    // unchanged entry.
    QCOMPARE(result.ok(), !ontoItself);
    QCOMPARE(snapshot(dest + "/item"), wanted);
    // Onto itself, source and destination are one path, so even a move must leave the entry there.
    QCOMPARE(snapshot(f.card + "/item"), move && !ontoItself ? QStringList {"<missing>"} : wanted);
}

TARNEL_TEST_MAIN(TestEntryTransfer)
#include "tst_entrytransfer.moc"
