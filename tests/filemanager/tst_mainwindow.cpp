/*
 * Builds the file manager's main window over a phone folder tree made for each test and checks
 * what it lists, stores and offers in its menus. A test fills a PhoneTree, writes system.txt and
 * then constructs My_Widget, which reads its settings while it is built; files and settings it
 * should start with therefore have to exist before that. Menu items are then chosen by their text,
 * and rows, check marks, geometry and the values read back through Ini are compared. Dialogs and
 * shell commands go through ModalSeam and Shell, state shared by the whole program that init()
 * sets and cleanup() resets around each test.
 */
#include "fmtestutil.h"
#include "modalseam.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "password.h"
#include "phonescreen.h"
#include "phonetree.h"
#include "settings.h"
#include "shell.h"
#include "tarneltest.h"
#include "util_cst.h"
#include "zpushbutton.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace FmTest;

// The main window: start-up, menus and their states, the view toggles and the listing.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function, and with a data table around
    // each of its rows, so a handler that one row installs does not reach the next.
    void init();
    void cleanup();
    // Qt Test pairs the functions by name: the slot ending in _data fills the table, then the slot
    // without the suffix runs once for each row. Renaming one of the two without the other breaks
    // the pair.
    void startWithPassword_data();
    void startWithPassword();
    void startRemovesStaleTemporaries();
    void startFolder_data();
    void startFolder();
    void menusInOrder_data();
    void menusInOrder();
    void selectionItemsAfterStart();
    void enabledStatesFollowTheRow_data();
    void enabledStatesFollowTheRow();
    void sortAndFilterFromSettings_data();
    void sortAndFilterFromSettings();
    void arrangeStoresAndRelists();
    void showHideToggles();
    void fullScreen_data();
    void fullScreen();
    void setupLeavesFullScreen();
    void folderSubmenu_data();
    void folderSubmenu();
    void listingRules();
    void dollarInNames();
    void fshell();
    void aboutNamesVersion();
    void extras_data();
    void extras();
    void extrasRun_data();
    void extrasRun();
    void softKeys();
    void screenshots();
};

void TestMainWindow::init()
{
    // Each dialog is answered at once with 0 and no text, so a test cannot hang on one. Tests that
    // need another answer, or count the requests, install their own handler.
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, QString()}; });
    Shell::setRecorder([](const QString &) { return false; });
}

void TestMainWindow::cleanup()
{
    // Both hooks outlive the test function. A handler left behind would go on answering in the
    // next test.
    ModalSeam::clear();
    Shell::setRecorder(nullptr);
}

// A null "typed" differs from an empty one: it makes the handler answer -1, as for a cancelled
// prompt. The wrong passwords differ by case ("Secret") or by length ("k3y"), so a comparison that
// ignores case or looks at the beginning alone would show up.
void TestMainWindow::startWithPassword_data()
{
    QTest::addColumn<QString>("stored"); // PassWord value; "hash:" + text stores its hash
    QTest::addColumn<QString>("typed"); // null: the prompt is cancelled
    QTest::addColumn<bool>("built");
    QTest::newRow("no password, no prompt") << "" << QString() << true;
    QTest::newRow("plain, right") << "secret"
                                  << "secret" << true;
    QTest::newRow("plain, wrong") << "secret"
                                  << "Secret" << false;
    QTest::newRow("hashed, right") << "hash:k3y pass"
                                   << "k3y pass" << true;
    QTest::newRow("hashed, wrong") << "hash:k3y pass"
                                   << "k3y" << false;
    QTest::newRow("hashed, cancelled") << "hash:k3y pass" << QString() << false;
}

void TestMainWindow::startWithPassword()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, built);
    PhoneTree tree;
    tree.createFile("mmc/mmca1/a.txt");
    // "hash:" has 5 characters, so mid(5) of "hash:k3y pass" is "k3y pass". What is written to
    // system.txt is the hash of that text, without the marker.
    if (stored.startsWith("hash:"))
        stored = Password::hash(stored.mid(5));
    tree.writeSystemTxt({{"PassWord", stored}});
    // The prompt comes while My_Widget is being constructed, so the handler has to be in place
    // before the window is declared. It replaces the one from init() and still answers other
    // dialogs with 0.
    ModalSeam::setHandler([typed](const ModalRequest &r) {
        return r.kind == QLatin1String("password") ? ModalAnswer {typed.isNull() ? -1 : 0, typed}
                                                   : ModalAnswer {0, QString()};
    });

    My_Widget w;
    const auto prompts = std::count_if(ModalSeam::asked().begin(), ModalSeam::asked().end(),
                                       [](const ModalRequest &r) { return r.kind == "password"; });
    // The count is 1 for a wrong or cancelled password too: the window asks once and does not
    // offer a second try.
    QCOMPARE(prompts, stored.isEmpty() ? 0 : 1);
    QCOMPARE(w.passwordRefused(), !built);
    // After a refusal the object exists but is hollow: it has no list box and no soft keys. Code
    // that uses listBox() has to check passwordRefused() or the pointer first, as the branch below
    // does.
    QCOMPARE(w.listBox() != nullptr, built);
    QCOMPARE(w.findChild<UTIL_CST *>() != nullptr, built);
    if (built)
        QCOMPARE(w.listBox()->names(), (QStringList {"..", "a.txt"}));
    else // nothing was listed, so nothing was stored either
        QVERIFY(tree.readAppFile("system.txt").contains("File::/mmc/mmca1\r\n"));
}

