/*
 * Drives the main window's batch commands from the menu down to the disk and compares the notice,
 * the lists and the files with what each data row expects. A test puts files into a Batch's folder
 * tree, opens the multi-select window, scripts the answers to the coming dialogs in a ModalScript,
 * then taps rows and confirms. Order matters: files that the lists must show go in before open(),
 * and the answers go in before the confirming click. The number op runs through it all: 1 copies,
 * 2 moves, 3 deletes. Batch is built anew in each test, so data rows share no files.
 */
#include "f_file_6_n.h"
#include "fmtestutil.h"
#include "fmy_listbox.h"
#include "modalscript.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "phonetree.h"
#include "selecttestutil.h"
#include "shell.h"
#include "tarneltest.h"
#include "testbytes.h"
#include "util_cst.h"
#include "zpushbutton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <memory>

using namespace SelectTest;

namespace {

// The main window on the card, and the multi-select window its main menu opens.
struct Batch {
    // Prepares only the disk. The main window waits for open(), so that a test can still add files
    // which the window's first listing will show.
    Batch()
    {
        tree.createDir("diska/dest");
        tree.writeSystemTxt();
    }

    // Chooses the main menu's item and returns the window it opened, shown.
    F_File_6_N *open(const QString &item)
    {
        // Built on the first call and kept for later ones, so a second open() acts on the same
        // main window with the listing it already has.
        if (!w)
            w = std::make_unique<My_Widget>();
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get()) || !FmTest::choose(*w, "main_menu", item))
            return nullptr;
        // A multi-select window closed earlier may still be a child awaiting deletion, so only a
        // visible one counts as the window just opened. Null means that the main window was not
        // exposed, the item could not be chosen or no such window appeared.
        for (F_File_6_N *s : w->findChildren<F_File_6_N *>())
            if (s->isVisible() && QTest::qWaitForWindowExposed(s))
                return s;
        return nullptr;
    }

    // Taps the rows of these names in the window and confirms with the middle soft key.
    static bool tickAndConfirm(F_File_6_N *s, const QStringList &names)
    {
        // An empty list taps nothing and goes straight to the confirmation, which is how the tests
        // reach the "nothing ticked" case.
        for (const QString &n : names) {
            const int row = int(s->listBox()->names().indexOf(n));
            // A tap needs a row on screen: a missing name gives -1, and a row below the visible
            // ones has no place to hit. Either way false comes back before confirming, so no batch
            // runs with half the selection.
            if (row < 0 || row >= s->listBox()->numItemsVisible())
                return false;
            tapRow(*s, row);
        }
        // Callers check the script and the disk as soon as this returns, so the dialogs and the
        // commands must all be over within this click.
        QTest::mouseClick(s->findChild<UTIL_CST *>()->getMidBtn(), Qt::LeftButton);
        return true;
    }

    // Without a name this is the folder itself, with no slash at the end, so it can be compared
    // directly with the path the list reports.
    QString card(const QString &name = QString()) const
    {
        return tree.path("mmc/mmca1") + (name.isEmpty() ? QString() : "/" + name);
    }
    QString dest(const QString &name = QString()) const
    {
        return tree.path("diska/dest") + (name.isEmpty() ? QString() : "/" + name);
    }

    // Declared before the window so that it is destroyed after it: the folders outlast the window
    // that shows them.
    PhoneTree tree;
    std::unique_ptr<My_Widget> w;
};

// The spaces belong to the item texts, which are handed to the menu lookup as they are. Any op but
// 1 and 2 gives the delete item.
const char *operationItem(int op)
{
    return op == 1 ? " Copy  " : op == 2 ? " Move  " : " Delete";
}

} // namespace

// The main window's batch copy, move and delete: the multi-select window, the destination,
// one command per ticked entry with the real tools, and the notice.
class TestBatch : public QObject {
    Q_OBJECT

private slots:
    void windowPerCommand_data();
    void windowPerCommand();
    void hostileNames_data();
    void hostileNames();
    void oneOfThreeFails_data();
    void oneOfThreeFails();
    void successClaimedWithoutWork_data();
    void successClaimedWithoutWork();
    void replaceQuestion_data();
    void replaceQuestion();
    void intoItself_data();
    void intoItself();
    void destinationAndEmptySelection_data();
    void destinationAndEmptySelection();

private:
    // As a member it lasts from before the first test until after the last, not just for one data
    // row.
    OwnHome m_home;
};

