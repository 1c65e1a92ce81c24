/*
 * Drives a real My_Widget over a small phone tree on disk and compares what opening a row does:
 * the commands handed to Shell, the notices handed to ModalSeam and the keys left in system.txt.
 * init() puts a recorder and an instant modal answer in place, so commands are noted instead of
 * reaching the real shell; tests that need the real shell or the real message box take these out
 * themselves. The tree, system.txt and setup.txt are written before the window is built. Row 0 of
 * a list is "..", so tests with a single file select row 1.
 */
#include "fmtestutil.h"
#include "launcher.h"
#include "modalseam.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "phonetree.h"
#include "settings.h"
#include "shell.h"
#include "tarneltest.h"
#include "zpushbutton.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>

using namespace FmTest;

// Taps and the opening of files by type: folders, recorded openers, built-in rules and the
// hand-over to Img and Edit.
class TestOpening : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tapModes_data();
    void tapModes();
    void twoTapsCountPerRow();
    void dotDotOpensOnFirstTap();
    void openers_data();
    void openers();
    void startFailures_data();
    void startFailures();
    void shellCannotRunProgram_data();
    void shellCannotRunProgram();
    void pictureHandOverToImg();
    void openTextHandOverToEdit();
    void refusedHandOver_data();
    void refusedHandOver();
    void javaRunsKvm();
    void scriptRunsThroughRealShell();
    void cannotOpen_data();
    void cannotOpen();
    void cannotOpenRealNotice();
    void keyboardMovesWrap();
    void pathParts_data();
    void pathParts();

private:
    void tap(My_Widget &w, const QString &name);
    // Command lines in the order they were handed over, with their exact quoting and any trailing
    // " &". init() empties the list, so one data row cannot see the commands of another.
    QStringList m_ran;
    // Runs parallel to m_ran, one "ImgFile|TXTFile" entry a command. The bar shows which key was
    // empty: "/x/p.jpg|" is a picture handed over, "|/x/n.txt" a text.
    QStringList m_imgFileAtStart;
};

void TestOpening::init()
{
    m_ran.clear();
    m_imgFileAtStart.clear();
    // Answers every request at once with 0 and no text, so a notice cannot hold a test up waiting
    // for a button.
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, QString()}; });
    Shell::setRecorder([this](const QString &c) {
        m_ran << c;
        // What a started program reads first: the hand-over keys at the moment it starts.
        m_imgFileAtStart << Ini::read("ImgFile") + "|" + Ini::read("TXTFile");
        return false;
    });
}

void TestOpening::cleanup()
{
    ModalSeam::clear();
    // The recorder captures this object and appends to its members, so it must not stay installed
    // after the test has ended.
    Shell::setRecorder(nullptr);
}

// A real tap: press and release over the row in the list's viewport.
void TestOpening::tap(My_Widget &w, const QString &name)
{
    My_ListBox *list = w.listBox();
    const int row = int(list->names().indexOf(name));
    // indexOf() gives -1 for a name that is not listed. A failed QVERIFY2 leaves just this helper:
    // the failure is recorded, but the calling test goes on with its next line.
    QVERIFY2(row >= 0, qPrintable(name));
    list->setTopItem(row);
    // The top row is read back instead of assumed to be the requested one, because a list may be
    // unable to scroll that far. If row 3 was asked for and the top stayed at 0, y is three and a
    // half row heights; had row 3 become the top, y would be half a row height. Both hit the
    // middle of the row.
    const int y = (row - list->topItem()) * list->itemHeight() + list->itemHeight() / 2;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(60, y));
}