// The temporary file is produced by a real interrupted write in a child process, so the test does
// not depend on how Ini names such files. It then requires that constructing the window removes
// it.
void TestMainWindow::startRemovesStaleTemporaries()
{
    PhoneTree tree;
    tree.writeSystemTxt();
    // Hidden and system entries are included so that the temporary file is counted whatever its
    // name looks like. The list comes back sorted by name, which makes two calls comparable.
    const auto entries = [&tree] {
        return QDir(tree.appDir())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const QStringList before = entries();
    // A writer killed half way through a rewrite (here by the file-size limit) leaves its
    // temporary file behind.
    const pid_t writer = ::fork();
    // The child has its own signal actions and limits, so the test program itself can still write
    // files of any length.
    if (writer == 0) {
        // The default action of SIGXFSZ ends the process. If the signal were ignored, write()
        // would fail with an error instead, and the writer could clean up after itself.
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit limit;
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered, which is the one the kernel enforces. A file may reach 8
        // bytes; a write that starts at that point raises the signal, so the rewrite stops in the
        // middle.
        limit.rlim_cur = 8;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The write is expected not to return. If it does, _exit(0) ends the child without running
        // the destructors of the objects it copied from the parent, and the status check then
        // fails because no signal ended it.
        Ini::write("File", "/elsewhere");
        ::_exit(0);
    }
    // fork() gives -1 on failure. Checked here, before that value could reach waitpid(), where -1
    // means any child.
    QVERIFY(writer > 0);
    int status = 0;
    // Waiting also sets the order: the folder is not counted until the writer is dead.
    QCOMPARE(::waitpid(writer, &status, 0), writer);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
    // Exactly one entry more proves that the killed writer left something; without this the last
    // comparison could pass with nothing to remove.
    QCOMPARE(entries().size(), before.size() + 1);

    My_Widget w;
    // The names are compared, not just their number, so the window must remove the leftover and
    // leave the other files in the folder alone.
    QCOMPARE(entries(), before);
}

// Where the stored value is not an existing folder, the window falls back to the card's folder,
// mmc/mmca1. Nothing creates diska/Gone, and p.jpg exists but is a file, so existence alone is not
// enough.
void TestMainWindow::startFolder_data()
{
    QTest::addColumn<QString>("file"); // File value; "@" stands for the tree's root
    QTest::addColumn<QString>("listed");
    QTest::newRow("stored folder") << "@/diska/Pictures"
                                   << "diska/Pictures";
    QTest::newRow("stored folder gone") << "@/diska/Gone"
                                        << "mmc/mmca1";
    QTest::newRow("stored file, not a folder") << "@/diska/Pictures/p.jpg"
                                               << "mmc/mmca1";
    QTest::newRow("empty") << ""
                           << "mmc/mmca1";
}

void TestMainWindow::startFolder()
{
    QFETCH(QString, file);
    QFETCH(QString, listed);
    PhoneTree tree;
    tree.createFile("diska/Pictures/p.jpg");
    // The root differs from run to run, so the table holds "@": "@/diska/Pictures" becomes the
    // root followed by "/diska/Pictures". replace() changes the fetched copy, not the table.
    tree.writeSystemTxt({{"File", file.replace("@", tree.root())}});
    My_Widget w;
    QCOMPARE(w.currentPath(), tree.path(listed));
    QCOMPARE(w.listBox()->dirPath(), tree.path(listed));
    // The setting follows what was really listed: after a fallback, the unusable path in File has
    // been replaced by the card's folder.
    QCOMPARE(Ini::read("File"), tree.path(listed));
    QCOMPARE(w.listBox()->currentItem(), 0);
}

// The blanks in the labels belong to the text. "Copy  " in the file menu, " Copy  " in the main
// menu and "Copy " in the item menu are three different strings, and the other tests find items by
// exactly these. "-" marks a separator.
void TestMainWindow::menusInOrder_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("file") << "file_menu"
                          << QStringList {"*.Tar  ", "*.Mtf  ", "*.Mpkg  ", "-",      "New Folder ",
                                          "Rename",  "-",       "Copy  ",   "Move  ", "-",
                                          "Delete",  "-",       "Extract "};
    QTest::newRow("main") << "main_menu" << QStringList {"About    ", "-", " Copy  ",  " Move  ",
                                                         " Delete",   "-", "Compress", "Extract ",
                                                         "Extra   ",  "-", "System  ", "Directory",
                                                         "Arrange "};
    QTest::newRow("compress") << "compress_menu" << QStringList {"*.Tar  ", "*.Mtf  ", "*.Mpkg  "};
    QTest::newRow("system") << "system_menu"
                            << QStringList {"Setup   ", "KeySetup", "Fullscrn", "Search  ",
                                            "Show/Hide  "};
    QTest::newRow("folder") << "folder_menu"
                            << QStringList {"SD/MMC  ", "Phone   ", "System  ", "EzxSetup"};
    QTest::newRow("sort") << "sort_menu" << QStringList {"ByName", "ByTime", "BySize"};
    QTest::newRow("item") << "item_menu"
                          << QStringList {"OpenWith ", "-",     "OpenText ", "-",
                                          "Copy ",     "Move ", "Comp ",     "Rename",
                                          "-",         "Del  ", "-",         "Info "};
}

