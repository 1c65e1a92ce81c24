/*
 * Drives the multi-select window F_File_6_N with taps, key presses and menu choices, and checks
 * its rows, its ticks, its painting and the signal it emits. Each test first lays out a folder in
 * a PhoneTree and writes the settings there, and only then constructs Shown, which opens the
 * window on that folder and records onNeedGUI from the start. Ticks are compared as a string with
 * one character per row, "x" for ticked and "." for not, so ".x.x" means rows 1 and 3. The data
 * functions supply rows of input and expected result to the test function of the same name.
 */
#include "f_file_6_n.h"
#include "fmtestutil.h"
#include "fmy_listbox.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "phonescreen.h"
#include "phonetree.h"
#include "qpopupmenu.h"
#include "res_icon_reader.h"
#include "selecttestutil.h"
#include "tarneltest.h"
#include "util_cst.h"
#include "zpushbutton.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <sys/time.h>

using namespace SelectTest;

namespace {

// Builds entries under folder: "d:name" a folder, "f:name:size:seconds" a file.
void build(PhoneTree &tree, const QString &folder, const QStringList &entries)
{
    // Entries are split at every colon, so a name used here can't contain one, and an entry needs
    // at least its kind and name. A QVERIFY that fails in this helper records the failure but
    // returns only from build(), so the calling test still runs on.
    for (const QString &e : entries) {
        const QStringList p = e.split(QLatin1Char(':'));
        const QString path = tree.path(folder + QLatin1Char('/') + p.at(1));
        if (p.at(0) == QLatin1String("d")) {
            QDir().mkpath(path);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Sets the length without writing any content. An entry with no size, such as "f:x",
            // gives an empty string here, which converts to 0 and leaves an empty file.
            QVERIFY(f.resize(p.value(2).toLongLong()));
            f.close();
        }
        // Folders always get a fixed time, 1000 if none is given, while a file without a fourth
        // field keeps its creation time. For "d:Alpha:0:100" the 0 only fills the size position
        // and the time becomes 100. The time is set after the file is closed, so that writing
        // can't change it again.
        if (p.size() > 3 || p.at(0) == QLatin1String("d")) {
            const time_t secs = time_t(p.value(3, QStringLiteral("1000")).toLongLong());
            const timeval tv[2] = {{secs, 0}, {secs, 0}};
            QVERIFY(utimes(QFile::encodeName(path).constData(), tv) == 0);
        }
    }
}

// The window shown, as the main window opens it, on folder.
struct Shown {
    // The spy is attached before show(), so a report sent while the window opens would be counted
    // too. The result of waiting is kept in exposed rather than checked here, so that a test can
    // QVERIFY it and stop in its own body.
    explicit Shown(const QString &folder, int mode = 1, const QString &title = "Copy file")
        : w(nullptr, title, folder, mode), reported(&w, &F_File_6_N::onNeedGUI)
    {
        w.show();
        exposed = QTest::qWaitForWindowExposed(&w);
    }
    // Finds the bar by type alone, so it relies on the window having just one UTIL_CST; findChild
    // gives null if there is none.
    UTIL_CST *cst() const { return w.findChild<UTIL_CST *>(); }
    QCheckBox *box() const { return w.findChild<QCheckBox *>("FCheck"); }

    // Must stay declared before reported: members are initialised in declaration order, and the
    // spy needs a constructed window to connect to.
    F_File_6_N w;
    QSignalSpy reported;
    bool exposed = false;
};

QImage shot(QWidget *w)
{
    // The fixed format matters because comparing two QImages also compares their formats, and
    // onBackground() builds its images as ARGB32.
    return w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The pixmap as it shows drawn at its place over the row's background colour.
QImage onBackground(const QPixmap &pm, QRgb background)
{
    QImage want(pm.size(), QImage::Format_ARGB32);
    want.fill(background);
    // The painter is a temporary, so it ends at the semicolon and has finished with the image
    // before it is returned.
    QPainter(&want).drawPixmap(0, 0, pm);
    return want;
}

} // namespace

// The multi-select window: its listing, the ticks and how they are set, and what it reports.
class TestMultiSelect : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a function with its data by name: listing() runs once for each row that
    // listing_data() adds. Renaming one of the two without the other breaks the pair.
    void listing_data();
    void listing();
    void sameOrderAsTheMainList_data();
    void sameOrderAsTheMainList();
    void layout();
    void confirmReportsTickedPaths_data();
    void confirmReportsTickedPaths();
    void rightKeyClosesWithoutReport();
    void menuCommands();
    void checkBox();
    void keysAndTaps_data();
    void keysAndTaps();
    void paintedRow();
    void screenshots();

private:
    // A member of the test object, so it is constructed before the first test function runs and
    // lasts until after the last one.
    OwnHome m_home;
};