void TestBatch::windowPerCommand_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("title");
    QTest::newRow("copy") << 1 << "Copy file";
    QTest::newRow("move") << 2 << "MoveFile ";
    QTest::newRow("delete") << 3 << "DeleteFile ";
}

void TestBatch::windowPerCommand()
{
    QFETCH(int, op);
    QFETCH(QString, title);
    Batch b;
    b.tree.createFile("mmc/mmca1/a.txt");
    b.tree.createDir("mmc/mmca1/Sub");
    // Holds no answers: this test expects no dialog at all, which the last two checks confirm.
    ModalScript script;
    F_File_6_N *first = b.open(operationItem(op));
    QVERIFY(first);
    QCOMPARE(first->getTitleBarWidget()->text(), title);
    QCOMPARE(first->mode(), op);
    // The main window's folder, without its ".." row.
    QCOMPARE(first->listBox()->names(), (QStringList {"Sub", "a.txt"}));
    QCOMPARE(first->listBox()->dirPath(), b.card());
    QTest::mouseClick(first->findChild<UTIL_CST *>()->getRightBtn(), Qt::LeftButton);
    QVERIFY(!first->isVisible());

    // Each command builds a window of its own; the closed one is not kept.
    QPointer<F_File_6_N> old = first;
    F_File_6_N *second = b.open(operationItem(op));
    QVERIFY(second && second != first);
    // Waits instead of checking once, because the closed window may be deleted later, from the
    // event loop.
    QTRY_VERIFY(old.isNull());
    QVERIFY(script.done());
    QVERIFY(ModalSeam::asked().isEmpty());
}

void TestBatch::hostileNames_data()
{
    QTest::addColumn<int>("op");
    QTest::newRow("copy") << 1;
    QTest::newRow("move") << 2;
    QTest::newRow("delete") << 3;
}

