/*
 * Builds a folder tree on disk for a test, opens the main window on it, performs one user step and
 * checks which row of the list is current afterwards. The tree and its settings are written before
 * the window is built, because the start folder and sort order come from there. Prompts are
 * answered by a handler set in ModalSeam, so it has to be in place before the step that raises
 * them. ModalSeam also keeps the requests it was asked, which the picker and notice tests read
 * back.
 */
#include "asnobody.h"
#include "fmtestutil.h"
#include "modalseam.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "phonetree.h"
#include "tarneltest.h"
#include "userinput.h"

#include <QFile>
#include <QFileInfo>
#include <QScrollBar>

using namespace FmTest;

// Where the highlight of the main list goes after a user's step: up a folder, a file command,
// and where the folder picker opens.
class TestHighlight : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row, also when a QVERIFY returned early or the row was
    // skipped, so no handler reaches the next test.
    void cleanup() { ModalSeam::clear(); }
    void goingUpHighlightsTheFolderLeft_data();
    void goingUpHighlightsTheFolderLeft();
    void commandsHighlightTheirEntry_data();
    void commandsHighlightTheirEntry();
    void pickerOpensAtTheListedFolder();
    void unreadableStartFolderIsReported();

private:
    // Answers the name prompt with name, the folder picker with folder, every box with OK.
    static void answer(const QString &name, const QString &folder = QString());
    static bool inView(My_ListBox *list, int row);
};

void TestHighlight::answer(const QString &name, const QString &folder)
{
    // The lambda copies both strings, since it runs long after this call has returned and its
    // references may be gone.
    ModalSeam::setHandler([name, folder](const ModalRequest &r) {
        if (r.kind == QLatin1String("name"))
            return ModalAnswer {0, name};
        if (r.kind == QLatin1String("folder"))
            return ModalAnswer {0, folder};
        return ModalAnswer {0, QString()};
    });
}

// True only if the whole row shows; a partly cut row counts as out of view. The scroll bar value
// is taken as pixels: with rows 20 high and a value of 400, row 25 has its top at 100 and needs a
// viewport at least 120 high.
bool TestHighlight::inView(My_ListBox *list, int row)
{
    const int top = row * list->itemHeight() - list->verticalScrollBar()->value();
    return top >= 0 && top + list->itemHeight() <= list->viewport()->height();
}

void TestHighlight::goingUpHighlightsTheFolderLeft_data()
{
    QTest::addColumn<QString>("taxis");
    QTest::addColumn<bool>("byKey"); // Left, or a tap on ".."
    QTest::newRow("tap, by name") << "0" << false;
    QTest::newRow("tap, by size") << "2" << false;
    QTest::newRow("left key, by time") << "1" << true;
}

// The folder left is highlighted where it is in the parent's list, in view, with the menus
// set for it.
void TestHighlight::goingUpHighlightsTheFolderLeft()
{
    QFETCH(QString, taxis);
    QFETCH(bool, byKey);
    PhoneTree tree;
    // Two digits keep name order and number order the same: 5 gives d05, which sorts before d25.
    for (int i = 0; i < 30; ++i)
        tree.createDir(QString("mmc/mmca1/d%1").arg(i, 2, 10, QLatin1Char('0')));
    tree.createFile("mmc/mmca1/d25/inside.txt");
    tree.writeSystemTxt({{"Taxis", taxis}, {"File", tree.path("mmc/mmca1/d25")}});
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    My_ListBox *list = w.listBox();
    QCOMPARE(list->Istr(), QString(".."));
    if (byKey) {
        UserInput::key(Qt::Key_Left, &w);
    } else {
        const int h = list->itemHeight();
        // Half a row down is the middle of row 0, which was just checked to be "..".
        UserInput::tap(list->viewport(), QPoint(70, h / 2));
    }
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
    QCOMPARE(list->Istr(), QString("d25"));
    QCOMPARE(list->currentItem(), int(list->names().indexOf("d25")));
    QVERIFY(inView(list, list->currentItem()));
    QVERIFY(enabled(w, "file_menu", "Rename"));
    // The next key starts from there.
    UserInput::key(Qt::Key_Down, &w);
    // Needs a row below d25: Down on the last row wraps to the first.
    QCOMPARE(list->currentItem(), int(list->names().indexOf("d25")) + 1);
}