void TestMultiSelect::listing_data()
{
    QTest::addColumn<QStringList>("entries"); // under mmc/mmca1/dir
    QTest::addColumn<QString>("folder"); // "/" for the root, otherwise under the card
    QTest::addColumn<QString>("hide");
    QTest::addColumn<QString>("taxis");
    QTest::addColumn<QStringList>("rows");

    const QStringList mixed = {"f:zeta.txt:10:500", "d:Alpha:0:100", "f:Beta.mp3:3000:300",
                               "d:gamma:0:400", "f:delta:200:200"};
    QTest::newRow("by name, folders first, case ignored")
        << mixed << "dir"
        << "0"
        << "0" << QStringList {"Alpha", "gamma", "Beta.mp3", "delta", "zeta.txt"};
    QTest::newRow("missing order is by name")
        << mixed << "dir"
        << "0"
        << "" << QStringList {"Alpha", "gamma", "Beta.mp3", "delta", "zeta.txt"};
    // Folders stay ahead of files even when a file is newer: zeta.txt at 500 still comes after
    // gamma at 400 and Alpha at 100. Within the files the order is 500, 300, 200.
    QTest::newRow("by time, newest first")
        << mixed << "dir"
        << "0"
        << "1" << QStringList {"gamma", "Alpha", "zeta.txt", "Beta.mp3", "delta"};
    // The files run 3000, 200, 10. The two folders have no size to go by and are expected in name
    // order.
    QTest::newRow("by size, folders first, largest first")
        << mixed << "dir"
        << "0"
        << "2" << QStringList {"Alpha", "gamma", "Beta.mp3", "delta", "zeta.txt"};
    // Only the exact lower-case name is left out. The expected rows also show that neither "." nor
    // ".." is listed.
    QTest::newRow("diskb never, Diskb shown, no dot rows")
        << QStringList {"d:diskb", "d:Diskb", "f:a:1"} << "dir"
        << "0"
        << "0" << QStringList {"Diskb", "a"};
    QTest::newRow("hidden entries left out")
        << QStringList {"f:.secret:1", "d:.config", "f:seen:1"} << "dir"
        << "0"
        << "0" << QStringList {"seen"};
    // With Hide 1 the dot entries join the normal order: the folder .config comes first, then the
    // files.
    QTest::newRow("hidden entries with Hide 1")
        << QStringList {"f:.secret:1", "d:.config", "f:seen:1"} << "dir"
        << "1"
        << "0" << QStringList {".config", ".secret", "seen"};
    QTest::newRow("a name with $ is one row") << QStringList {"f:a$b:1", "f:$:1", "f:x$:1"} << "dir"
                                              << "0"
                                              << "0" << QStringList {"$", "a$b", "x$"};
    QTest::newRow("missing folder lists nothing") << QStringList() << "nowhere"
                                                  << "1"
                                                  << "0" << QStringList();
    QTest::newRow("the root lists nothing") << QStringList() << "/"
                                            << "1"
                                            << "0" << QStringList();
}

void TestMultiSelect::listing()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, folder);
    QFETCH(QString, hide);
    QFETCH(QString, taxis);
    QFETCH(QStringList, rows);
    PhoneTree tree;
    // Created even when the row has no entries. The "nowhere" row opens a sibling that is never
    // created, so it tests a folder that doesn't exist rather than an empty one.
    tree.createDir("mmc/mmca1/dir");
    build(tree, "mmc/mmca1/dir", entries);
    tree.writeSystemTxt({{"Hide", hide}, {"Taxis", taxis}});
    // "/" is passed on as it is, the real root and not a path inside the tree.
    Shown s(folder == "/" ? folder : tree.path("mmc/mmca1/" + folder));
    QVERIFY(s.exposed);
    QCOMPARE(s.w.listBox()->names(), rows);
    QCOMPARE(s.w.listBox()->count(), rows.size());
    QCOMPARE(ticks(s.w), QString(rows.size(), QLatin1Char('.')));
    // The first row is current as soon as the window opens, and -1 stands for no current row in an
    // empty list.
    QCOMPARE(s.w.listBox()->currentItem(), rows.isEmpty() ? -1 : 0);
}