void TestBatch::hostileNames()
{
    QFETCH(int, op);
    Batch b;
    // Names that a shell or a tool would misread if passed on bare: "a$b" would lose "$b" to
    // variable expansion, "-rf" would be taken for options, and the touch commands would leave
    // MARK files. The line break and the quotes try the quoting itself.
    const QStringList files = {"a$b",
                               "it's \"quoted\"",
                               "line\nbreak",
                               "-rf",
                               QString::fromUtf8("Ünïcødé 文件.txt"),
                               "$(touch MARK1)",
                               "`touch MARK2`;x"};
    // Each file holds its own name, so the bytes found in the destination also prove which source
    // they came from.
    for (const QString &f : files)
        b.tree.createFile("mmc/mmca1/" + f, f.toUtf8());
    // A folder with such a name, and a file inside, so that the whole subtree has to arrive and
    // not just the top entry.
    b.tree.createFile("mmc/mmca1/dir $(touch MARK3)/inner", "inner");
    b.tree.createFile("mmc/mmca1/keep.txt", "keep");
    const QStringList ticked = QStringList(files) << "dir $(touch MARK3)";

    F_File_6_N *s = b.open(operationItem(op));
    QVERIFY(s);
    ModalScript script;
    // Delete has no destination, so a folder answer is queued only for copy and move. The button
    // answer after it closes the final notice.
    if (op != 3)
        script.folder(b.dest());
    script.button(0);
    QVERIFY(Batch::tickAndConfirm(s, ticked));
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    QCOMPARE(script.messages(), QStringList {"success!   "});
    QVERIFY(!s->isVisible());

    for (const QString &f : files) {
        QCOMPARE(readBytes(b.dest(f)), op == 3 ? QByteArray("<missing>") : f.toUtf8());
        // Only a copy leaves the source in place; a move and a delete both take it away.
        QCOMPARE(QFileInfo::exists(b.card(f)), op == 1);
    }
    QCOMPARE(readBytes(b.dest("dir $(touch MARK3)/inner")), op == 3 ? "<missing>" : "inner");
    QCOMPARE(QFileInfo::exists(b.card("dir $(touch MARK3)")), op == 1);
    // Nothing else touched: the unticked file stays where it was and goes nowhere.
    QCOMPARE(readBytes(b.card("keep.txt")), QByteArray("keep"));
    QVERIFY(!QFileInfo::exists(b.dest("keep.txt")));
    // Hidden entries are counted too, so a leftover temporary would show. Copy and move must give
    // exactly 8: the seven files and the one folder.
    QCOMPARE(
        QDir(b.dest()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        op == 3 ? 0 : ticked.size());
    // Had a shell expanded one of the names, its touch would have run and left a file for
    // markers() to find.
    QCOMPARE(markers(b.tree.root()) + markers(b.tree.appDir()), QStringList());
    // The main list shows the folder as it is now.
    QStringList rows = b.w->listBox()->names();
    // Both sides are sorted because only the content of the list is compared here, not its order.
    // The ".." row is added by hand since NoDotAndDotDot drops it from the folder's entries.
    rows.sort();
    QStringList now = QDir(b.card()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    now << "..";
    now.sort();
    QCOMPARE(rows, now);
}

void TestBatch::oneOfThreeFails_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("reason"); // in the notice after "Failed: 1 of 3: "
    // "cannot stat" is the wording of the cp and mv tools themselves, while the delete text names
    // the entry in brackets as the program's own notices do.
    QTest::newRow("copy") << 1 << "cannot stat";
    QTest::newRow("move") << 2 << "cannot stat";
    QTest::newRow("delete") << 3 << "[b.txt] no longer exists";
}

void TestBatch::oneOfThreeFails()
{
    QFETCH(int, op);
    QFETCH(QString, reason);
    Batch b;
    for (const char *n : {"a.txt", "b.txt", "c.txt"})
        b.tree.createFile(QString("mmc/mmca1/") + n, n);
    F_File_6_N *s = b.open(operationItem(op));
    QVERIFY(s);
    // The middle entry goes while the window is open: its command fails, the next still runs.
    QVERIFY(QFile::remove(b.card("b.txt")));
    ModalScript script;
    if (op != 3)
        script.folder(b.dest());
    script.button(0);
    // b.txt can still be tapped because the window keeps the listing it made on opening; the file
    // has gone from the disk alone.
    QVERIFY(Batch::tickAndConfirm(s, {"a.txt", "b.txt", "c.txt"}));
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    // value(0) gives an empty string when no message came, so the check below fails with a
    // readable text instead of running past the end of the list.
    const QString notice = script.messages().value(0);
    // The reason is searched for anywhere after the count, since a tool puts its own name in front
    // of its error.
    QVERIFY2(notice.startsWith("Failed: 1 of 3: ") && notice.contains(reason), qPrintable(notice));
    // One notice sums up the whole batch; the failed entry does not get a dialog of its own.
    QCOMPARE(script.messages().size(), 1);
    for (const char *n : {"a.txt", "c.txt"}) {
        QCOMPARE(QFileInfo::exists(b.card(n)), op == 1);
        QCOMPARE(readBytes(b.dest(n)), op == 3 ? QByteArray("<missing>") : QByteArray(n));
    }
}

void TestBatch::successClaimedWithoutWork_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("reason"); // in the notice after "Failed: 2 of 2: "
    QTest::newRow("copy") << 1 << "[a.txt] is not in ";
    QTest::newRow("move") << 2 << "[a.txt] is not in ";
    QTest::newRow("delete") << 3 << "[a.txt] is still there";
}

void TestBatch::successClaimedWithoutWork()
{
    // A tool may end with status 0 and have done nothing (as rm -f on a missing path does):
    // the notice reports what the disk shows, not what the tools said.
    QFETCH(int, op);
    QFETCH(QString, reason);
    Batch b;
    for (const char *n : {"a.txt", "b.txt"})
        b.tree.createFile(QString("mmc/mmca1/") + n, n);
    F_File_6_N *s = b.open(operationItem(op));
    QVERIFY(s);
    QStringList seen;
    // Installed after the window is open, so that only the batch's own commands are recorded.
    Shell::setRecorder([&seen](const QString &command) {
        seen.append(command);
        return false; // not run, reported as succeeded
    });
    ModalScript script;
    if (op != 3)
        script.folder(b.dest());
    script.button(0);
    // The result is kept and checked further down: a QVERIFY failing here would return at once and
    // leave the recorder installed, with its reference to the local list dangling.
    const bool confirmed = Batch::tickAndConfirm(s, {"a.txt", "b.txt"});
    Shell::setRecorder(nullptr);
    QVERIFY(confirmed);
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    // One command for each entry: the first one's failure does not keep the second from being
    // tried.
    QCOMPARE(seen.size(), 2);
    const QString notice = script.messages().value(0);
    // With both entries failed, the notice gives the reason for the first, a.txt.
    QVERIFY2(notice.startsWith("Failed: 2 of 2: " + reason), qPrintable(notice));
    for (const char *n : {"a.txt", "b.txt"}) {
        // Holds for all three operations alike, as no command was really run.
        QVERIFY(QFileInfo::exists(b.card(n)));
        QVERIFY(!QFileInfo::exists(b.dest(n)));
    }
}