void TestOpening::tapModes_data()
{
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("row");
    // Counts the tap that opens. With 2 the first tap must leave everything closed and the second
    // must open; with 1 the very first tap opens. Mode "2" gives different counts for folders and
    // files, so both kinds are tried in each mode.
    QTest::addColumn<int>("tapsToOpen");
    QTest::newRow("one tap, folder") << "0"
                                     << "Sub" << 1;
    QTest::newRow("one tap, file") << "0"
                                   << "run.lin" << 1;
    QTest::newRow("missing means one tap") << ""
                                           << "run.lin" << 1;
    QTest::newRow("two taps, folder") << "1"
                                      << "Sub" << 2;
    QTest::newRow("two taps, file") << "1"
                                    << "run.lin" << 2;
    QTest::newRow("mode 2, folder") << "2"
                                    << "Sub" << 1;
    QTest::newRow("mode 2, file") << "2"
                                  << "run.lin" << 2;
}

void TestOpening::tapModes()
{
    QFETCH(QString, click);
    QFETCH(QString, row);
    QFETCH(int, tapsToOpen);
    PhoneTree tree;
    tree.createDir("mmc/mmca1/Sub");
    makeProgram(tree.path("mmc/mmca1/run.lin"));
    tree.writeSystemTxt({{"click", click}});
    My_Widget w;
    // The taps aim at viewport coordinates, so the window is shown and exposed before the first
    // one, when the list has its final geometry.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // One test for both kinds of row: entering the folder changes the current path, while opening
    // the script leaves the path alone and adds a command to m_ran.
    auto opened = [&] { return w.currentPath() == tree.path("mmc/mmca1/Sub") || !m_ran.isEmpty(); };
    // Covers the taps that must not open yet. For tapsToOpen 1 the body is skipped; for 2 it runs
    // once, and the tap after the loop is the one that opens.
    for (int i = 1; i < tapsToOpen; ++i) {
        tap(w, row);
        QVERIFY(!opened());
        // The first tap examined the row: its menu items follow it.
        QVERIFY(enabled(w, "file_menu", "Rename"));
    }
    tap(w, row);
    QVERIFY(opened());
    // For a folder nothing more is compared, since opened() has already seen the new path. For the
    // script the command must be its quoted path alone, with no " -d " and no " &".
    if (row == QLatin1String("run.lin"))
        QCOMPARE(m_ran, QStringList {Shell::word(tree.path("mmc/mmca1/run.lin"))});
}

void TestOpening::twoTapsCountPerRow()
{
    PhoneTree tree;
    tree.createDir("mmc/mmca1/A");
    tree.createDir("mmc/mmca1/B");
    tree.writeSystemTxt({{"click", "1"}});
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    tap(w, "A");
    tap(w, "B");
    // Taps A, B, A: row A has now had two taps, but not in succession. The tap on B in between
    // restarted the count, so the list still stays where it was; the next tap on A is the second
    // in a row and opens it.
    tap(w, "A");
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
    tap(w, "A");
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1/A"));
    // The listing forgot the last tap: in A, one tap on ".." (always at once) and B needs two.
    tap(w, "..");
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
    tap(w, "B");
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
    tap(w, "B");
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1/B"));
}

void TestOpening::dotDotOpensOnFirstTap()
{
    PhoneTree tree;
    tree.createDir("mmc/mmca1/Sub");
    // "File" makes the window start inside Sub, so there is a parent to go up to. Two-tap mode is
    // on, yet a single tap on ".." must be enough.
    tree.writeSystemTxt({{"click", "1"}, {"File", tree.path("mmc/mmca1/Sub")}});
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    tap(w, "..");
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
    // Moving to another folder also stores it under "File", the key the starting folder was taken
    // from.
    QCOMPARE(Ini::read("File"), tree.path("mmc/mmca1"));
}