void TestMultiSelect::sameOrderAsTheMainList_data()
{
    QTest::addColumn<QString>("taxis");
    QTest::addColumn<QString>("hide");
    // Three orders times two Hide values give six data rows, each named after its pair.
    for (const char *t : {"0", "1", "2"})
        for (const char *h : {"0", "1"})
            QTest::addRow("Taxis %s Hide %s", t, h) << t << h;
}

void TestMultiSelect::sameOrderAsTheMainList()
{
    QFETCH(QString, taxis);
    QFETCH(QString, hide);
    PhoneTree tree;
    // The entries are chosen for ties: b.TXT and B.txt differ only in case and share size 5 and
    // time 50, while same1 and Same0 share size 4 and time 80. Both lists have to settle such ties
    // alike. The escaped bytes are the UTF-8 form of an a with diaeresis, for a name outside
    // ASCII.
    build(tree, "mmc/mmca1",
          {"f:b.TXT:5:50", "f:B.txt:5:50", "f:a.txt:7:60", "d:Zed", "d:.cache", "f:.h:9:10",
           "f:\xC3\xA4rger:1:70", "d:diskb", "f:same1:4:80", "f:Same0:4:80", "f:-x:2:90"});
    tree.writeSystemTxt({{"Hide", hide}, {"Taxis", taxis}});
    My_Widget main;
    // The expected order comes from the main list itself, not from a fixed table, so a change of
    // sorting has to reach both lists. The main list starts with a ".." row that the multi-select
    // window lacks, hence takeFirst() below.
    QStringList expected = main.listBox()->names();
    QCOMPARE(expected.takeFirst(), QString(".."));
    Shown s(tree.path("mmc/mmca1"));
    QCOMPARE(s.w.listBox()->names(), expected);
}

void TestMultiSelect::layout()
{
    PhoneTree tree;
    tree.createFile("mmc/mmca1/a.txt");
    tree.writeSystemTxt();
    Shown s(tree.path("mmc/mmca1"), 3, "DeleteFile ");
    QVERIFY(s.exposed);
    QCOMPARE(s.w.getTitleBarWidget()->text(), QString("DeleteFile "));
    QCOMPARE(s.w.mode(), 3);
    // The window fits the phone's screen.
    QVERIFY(QRect(0, 0, 240, 320).contains(s.w.frameGeometry()));
    QCheckBox *box = s.box();
    // The parent is checked first because the geometry below is relative to it: it is in window
    // coordinates only while the box is a direct child of the window.
    QVERIFY(box && box->parentWidget() == &s.w);
    QCOMPARE(box->geometry(), QRect(200, 3, 20, 20));
    QVERIFY(box->isVisible() && !box->isChecked());
    // The box lies over the title bar and is not hidden by it.
    QCOMPARE(s.w.childAt(210, 13), box);
    QCOMPARE(s.w.getContentWidget(), s.w.listBox());
    QCOMPARE(s.w.listBox()->frameStyle(), 0);
    QCOMPARE(s.w.listBox()->objectName(), QString("ezx_util_list"));
    QCOMPARE(s.cst()->getMidBtn()->text(), QString("OK   "));
    QVERIFY(!s.cst()->getLeftBtn()->icon().isNull());
    QVERIFY(!s.cst()->getRightBtn()->icon().isNull());
    // The spaces around the words are part of the command texts. menuCommands() picks commands by
    // these same strings, so a change here has to be made there as well.
    QCOMPARE(FmTest::texts(s.cst()->getLeftBtn()->popup()),
             (QStringList {"Sel All", " UnSel ", " Sel 1 "}));
}

