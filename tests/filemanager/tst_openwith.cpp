/*
 * Tests the open-with chooser by itself through F_Dialog::getDirectory(), and then the whole path
 * from the "OpenWith " menu item to a started program and a new line in setup.txt. The chooser's
 * rows are four built-in programs followed by those read from two database files in the phone
 * tree, so these files are written before the dialog opens. Dialogs block their caller:
 * ModalDriver works the real one from inside its event loop, while the window tests mostly let a
 * ModalSeam handler answer in its place. cleanup() removes handler and recorder, so a test without
 * a recorder uses the real shell.
 */
#include "f_dialog.h"
#include "fmtestutil.h"
#include "modaldriver.h"
#include "modalseam.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "phonescreen.h"
#include "phonetree.h"
#include "settings.h"
#include "shell.h"
#include "sotr_listbox.h"
#include "tarneltest.h"
#include "testbytes.h"

#include <QDir>
#include <QFile>
#include <QScreen>

using namespace FmTest;

namespace {

const char *InstalledDB = "ezxlocal/download/appwrite/am/InstalledDB";
const char *PlugCardDB = "mmc/mmca1/.system/java/PlugCardDB";
// Rows 0 to 3 of the chooser, so the first program from a database is row 4. The names are padded
// with blanks to 11 characters and are compared with the padding, so it has to be kept.
const QStringList BuiltIns {"Notepad    ", "Realplayer ", "Viewer     ", "Browser    "};

// "@" in a text stands for the phone tree's root.
QString rooted(QString text, const PhoneTree &tree)
{
    return text.replace("@", tree.root());
}

// A real tap on a row of a list box.
void tapRow(UTIL_ListBox *list, int row)
{
    list->setTopItem(row);
    // Uses the top row the list really took, which may differ from the requested one when the list
    // cannot scroll that far.
    const int y = (row - list->topItem()) * list->itemHeight() + list->itemHeight() / 2;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(60, y));
}

} // namespace

// The open-with chooser and the main window's "OpenWith ".
class TestOpenWith : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void chooser_data();
    void chooser();
    void chooserCancel();
    void chooserCentreKey();
    void chooserRowsPainted();
    void openWithThenTap_data();
    void openWithThenTap();
    void openWithRefused_data();
    void openWithRefused();
    void screenshot();
};

void TestOpenWith::cleanup()
{
    ModalSeam::clear();
    Shell::setRecorder(nullptr);
}

