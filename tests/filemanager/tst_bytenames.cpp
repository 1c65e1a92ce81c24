/*
 * Drives the main window's commands on entries whose names are raw bytes and checks on disk which
 * entry was acted on. A table row gives the command, the byte spelling and whether the other
 * spelling stands beside it. The test body builds those entries, queues the dialog answers, taps
 * the row or picks the menu command, then inspects the folder. Contents and marker names carry
 * "raw" or "utf8", so a result tells which entry it came from. The answers have to be queued
 * before the command starts, and init() has to set the recorder before anything runs.
 */
#include "filename.h"
#include "fmtestutil.h"
#include "fs.h"
#include "modalscript.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "phonetree.h"
#include "settings.h"
#include "shell.h"
#include "tarneltest.h"
#include "testbytes.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Names that are bytes through every command of the main window: "a\xff" is not UTF-8, and
// "a\xef\xbf\xbd" is the UTF-8 spelling of "a\uFFFD", which is how the first one shows.
// Each command must act on exactly the row's entry, as the folder holds it, and on no other.
namespace {

const QByteArray Raw("\xff");
const QByteArray Utf8("\xef\xbf\xbd");

QString path(const QString &folder, const QByteArray &name)
{
    return folder + QLatin1Char('/') + FileName::decode(name);
}

void writeFile(const QString &p, const QByteArray &contents, int mode = 0644)
{
    // The encoded bytes go straight to open(2), so the name on disk is exactly the one the test
    // built. The mode counts only when the file is created, and the umask is taken off it.
    const int fd = ::open(FileName::encode(p).constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    // A failing check returns from this helper alone; the test is marked as failed, but its caller
    // goes on.
    QVERIFY2(fd >= 0, qPrintable(FileName::display(p)));
    QCOMPARE(::write(fd, contents.constData(), size_t(contents.size())), ssize_t(contents.size()));
    ::close(fd);
}

QByteArray contentsOf(const QString &p)
{
    QFile file;
    // A file that cannot be opened gives a marker instead of a failed check, so a test can compare
    // for "gone" and for contents in the same way.
    return Fs::open(file, p, QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void makeDir(const QString &p)
{
    // mkdir(2) also fails when the name is taken, so a leftover entry shows up here and not later
    // in the test.
    QCOMPARE(::mkdir(FileName::encode(p).constData(), 0755), 0);
}

} // namespace

class TestByteNames : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyCommand_data();
    void everyCommand();

private:
    void tap(My_Widget &w, const QString &name);
    // Shell commands seen by the recorder since init(), oldest first, including those that were
    // held back.
    QStringList m_ran;
};

void TestByteNames::init()
{
    m_ran.clear();
    // Everything runs for real, but the companion programs are not started.
    Shell::setRecorder([this](const QString &c) {
        m_ran << c;
        // The result decides whether the command runs: a line ending in "&", such as one ending in
        // "/Edit' &", gives false and is only noted, while a tar or cp line gives true.
        return !c.endsWith(QLatin1Char('&'));
    });
}

void TestByteNames::cleanup()
{
    // The recorder holds a pointer to this object, so it is taken out before the next test sets
    // its own.
    Shell::setRecorder(nullptr);
    ModalSeam::clear();
}

void TestByteNames::tap(My_Widget &w, const QString &name)
{
    My_ListBox *list = w.listBox();
    // The match is on the full decoded name, so the twin's row is not taken by mistake; a missing
    // name gives -1 and fails below.
    const int row = int(list->names().indexOf(name));
    QVERIFY2(row >= 0, qPrintable(FileName::display(name)));
    list->setTopItem(row);
    // The top row is read back because a list may not scroll as far as asked. With row 5, top row
    // 3 and a height of 20, the click lands at 2 * 20 + 10 = 50, the middle of the row.
    const int y = (row - list->topItem()) * list->itemHeight() + list->itemHeight() / 2;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(60, y));
}

void TestByteNames::everyCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("mark"); // the row's own bytes after "a"
    QTest::addColumn<bool>("twin"); // the other spelling stands beside it
    // The trailing blanks belong to the command texts, which are handed unchanged to the menu
    // lookup. Eleven commands with three cases each make 33 rows.
    for (const char *command :
         {"Del  ", "Rename", "Copy ", "Move ", "Comp ", "Extract ", "OpenText ", "open folder",
          "open picture", "open script", "New Folder "}) {
        QTest::addRow("%s: a\\xff beside its twin", command) << command << Raw << true;
        QTest::addRow("%s: the UTF-8 twin", command) << command << Utf8 << true;
        QTest::addRow("%s: a\\xff alone", command) << command << Raw << false;
    }
}