void TestMultiSelect::confirmReportsTickedPaths_data()
{
    QTest::addColumn<QStringList>("files"); // under mmc/mmca1
    QTest::addColumn<QString>("slash"); // appended to the folder passed to the window
    QTest::addColumn<QString>("taps"); // rows tapped, in order, as digits
    QTest::addColumn<QStringList>("reported"); // under mmc/mmca1
    QTest::newRow("nothing ticked") << QStringList {"a", "b"} << ""
                                    << "" << QStringList();
    QTest::newRow("folder without slash") << QStringList {"notes.txt"} << ""
                                          << "0" << QStringList {"notes.txt"};
    // The expected path is the same as without the slash, so the separator must not be doubled
    // when folder and name are joined.
    QTest::newRow("folder with slash") << QStringList {"notes.txt"} << "/"
                                       << "0" << QStringList {"notes.txt"};
    // Taps on rows 3, 1 and 0 tick a, b and d, and the paths come back from the top row down.
    QTest::newRow("row order, not tap order") << QStringList {"a", "b", "c", "d"} << ""
                                              << "310" << QStringList {"a", "b", "d"};
    // Row 1 is tapped first and last, which cancels out and leaves only row 0.
    QTest::newRow("tapped twice is unticked") << QStringList {"a", "b"} << ""
                                              << "101" << QStringList {"a"};
    QTest::newRow("a name with $ is one path") << QStringList {"a$b", "c"} << ""
                                               << "0" << QStringList {"a$b"};
    // "-rf" sorts ahead of "it's", so it is row 0. The paths travel as a string list, where a line
    // break or a quote can't split or end an entry.
    QTest::newRow("a line break and quotes stay in the one path")
        << QStringList {"it's \"q\"\nx", "-rf"} << ""
        << "01" << QStringList {"-rf", "it's \"q\"\nx"};
}

void TestMultiSelect::confirmReportsTickedPaths()
{
    QFETCH(QStringList, files);
    QFETCH(QString, slash);
    QFETCH(QString, taps);
    QFETCH(QStringList, reported);
    PhoneTree tree;
    for (const QString &f : files)
        tree.createFile("mmc/mmca1/" + f);
    tree.writeSystemTxt();
    Shown s(tree.path("mmc/mmca1") + slash, 2);
    QVERIFY(s.exposed);
    // One character is one row, so only rows 0 to 9 can be tapped this way.
    for (QChar row : taps)
        tapRow(s.w, row.digitValue());
    QTest::mouseClick(s.cst()->getMidBtn(), Qt::LeftButton);
    // Confirming with nothing ticked also reports once, with an empty list; it is not the same as
    // closing with the right key, which reports nothing.
    QCOMPARE(s.reported.size(), 1);
    QStringList expected;
    for (const QString &r : reported)
        expected << tree.path("mmc/mmca1/" + r);
    QCOMPARE(s.reported.at(0).at(0).toStringList(), expected);
    // The mode given to the constructor comes back unchanged as the second argument.
    QCOMPARE(s.reported.at(0).at(1).toInt(), 2);
    // Closed by hiding: the window is still there.
    QVERIFY(!s.w.isVisible());
}

void TestMultiSelect::rightKeyClosesWithoutReport()
{
    PhoneTree tree;
    tree.createFile("mmc/mmca1/a");
    tree.writeSystemTxt();
    Shown s(tree.path("mmc/mmca1"));
    // A row is ticked first so that there would be something to report if the right key confirmed.
    tapRow(s.w, 0);
    QTest::mouseClick(s.cst()->getRightBtn(), Qt::LeftButton);
    QVERIFY(!s.w.isVisible());
    QCOMPARE(s.reported.size(), 0);
}

void TestMultiSelect::menuCommands()
{
    PhoneTree tree;
    for (const char *n : {"a", "b", "c", "d"})
        tree.createFile(QString("mmc/mmca1/") + n);
    tree.writeSystemTxt();
    Shown s(tree.path("mmc/mmca1"));
    QVERIFY(s.exposed);
    ZPushButton *key = s.cst()->getLeftBtn();
    tapRow(s.w, 1);
    tapRow(s.w, 3);
    QCOMPARE(ticks(s.w), QString(".x.x"));
    // This command inverts every row: .x.x becomes x.x. here, and further down it turns no ticks
    // into all of them.
    QVERIFY(chooseFromKey(key, " Sel 1 "));
    QCOMPARE(ticks(s.w), QString("x.x."));
    QVERIFY(chooseFromKey(key, "Sel All"));
    QCOMPARE(ticks(s.w), QString("xxxx"));
    QVERIFY(chooseFromKey(key, " UnSel "));
    QCOMPARE(ticks(s.w), QString("...."));
    // The menu never moves the box, in either state.
    QVERIFY(!s.box()->isChecked());
    // Switching the box on ticks all rows. The two commands that follow clear them and then invert
    // them to xxxx, while the box stays checked throughout.
    QTest::mouseClick(s.box(), Qt::LeftButton);
    QVERIFY(chooseFromKey(key, " UnSel "));
    QVERIFY(chooseFromKey(key, " Sel 1 "));
    QCOMPARE(ticks(s.w), QString("xxxx"));
    QVERIFY(s.box()->isChecked());
    QCOMPARE(s.reported.size(), 0);
}