void TestMainWindow::menusInOrder()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    PhoneTree tree;
    tree.writeSystemTxt();
    My_Widget w;
    // The local QString "menu" hides the helper of the same name, so the call needs its namespace.
    QPopupMenu *m = FmTest::menu(w, menu.toLatin1().constData());
    QVERIFY(m);
    QCOMPARE(texts(m), items);
    // The menu hands out the ids; every item has its own.
    QSet<int> ids;
    for (int i = 0; i < m->count(); ++i)
        ids.insert(m->idAt(i));
    // A set drops duplicates: two items sharing an id would make it smaller than the menu.
    QCOMPARE(ids.size(), m->count());
    QVERIFY(!ids.contains(-1));
}

// Before a row has been picked, the file menu offers nothing but New Folder, while the item menu
// already has Copy, Move, Comp, Rename, Del and Info enabled. The same action can thus be enabled
// in one menu and disabled in another.
void TestMainWindow::selectionItemsAfterStart()
{
    PhoneTree tree;
    tree.createFile("mmc/mmca1/a.txt");
    tree.writeSystemTxt();
    My_Widget w;
    for (const char *item :
         {"*.Tar  ", "*.Mtf  ", "*.Mpkg  ", "Rename", "Copy  ", "Move  ", "Delete", "Extract "})
        QVERIFY2(!enabled(w, "file_menu", item), item);
    QVERIFY(enabled(w, "file_menu", "New Folder "));
    QVERIFY(!enabled(w, "item_menu", "OpenText "));
    QVERIFY(!enabled(w, "item_menu", "OpenWith "));
    QVERIFY(!enabled(w, "main_menu", "Extract "));
    for (const char *item : {"Copy ", "Move ", "Comp ", "Rename", "Del  ", "Info "})
        QVERIFY2(enabled(w, "item_menu", item), item);
    // The soft keys open the file menu and the main menu.
    auto *cst = w.findChild<UTIL_CST *>();
    // Pointers are compared: the keys must open the very menus found by name, whose states the
    // other tests check, and not copies of them.
    QCOMPARE(cst->getMidBtn()->popup(), menu(w, "file_menu"));
    QCOMPARE(cst->getLeftBtn()->popup(), menu(w, "main_menu"));
}

// The two Extract items follow different rules. On the folder "Sub" the main menu's Extract is
// enabled and the file menu's is disabled; on ".." both are disabled.
void TestMainWindow::enabledStatesFollowTheRow_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("entry"); // pack, rename, copy, move, delete; main menu's Extract
    QTest::addColumn<bool>("file"); // file menu's Extract, OpenText, OpenWith
    QTest::newRow("file") << "a.txt" << true << true;
    QTest::newRow("folder") << "Sub" << true << false;
    QTest::newRow("dotdot") << ".." << false << false;
}

void TestMainWindow::enabledStatesFollowTheRow()
{
    QFETCH(QString, row);
    QFETCH(bool, entry);
    QFETCH(bool, file);
    PhoneTree tree;
    tree.createFile("mmc/mmca1/a.txt");
    tree.createDir("mmc/mmca1/Sub");
    tree.writeSystemTxt();
    My_Widget w;
    // A name's position in names() is also its row number in the list box, so indexOf() gives the
    // row to highlight.
    w.listBox()->setCurrentItem(int(w.listBox()->names().indexOf(row)));
    // Called for its effect on the menus, with the result unused: the states are compared after it
    // has run for the highlighted row.
    w.isOpen();
    for (const char *item :
         {"*.Tar  ", "*.Mtf  ", "*.Mpkg  ", "Rename", "Copy  ", "Move  ", "Delete"})
        QCOMPARE(enabled(w, "file_menu", item), entry);
    QCOMPARE(enabled(w, "main_menu", "Extract "), entry);
    QCOMPARE(enabled(w, "file_menu", "Extract "), file);
    QCOMPARE(enabled(w, "item_menu", "OpenText "), file);
    QCOMPARE(enabled(w, "item_menu", "OpenWith "), file);
    QVERIFY(enabled(w, "file_menu", "New Folder "));

    // Re-listing disables everything that depends on a row again.
    w.qListBox(w.currentPath());
    // The same folder is listed again, so it is the listing itself, not a change of folder, that
    // resets the states. For ".." these items were disabled already; the file and folder rows are
    // the ones that prove it.
    for (const char *item : {"*.Tar  ", "Rename", "Copy  ", "Move  ", "Delete", "Extract "})
        QVERIFY(!enabled(w, "file_menu", item));
    QVERIFY(!enabled(w, "main_menu", "Extract "));
    QVERIFY(!enabled(w, "item_menu", "OpenText "));
}

// Time puts the newest first and size the biggest. By name and by time give the same rows here, so
// the check mark is what tells them apart. With hidden entries shown by size, folders still lead:
// .cfg and zdir, then .big (900 bytes), old.txt (500) and new.TXT (5).
void TestMainWindow::sortAndFilterFromSettings_data()
{
    QTest::addColumn<QString>("taxis");
    QTest::addColumn<QString>("hide");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QStringList>("rows");
    // old.txt is older and bigger, new.TXT newer and smaller; the folder always comes first.
    QTest::newRow("by name") << "0"
                             << "0"
                             << "ByName" << QStringList {"..", "zdir", "new.TXT", "old.txt"};
    QTest::newRow("by time") << "1"
                             << "0"
                             << "ByTime" << QStringList {"..", "zdir", "new.TXT", "old.txt"};
    QTest::newRow("by size") << "2"
                             << "0"
                             << "BySize" << QStringList {"..", "zdir", "old.txt", "new.TXT"};
    QTest::newRow("7 is by name") << "7"
                                  << "0"
                                  << "ByName" << QStringList {"..", "zdir", "new.TXT", "old.txt"};
    QTest::newRow("missing is by name")
        << ""
        << ""
        << "ByName" << QStringList {"..", "zdir", "new.TXT", "old.txt"};
    QTest::newRow("hidden shown") << "2"
                                  << "1"
                                  << "BySize" << QStringList {"..",   ".cfg",    "zdir",
                                                              ".big", "old.txt", "new.TXT"};
    QTest::newRow("hidden, other value")
        << "0"
        << "yes"
        << "ByName" << QStringList {"..", "zdir", "new.TXT", "old.txt"};
}