void TestOpening::openers_data()
{
    // "@" stands for the application folder; every program named is made executable there.
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QString>("file");
    // An empty list means that nothing may run. "@/player" for Song.mp3 becomes the expected
    // command <app folder>/player -d '<path of Song.mp3>'; options such as --full stay between the
    // program and " -d ".
    QTest::addColumn<QStringList>("programs"); // each run with " -d " and the file's shell word
    QTest::newRow("recorded mp3 opener")
        << QByteArray("mp3::@/player\r\n") << "Song.mp3" << QStringList {"@/player"};
    QTest::newRow("upper-case extension")
        << QByteArray("mp3::@/player\r\n") << "LOUD.MP3" << QStringList {"@/player"};
    QTest::newRow("joined keys, second")
        << QByteArray("mp4$3gp::@/video\r\n") << "clip.3gp" << QStringList {"@/video"};
    QTest::newRow("joined keys, first")
        << QByteArray("mp4$3gp::@/video\r\n") << "clip.mp4" << QStringList {"@/video"};
    // The key "3gp" contains "gp", so a plain text search would also start @/video for x.gp. Keys
    // joined by "$" have to be compared whole, which leaves the second line as the one match.
    QTest::newRow("joined key is not a substring")
        << QByteArray("mp4$3gp::@/video\r\ngp::@/gp\r\n") << "x.gp" << QStringList {"@/gp"};
    // Both lines with an ogg key run, the first and the third, and the mp3 line between them is
    // passed over. The search therefore may not stop at its first match.
    QTest::newRow("several lines, in file order")
        << QByteArray("ogg::@/first\r\nmp3::@/other\r\nogg$flac::@/second\r\n") << "a.ogg"
        << QStringList {"@/first", "@/second"};
    QTest::newRow("jpg opener replaces Img")
        << QByteArray("jpg::./viewer --full\r\n") << "p.jpg" << QStringList {"./viewer --full"};
    QTest::newRow("quoted program with a blank")
        << QByteArray("mp3::'@/my player' -q\r\n") << "s.mp3" << QStringList {"'@/my player' -q"};
    QTest::newRow("opener for a name without a dot")
        << QByteArray("makefile::@/make-view\r\n") << "Makefile" << QStringList {"@/make-view"};
    // The line has a key but no "::" and no program. It still counts as a match: neither the
    // built-in picture rule nor the notice may step in.
    QTest::newRow("matching line without a program runs nothing")
        << QByteArray("jpg\r\n") << "p.jpg" << QStringList {};
    QTest::newRow("recorded opener for jar wins")
        << QByteArray("jar::@/java\r\n") << "g.jar" << QStringList {"@/java"};
}

void TestOpening::openers()
{
    QFETCH(QByteArray, setup);
    QFETCH(QString, file);
    QFETCH(QStringList, programs);
    PhoneTree tree;
    const QString path = tree.createFile("mmc/mmca1/" + file);
    tree.writeSystemTxt();
    // Replaces "@" in the local copy fetched for this data row, so the bytes written to setup.txt
    // already hold the real application folder. This has to happen before the window is used to
    // open the file.
    tree.writeAppFile("setup.txt", setup.replace("@", tree.appDir().toUtf8()));
    QStringList expected;
    for (QString p : programs) {
        p.replace("@", tree.appDir());
        // programOf() separates the program from its options and quotes, giving a file that can be
        // created. absoluteFilePath() then resolves a relative one against the application folder:
        // "./viewer --full" leads to a file named viewer there, and an absolute path stays as it
        // is.
        makeProgram(QDir(tree.appDir()).absoluteFilePath(Launcher::programOf(p)));
        expected << p + " -d " + Shell::word(path);
    }
    My_Widget w;
    // clear() takes the handler away too, so it has to be installed again before Open(); otherwise
    // a notice would bring up the real box and wait.
    ModalSeam::clear();
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, QString()}; });
    w.listBox()->setCurrentItem(int(w.listBox()->names().indexOf(file)));
    w.Open();
    QCOMPARE(m_ran, expected);
    QVERIFY(ModalSeam::asked().isEmpty()); // a match never falls through to "Cant open path! "
    // A recorded opener gets the path on its command line, so nothing may be left in the hand-over
    // key, not even for a jpg.
    QCOMPARE(Ini::read("ImgFile"), QString());
}