void TestHighlight::commandsHighlightTheirEntry_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("row"); // current when the command starts
    QTest::addColumn<QString>("typed"); // the name prompt's answer
    QTest::addColumn<QString>("highlighted"); // afterwards
    QTest::newRow("new folder") << "file_menu"
                                << "New Folder "
                                << ".."
                                << "m new"
                                << "m new";
    // The highlight follows the name, not the row number: b.txt stood before c.txt, while y.txt
    // comes after it.
    QTest::newRow("rename moves down the list") << "item_menu"
                                                << "Rename"
                                                << "b.txt"
                                                << "y.txt"
                                                << "y.txt";
    // c.txt already exists, so the new name is not taken.
    QTest::newRow("rename refused stays") << "item_menu"
                                          << "Rename"
                                          << "b.txt"
                                          << "c.txt"
                                          << "b.txt";
    // A move takes the entry away: the row that took its place.
    QTest::newRow("move") << "item_menu"
                          << "Move "
                          << "b.txt" << QString() << "c.txt";
    QTest::newRow("delete") << "file_menu"
                            << "Delete"
                            << "b.txt" << QString() << "c.txt";
    // No row moves up into the place of the last one, so the highlight falls back to the new last
    // row.
    QTest::newRow("delete the last row") << "item_menu"
                                         << "Del  "
                                         << "z.txt" << QString() << "c.txt";
    // A copy leaves the list as it is.
    QTest::newRow("copy") << "item_menu"
                          << "Copy "
                          << "b.txt" << QString() << "b.txt";
}

void TestHighlight::commandsHighlightTheirEntry()
{
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(QString, row);
    QFETCH(QString, typed);
    QFETCH(QString, highlighted);
    PhoneTree tree;
    for (const char *f : {"a.txt", "b.txt", "c.txt", "z.txt"})
        tree.createFile(QString("mmc/mmca1/") + f, "x");
    tree.createDir("mmc/mmca1/k");
    const QString dest = tree.createDir("diska/dest");
    tree.writeSystemTxt();
    answer(typed, dest);
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    My_ListBox *list = w.listBox();
    // Down wraps at the end, so each listed row is reached, but a name that is not in the list
    // would loop forever.
    while (list->Istr() != row)
        UserInput::key(Qt::Key_Down, &w);
    QVERIFY(choose(w, menu.toLatin1().constData(), item));
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
    QCOMPARE(list->Istr(), highlighted);
    QVERIFY(inView(list, list->currentItem()));
}

// Copy from the item menu: the picker is asked for with the listed folder to open at.
void TestHighlight::pickerOpensAtTheListedFolder()
{
    PhoneTree tree;
    tree.createFile("mmc/mmca1/Music/song.mp3", "x");
    tree.writeSystemTxt({{"File", tree.path("mmc/mmca1/Music")}});
    // Answers 1, not the 0 that answer() gives for OK: only the requests matter here, not a
    // finished copy.
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {1, QString()}; });
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    UserInput::key(Qt::Key_Down, &w);
    QVERIFY(choose(w, "item_menu", "Copy "));
    QVERIFY(choose(w, "compress_menu", "*.Tar  "));
    QStringList starts;
    for (const ModalRequest &r : ModalSeam::asked())
        if (r.kind == QLatin1String("folder"))
            starts << r.initial;
    // One picker request for each of the two commands, both with the same start folder.
    QCOMPARE(starts, QStringList(2, tree.path("mmc/mmca1/Music")));
}

// A start folder that cannot be read lists as ".." alone, and a notice says why.
void TestHighlight::unreadableStartFolderIsReported()
{
    PhoneTree tree;
    const QString shut = tree.createDir("mmc/mmca1/shut");
    tree.createFile("mmc/mmca1/shut/secret.txt");
    tree.writeSystemTxt({{"File", shut}});
    AsNobody::openUp(QFileInfo(tree.root()).absolutePath());
    AsNobody::openUp(tree.appDir());
    QFile::setPermissions(tree.appDir() + "/system.txt",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                              | QFile::WriteOther);
    // Execute permission alone lets a folder be entered but not listed. The file inside had to be
    // created before this.
    QVERIFY(QFile::setPermissions(
        shut, QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, QString()}; });
    // Root can list a folder whatever its mode, so the refusal shows only without root's rights.
    // Permissions are set before this point, and the window is built after it.
    AsNobody nobody;
    if (!nobody.ok())
        QSKIP("cannot drop root's rights here");
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.currentPath(), shut);
    QCOMPARE(w.listBox()->names(), QStringList {".."});
    // The notice may come up only once events are processed, so this waits for it; first() below
    // needs the entry.
    QTRY_COMPARE(ModalSeam::asked().size(), 1);
    QCOMPARE(ModalSeam::asked().first().text, "Cannot read the folder " + shut);
    QCOMPARE(ModalSeam::asked().first().buttons, QStringList {"OK   "});
}

TARNEL_TEST_MAIN(TestHighlight)
#include "tst_highlight.moc"