void TestMainWindow::sortAndFilterFromSettings()
{
    QFETCH(QString, taxis);
    QFETCH(QString, hide);
    QFETCH(QString, checked);
    QFETCH(QStringList, rows);
    PhoneTree tree;
    tree.createFile("mmc/mmca1/old.txt", QByteArray(500, 'x'));
    tree.createFile("mmc/mmca1/new.TXT", QByteArray(5, 'x'));
    tree.createFile("mmc/mmca1/.big", QByteArray(900, 'x'));
    tree.createDir("mmc/mmca1/zdir");
    tree.createDir("mmc/mmca1/.cfg");
    QFile old(tree.path("mmc/mmca1/old.txt"));
    // Setting the time needs an open file. ReadWrite keeps the content, whereas WriteOnly alone
    // would cut the file to 0 bytes and upset the order by size.
    QVERIFY(old.open(QIODevice::ReadWrite));
    QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-3),
                            QFileDevice::FileModificationTime));
    tree.writeSystemTxt({{"Taxis", taxis}, {"Hide", hide}});
    My_Widget w;
    QCOMPARE(w.listBox()->names(), rows);
    // All three items are checked against the one expected, so a second check mark fails as well
    // as a missing one.
    for (const char *item : {"ByName", "ByTime", "BySize"})
        QCOMPARE(FmTest::checked(w, "sort_menu", item), checked == QLatin1String(item));
}

// Name and size give opposite orders: a-small has 1 byte, b-big has 100. Each choice must act at
// once on the rows, the stored Taxis value (ByName 0, ByTime 1, BySize 2) and the check marks. The
// rows by time are not compared, as the two files are made one right after the other.
void TestMainWindow::arrangeStoresAndRelists()
{
    PhoneTree tree;
    tree.createFile("mmc/mmca1/a-small", QByteArray(1, 'x'));
    tree.createFile("mmc/mmca1/b-big", QByteArray(100, 'x'));
    tree.writeSystemTxt();
    My_Widget w;
    QCOMPARE(w.listBox()->names(), (QStringList {"..", "a-small", "b-big"}));
    QVERIFY(choose(w, "sort_menu", "BySize"));
    QCOMPARE(w.listBox()->names(), (QStringList {"..", "b-big", "a-small"}));
    QCOMPARE(Ini::read("Taxis"), QString("2"));
    QVERIFY(checked(w, "sort_menu", "BySize"));
    QVERIFY(!checked(w, "sort_menu", "ByName"));
    QVERIFY(choose(w, "sort_menu", "ByTime"));
    QCOMPARE(Ini::read("Taxis"), QString("1"));
    QVERIFY(checked(w, "sort_menu", "ByTime") && !checked(w, "sort_menu", "BySize"));
    QVERIFY(choose(w, "sort_menu", "ByName"));
    QCOMPARE(Ini::read("Taxis"), QString("0"));
    QCOMPARE(w.listBox()->names(), (QStringList {"..", "a-small", "b-big"}));
}

// The item flips the stored value, 0 to 1 and back to 0, and the rows follow without the folder
// being opened again.
void TestMainWindow::showHideToggles()
{
    PhoneTree tree;
    tree.createFile("mmc/mmca1/.secret");
    tree.createFile("mmc/mmca1/plain");
    tree.writeSystemTxt({{"Hide", "0"}});
    My_Widget w;
    QCOMPARE(w.listBox()->names(), (QStringList {"..", "plain"}));
    QVERIFY(choose(w, "system_menu", "Show/Hide  "));
    QCOMPARE(Ini::read("Hide"), QString("1"));
    QCOMPARE(w.listBox()->names(), (QStringList {"..", ".secret", "plain"}));
    QVERIFY(choose(w, "system_menu", "Show/Hide  "));
    QCOMPARE(Ini::read("Hide"), QString("0"));
    QCOMPARE(w.listBox()->names(), (QStringList {"..", "plain"}));
}

// The "x" row shows that the toggle goes by the stored value and not by the window's size: x
// counts as not "0", so the first choice stores 0 and the window stays normal, and the second
// stores 1 and fills the screen.
void TestMainWindow::fullScreen_data()
{
    QTest::addColumn<QString>("window"); // null: no such line in system.txt
    QTest::addColumn<bool>("fullAtStart");
    QTest::addColumn<QString>("storedAfterFirst");
    QTest::newRow("full screen at start") << "1" << true << "0";
    QTest::newRow("normal at start") << "0" << false << "1";
    QTest::newRow("other value") << "x" << false << "0";
}