void TestByteNames::everyCommand()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, mark);
    QFETCH(bool, twin);
    PhoneTree tree;
    tree.writeSystemTxt({{"click", "1"}}); // a first tap selects, a second opens
    const QString folder = tree.createDir("mmc/mmca1/twins");
    const QString dest = tree.createDir("diska/dest");
    const QByteArray otherMark = mark == Raw ? Utf8 : Raw;
    const auto tag = [](const QByteArray &m) { return m == Raw ? QByteArray("raw") : "utf8"; };

    QByteArray ext;
    if (command == "open picture")
        ext = ".jpg";
    else if (command == "open script")
        ext = ".lin";
    else if (command == "Extract ")
        ext = ".tar.gz";
    // The mark sits before the extension, so a picture is "a\xff.jpg" and still has a plain ASCII
    // ending.
    const QByteArray name = "a" + mark + ext;
    const QByteArray otherName = "a" + otherMark + ext;
    const QString entry = path(folder, name);
    const QString other = path(folder, otherName);

    // The row's entry tells which spelling it is. The twin is of the other kind (a folder
    // beside a file, a file beside a folder), so that a command that looked at the twin
    // instead would find the wrong kind of entry.
    const bool folderCommand = command == "open folder" || command == "New Folder ";
    if (folderCommand) {
        makeDir(entry);
        writeFile(entry + "/inside-" + tag(mark), "x");
    } else if (command == "open script") {
        // The script leaves a marker named after its own spelling, "ran-raw" or "ran-utf8", so
        // running it proves which file was started.
        writeFile(entry,
                  "#!/bin/sh\ntouch '" + FileName::encode(folder) + "/ran-" + tag(mark) + "'\n",
                  0755);
    } else if (command == "Extract ") {
        // The archived file has an ASCII name and only the archive carries the odd bytes. The -C
        // option keeps the member name relative, so it unpacks as "from-raw" right beside the
        // archive.
        const QString src = tree.createFile("src/from-" + QString(tag(mark)), tag(mark));
        QCOMPARE(runTool({"tar", "-C", QFile::encodeName(QFileInfo(src).path()), "-czf",
                          FileName::encode(entry), "from-" + tag(mark)}),
                 QByteArray());
        QVERIFY(QFile::remove(src));
    } else {
        writeFile(entry, "contents of " + tag(mark));
    }
    const QByteArray otherInside = "inside-" + tag(otherMark);
    if (twin && folderCommand) {
        writeFile(other, "contents of " + tag(otherMark));
    } else if (twin) {
        makeDir(other);
        writeFile(other + "/" + otherInside, "x");
    }

    ModalScript s;
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.qListBox(folder);
    // New Folder works on the folder being shown, so the window first enters the entry itself.
    if (command == "New Folder ")
        w.qListBox(entry);
    const QString row = FileName::decode(name);

    if (command == "Del  ") {
        s.button(0).button(0);
    } else if (command == "Rename") {
        s.name("renamed").button(0);
    } else if (command == "Copy " || command == "Move ") {
        // Two buttons are enough here: the destination is empty, so no question about replacing
        // comes up.
        s.folder(dest).button(0).button(0);
    } else if (command == "Comp " || command == "Extract ") {
        s.button(0).button(0);
    } else if (command == "New Folder ") {
        s.name("made").button(0);
    }

    // The comparison minds case, so "OpenText " is not caught here and goes through the item menu
    // below.
    if (command.startsWith("open")) {
        tap(w, row);
        tap(w, row);
    } else if (command == "New Folder ") {
        QVERIFY(FmTest::choose(w, "file_menu", command));
    } else {
        tap(w, row);
        QVERIFY2(FmTest::choose(w, command == "Extract " ? "main_menu" : "item_menu", command),
                 "the command is disabled for this row");
    }
    QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
    const QStringList messages = s.messages();
    // Commands that open something may show no message at all, and last() must not be called on an
    // empty list.
    if (!messages.isEmpty())
        QVERIFY2(!messages.last().startsWith("Failed"), qPrintable(messages.last()));
    const QByteArray own = "contents of " + tag(mark);

    if (command == "Del  ") {
        QVERIFY(!Fs::exists(entry));
        QCOMPARE(messages.last(), row + "Delete done!  ");
    } else if (command == "Rename") {
        QVERIFY(!Fs::exists(entry));
        QCOMPARE(contentsOf(folder + "/renamed"), own);
    } else if (command == "Copy " || command == "Move ") {
        QCOMPARE(contentsOf(path(dest, name)), own);
        QVERIFY(!Fs::exists(path(dest, otherName)));
        QVERIFY(Fs::isFile(path(dest, name)));
        // The source is checked as well: a copy leaves it with its contents, a move leaves nothing
        // under that name.
        QCOMPARE(contentsOf(entry), command == "Copy " ? own : QByteArray("<missing>"));
    } else if (command == "Comp ") {
        const QString archive = path(folder, name + ".tar.gz");
        // Without literal quoting, GNU tar would list the byte 0xff as the escape \377 and the
        // comparison would fail.
        QCOMPARE(runTool({"tar", "--quoting-style=literal", "-tzf", FileName::encode(archive)}),
                 name + "\n");
        QCOMPARE(runTool({"tar", "-xOzf", FileName::encode(archive)}), own);
    } else if (command == "Extract ") {
        QCOMPARE(contentsOf(folder + "/from-" + tag(mark)), tag(mark));
        QVERIFY(!Fs::exists(folder + "/from-" + tag(otherMark)));
    } else if (command == "OpenText ") {
        // The path is read back from the settings, so the bytes must survive being stored there
        // too.
        QCOMPARE(Ini::read("TXTFile"), entry);
        QVERIFY(m_ran.last().endsWith("/Edit' &"));
    } else if (command == "open folder") {
        QCOMPARE(w.currentPath(), entry);
        QCOMPARE(w.listBox()->names(), QStringList({"..", "inside-" + tag(mark)}));
        QCOMPARE(Ini::read("File"), entry);
    } else if (command == "open picture") {
        QCOMPARE(Ini::read("ImgFile"), entry);
        QVERIFY(m_ran.last().endsWith("/Img' &"));
    } else if (command == "open script") {
        QVERIFY(Fs::exists(folder + "/ran-" + tag(mark)));
        QVERIFY(!Fs::exists(folder + "/ran-" + tag(otherMark)));
    } else if (command == "New Folder ") {
        QVERIFY(Fs::isDir(entry + "/made"));
        QVERIFY(!Fs::exists(other + "/made"));
    }
    // The other spelling is never touched.
    if (twin && folderCommand)
        QCOMPARE(contentsOf(other), "contents of " + tag(otherMark));
    else if (twin)
        QCOMPARE(contentsOf(other + "/" + otherInside), QByteArray("x"));
}

TARNEL_TEST_MAIN(TestByteNames)
#include "tst_bytenames.moc"