void TestMultiSelect::checkBox()
{
    PhoneTree tree;
    for (const char *n : {"a", "b", "c"})
        tree.createFile(QString("mmc/mmca1/") + n);
    tree.writeSystemTxt();
    Shown s(tree.path("mmc/mmca1"));
    QVERIFY(s.exposed);
    QCheckBox *box = s.box();
    tapRow(s.w, 2);
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QCOMPARE(ticks(s.w), QString("xxx"));
    // Unticking a row leaves the box on; switching the box off unticks every row.
    tapRow(s.w, 1);
    QCOMPARE(ticks(s.w), QString("x.x"));
    QVERIFY(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    QCOMPARE(ticks(s.w), QString("..."));
    // The list keeps the keys after the box was tapped.
    QTest::keyClick(&s.w, Qt::Key_Enter);
    QCOMPARE(ticks(s.w), QString(".x."));
}

void TestMultiSelect::keysAndTaps_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>(
        "input"); // d: Down key, u: Up, e: Enter, r: Return, s: Select, digit: tap
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<int>("current");
    QTest::newRow("enter toggles the first row") << 3 << "e"
                                                 << "x.." << 0;
    QTest::newRow("enter toggles the current row only") << 3 << "dde"
                                                        << "..x" << 2;
    QTest::newRow("enter twice unticks") << 3 << "dee"
                                         << "..." << 1;
    // Return ticks row 0, Down moves to row 1 and Select ticks that one.
    QTest::newRow("return and select as enter") << 3 << "rds"
                                                << "xx." << 1;
    QTest::newRow("a tap toggles the tapped row") << 3 << "2"
                                                  << "..x" << 2;
    QTest::newRow("then enter toggles it back") << 3 << "2e"
                                                << "..." << 2;
    // The tap ticks row 3 and makes it current, Up moves to row 2, Enter ticks it, and the last
    // tap ticks row 1 and leaves it current.
    QTest::newRow("taps and keys together") << 4 << "3ue1"
                                            << ".xxx" << 1;
    QTest::newRow("enter on an empty list does nothing") << 0 << "ers"
                                                         << "" << -1;
}

void TestMultiSelect::keysAndTaps()
{
    QFETCH(int, rows);
    QFETCH(QString, input);
    // This local hides the helper function ticks(), which is why the call below is qualified with
    // SelectTest.
    QFETCH(QString, ticks);
    QFETCH(int, current);
    PhoneTree tree;
    tree.createDir("mmc/mmca1/dir");
    // The names f0, f1 and so on sort in the order of their numbers for up to ten files, so row i
    // is file i.
    for (int i = 0; i < rows; ++i)
        tree.createFile(QString("mmc/mmca1/dir/f%1").arg(i));
    tree.writeSystemTxt();
    Shown s(tree.path("mmc/mmca1/dir"));
    QVERIFY(s.exposed);
    // A letter missing from this table would be sent as key 0, so a new input letter needs an
    // entry here.
    const QHash<QChar, Qt::Key> keys = {{'d', Qt::Key_Down},
                                        {'u', Qt::Key_Up},
                                        {'e', Qt::Key_Enter},
                                        {'r', Qt::Key_Return},
                                        {'s', Qt::Key_Select}};
    for (QChar c : input) {
        if (c.isDigit())
            tapRow(s.w, c.digitValue());
        else
            QTest::keyClick(QApplication::focusWidget(), keys.value(c));
    }
    QCOMPARE(SelectTest::ticks(s.w), ticks);
    QCOMPARE(s.w.listBox()->currentItem(), current);
    QVERIFY(!s.box()->isChecked());
    QCOMPARE(s.reported.size(), 0);
}