void TestMainWindow::fullScreen()
{
    QFETCH(QString, window);
    QFETCH(bool, fullAtStart);
    QFETCH(QString, storedAfterFirst);
    PhoneTree tree;
    tree.writeSystemTxt({{"window", window}});
    const QRect full(0, 0, 240, 320);
    // The normal window leaves a strip above it and ends at the screen's bottom edge whatever the
    // button height: with a height of 30 it would start at y = 39 and be 281 high, and 39 + 281 =
    // 320.
    const QRect normal(0, UTIL_PushButton::defaultHeight() + 9, 240,
                       311 - UTIL_PushButton::defaultHeight());
    My_Widget w;
    w.show();
    QCOMPARE(w.geometry(), fullAtStart ? full : normal);
    QCOMPARE(checked(w, "system_menu", "Fullscrn"), fullAtStart);

    QVERIFY(choose(w, "system_menu", "Fullscrn"));
    const bool fullNow = storedAfterFirst == QLatin1String("1");
    QCOMPARE(Ini::read("window"), storedAfterFirst);
    QCOMPARE(w.geometry(), fullNow ? full : normal);
    QCOMPARE(checked(w, "system_menu", "Fullscrn"), fullNow);

    QVERIFY(choose(w, "system_menu", "Fullscrn"));
    QCOMPARE(Ini::read("window"), QString(fullNow ? "0" : "1"));
    QCOMPARE(w.geometry(), fullNow ? normal : full);
    // After two switches the list must still sit inside this window, not in one of its own.
    QCOMPARE(w.listBox()->parentWidget()->window(), &w);
}

// Setup changes the geometry and the check mark but not the setting: window stays "1", so the next
// start is full screen again.
void TestMainWindow::setupLeavesFullScreen()
{
    PhoneTree tree;
    tree.writeSystemTxt({{"window", "1"}});
    My_Widget w;
    w.show();
    QCOMPARE(w.geometry(), QRect(0, 0, 240, 320));
    QVERIFY(choose(w, "system_menu", "Setup   "));
    QCOMPARE(w.geometry(), My_Widget::normalGeometry());
    QVERIFY(!checked(w, "system_menu", "Fullscrn"));
    QCOMPARE(Ini::read("window"), QString("1"));
}

void TestMainWindow::folderSubmenu_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("folder");
    QTest::newRow("card") << "SD/MMC  "
                          << "mmc/mmca1";
    QTest::newRow("phone") << "Phone   "
                           << "diska";
    QTest::newRow("system") << "System  "
                            << "ezxlocal";
    QTest::newRow("setup") << "EzxSetup"
                           << "ezxlocal/download/appwrite/setup";
}

// The window starts in diska/start, which is none of the four targets. A menu item that did
// nothing would therefore be noticed.
void TestMainWindow::folderSubmenu()
{
    QFETCH(QString, item);
    QFETCH(QString, folder);
    PhoneTree tree;
    tree.createFile(folder + "/here.txt");
    tree.createDir("diska/start");
    tree.writeSystemTxt({{"File", tree.path("diska/start")}});
    My_Widget w;
    QCOMPARE(w.currentPath(), tree.path("diska/start"));
    QVERIFY(choose(w, "folder_menu", item));
    QCOMPARE(w.currentPath(), tree.path(folder));
    QVERIFY(w.listBox()->names().contains("here.txt"));
    QCOMPARE(Ini::read("File"), tree.path(folder));
}

void TestMainWindow::listingRules()
{
    PhoneTree tree;
    tree.createDir("mmc/mmca1/diskb");
    tree.createDir("mmc/mmca1/DiskB");
    tree.createFile("mmc/mmca1/z.txt", QByteArray(5000, 'x'));
    tree.writeSystemTxt({{"Taxis", "2"}});
    My_Widget w;
    // "diskb" is left out and "DiskB" stays, so the rule goes by exact case. z.txt with its 5000
    // bytes also stays behind ".." and the folder although the order is by size.
    QCOMPARE(w.listBox()->names(), (QStringList {"..", "DiskB", "z.txt"}));

    // ".." from the card stores the cleaned parent; ".." stays first there too.
    w.qListBox("..");
    QCOMPARE(w.currentPath(), tree.path("mmc"));
    QCOMPARE(Ini::read("File"), tree.path("mmc"));
    QCOMPARE(w.listBox()->names(), (QStringList {"..", "mmca1"}));
    // Relative to mmc this goes into mmca1, stays, goes up, and enters mmca1 again; the stored
    // path must be the plain result without dots or doubled slashes.
    w.qListBox("mmca1/./../mmca1//");
    QCOMPARE(Ini::read("File"), tree.path("mmc/mmca1"));

    w.qListBox("/");
    QCOMPARE(w.currentPath(), QString("/"));
    // The root has no parent, so it has no ".." row, and row 0 is its first real entry. Code that
    // takes row 0 for ".." would be wrong here.
    QVERIFY(!w.listBox()->names().contains(".."));
    QCOMPARE(Ini::read("File"), QString("/"));
    QCOMPARE(w.listBox()->currentItem(), 0);
    // Going up from the root stays at the root.
    w.qListBox("/../..");
    QCOMPARE(w.currentPath(), QString("/"));
    w.qListBox(tree.path("mmc/../diska/./"));
    QCOMPARE(w.currentPath(), tree.path("diska"));
}