// No delete row: without a destination there is nothing to replace.
void TestBatch::replaceQuestion_data()
{
    QTest::addColumn<int>("op");
    QTest::newRow("copy") << 1;
    QTest::newRow("move") << 2;
}

void TestBatch::replaceQuestion()
{
    QFETCH(int, op);
    Batch b;
    // The "new " and "old " prefixes tell afterwards which version of a file stands in the
    // destination.
    for (const char *n : {"a.txt", "b.txt", "c.txt"})
        b.tree.createFile(QString("mmc/mmca1/") + n, QByteArray("new ") + n);
    b.tree.createFile("mmc/mmca1/folder/new", "new");
    b.tree.createFile("diska/dest/a.txt", "old a.txt");
    b.tree.createFile("diska/dest/b.txt", "old b.txt");
    b.tree.createFile("diska/dest/folder/old-only", "old");
    F_File_6_N *s = b.open(operationItem(op));
    QVERIFY(s);
    ModalScript script;
    // Replace the folder and a, keep b, then the notice.
    script.folder(b.dest()).button(0).button(0).button(1).button(0);
    QVERIFY(Batch::tickAndConfirm(s, {"a.txt", "b.txt", "c.txt", "folder"}));
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    const QString d = b.dest();
    // The questions follow the window's list, where folders come first, and not the order of
    // tapping: "folder" was tapped last and is asked about first. c.txt meets no entry of its name
    // and raises no question. Skipping b.txt is no failure, so the notice still reports success.
    QCOMPARE(script.messages(),
             (QStringList {"[folder] already exists in " + d + ", replace it?",
                           "[a.txt] already exists in " + d + ", replace it?",
                           "[b.txt] already exists in " + d + ", replace it?", "success!   "}));
    // A replaced folder is the new one alone, not a merge with the old.
    QCOMPARE(
        QDir(b.dest("folder")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {"new"});
    QCOMPARE(QFileInfo::exists(b.card("folder/new")), op == 1);
    // Nothing is left behind in the destination but the entries themselves.
    QCOMPARE(QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList {"a.txt", "b.txt", "c.txt", "folder"}));
    QCOMPARE(readBytes(b.dest("a.txt")), QByteArray("new a.txt"));
    QCOMPARE(readBytes(b.dest("b.txt")), QByteArray("old b.txt"));
    QCOMPARE(readBytes(b.dest("c.txt")), QByteArray("new c.txt"));
    // Cancel skips that entry only: a moved b stays where it was.
    QCOMPARE(readBytes(b.card("b.txt")), QByteArray("new b.txt"));
    QCOMPARE(QFileInfo::exists(b.card("a.txt")), op == 1);
    QCOMPARE(QFileInfo::exists(b.card("c.txt")), op == 1);
}

void TestBatch::intoItself_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("dest"); // under the card
    QTest::addColumn<QString>("notice"); // %1: the destination's path
    QTest::addColumn<QString>("landed"); // what must appear under dest, "" for nothing
    // Only x is refused; y.txt still moves to x/sub, hence 1 of 2.
    QTest::newRow("move a folder into its own subfolder")
        << 2 << QStringList {"x", "y.txt"} << "x/sub"
        << "Failed: 1 of 2: cannot move [x] into itself"
        << "y.txt";
    QTest::newRow("copy a folder into itself") << 1 << QStringList {"x"} << "x"
                                               << "Failed: 1 of 1: cannot copy [x] into itself"
                                               << "";
    // to-x is a link to x, so to-x/sub is really x/sub. Comparing the paths as written would not
    // reveal that.
    QTest::newRow("copy a folder below itself through a link")
        << 1 << QStringList {"x"} << "to-x/sub"
        << "Failed: 1 of 1: cannot copy [x] into itself"
        << "";
    // The empty dest stands for the card folder, where y.txt already lies.
    QTest::newRow("copy into the folder it lies in, no question")
        << 1 << QStringList {"y.txt"} << ""
        << "Failed: 1 of 1: [y.txt] is already in %1"
        << "";
    // "x2" starts with "x", so a plain prefix comparison of the paths would wrongly refuse this
    // move.
    QTest::newRow("a name that only begins like it is no subfolder")
        << 2 << QStringList {"x"} << "x2"
        << "success!   "
        << "x/sub/a";
}