void TestOpening::startFailures_data()
{
    // "@" is the application folder, "%" the tapped file's path.
    QTest::addColumn<QByteArray>("setup");
    // The file is created without the execute bit, which is what makes the run.lin row fail with
    // "Permission denied". For the other rows the file's own mode does not matter, since another
    // program is to be started for it.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("ran");
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("jar without a Java machine")
        << QByteArray() << "game.jar" << QStringList()
        << QStringList {"Failed: @@/usr/SYSjava/kvm: No such file or directory"};
    QTest::newRow("script without the execute bit") << QByteArray() << "run.lin" << QStringList()
                                                    << QStringList {"Failed: %: Permission denied"};
    QTest::newRow("recorded opener that is gone")
        << QByteArray("mp3::@/gone --loud\r\n") << "a.mp3" << QStringList()
        << QStringList {"Failed: @/gone: No such file or directory"};
    // The quotes are part of the opener in setup.txt, but the notice names the bare folder: it
    // shows the path that was checked, not the shell word.
    QTest::newRow("recorded opener that is a folder")
        << QByteArray("mp3::'@'\r\n") << "a.mp3" << QStringList()
        << QStringList {"Failed: @: Is a directory"};
    QTest::newRow("a broken opener does not stop the next")
        << QByteArray("ogg::@/gone\r\nogg::@/player\r\n") << "a.ogg"
        << QStringList {"@/player -d '%'"}
        << QStringList {"Failed: @/gone: No such file or directory"};
}

// Opening never fails in silence: a program that cannot start says why, and is not run.
void TestOpening::startFailures()
{
    QFETCH(QByteArray, setup);
    QFETCH(QString, file);
    QFETCH(QStringList, ran);
    QFETCH(QStringList, notices);
    PhoneTree tree;
    const QString path = tree.createFile("mmc/mmca1/" + file, "#!/bin/sh\n");
    tree.writeSystemTxt();
    tree.writeAppFile("setup.txt", setup.replace("@", tree.appDir().toUtf8()));
    // Made for every row, though just the last one uses it: there the first opener is missing, and
    // this second one must still run after the notice.
    makeProgram(tree.appDir() + "/player");
    const auto fill = [&](QString t) {
        // "@@" has to be replaced before "@". The other way round, "@@/usr/SYSjava/kvm" would turn
        // into the application folder written twice and the phone tree's root would never appear.
        return t.replace("@@", tree.root()).replace("@", tree.appDir()).replace("%", path);
    };
    My_Widget w;
    ModalSeam::clear();
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, QString()}; });
    w.listBox()->setCurrentItem(1);
    w.Open();
    QStringList expectedRan, expectedNotices, shown;
    for (const QString &r : ran)
        expectedRan << fill(r);
    for (const QString &n : notices)
        expectedNotices << fill(n);
    // Comparing the whole list of texts also proves their number: one notice for each failed
    // start, and none for the opener that ran.
    for (const ModalRequest &r : ModalSeam::asked())
        shown << r.text;
    QCOMPARE(m_ran, expectedRan);
    QCOMPARE(shown, expectedNotices);
}

void TestOpening::shellCannotRunProgram_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason"); // the end of the notice after "Failed: "
    QTest::newRow("opener not on the PATH")
        << QByteArray("mp3::tarnel-no-such-player\r\n") << "a.mp3" << QByteArray()
        << "tarnel-no-such-player: not found";
    // The script exists and has its execute bit, so a look at the file finds nothing wrong. The
    // start fails when the system looks for the interpreter named in the first line.
    QTest::newRow("script whose interpreter is gone")
        << QByteArray() << "run.lin" << QByteArray("#!/nonexistent/tarnel-sh\n") << "not found";
}