void TestOpenWith::chooser_data()
{
    // A null array and an empty one differ here: null leaves the file out of the tree, while an
    // empty array would create a file without entries.
    QTest::addColumn<QByteArray>("installed"); // null: no such file
    QTest::addColumn<QByteArray>("plugCard");
    QTest::addColumn<QStringList>("added"); // names after the built-in ones
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("command"); // "@" is the phone tree's root

    const QByteArray game("Directory = mygame\nName = My Game\nExec = mygame.lin\nuid\n");
    QTest::newRow("no databases") << QByteArray() << QByteArray() << QStringList() << "Viewer     "
                                  << "'@/usr/language/preloadapps/qtapps/ifv/ifv-app'";
    QTest::newRow("built-in browser")
        << QByteArray() << QByteArray() << QStringList() << "Browser    "
        << "'@/usr/SYSqtapp/opera/launcher'";
    QTest::newRow("a section") << game << QByteArray() << QStringList {"My Game"} << "My Game"
                               << "'@/mmc/mmca1/.system/QTDownLoad/mygame/mygame.lin'";
    QTest::newRow("both databases, in order")
        << game << QByteArray("Directory = other\nName = Other\nExec = o.lin\nuid\n")
        << QStringList {"My Game", "Other"} << "Other"
        << "'@/mmc/mmca1/.system/QTDownLoad/other/o.lin'";
    QTest::newRow("only the card's database")
        << QByteArray() << game << QStringList {"My Game"} << "My Game"
        << "'@/mmc/mmca1/.system/QTDownLoad/mygame/mygame.lin'";
    // The line "uid" decides the place. Without it the program is looked for under diska, with it
    // under mmc/mmca1, as the rows above show.
    QTest::newRow("without uid: the phone memory's folder")
        << QByteArray("Directory = p\nName = P\nExec = p.lin\n") << QByteArray()
        << QStringList {"P"} << "P"
        << "'@/diska/.system/QTDownLoad/p/p.lin'";
    // The directory is an absolute path on the card instead of a plain folder name. The row is
    // listed like the others, but choosing it gives the text "0" in place of a command.
    QTest::newRow("a program on the card cannot start")
        << QByteArray("Directory = /mmc/mmca1/j\nName = J\nExec = j.jar\nuid\n") << QByteArray()
        << QStringList {"J"} << "J"
        << "0";
    // Three sections give a single new row. The folder of 16 characters adds none, and neither
    // does the section written without blanks around "=". The section for "a" is listed, but its
    // name after AllPosition is not taken, so the row has an empty name and its command ends at
    // the folder's slash. The "uid" of the first section does not carry over: the command points
    // to diska.
    QTest::newRow("16-character folder, after AllPosition, = without blanks")
        << QByteArray("Directory = abcdefghijklmnop\nName = Long\nExec = l\nuid\n"
                      "Directory = a\nAllPosition\nName = X\n"
                      "Directory=b\nName=B\n")
        << QByteArray() << QStringList {""} << ""
        << "'@/diska/.system/QTDownLoad/a/'";
    // The incomplete entry keeps its own row, and the next one still gets its own folder and
    // program. Were the values collected in separate lists, the missing Exec would shift
    // second.lin to First.
    QTest::newRow("an entry missing Exec, then a complete one")
        << QByteArray("Directory = first\nName = First\nuid\n"
                      "Directory = second\nName = Second\nExec = second.lin\nuid\n")
        << QByteArray() << QStringList {"First", "Second"} << "Second"
        << "'@/mmc/mmca1/.system/QTDownLoad/second/second.lin'";
    // The whole path is wrapped in single quotes, and the quote inside the name is written as '\''
    // : close, escaped quote, open again. The "$(" and ";" are then plain characters to the shell.
    QTest::newRow("hostile Exec is one word")
        << QByteArray("Directory = evil\nName = Evil\nExec = it's $(touch MARK); x\nuid\n")
        << QByteArray() << QStringList {"Evil"} << "Evil"
        << "'@/mmc/mmca1/.system/QTDownLoad/evil/it'\\''s $(touch MARK); x'";
}

// The real dialog: its rows, a tap on one and OK.
void TestOpenWith::chooser()
{
    QFETCH(QByteArray, installed);
    QFETCH(QByteArray, plugCard);
    QFETCH(QStringList, added);
    QFETCH(QString, pick);
    QFETCH(QString, command);
    PhoneTree tree;
    if (!installed.isNull())
        tree.createFile(InstalledDB, installed);
    if (!plugCard.isNull())
        tree.createFile(PlugCardDB, plugCard);
    QStringList names;
    QSize size;
    // The step is set up before getDirectory() is called, because that call returns when the
    // dialog has closed. The results go into locals of this function by reference, which outlive
    // the dialog.
    ModalDriver driver({[&](QWidget *dialog) {
        auto *list = dialog->findChild<Sotr_ListBox *>();
        QVERIFY(list);
        size = dialog->size();
        for (const OpenWithEntry &e : list->entries())
            names << e.name;
        QCOMPARE(list->count(), names.size());
        // Taking the last match picks the added row if a database name should equal a built-in
        // one. The row with the empty name is found this way too, as names are compared whole.
        tapRow(list, int(names.lastIndexOf(pick)));
        QVERIFY(ModalDriver::press(dialog, "OK   "));
    }});
    const QString result = F_Dialog::getDirectory();
    // Proves that the step really ran. Without it, a dialog that never appeared would show up just
    // as odd values in the comparisons below.
    QVERIFY(driver.finished());
    QCOMPARE(names, BuiltIns + added);
    QCOMPARE(result, rooted(command, tree));
    QCOMPARE(size, QSize(220, 240));
}