void TestBatch::intoItself()
{
    QFETCH(int, op);
    QFETCH(QStringList, ticked);
    QFETCH(QString, dest);
    QFETCH(QString, notice);
    QFETCH(QString, landed);
    Batch b;
    b.tree.createFile("mmc/mmca1/x/sub/a", "a");
    b.tree.createFile("mmc/mmca1/y.txt", "y");
    b.tree.createDir("mmc/mmca1/x2");
    QVERIFY(QFile::link(b.card("x"), b.card("to-x")));
    const QString to = dest.isEmpty() ? b.card() : b.card(dest);
    F_File_6_N *s = b.open(operationItem(op));
    QVERIFY(s);
    ModalScript script;
    // The single button answer is for the notice, so there is none to spare for a replace
    // question.
    script.folder(to).button(0);
    QVERIFY(Batch::tickAndConfirm(s, ticked));
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    // arg() puts the path in place of %1 in the one row that has it; the other texts come through
    // unchanged.
    QCOMPARE(script.messages(), QStringList {notice.arg(to)});
    if (!landed.isEmpty())
        QVERIFY(QFileInfo::exists(to + "/" + landed));
    // The refused folder is whole where it was, and nothing of it went into itself.
    if (!(op == 2 && notice.startsWith("success"))) {
        QCOMPARE(readBytes(b.card("x/sub/a")), QByteArray("a"));
        // These are the places where x would have landed: x/x for the destination x, and x/sub/x
        // for x/sub, whether reached directly or through the link.
        QVERIFY(!QFileInfo::exists(b.card("x/x")));
        QVERIFY(!QFileInfo::exists(b.card("x/sub/x")));
    }
}

void TestBatch::destinationAndEmptySelection_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<bool>("pick"); // the picker is answered (else cancelled); not asked for delete
    QTest::addColumn<QStringList>("notices");
    // Tells whether the main list must show later.txt afterwards, a file it can only know from a
    // new listing.
    QTest::addColumn<bool>("relisted");
    QTest::newRow("delete asks for no folder")
        << 3 << QStringList {"a.txt"} << false << QStringList {"success!   "} << true;
    QTest::newRow("copy with the picker cancelled runs nothing")
        << 1 << QStringList {"a.txt"} << false << QStringList() << false;
    QTest::newRow("move with the picker cancelled runs nothing")
        << 2 << QStringList {"a.txt"} << false << QStringList() << false;
    // An empty selection still asks for the folder, reports success and lists the folder again;
    // only cancelling the picker ends the command silently.
    QTest::newRow("copy with nothing ticked")
        << 1 << QStringList() << true << QStringList {"success!   "} << true;
    QTest::newRow("delete with nothing ticked")
        << 3 << QStringList() << false << QStringList {"success!   "} << true;
}

void TestBatch::destinationAndEmptySelection()
{
    QFETCH(int, op);
    QFETCH(QStringList, ticked);
    QFETCH(bool, pick);
    QFETCH(QStringList, notices);
    QFETCH(bool, relisted);
    Batch b;
    b.tree.createFile("mmc/mmca1/a.txt", "a");
    F_File_6_N *s = b.open(operationItem(op));
    QVERIFY(s);
    // Made after the main list was listed: it shows only if the folder is listed again.
    b.tree.createFile("mmc/mmca1/later.txt");
    ModalScript script;
    // An empty path is the scripted way of cancelling the picker.
    if (op != 3)
        script.folder(pick ? b.dest() : QString());
    // A button answer is queued only where a notice is due, since a cancelled command shows none.
    if (!notices.isEmpty())
        script.button(0);
    QVERIFY(Batch::tickAndConfirm(s, ticked));
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    QCOMPARE(script.messages(), notices);
    // The picker must have been asked for in every copy and move row, the cancelled ones included,
    // and never for delete.
    QCOMPARE(script.last("folder") != nullptr, op != 3);
    QCOMPARE(b.w->listBox()->names().contains("later.txt"), relisted);
    // a.txt disappears only when it was ticked for delete.
    QCOMPARE(QFileInfo::exists(b.card("a.txt")), !(op == 3 && !ticked.isEmpty()));
    // True for every row: the copy and move rows either cancel the picker or have nothing ticked.
    QVERIFY(QDir(b.dest()).isEmpty());
}

TARNEL_TEST_MAIN(TestBatch)
#include "tst_batch.moc"