// The real shell: a program found but not runnable is reported in the shell's own words.
void TestOpening::shellCannotRunProgram()
{
    QFETCH(QByteArray, setup);
    QFETCH(QString, file);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    PhoneTree tree;
    // init() has installed the recorder, which would keep the command from the shell, so it is
    // removed before anything is opened.
    Shell::setRecorder(nullptr);
    makeProgram(tree.path("mmc/mmca1/" + file), contents);
    tree.writeSystemTxt();
    tree.writeAppFile("setup.txt", setup);
    My_Widget w;
    ModalSeam::clear();
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, QString()}; });
    w.listBox()->setCurrentItem(1);
    w.Open();
    QCOMPARE(ModalSeam::asked().size(), 1);
    const QString text = ModalSeam::asked().first().text;
    // The two ends of the text are compared and the middle is left open, because shells put
    // different words, such as their own name or a line number, before the reason.
    QVERIFY2(text.startsWith("Failed: ") && text.endsWith(reason), qPrintable(text));
}

void TestOpening::pictureHandOverToImg()
{
    PhoneTree tree;
    const QString path = tree.createFile("mmc/mmca1/Holiday 'Best'.JPG");
    tree.writeSystemTxt();
    My_Widget w;
    w.listBox()->setCurrentItem(1);
    w.Open();
    // The command holds no file name at all. Img learns the path from system.txt, so that key must
    // be written before the start, which the next comparison proves with the value noted at that
    // moment. The quotes in the name also show that the path is stored plain, not as a shell word.
    QCOMPARE(m_ran, QStringList {Shell::word(tree.appDir() + "/Img") + " &"});
    QCOMPARE(m_imgFileAtStart, QStringList {path + "|"});
    QVERIFY(ModalSeam::asked().isEmpty());
    // The list did not change.
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
}

void TestOpening::openTextHandOverToEdit()
{
    PhoneTree tree;
    const QString path = tree.createFile("mmc/mmca1/notes $HOME.txt", "text");
    tree.writeSystemTxt();
    My_Widget w;
    // With ".." current the item is disabled. Selecting the file does not change that by itself
    // here: isOpen() examines the row and brings the menu up to date, so it comes before choose().
    QVERIFY(!enabled(w, "item_menu", "OpenText "));
    w.listBox()->setCurrentItem(1);
    w.isOpen();
    QVERIFY(choose(w, "item_menu", "OpenText "));
    QCOMPARE(m_ran, QStringList {Shell::word(tree.appDir() + "/Edit") + " &"});
    // The blank and the "$" in the name arrive unchanged, and the picture key stays empty.
    QCOMPARE(m_imgFileAtStart, QStringList {"|" + path});
}

// system.txt holds one value a line and cuts a value at "::": such a path would reach Img or
// Edit as another file (which Edit might then save over), so neither starts.
void TestOpening::refusedHandOver_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("notice");
    QTest::newRow("picture holding ::") << "mmc/mmca1"
                                        << "a::b.jpg"
                                        << "Cant open path! ";
    QTest::newRow("picture in a folder holding ::") << "mmc/mmca1/x::y"
                                                    << "p.jpg"
                                                    << "Cant open path! ";
    QTest::newRow("picture holding a line break") << "mmc/mmca1"
                                                  << "a\nb.jpg"
                                                  << "Cant open path! ";
    QTest::newRow("text holding ::") << "mmc/mmca1"
                                     << "c::d.txt"
                                     << "Cant open path! ";
    QTest::newRow("text holding a carriage return") << "mmc/mmca1"
                                                    << "e\rf.txt"
                                                    << "Cant open path! ";
    // The empty notice marks the one row where the hand-over must succeed. Its path ends in a
    // single ":", which sits close to the "::" separator but does not form one.
    QTest::newRow("text ending in :") << "mmc/mmca1"
                                      << "g.txt:"
                                      << "";
    QTest::newRow("no system.txt to hand it over") << "mmc/mmca1"
                                                   << "n.txt"
                                                   << "Failed: ";
}