void TestMultiSelect::paintedRow()
{
    PhoneTree tree;
    tree.createDir("mmc/mmca1/mmc");
    tree.createDir("mmc/mmca1/Music.mp3"); // a folder, whatever its name says
    tree.createFile("mmc/mmca1/song.mp3");
    tree.writeSystemTxt();
    Shown s(tree.path("mmc/mmca1"));
    QVERIFY(s.exposed);
    FMy_ListBox *list = s.w.listBox();
    // The order relies on case being ignored: "mm" comes before "mu", whereas by character code
    // the capital M would put Music.mp3 first.
    QCOMPARE(list->names(), (QStringList {"mmc", "Music.mp3", "song.mp3"}));
    tapRow(s.w, 1);
    // The listing said which rows are folders: painting asks the disk nothing, so a folder
    // that became a file meanwhile still shows as listed.
    QVERIFY(QDir(tree.path("mmc/mmca1/Music.mp3")).removeRecursively());
    tree.createFile("mmc/mmca1/Music.mp3");
    // The tap made row 1 current. Clearing that has all three rows painted as rows that are not
    // current.
    list->setCurrentItem(-1);
    const QImage img = shot(list->viewport());
    const RES_ICON_Reader reader;
    const char *icons[]
        = {"FMMS_Personal_MMC_SD.g", "FMMS_Personal_Folder_S.g", "FMMS_File_Audio_S.g"};
    for (int row = 0; row < 3; ++row) {
        // Holds only while the list is not scrolled, with row 0 at the top of the viewport.
        const int y = row * list->itemHeight();
        // Taken to the left of the tick box, which starts at x 5, where nothing but background is
        // painted. Reading it per row avoids relying on a fixed colour.
        const QRgb bg = img.pixel(1, y + 1);
        const QPixmap icon = reader.getIcon(icons[row]);
        QCOMPARE(img.copy(25, y, icon.width(), icon.height()), onBackground(icon, bg));
        const QPixmap box = reader.getIcon(row == 1 ? "General_Selecte_Box_Selected.g"
                                                    : "General_Selecte_Box_Unselected.g");
        QCOMPARE(img.copy(5, y + 3, box.width(), box.height()), onBackground(box, bg));
        // The name starts at x 58: nothing between the icon and there, ink after it.
        bool gap = false, ink = false;
        for (int yy = y + 2; yy < y + list->itemHeight() - 2; ++yy) {
            for (int x = 25 + icon.width(); x < 57; ++x)
                gap = gap || img.pixel(x, yy) != bg;
            for (int x = 58; x < 120; ++x)
                ink = ink || img.pixel(x, yy) != bg;
        }
        QVERIFY2(!gap && ink, qPrintable(QString("row %1").arg(row)));
    }
}

void TestMultiSelect::screenshots()
{
    // Skipped in a normal run, since it produces pictures to look at and compares nothing with a
    // stored image.
    if (qEnvironmentVariableIsEmpty("TARNEL_SCREENSHOT_DIR"))
        QSKIP("set TARNEL_SCREENSHOT_DIR to take the screenshots");
    PhoneTree tree;
    for (const char *d : {"Music", "Pictures", "Documents"})
        tree.createDir(QString("mmc/mmca1/") + d);
    for (const char *f : {"song.mp3", "holiday.jpg", "clip.3gp", "game.jar", "notes.txt",
                          "a rather long file name for a small screen.txt"})
        tree.createFile(QString("mmc/mmca1/") + f, "x");
    tree.writeSystemTxt();
    // Taps are row digits in the sorted listing: rows 0 to 2 are Documents, Music and Pictures,
    // row 3 is the long name and row 8 is song.mp3. So "13" ticks Music and the long name.
    const struct {
        int mode;
        const char *title;
        const char *shot;
        const char *taps;
    } modes[] = {{1, "Copy file", "multiselect-copy", "13"},
                 {2, "MoveFile ", "multiselect-move", "045"},
                 {3, "DeleteFile ", "multiselect-delete", "8"}};
    for (const auto &m : modes) {
        Shown s(tree.path("mmc/mmca1"), m.mode, m.title);
        QVERIFY(s.exposed);
        for (const char *t = m.taps; *t; ++t)
            tapRow(s.w, *t - '0');
        // Clicking the box ticks all nine rows, so the delete picture shows the checked box with a
        // full set of ticks.
        if (m.mode == 3)
            QTest::mouseClick(s.box(), Qt::LeftButton);
        QVERIFY(!savePhoneScreen(m.shot).isEmpty());
        if (m.mode == 1) {
            ZPushButton *key = s.cst()->getLeftBtn();
            QPopupMenu *menu = key->popup();
            // The offset of minus the menu's height puts its bottom edge at the top of the key, so
            // it opens upwards from the bar.
            menu->popup(key->mapToGlobal(QPoint(0, -menu->sizeHint().height())));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            QVERIFY(!savePhoneScreen("multiselect-menu").isEmpty());
            // Closed again so that it isn't in the pictures of the modes that follow.
            menu->hide();
        }
    }
}

// The moc output has to be included below because the Q_OBJECT class is declared in this .cpp and
// not in a header; without it the class's meta-object code would be missing at link time.
TARNEL_TEST_MAIN(TestMultiSelect)
#include "tst_multiselect.moc"