void TestMainWindow::dollarInNames()
{
    PhoneTree tree;
    tree.createFile("mmc/mmca1/price$5.txt");
    tree.createFile("mmc/mmca1/$");
    tree.createDir("mmc/mmca1/a$b$");
    tree.writeSystemTxt();
    My_Widget w;
    QCOMPARE(w.listBox()->names(), (QStringList {"..", "a$b$", "$", "price$5.txt"}));
    // Four rows for four names: a "$" neither splits a name into two rows nor makes one vanish.
    QCOMPARE(w.listBox()->count(), 4);
    // Row 1 is the folder, right after "..". Opening it has to use the full name, both "$"
    // included.
    w.listBox()->setCurrentItem(1);
    w.Open();
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1/a$b$"));
}

void TestMainWindow::fshell()
{
    PhoneTree tree;
    tree.createDir("diska/other");
    tree.writeSystemTxt();
    My_Widget w;
    // Created after the window has listed the folder, so the file can appear only if Fshell()
    // reads the folder again. An empty argument means the current folder; a path changes to that
    // folder.
    tree.createFile("mmc/mmca1/late.txt");
    w.Fshell(QString());
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
    QCOMPARE(w.listBox()->names(), (QStringList {"..", "late.txt"}));
    w.Fshell(tree.path("diska/other"));
    QCOMPARE(w.currentPath(), tree.path("diska/other"));
}

void TestMainWindow::aboutNamesVersion()
{
    PhoneTree tree;
    tree.writeSystemTxt();
    My_Widget w;
    // Empties the list of requests, so the size of 1 below counts the About box alone. The handler
    // is set again after it.
    ModalSeam::clear();
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, QString()}; });
    QVERIFY(choose(w, "main_menu", "About    "));
    QCOMPARE(ModalSeam::asked().size(), 1);
    const ModalRequest r = ModalSeam::asked().first();
    QCOMPARE(r.kind, QString("message"));
    QVERIFY(r.text.contains("Tarnel"));
    QVERIFY(r.text.contains("V1.0"));
    QCOMPARE(r.icon, QString("Dialog_Exclamatory_Mark.gif"));
    QCOMPARE(r.buttons, QStringList {"OK   "});
}

// What a menu shows for an item's text: "&&" is one "&", a lone "&" marks a shortcut and
// is not shown, and a tab starts a second column.
static QString shownInMenu(const QString &text)
{
    QString shown;
    // Turns "Tom && Jerry" into "Tom & Jerry" and "&&&&x&&" into "&&x&". The "<column>" mark
    // appears in no expected label, so a tab that reaches the menu unchanged makes the comparison
    // fail instead of passing as a blank.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\t')
            return shown + "<column>" + text.mid(i + 1);
        if (text.at(i) != '&')
            shown += text.at(i);
        else if (i + 1 < text.size() && text.at(i + 1) == '&')
            shown += text.at(++i);
    }
    return shown;
}

void TestMainWindow::extras_data()
{
    QTest::addColumn<QByteArray>("software"); // null: no file
    QTest::addColumn<QStringList>("items");
    QByteArray twelve;
    QStringList ten;
    // Tool 0 to Tool 11 go into the file, but only Tool 0 to Tool 9 are expected: lines after the
    // tenth give no item.
    for (int i = 0; i < 12; ++i) {
        twelve += "Tool " + QByteArray::number(i) + "::tool" + QByteArray::number(i) + "\r\n";
        if (i < 10)
            ten << QString("Tool %1").arg(i);
    }
    QTest::newRow("twelve lines give ten") << twelve << ten;
    // The empty line keeps its place, so an item's position still equals its line: "Third" is item
    // 2, not 1.
    QTest::newRow("empty line gives an empty item")
        << QByteArray("First::a\r\n\r\nThird::c\r\n") << QStringList {"First", "", "Third"};
    QTest::newRow("label only") << QByteArray("Label\n") << QStringList {"Label"};
    QTest::newRow("no file") << QByteArray() << QStringList();
    QTest::newRow("UTF-8 as written")
        << QByteArray("M\xc3\xbasica::a\r\n\xe9\x9f\xb3\xe4\xb9\x90::b\r\n")
        << QStringList {QString::fromUtf8("M\xc3\xbasica"),
                        QString::fromUtf8("\xe9\x9f\xb3\xe4\xb9\x90")};
    QTest::newRow("& stays, a tab is a blank") << QByteArray("Tom & Jerry\tfun::a\r\n&&x&::b\r\n")
                                               << QStringList {"Tom & Jerry fun", "&&x&"};
    // A lone byte E9 is no valid UTF-8 and comes out as the replacement character U+FFFD, whose
    // own bytes are EF BF BD. The rest of the label survives.
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("caf\xe9::a\r\n") << QStringList {QString::fromUtf8("caf\xef\xbf\xbd")};
}

void TestMainWindow::extras()
{
    QFETCH(QByteArray, software);
    QFETCH(QStringList, items);
    PhoneTree tree;
    tree.writeSystemTxt();
    // isNull() and not isEmpty(), so that a missing file stays distinct from one with no content.
    if (!software.isNull())
        tree.writeAppFile("software.txt", software);
    My_Widget w;
    QPopupMenu *m = menu(w, "extras_menu");
    QStringList shown;
    // The action's raw text still has its "&" doubled, so it is compared as the user would see it.
    for (int i = 0; i < m->count(); ++i)
        shown << shownInMenu(m->actionFor(m->idAt(i))->text());
    QCOMPARE(shown, items);
}