void TestOpenWith::chooserCancel()
{
    PhoneTree tree;
    tree.createFile(InstalledDB, "Directory = g\nName = G\nExec = g.lin\nuid\n");
    ModalDriver driver({[](QWidget *dialog) {
        // Row 4 is the added program G. Something valid is chosen before Cancel, so the null
        // result shows that Cancel discards the choice.
        tapRow(dialog->findChild<Sotr_ListBox *>(), 4);
        QVERIFY(ModalDriver::press(dialog, "Cancel"));
    }});
    // Null is how Cancel differs from the "0" returned for a program that cannot be started.
    QVERIFY(F_Dialog::getDirectory().isNull());
    QVERIFY(driver.finished());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestOpenWith::chooserCentreKey()
{
    // The joystick: down twice from the first row, then the centre key chooses.
    PhoneTree tree;
    ModalDriver driver({[](QWidget *dialog) {
        auto *list = dialog->findChild<Sotr_ListBox *>();
        QCOMPARE(list->currentItem(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        // Return is sent to the list itself and must close the dialog with the choice made; OK is
        // not pressed here.
        QTest::keyClick(list, Qt::Key_Return);
    }});
    QCOMPARE(F_Dialog::getDirectory(),
             Shell::word(tree.path("usr/language/preloadapps/qtapps/ifv/ifv-app")));
}

void TestOpenWith::chooserRowsPainted()
{
    // Every row shows the same icon at (5, 0) and its name from x = 35.
    PhoneTree tree;
    // Neither entry has an Exec, which does not keep it from being listed. One name is wide and
    // one narrow: centred text would begin at clearly different places, left-aligned text at
    // nearly the same one.
    tree.createFile(InstalledDB, "Directory = a\nName = WWWW\nuid\nDirectory = b\nName = i\n");
    QImage shot;
    int rowHeight = 0, rows = 0;
    ModalDriver driver({[&](QWidget *dialog) {
        auto *list = dialog->findChild<Sotr_ListBox *>();
        rowHeight = list->itemHeight();
        rows = list->count();
        // Lets pending paint events run before the picture is taken.
        QTest::qWait(30);
        shot = list->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(ModalDriver::press(dialog, "Cancel"));
    }});
    F_Dialog::getDirectory();
    QCOMPARE(rows, 6);
    // A pixel counts as drawn if it differs from one near the top left corner of the same row.
    // Comparing within the row makes this work whatever background colour the row has.
    const auto ink = [&](int row, int x, int y) {
        return shot.pixel(x, row * rowHeight + y) != shot.pixel(1, row * rowHeight + 1);
    };
    // The same icon on the same background gives the same pixels: rows of one parity that
    // are not current.
    const auto icon = [&](int row) { return shot.copy(5, row * rowHeight, 16, 16); };
    // Counts the drawn pixels in the 16 by 16 icon area of row 1, since row 0 is the current one.
    // More than 20 of 256 shows that an icon is there; otherwise equal but empty areas would pass
    // the comparison below.
    int inked = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 5; x < 21; ++x)
            inked += ink(1, x, y);
    QVERIFY(inked > 20);
    // Rows 3, 4 and 5 are compared with 1, 2 and 3, two rows up, so that both have the same
    // background. The search for text starts at x = 21, just right of the icon, and skips two
    // pixels at the top and bottom of the row.
    for (int row = 1; row < rows; ++row) {
        if (row >= 3)
            QCOMPARE(icon(row), icon(row - 2));
        int firstText = -1;
        for (int x = 21; x < shot.width() && firstText < 0; ++x)
            for (int y = 2; y < rowHeight - 2 && firstText < 0; ++y)
                if (ink(row, x, y))
                    firstText = x;
        // A few pixels are allowed past 35 because letters may leave some space at their left
        // edge. If no text was found the value is still -1, which fails as well.
        QVERIFY2(firstText >= 35 && firstText <= 38, qPrintable(QString::number(firstText)));
    }
}

void TestOpenWith::openWithThenTap_data()
{
    QTest::addColumn<QString>("exec"); // the program's file name in its folder
    QTest::addColumn<QString>("file"); // tapped after another file of the same type
    QTest::newRow("plain") << "player.lin"
                           << "b.mp3";
    QTest::newRow("hostile program and file names") << "it's $(touch MARK); x"
                                                    << "b'; touch MARK; '.MP3";
}

// Open-with starts the chosen program for the file and records it: a tap on another file
// of that type starts it again, with nothing of the names run as commands.
void TestOpenWith::openWithThenTap()
{
    QFETCH(QString, exec);
    QFETCH(QString, file);
    PhoneTree tree;
    const QString log = tree.path("log");
    // This program writes its arguments to the log, one a line, so the test can see exactly how
    // the shell split the command.
    const QString program
        = makeProgram(tree.path("mmc/mmca1/.system/QTDownLoad/app/" + exec), argumentLogger(log));
    tree.createFile(InstalledDB,
                    "Directory = app\nName = My Player\nExec = " + exec.toUtf8() + "\nuid\n");
    const QString a = tree.createFile("mmc/mmca1/a.mp3");
    const QString b = tree.createFile("mmc/mmca1/" + file);
    tree.writeSystemTxt();
    tree.writeAppFile("setup.txt", "txt::/bin/true\r\n");
    // The handler answers the chooser with the name of a row, not with a command, so the lookup of
    // the program is still part of the test.
    ModalSeam::setHandler([](const ModalRequest &r) {
        return ModalAnswer {0, r.kind == "openwith" ? QString("My Player") : QString()};
    });
    My_Widget w;
    w.listBox()->setCurrentItem(int(w.listBox()->names().indexOf("a.mp3")));
    w.isOpen();
    QVERIFY(choose(w, "item_menu", "OpenWith "));
    // The first start runs in the background, so the log may appear a little later and is polled
    // for. The second start, through the recorded opener, is waited for by Open(), and its result
    // can be compared at once.
    QTRY_COMPARE(readBytes(log), "-d\n" + a.toUtf8() + "\n");
    // The new line goes after the existing one, which stays as it was. The key is the lower-case
    // extension, and the program is stored as a shell word, so it can be put in a command later
    // without further quoting.
    QCOMPARE(tree.readAppFile("setup.txt"),
             "txt::/bin/true\r\nmp3::" + Shell::word(program).toUtf8() + "\r\n");

    w.listBox()->setCurrentItem(int(w.listBox()->names().indexOf(file)));
    w.Open();
    QCOMPARE(readBytes(log), "-d\n" + a.toUtf8() + "\n-d\n" + b.toUtf8() + "\n");
    QStringList kinds;
    for (const ModalRequest &r : ModalSeam::asked())
        kinds << r.kind;
    QCOMPARE(kinds, QStringList {"openwith"}); // asked once, and no notice
    // A relative "touch MARK" would write into the working directory of the command, so the
    // folders it might have been are checked: the application's, the opened one and the tree's
    // root.
    for (const QString &folder : {tree.appDir(), tree.path("mmc/mmca1"), tree.root()})
        QVERIFY(!QFile::exists(folder + "/MARK"));
}

void TestOpenWith::openWithRefused_data()
{
    QTest::addColumn<QString>("pick"); // null: Cancel
    QTest::addColumn<int>("program"); // 0 none, 1 executable, 2 not executable
    QTest::addColumn<bool>("setupTxt");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("notice"); // "" none; "@" is the tree's root
    const QString folder = "@/mmc/mmca1/.system/QTDownLoad/app/run.lin";
    QTest::newRow("cancel") << QString() << 1 << true << false << "";
    QTest::newRow("program missing")
        << "App" << 0 << true << false << "Failed: " + folder + ": No such file or directory";
    QTest::newRow("program not executable")
        << "App" << 2 << true << false << "Failed: " + folder + ": Permission denied";
    // The built-in rows are listed whether or not their program exists on the phone, so a missing
    // one is found out when it is to be started.
    QTest::newRow("built-in program not on this phone")
        << "Notepad    " << 1 << true << false
        << "Failed: @/usr/SYSqtapp/notepad/notepad: No such file or directory";
    QTest::newRow("program on the card")
        << "Card" << 1 << true << false << "Cant open JAVA program";
    // The start does not depend on the recording. With no setup.txt the program still runs, and
    // the file must not be created on the way.
    QTest::newRow("no setup.txt: started, not recorded") << "App" << 1 << false << true << "";
}

// Nothing that cannot start is started or recorded as the opener.
void TestOpenWith::openWithRefused()
{
    QFETCH(QString, pick);
    QFETCH(int, program);
    QFETCH(bool, setupTxt);
    QFETCH(bool, runs);
    QFETCH(QString, notice);
    PhoneTree tree;
    const QString path = tree.path("mmc/mmca1/.system/QTDownLoad/app/run.lin");
    if (program > 0)
        makeProgram(path);
    // makeProgram() creates an executable file, so the permissions are cut down to read and write
    // afterwards for this case.
    if (program == 2)
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    tree.createFile(InstalledDB,
                    "Directory = app\nName = App\nExec = run.lin\nuid\n"
                    "Directory = /mmc/mmca1/c\nName = Card\nExec = c.lin\nuid\n");
    const QString song = tree.createFile("mmc/mmca1/song.ogg");
    tree.writeSystemTxt();
    const QByteArray setup("mp3::/bin/true\r\n");
    if (setupTxt)
        tree.writeAppFile("setup.txt", setup);
    QStringList ran;
    Shell::setRecorder([&](const QString &c) {
        ran << c;
        return false;
    });
    ModalSeam::setHandler([&](const ModalRequest &r) {
        // A null pick is what a cancelled chooser returns. Notices get the same null text, so they
        // are closed without a choice.
        return ModalAnswer {0, r.kind == "openwith" ? pick : QString()};
    });
    My_Widget w;
    w.listBox()->setCurrentItem(int(w.listBox()->names().indexOf("song.ogg")));
    w.isOpen();
    QVERIFY(choose(w, "item_menu", "OpenWith "));
    QStringList notices;
    // The chooser's own request is left out, so the list holds just the notices. After Cancel it
    // must be empty.
    for (const ModalRequest &r : ModalSeam::asked())
        if (r.kind != "openwith")
            notices << r.text;
    QCOMPARE(notices, notice.isEmpty() ? QStringList() : QStringList {rooted(notice, tree)});
    // The background start shows as " &" at the end. A line recorded in setup.txt does not carry
    // it.
    QCOMPARE(ran,
             runs ? QStringList {Shell::word(path) + " -d " + Shell::word(song) + " &"}
                  : QStringList());
    // The old contents must be unchanged byte for byte, so a refused or cancelled choice leaves no
    // line for ogg behind.
    if (setupTxt)
        QCOMPARE(tree.readAppFile("setup.txt"), setup);
    else
        QVERIFY(!QFile::exists(tree.appDir() + "/setup.txt"));
}

void TestOpenWith::screenshot()
{
    // Skipped unless a target folder is given, since an ordinary run has nowhere to put the
    // pictures.
    if (qEnvironmentVariableIsEmpty("TARNEL_SCREENSHOT_DIR"))
        QSKIP("set TARNEL_SCREENSHOT_DIR to take the screenshots");
    PhoneTree tree;
    tree.createFile("mmc/mmca1/song.mp3");
    tree.createFile(InstalledDB,
                    "Directory = snake\nName = Snake\nExec = snake.lin\nuid\n"
                    "Directory = radio\nName = FM Radio\nExec = radio.lin\nuid\n");
    tree.createFile(PlugCardDB,
                    QByteArray("Directory = m\nName = M\xc3\x83\xc2\xbasica\nExec = "
                               "m.lin\nuid\n"));
    tree.writeSystemTxt();
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QString shot;
    ModalDriver driver({[&](QWidget *dialog) {
        QTest::qWait(50);
        // The intersection equals the frame exactly when the frame lies wholly inside the 240 by
        // 320 screen. The frame geometry is used so that a window border counts too.
        QVERIFY(dialog->frameGeometry().intersected(QRect(0, 0, 240, 320))
                == dialog->frameGeometry());
        shot = savePhoneScreen("openwith-chooser");
        QVERIFY(ModalDriver::press(dialog, "Cancel"));
    }});
    w.listBox()->setCurrentItem(1);
    w.isOpen();
    QVERIFY(choose(w, "item_menu", "OpenWith "));
    // shot is filled inside the driver's step, so an empty value means that the chooser never
    // opened or that no picture was saved.
    QVERIFY(!shot.isEmpty());
}

TARNEL_TEST_MAIN(TestOpenWith)
#include "tst_openwith.moc"