void TestOpening::refusedHandOver()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, notice);
    PhoneTree tree;
    const QString path = tree.createFile(folder + "/" + name, "data");
    // Both keys start with old values, so a refused hand-over can be told from one that wrote or
    // emptied a key before giving up.
    tree.writeSystemTxt({{"ImgFile", "/old/picture.jpg"}, {"TXTFile", "/old/text.txt"}});
    // The file is removed before the window is built, so there is nowhere to put the path. The
    // program may not start then either, as it would have no path to read.
    if (notice == "Failed: ")
        QVERIFY(QFile::remove(tree.appDir() + "/system.txt"));
    const bool text = !name.endsWith(".jpg");
    QStringList shown;
    ModalSeam::setHandler([&shown](const ModalRequest &r) {
        shown << r.text;
        return ModalAnswer {0, QString()};
    });
    My_Widget w;
    // Goes to the folder directly. The row is then looked up by name, as the data rows use
    // different folders and names with control characters in them.
    w.qListBox(tree.path(folder));
    w.listBox()->setCurrentItem(int(w.listBox()->names().indexOf(name)));
    w.isOpen();
    if (text)
        QVERIFY(choose(w, "item_menu", "OpenText "));
    else
        w.Open();
    if (notice.isEmpty()) {
        // A single ":" is no trouble for the line: it is handed over whole.
        QCOMPARE(shown, QStringList());
        QCOMPARE(Ini::read("TXTFile"), path);
        QCOMPARE(m_ran.size(), 1);
        return;
    }
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(notice), qPrintable(shown.first()));
    QCOMPARE(m_ran, QStringList());
    // Without system.txt there are no old values to compare, so that row ends with the notice and
    // the empty command list.
    if (notice != "Failed: ") {
        QCOMPARE(Ini::read("ImgFile"), QString("/old/picture.jpg"));
        QCOMPARE(Ini::read("TXTFile"), QString("/old/text.txt"));
    }
}

void TestOpening::javaRunsKvm()
{
    PhoneTree tree;
    const QString path = tree.createFile("mmc/mmca1/Game.JAR");
    makeProgram(tree.path("usr/SYSjava/kvm"));
    tree.writeSystemTxt();
    // setup.txt exists but has no jar line, so the search through it finds nothing and the
    // built-in rule decides. The upper-case extension must still be recognised.
    tree.writeAppFile("setup.txt", "mp3::/usr/bin/player\r\n");
    My_Widget w;
    w.listBox()->setCurrentItem(1);
    w.Open();
    QCOMPARE(m_ran,
             QStringList {Shell::word(tree.path("usr/SYSjava/kvm")) + " -classpath "
                          + Shell::word(path)});
}

void TestOpening::scriptRunsThroughRealShell()
{
    PhoneTree tree;
    Shell::setRecorder(nullptr);
    // A name full of shell syntax still runs as the one file it is.
    const QString name = "it's $(a) b;c.lin";
    // The marker lies in the root of the tree, outside the listed folder, so the directory check
    // at the end sees nothing but the script and whatever a wrongly split name might have created.
    const QString marker = tree.path("marker");
    const QString script
        = tree.createFile("mmc/mmca1/" + name, "#!/bin/sh\necho ran > '" + marker.toUtf8() + "'\n");
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    tree.writeSystemTxt();
    My_Widget w;
    w.listBox()->setCurrentItem(1);
    w.Open();
    // The marker is read straight after Open() without waiting, so Open() must not return before
    // the script has finished.
    QFile m(marker);
    QVERIFY(m.open(QIODevice::ReadOnly));
    QCOMPARE(m.readAll(), QByteArray("ran\n"));
    // Had the shell cut the name at ";" or run "$(a)", the marker would be missing or other files
    // could have appeared. One entry with the full name rules out both.
    QCOMPARE(QDir(tree.path("mmc/mmca1")).entryList(QDir::Files), QStringList {name});
}

void TestOpening::cannotOpen_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("unknown type") << "notes.txt";
    QTest::newRow("no dot") << "README";
    // The text after the dot is empty, so there is no extension that an opener or a built-in rule
    // could match.
    QTest::newRow("trailing dot only") << "odd.";
}