void TestMainWindow::extrasRun_data()
{
    // "@" is the application folder, "^" the phone tree's root.
    QTest::addColumn<QByteArray>("software");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("row"); // the current row when the item is chosen
    QTest::addColumn<QString>("appFolder"); // under the root; "" the usual one
    QTest::addColumn<QStringList>("args"); // what the program got, one line each
    QTest::addColumn<QStringList>("notices"); // question and done text, or the failure

    const QString file = "a b'c.txt";
    // A successful run gives two notices, the question before it and the done text after it, both
    // with the line's label.
    const QStringList asked {"You want  [Sizes ", "[Sizes]All done!  "};
    QTest::newRow("absolute program, a file row")
        << QByteArray("Sizes::^/bin/tool.sh\r\n") << 0 << file << "" << QStringList {"-d", file}
        << asked;
    QTest::newRow("relative program")
        << QByteArray("Sizes::tool.sh\r\n") << 0 << file << "" << QStringList {"-d", file} << asked;
    QTest::newRow("relative program with an option")
        << QByteArray("Sizes::tool.sh --all\r\n") << 0 << file << ""
        << QStringList {"--all", "-d", file} << asked;
    // On the ".." row there is no entry to hand over, so the program gets no arguments at all, not
    // even an empty one.
    QTest::newRow("the .. row: no -d") << QByteArray("Sizes::tool.sh\r\n") << 0 << ".."
                                       << "" << QStringList {} << asked;
    QTest::newRow("a folder row") << QByteArray("Sizes::tool.sh\r\n") << 0 << "Sub"
                                  << "" << QStringList {"-d", "Sub"} << asked;
    // If the name passed through a shell unquoted, the part in $( ) would run and the quotes would
    // vanish. The program must get it as one argument, letter for letter.
    QTest::newRow("row name with quotes and $( )")
        << QByteArray("Sizes::tool.sh\r\n") << 0 << "it's $(touch MARK) \"q\".txt"
        << "" << QStringList {"-d", "it's $(touch MARK) \"q\".txt"} << asked;
    // first.sh is not created anywhere, so running the wrong line would give a failure instead of
    // the done text.
    QTest::newRow("the second line")
        << QByteArray("First::first.sh\r\nSecond::tool.sh\r\n") << 1 << file << ""
        << QStringList {"-d", file} << QStringList {"You want  [Second ", "[Second]All done!  "};
    QTest::newRow("UTF-8 label") << QByteArray("M\xc3\xbasica::tool.sh\r\n") << 0 << ".."
                                 << "" << QStringList {}
                                 << QStringList {QString::fromUtf8("You want  [M\xc3\xbasica "),
                                                 QString::fromUtf8("[M\xc3\xbasica]All done!  ")};
    QTest::newRow("application folder with blanks")
        << QByteArray("Sizes::tool.sh\r\n") << 0 << file << "my 'apps'" << QStringList {"-d", file}
        << asked;
    // Without "::" the line has a label but no program: choosing it neither asks nor runs
    // anything.
    QTest::newRow("a line without ::")
        << QByteArray("Sizes tool.sh\r\n") << 0 << file << "" << QStringList() << QStringList();
    // The single notice shows that a missing program is reported before the question is asked, and
    // that a relative name is looked up in the application folder.
    QTest::newRow("program missing")
        << QByteArray("Sizes::gone.sh\r\n") << 0 << file << "" << QStringList()
        << QStringList {"Failed: @/gone.sh: No such file or directory"};
    // Here the question comes first. The text of the failure is what the program wrote to its
    // error output.
    QTest::newRow("program fails")
        << QByteArray("Sizes::fails.sh\r\n") << 0 << file << "" << QStringList()
        << QStringList {"You want  [Sizes ", "Failed: it went wrong"};
}

// The extras run for real: the program of the chosen line, with the row's name.
void TestMainWindow::extrasRun()
{
    QFETCH(QByteArray, software);
    QFETCH(int, item);
    QFETCH(QString, row);
    QFETCH(QString, appFolder);
    QFETCH(QStringList, args);
    QFETCH(QStringList, notices);
    PhoneTree tree;
    // init() installed a recorder for shell commands; it is taken out so that the programs really
    // start.
    Shell::setRecorder(nullptr);
    // The current folder is the application folder, so it has to change before the programs and
    // settings are put there and before the window is built.
    if (!appFolder.isEmpty())
        QVERIFY(QDir::setCurrent(tree.createDir(appFolder)));
    const QString app = QDir::currentPath();
    const QString log = tree.path("log");
    const QByteArray logger = argumentLogger(log);
    // The same logger lies in two places: the application folder for the relative names and bin
    // for the absolute one.
    makeProgram(app + "/tool.sh", logger);
    makeProgram(tree.path("bin/tool.sh"), logger);
    makeProgram(app + "/fails.sh", "#!/bin/sh\necho 'it went wrong' >&2\nexit 3\n");
    tree.createDir("mmc/mmca1/Sub");
    // ".." needs no entry and "Sub" was just made as a folder; any other row is created as a file.
    if (row != ".." && row != "Sub")
        tree.createFile("mmc/mmca1/" + row);
    tree.writeSystemTxt();
    // copy() does not overwrite. Where the target already exists it returns false and leaves the
    // file as it is, which is why the result is not checked.
    QFile::copy(tree.appDir() + "/system.txt", app + "/system.txt");
    software.replace("^", tree.root().toUtf8());
    QFile f(app + "/software.txt");
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(software) == software.size());
    // Closing flushes the text to disk before the window reads it.
    f.close();

    My_Widget w;
    w.listBox()->setCurrentItem(int(w.listBox()->names().indexOf(row)));
    // A name missing from the list would give row -1 above; this stops the test before a program
    // runs with the wrong row.
    QCOMPARE(w.listBox()->Istr(), row);
    QPopupMenu *m = menu(w, "extras_menu");
    ModalSeam::clear();
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, QString()}; });
    m->actionFor(m->idAt(item))->trigger();

    QStringList shown;
    for (const ModalRequest &r : ModalSeam::asked())
        shown << r.text;
    // The table cannot know the application folder, so "@" is filled in here: "@/gone.sh" becomes
    // the full path in the message.
    for (QString &n : notices)
        n.replace("@", app);
    QCOMPARE(shown, notices);
    // The program writes one line per argument: a run without any leaves an empty log.
    QFile l(log);
    // The log must exist exactly when the second notice is the done text. value(1) gives an empty
    // string for a list of none or one, so those rows expect no log.
    QCOMPARE(l.exists(), notices.value(1).endsWith("All done!  "));
    // The arguments "-d" and "Sub" make the log "-d", line end, "Sub", line end. An empty list
    // expects an empty file, since join() plus a line end would wrongly ask for one blank line.
    if (l.open(QIODevice::ReadOnly))
        QCOMPARE(QString::fromUtf8(l.readAll()), args.isEmpty() ? "" : args.join('\n') + '\n');
    QVERIFY(!QFile::exists(app + "/MARK"));
}