void TestOpening::cannotOpen()
{
    QFETCH(QString, file);
    PhoneTree tree;
    tree.createFile("mmc/mmca1/" + file);
    tree.writeSystemTxt();
    tree.writeAppFile("setup.txt", "mp3::/usr/bin/player\r\n");
    My_Widget w;
    ModalSeam::clear();
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, QString()}; });
    w.listBox()->setCurrentItem(1);
    w.Open();
    QVERIFY(m_ran.isEmpty());
    // Exactly one request: the failed search through setup.txt and the failed built-in rules end
    // in a single notice, not one each.
    QCOMPARE(ModalSeam::asked().size(), 1);
    QCOMPARE(ModalSeam::asked().first().text, QString("Cant open path! "));
    QCOMPARE(ModalSeam::asked().first().icon, QString("Dialog_Exclamatory_Mark.gif"));
}

void TestOpening::cannotOpenRealNotice()
{
    PhoneTree tree;
    tree.createFile("mmc/mmca1/notes.txt");
    tree.writeSystemTxt();
    My_Widget w;
    w.show();
    ModalSeam::clear(); // the real message box runs
    QString shown;
    QTimer poll;
    // Open() does not return while the message box is up, so the box has to be operated from
    // inside its own event loop. The timer keeps firing there and must be started before Open().
    // Ticks that come before the box exists find no modal widget and do nothing.
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        for (auto *b : box->findChildren<QPushButton *>()) {
            // The label is matched exactly, including its three trailing blanks. The text is read
            // before the click, because the click ends the box.
            if (b->text() == QLatin1String("OK   ")) {
                if (auto *text = box->findChild<QLabel *>("ZMessageBox_text"))
                    shown = text->text();
                b->click();
            }
        }
    });
    poll.start(20);
    w.listBox()->setCurrentItem(1);
    w.Open();
    poll.stop();
    QCOMPARE(shown, QString("Cant open path! "));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestOpening::keyboardMovesWrap()
{
    PhoneTree tree;
    tree.createFile("mmc/mmca1/a");
    tree.createFile("mmc/mmca1/b");
    tree.writeSystemTxt();
    My_Widget w;
    QCOMPARE(w.listBox()->currentItem(), 0);
    // The rows are "..", "a" and "b", numbered 0 to 2. Up from 0 wraps to 2, down from 2 wraps to
    // 0, and one more down gives 1.
    w.isOpenUp();
    QCOMPARE(w.listBox()->currentItem(), 2);
    QVERIFY(enabled(w, "file_menu", "Extract ")); // the new row was examined
    w.isOpenDown();
    QCOMPARE(w.listBox()->currentItem(), 0);
    QVERIFY(!enabled(w, "file_menu", "Rename")); // ".."
    w.isOpenDown();
    QCOMPARE(w.listBox()->currentItem(), 1);
    QCOMPARE(w.listBox()->Istr(), QString("a"));
}

void TestOpening::pathParts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("last");
    QTest::newRow("file on the card") << "/mmc/mmca1/a.txt"
                                      << "/mmc/mmca1"
                                      << "a.txt";
    QTest::newRow("trailing slash") << "/mmc/mmca1/"
                                    << "/mmc"
                                    << "mmca1";
    // The parent of a top-level name is the empty string, not "/". Code that joins the two parts
    // with a slash gets "/diska" back from it.
    QTest::newRow("one component") << "/diska"
                                   << ""
                                   << "diska";
    QTest::newRow("root") << "/"
                          << ""
                          << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestOpening::pathParts()
{
    QFETCH(QString, path);
    QFETCH(QString, parent);
    QFETCH(QString, last);
    PhoneTree tree;
    tree.writeSystemTxt();
    My_Widget w;
    // fname() gives everything before the last component and fnames() that component. A trailing
    // slash does not count as an empty component: "/mmc/mmca1/" splits into "/mmc" and "mmca1".
    QCOMPARE(w.fname(path), parent);
    QCOMPARE(w.fnames(path), last);
}

TARNEL_TEST_MAIN(TestOpening)
#include "tst_opening.moc"