void TestMainWindow::softKeys()
{
    PhoneTree tree;
    tree.writeSystemTxt();
    My_Widget w;
    auto *cst = w.findChild<UTIL_CST *>();
    QVERIFY(cst);
    QCOMPARE(cst->getMidBtn()->text(), QString("Menu "));
    QCOMPARE(w.getCSTWidget(), cst);
    QCOMPARE(w.getContentWidget(), w.listBox());
    auto *clock = w.findChild<QTimer *>("clock_timer");
    QVERIFY(clock && clock->isActive());
    // 60000 ms: the clock ticks once a minute.
    QCOMPARE(clock->interval(), 60000);
    auto *press = w.findChild<QTimer *>("press_timer");
    // The press timer exists from the start but must not run while nothing is pressed.
    QVERIFY(press && !press->isActive());
    // The right soft key quits the program at once.
    QTimer::singleShot(0, cst->getRightBtn(), &QPushButton::click);
    // A way out if the key does not quit: after 2 seconds the loop ends with code 7, so the
    // comparison with 0 fails instead of the test hanging. The click itself is queued and happens
    // once exec() runs.
    QTimer::singleShot(2000, qApp, [] { QCoreApplication::exit(7); });
    QCOMPARE(qApp->exec(), 0);
}

void TestMainWindow::screenshots()
{
    // Without the variable the test is skipped, not failed, so ordinary runs write no pictures.
    if (qEnvironmentVariableIsEmpty("TARNEL_SCREENSHOT_DIR"))
        QSKIP("set TARNEL_SCREENSHOT_DIR to take the screenshots");
    PhoneTree tree;
    for (const char *d : {"Music", "Pictures", "Documents", "Ebooks", "mmc"})
        tree.createDir(QString("mmc/mmca1/") + d);
    for (const char *f :
         {"song.mp3", "holiday.jpg", "clip.3gp", "game.jar", "notes.txt", "backup.tar.gz"})
        tree.createFile(QString("mmc/mmca1/") + f, "x");
    tree.writeSystemTxt();
    ModalSeam::clear();
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // At most five folders follow ".." and six files come after them, so row 7 is a file, and
    // isOpen() then brings the menus to the state for a file.
    w.listBox()->setCurrentItem(7);
    w.isOpen();
    QVERIFY(!savePhoneScreen("filemanager-main").isEmpty());

    // A soft key's menu opens just above the key, as on the phone's screen.
    auto *cst = w.findChild<UTIL_CST *>();
    const std::pair<ZPushButton *, const char *> keys[] = {
        {cst->getMidBtn(), "filemanager-file-menu"}, {cst->getLeftBtn(), "filemanager-main-menu"}};
    for (const auto &[button, shot] : keys) {
        QPopupMenu *m = button->popup();
        // The menu's top is placed its own height above the key: a menu 100 pixels high starts 100
        // pixels above the key's top edge and so ends right there.
        m->popup(button->mapToGlobal(QPoint(0, -m->sizeHint().height())));
        QVERIFY(QTest::qWaitForWindowExposed(m));
        QVERIFY(!savePhoneScreen(shot).isEmpty());
        // Hidden again so that it does not show up in the next picture.
        m->hide();
    }

    QPopupMenu *item = menu(w, "item_menu");
    item->popup(QPoint(120, 50));
    QVERIFY(QTest::qWaitForWindowExposed(item));
    savePhoneScreen("filemanager-item-menu");
    item->hide();

    QVERIFY(choose(w, "system_menu", "Fullscrn"));
    // The new geometry may arrive through the event loop, so it is waited for before the picture
    // is taken.
    QTRY_COMPARE(w.geometry(), QRect(0, 0, 240, 320));
    savePhoneScreen("filemanager-fullscreen");
}

// Supplies the program's main() for this class. As the class with Q_OBJECT is declared in this
// source file, its moc output has to be included below or the program does not link.
TARNEL_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
