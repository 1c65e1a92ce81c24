/*
 * Tests how Ini reads and rewrites the "key::value" files of the application folder, and how CN
 * turns GBK bytes into text. Ini looks for its files in the current folder, so a test either sets
 * up a PhoneTree first or changes the folder itself and goes back afterwards. Tests of writes
 * compare the whole file byte for byte, and many also use strayFiles to look for leftovers of a
 * rewrite. Failures come from permissions, a read-only mount, a full tmpfs, a file size limit and
 * a writer process killed at a random moment.
 */
#include "asnobody.h"
#include "fulldisk.h"
#include "phonetree.h"
#include "qwsevent.h"
#include "settings.h"
#include "tarneltest.h"
#include "testbytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names in the application folder other than the settings files: leftovers of a rewrite.
QStringList strayFiles(const QString &folder)
{
    // Hidden files have to be listed, or temporary files whose names start with a dot would go
    // unnoticed. "filler" is what Tmpfs::fill() leaves on purpose, so it does not count as a
    // stray.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(QStringLiteral("system.txt"));
    names.removeAll(QStringLiteral("setup.txt"));
    names.removeAll(QStringLiteral("filler"));
    return names;
}

// Runs Ini::write in folder as if it were the application folder.
void writeIn(const QString &folder, const QString &key, const QString &value)
{
    // Ini::write takes no folder, so the current folder of the whole process is switched for the
    // call. The result of the write is dropped: callers judge by the file's contents.
    const QString old = QDir::currentPath();
    QDir::setCurrent(folder);
    Ini::write(key, value);
    QDir::setCurrent(old);
}

} // namespace

// The slots share no fields. What could leak from one to the next is the process's current folder,
// so tests that change it also set it back.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void readMissingFile();
    void readLines();
    void readOtherFile();
    void shippedSystemTxt();
    void write_data();
    void write();
    void writeMissingFileCreatesNothing();
    void writeKeepsPermissions_data();
    void writeKeepsPermissions();
    void writeThroughSymlink();
    void writeUnwritableFileKeepsIt();
    void writeReadOnlyFolderKeepsFile();
    void writeReadOnlyMountKeepsFile();
    void writeFullDiskKeepsFile();
    void writeFailureKeepsPassword_data();
    void writeFailureKeepsPassword();
    void writeOnlyWhatChanges_data();
    void writeOnlyWhatChanges();
    void killedWriterLeavesWholeFile();
    void recordOpener_data();
    void recordOpener();
    void recordOpenerMissingFile();
    void cn_data();
    void cn();
    void codecsResolve_data();
    void codecsResolve();
};

// The rows fix the reading rule: a line is split at "::", empty pieces are dropped, the first
// piece is the key and the second the value. The first line with the key decides.
void TestSettings::read_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("Hide::1\r\nTaxis::2\r\n") << "Taxis"
                           << "2";
    QTest::newRow("first line wins") << QByteArray("Hide::1\r\nHide::0\r\n") << "Hide"
                                     << "1";
    // The line splits into "File", "/mmc/mmca1/a" and "b"; only the second piece is returned.
    QTest::newRow("value stops at a further ::")
        << QByteArray("File::/mmc/mmca1/a::b\r\n") << "File"
        << "/mmc/mmca1/a";
    QTest::newRow("leading :: ignored") << QByteArray("::Hide::1\r\n") << "Hide"
                                        << "1";
    // Between the two "::" lies an empty piece. Once it is dropped, "1" is the second piece and so
    // the value.
    QTest::newRow("empty pieces dropped") << QByteArray("Hide::::1\r\n") << "Hide"
                                          << "1";
    QTest::newRow("key only") << QByteArray("Hide\r\n") << "Hide"
                              << "";
    QTest::newRow("key and ::") << QByteArray("Hide::\r\n") << "Hide"
                                << "";
    // A key without a value still counts as found, so the later "Hide::1" is not reached.
    QTest::newRow("empty first match stops the search")
        << QByteArray("Hide::\r\nHide::1\r\n") << "Hide"
        << "";
    QTest::newRow("keys are case-sensitive") << QByteArray("hide::1\r\nHIDE::2\r\n") << "Hide"
                                             << "";
    // The whole first piece is compared, so "Key_Up2" is another key than "Key_Up".
    QTest::newRow("key is not a prefix match") << QByteArray("Key_Up2::5\r\n") << "Key_Up"
                                               << "";
    QTest::newRow("missing key") << QByteArray("Hide::1\r\n") << "Taxis"
                                 << "";
    QTest::newRow("LF line ends") << QByteArray("Hide::1\nTaxis::2\n") << "Taxis"
                                  << "2";
    QTest::newRow("CR is not part of the value") << QByteArray("Taxis::2\r\nHide::1\r\n") << "Taxis"
                                                 << "2";
    QTest::newRow("last line without line end") << QByteArray("Hide::1\r\nTaxis::2") << "Taxis"
                                                << "2";
    QTest::newRow("blank lines between") << QByteArray("\r\n\r\nHide::1\r\n") << "Hide"
                                         << "1";
    // Values are not trimmed: a path may contain blanks and may even end in one.
    QTest::newRow("blanks belong to the value") << QByteArray("File::/mmc/a b \r\n") << "File"
                                                << "/mmc/a b ";
    QTest::newRow("UTF-8 value") << QByteArray("File::/mmc/mmca1/\xe9\x9f\xb3\xe4\xb9\x90\r\n")
                                 << "File"
                                 << QString::fromUtf8("/mmc/mmca1/\xe9\x9f\xb3\xe4\xb9\x90");
    QTest::newRow("empty file") << QByteArray() << "Hide"
                                << "";
}

void TestSettings::read()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    PhoneTree tree;
    tree.writeAppFile("system.txt", contents);
    const QString value = Ini::read(key);
    QCOMPARE(value, expected);
    // QCOMPARE takes a null QString and an empty one for equal, so the promise never to return
    // null needs a check of its own.
    QVERIFY(!value.isNull());
}

void TestSettings::readMissingFile()
{
    PhoneTree tree;
    QVERIFY(!QFile::exists(tree.appDir() + "/system.txt"));
    QCOMPARE(Ini::read("Hide"), QString(""));
    // Starts as true, so the check below proves that readLines clears the flag.
    bool opened = true;
    QVERIFY(Ini::readLines("system.txt", &opened).isEmpty());
    QVERIFY(!opened);
}

void TestSettings::readLines()
{
    PhoneTree tree;
    // Mixes both line ends, has an empty line inside and no line end at the end: the empty line is
    // kept as an empty entry and the last line still counts.
    tree.writeAppFile("software.txt", "A::/bin/a\r\n\r\nB::b\nC::c");
    bool opened = false;
    QCOMPARE(Ini::readLines("software.txt", &opened),
             QStringList({"A::/bin/a", "", "B::b", "C::c"}));
    QVERIFY(opened);
    // An empty file gives no lines either, but opened stays true; only the flag tells it from a
    // missing file.
    tree.writeAppFile("software.txt", "");
    QVERIFY(Ini::readLines("software.txt", &opened).isEmpty());
    QVERIFY(opened);
}

void TestSettings::readOtherFile()
{
    PhoneTree tree;
    tree.writeAppFile("setup.txt", "mp3$ogg::player\r\ntxt::/a/ed\r\n");
    // A key such as "mp3$ogg" is compared as one text: asking for "txt" or for the full "mp3$ogg"
    // finds a line, and Ini::read does not take the key apart.
    QCOMPARE(Ini::read("setup.txt", "txt"), QString("/a/ed"));
    QCOMPARE(Ini::read("setup.txt", "mp3$ogg"), QString("player"));
    // The application folder is the current folder at the moment of the call.
    QTemporaryDir other;
    QFile file(other.path() + "/setup.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("txt::other\r\n");
    file.close();
    // Nothing is reloaded between these calls, so a result kept from the earlier folder would show
    // up here as "/a/ed".
    QDir::setCurrent(other.path());
    QCOMPARE(Ini::read("setup.txt", "txt"), QString("other"));
    // Back to the tree before other is destroyed, as the process would otherwise stand in a
    // deleted folder.
    QDir::setCurrent(tree.appDir());
    QCOMPARE(Ini::read("setup.txt", "txt"), QString("/a/ed"));
}

void TestSettings::shippedSystemTxt()
{
    PhoneTree tree;
    tree.writeSystemTxt();
    const QByteArray contents = tree.readAppFile("system.txt");
    // Equal counts mean that every line feed has a carriage return before it.
    QCOMPARE(contents.count("\r\n"), contents.count('\n'));
    const QStringList keys
        = {"PassWord", "Key_Up",  "Key_Down", "Key_Left", "Key_Right", "Key_Enter", "Key_A",
           "Key_B",    "Key_C",   "Key_D",    "Hide",     "Taxis",     "window",    "click",
           "File",     "TXTFile", "ImgFile",  "Codec",    "Twindow",   "newline"};
    QStringList found;
    // value(0) gives an empty string for a line without pieces, so a blank line in the file would
    // appear as an extra entry and fail the comparison.
    for (const QString &line : Ini::readLines("system.txt"))
        found.append(Ini::splitLine(line).value(0));
    // Compares the order as well, and a key that occurs twice would fail too.
    QCOMPARE(found, keys);
    QCOMPARE(Ini::read("PassWord"), QString(""));
    // Out of the box the keys are those the key setup window stores for a desktop keyboard.
    const QList<QPair<const char *, Qt::Key>> shippedKeys {
        {"Key_Up", Qt::Key_Up},       {"Key_Down", Qt::Key_Down},    {"Key_Left", Qt::Key_Left},
        {"Key_Right", Qt::Key_Right}, {"Key_Enter", Qt::Key_Return}, {"Key_A", Qt::Key_A},
        {"Key_B", Qt::Key_B},         {"Key_C", Qt::Key_C},          {"Key_D", Qt::Key_D}};
    for (const auto &[key, qtKey] : shippedKeys)
        QCOMPARE(Ini::read(key).toInt(), qwsKeyCode(qtKey));
    QCOMPARE(Ini::read("File"), QString("/mmc/mmca1"));
    QCOMPARE(Ini::read("Codec"), QString("2"));
    QCOMPARE(Ini::read("newline"), QString("1"));
    // Every key of the table can be written, because every key is in the file.
    for (const QString &key : keys)
        Ini::write(key, "7");
    // Read back only after all the writes, so a write that damaged the line of another key is
    // noticed.
    for (const QString &key : keys)
        QCOMPARE(Ini::read(key), QString("7"));
}

void TestSettings::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("replace in place, order kept")
        << QByteArray("Hide::0\r\nTaxis::0\r\nwindow::0\r\n") << "Taxis"
        << "2" << QByteArray("Hide::0\r\nTaxis::2\r\nwindow::0\r\n");
    // Reading uses only the first line of a key, but writing changes every one, so the lines
    // cannot disagree afterwards.
    QTest::newRow("two lines of the key, both replaced")
        << QByteArray("Hide::0\r\nTaxis::0\r\nHide::5\r\n") << "Hide"
        << "1" << QByteArray("Hide::1\r\nTaxis::0\r\nHide::1\r\n");
    // The key is not there, yet the file changes: each line is written again with CR LF.
    QTest::newRow("absent key adds nothing, line ends become CR LF")
        << QByteArray("Hide::0\nTaxis::0\n") << "File"
        << "/mmc" << QByteArray("Hide::0\r\nTaxis::0\r\n");
    QTest::newRow("last line without line end") << QByteArray("Hide::0\r\nTaxis::0") << "Hide"
                                                << "1" << QByteArray("Hide::1\r\nTaxis::0\r\n");
    QTest::newRow("further pieces dropped") << QByteArray("File::/a::b::c\r\n") << "File"
                                            << "/d" << QByteArray("File::/d\r\n");
    // The line that matches is built anew from key and value, which loses the leading "::".
    QTest::newRow("leading :: line") << QByteArray("::Hide::0\r\n") << "Hide"
                                     << "1" << QByteArray("Hide::1\r\n");
    QTest::newRow("key-only line") << QByteArray("Hide\r\nTaxis::\r\n") << "Taxis"
                                   << "1" << QByteArray("Hide\r\nTaxis::1\r\n");
    // The lone line feed is an empty line of its own; both empty lines stay and come out with CR
    // LF.
    QTest::newRow("empty lines stay") << QByteArray("Hide::0\r\n\r\n\nTaxis::0\r\n") << "Taxis"
                                      << "1" << QByteArray("Hide::0\r\n\r\n\r\nTaxis::1\r\n");
    QTest::newRow("case-sensitive key") << QByteArray("hide::0\r\n") << "Hide"
                                        << "1" << QByteArray("hide::0\r\n");
    QTest::newRow("empty value") << QByteArray("PassWord::x\r\n") << "PassWord"
                                 << "" << QByteArray("PassWord::\r\n");
    QTest::newRow("UTF-8 value") << QByteArray("File::/mmc\r\n") << "File"
                                 << QString::fromUtf8("/mmc/\xe9\x9f\xb3 \xc3\xbc")
                                 << QByteArray("File::/mmc/\xe9\x9f\xb3 \xc3\xbc\r\n");
    // The write does not object, but a later read returns only "/x", since a value ends at the
    // next "::".
    QTest::newRow("value with :: is written as it is") << QByteArray("File::/a\r\n") << "File"
                                                       << "/x::y" << QByteArray("File::/x::y\r\n");
    // These bytes are not valid UTF-8. Decoding the whole file and encoding it again would replace
    // them, so only the line of the key may be built from text.
    QTest::newRow("lines that are not UTF-8 are copied byte for byte")
        << QByteArray("File::/mmc/\xc4\xe3\xba\xc3\r\nHide::0\r\n") << "Hide"
        << "1" << QByteArray("File::/mmc/\xc4\xe3\xba\xc3\r\nHide::1\r\n");
    // Written as it is, the value would start a line "PassWord::" above the real one. As the first
    // line wins, the password would then read as empty.
    QTest::newRow("value with a line feed is refused")
        << QByteArray("File::/a\r\nPassWord::h\r\n") << "File"
        << "/x\nPassWord::" << QByteArray("File::/a\r\nPassWord::h\r\n");
    // The lone LF in the expected bytes shows that a refused value leaves the file alone; an
    // accepted write would have turned it into CR LF.
    QTest::newRow("value with a carriage return is refused")
        << QByteArray("File::/a\n") << "File"
        << "/x\rHide::1" << QByteArray("File::/a\n");
    QTest::newRow("empty file stays empty") << QByteArray() << "Hide"
                                            << "1" << QByteArray();
}

void TestSettings::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    PhoneTree tree;
    tree.writeAppFile("system.txt", before);
    Ini::write(key, value);
    QCOMPARE(tree.readAppFile("system.txt"), after);
    QCOMPARE(strayFiles(tree.appDir()), QStringList());
}

void TestSettings::writeMissingFileCreatesNothing()
{
    PhoneTree tree;
    Ini::write("Hide", "1");
    // Lists hidden names and folders too, so not even a temporary file may have been made.
    QCOMPARE(QDir(tree.appDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    // replaceFile is held to the same rule when called directly: it replaces a file that exists
    // and reports false otherwise.
    QVERIFY(!Ini::replaceFile("system.txt", "Hide::1\r\n"));
    QVERIFY(!QFile::exists(tree.appDir() + "/system.txt"));
}

void TestSettings::writeKeepsPermissions_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("mode");
    QTest::newRow("system.txt 0600") << "system.txt" << 0600;
    QTest::newRow("system.txt 0640") << "system.txt" << 0640;
    // Under a usual umask of 022 a new file asked for with 0666 gets 0644, so this row needs the
    // mode set explicitly on the new file.
    QTest::newRow("system.txt 0666") << "system.txt" << 0666;
    QTest::newRow("setup.txt 0604") << "setup.txt" << 0604;
}

void TestSettings::writeKeepsPermissions()
{
    QFETCH(QString, fileName);
    QFETCH(int, mode);
    PhoneTree tree;
    tree.writeAppFile(fileName, "Hide::0\r\n");
    const QByteArray path = QFile::encodeName(tree.appDir() + "/" + fileName);
    // Set with chmod after the file was made, so that the umask has no say in the starting mode.
    QCOMPARE(::chmod(path.constData(), mode), 0);
    const QByteArray before = tree.readAppFile(fileName);
    // The two files are rewritten through different functions, and both have to keep the mode.
    if (fileName == "system.txt")
        Ini::write("Hide", "1");
    else
        Ini::recordOpener("player", "/a/b.mp3");
    // Makes sure that a rewrite took place; an untouched file would keep its mode in any case.
    QVERIFY(tree.readAppFile(fileName) != before);
    struct stat st;
    QCOMPARE(::stat(path.constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), mode);
}

void TestSettings::writeThroughSymlink()
{
    // A settings file linked from elsewhere stays a link; the file it names is rewritten.
    PhoneTree tree;
    const QString target = tree.createFile("shared/system.txt", "Hide::0\r\n");
    QVERIFY(QFile::link(target, tree.appDir() + "/system.txt"));
    Ini::write("Hide", "1");
    // Renaming a new file onto the link's own path would have put a plain file there and left the
    // target with its old contents.
    QVERIFY(QFileInfo(tree.appDir() + "/system.txt").isSymLink());
    QCOMPARE(readBytes(target), QByteArray("Hide::1\r\n"));
}

void TestSettings::writeUnwritableFileKeepsIt()
{
    // The folder is open to all: only the file's own protection stands in the way.
    PhoneTree tree;
    tree.writeAppFile("system.txt", "Hide::0\r\n");
    AsNobody::openUp(QFileInfo(tree.root()).absolutePath());
    const QByteArray app = QFile::encodeName(tree.appDir());
    // With 0777 on the folder, a new file could be made and renamed over the old one despite the
    // file's 0444. The write has to look at the file's own mode to refuse.
    QCOMPARE(::chmod(app.constData(), 0777), 0);
    QCOMPARE(::chmod(QFile::encodeName(tree.appDir() + "/system.txt").constData(), 0444), 0);
    bool written = true;
    QString error;
    {
        // Root is not held back by mode bits, so the write runs with fewer rights inside this
        // block. The results are kept in written and error and checked after it.
        AsNobody nobody;
        if (!nobody.ok())
            QSKIP("cannot drop root's rights here");
        // Checks the premise: if the file were still writable here, a refusal would prove nothing
        // about its mode.
        QVERIFY(!QFileInfo(tree.appDir() + "/system.txt").isWritable());
        written = Ini::write("Hide", "1", &error);
    }
    QCOMPARE(::chmod(app.constData(), 0755), 0);
    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QCOMPARE(tree.readAppFile("system.txt"), QByteArray("Hide::0\r\n"));
    QCOMPARE(strayFiles(tree.appDir()), QStringList());
}

void TestSettings::writeReadOnlyFolderKeepsFile()
{
    // A file anyone may write, in a folder the user may not write: no temporary file can be
    // made beside it, and the file is not rewritten in place either (a write cut short there
    // would lose it).
    const QByteArray old("Hide::0\r\nTaxis::0\r\n");
    PhoneTree tree;
    tree.writeAppFile("system.txt", old);
    AsNobody::openUp(QFileInfo(tree.root()).absolutePath());
    const QByteArray app = QFile::encodeName(tree.appDir());
    QCOMPARE(::chmod(QFile::encodeName(tree.appDir() + "/system.txt").constData(), 0666), 0);
    // 0555 lets the folder be listed and entered, but no name can be added, renamed or removed in
    // it.
    QCOMPARE(::chmod(app.constData(), 0555), 0);
    bool written = true;
    QString error;
    {
        AsNobody nobody;
        if (!nobody.ok())
            QSKIP("cannot drop root's rights here");
        // What this test is about: the file itself could be written.
        QVERIFY(QFileInfo(tree.appDir() + "/system.txt").isWritable());
        QVERIFY(!QFileInfo(tree.appDir()).isWritable());
        written = Ini::write("Hide", "1", &error);
    }
    // Gives the owner write permission again, which is needed to delete the files when the tree is
    // cleaned up.
    QCOMPARE(::chmod(app.constData(), 0755), 0);
    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QCOMPARE(tree.readAppFile("system.txt"), old);
    QCOMPARE(strayFiles(tree.appDir()), QStringList());
}

void TestSettings::writeReadOnlyMountKeepsFile()
{
    // A file system mounted read-only refuses the write even to root.
    const QByteArray old("Hide::0\r\nTaxis::0\r\n");
    Tmpfs fs("size=1m");
    if (!fs.mounted())
        QSKIP(qPrintable(fs.why()));
    QFile file(fs.path() + "/system.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(old);
    file.close();
    // The file has to be written before this point, as nothing can be put on the mount afterwards.
    QVERIFY(fs.remountReadOnly());
    writeIn(fs.path(), "Hide", "1");
    QCOMPARE(readBytes(fs.path() + "/system.txt"), old);
}

void TestSettings::writeFullDiskKeepsFile()
{
    Tmpfs fs("size=256k");
    if (!fs.mounted())
        QSKIP(qPrintable(fs.why()));
    QByteArray old;
    // 1000 lines of 49 to 51 bytes make 50890 bytes, and the File line adds 18. That is 50908
    // bytes, well within the 256 KB of the mount.
    for (int i = 0; i < 1000; ++i)
        old += "Line" + QByteArray::number(i) + "::" + QByteArray(40, 'x') + "\r\n";
    old += "File::/mmc/mmca1\r\n";
    QFile file(fs.path() + "/system.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(old), old.size());
    file.close();
    // Fill what is left, so that no second copy of the file fits.
    fs.fill();
    // The new contents are larger than the old file and the free room together, so even
    // writing them in place of the old file would run out of room half way.
    const QString longPath = "/diska/" + QString(12000, 'd');
    writeIn(fs.path(), "File", longPath);
    QCOMPARE(readBytes(fs.path() + "/system.txt"), old);
    QCOMPARE(strayFiles(fs.path()), QStringList());
    // With room again the same write goes through.
    QVERIFY(fs.removeFiller());
    writeIn(fs.path(), "File", longPath);
    QVERIFY(readBytes(fs.path() + "/system.txt").endsWith("File::" + longPath.toLatin1() + "\r\n"));
}

void TestSettings::writeFailureKeepsPassword_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QByteArray>("old");
    const QByteArray password = "PassWord::$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhh\r\n";
    QByteArray padding;
    // Stops at the first whole line that reaches 20280 bytes, so the largest file, with the
    // password and File lines added, stays just below 20480.
    for (int i = 0; padding.size() < 20480 - 200; ++i)
        padding += "Key" + QByteArray::number(i) + "::" + QByteArray(40, 'v') + "\r\n";
    // In the second file the padding is cut in the middle of a line, so a line end is put before
    // "File::"; otherwise the key would become part of the padding. The first file has no
    // password, and its read has to give the same empty value before and after.
    const QList<QByteArray> files {
        "File::/a\r\n", // 10 bytes
        password + padding.left(16384 - 100) + "\r\nFile::/a\r\n",
        password + padding + "File::/a\r\n",
    };
    for (const char *limit : {"full disk", "file size limit"}) {
        for (const QByteArray &old : files)
            QTest::addRow("%s, %lld bytes", limit, qint64(old.size())) << QString(limit) << old;
    }
}

void TestSettings::writeFailureKeepsPassword()
{
    QFETCH(QString, limit);
    QFETCH(QByteArray, old);
    const bool fullDisk = limit == "full disk";
    Tmpfs fs("size=256k");
    // The tree is set up in every row, but the full disk rows use it only as the folder to return
    // to at the end.
    PhoneTree tree;
    if (fullDisk && !fs.mounted())
        QSKIP(qPrintable(fs.why()));
    const QString folder = fullDisk ? fs.path() : tree.appDir();
    QFile file(folder + "/system.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(old), old.size());
    file.close();
    QVERIFY(QDir::setCurrent(folder));
    // Read before the failing write, as the value to compare with later, both after the failure
    // and after the write that succeeds.
    const QString password = Ini::read("PassWord");

    QString error;
    bool written = false;
    if (fullDisk) {
        // "/b" is as long as "/a", so the new contents need no more room than the old. On the full
        // disk the write fails because a second whole copy has to fit beside the old file.
        fs.fill();
        written = Ini::write("File", "/b", &error);
    } else {
        // The new contents are as long as the old, so half of that cuts the write short: 5 of 10
        // bytes for the smallest file. The limit must end with this block, or the write below
        // would fail too.
        const FileSizeLimit under(rlim_t(old.size() / 2));
        written = Ini::write("File", "/b", &error);
    }
    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readBytes(folder + "/system.txt"), old);
    QCOMPARE(Ini::read("PassWord"), password);
    QCOMPARE(strayFiles(folder), QStringList());

    if (fullDisk)
        QVERIFY(fs.removeFiller());
    QVERIFY2(Ini::write("File", "/b", &error), qPrintable(error));
    QCOMPARE(Ini::read("File"), QString("/b"));
    QCOMPARE(Ini::read("PassWord"), password);
    // Leaves the tmpfs before fs is destroyed, as a mount that is a process's current folder
    // counts as busy.
    QVERIFY(QDir::setCurrent(tree.appDir()));
}

// What decides is whether the file's bytes would change, not whether the value differs.
void TestSettings::writeOnlyWhatChanges_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("rewritten");
    const QByteArray crlf = "Hide::0\r\nFile::/mmc/mmca1\r\n";
    QTest::newRow("same value") << crlf << "File"
                                << "/mmc/mmca1" << false;
    // With CR LF throughout and no line to change, the result would equal the file, so the same
    // inode must remain.
    QTest::newRow("key not in the file") << crlf << "Taxis"
                                         << "1" << false;
    QTest::newRow("new value") << crlf << "File"
                               << "/diska" << true;
    // The value is the same, but the line ends would become CR LF, so the bytes differ and the
    // file is replaced.
    QTest::newRow("same value, lines end in LF")
        << QByteArray("Hide::0\nFile::/mmc/mmca1\n") << "File"
        << "/mmc/mmca1" << true;
    QTest::newRow("same value of another case") << crlf << "File"
                                                << "/MMC/mmca1" << true;
}

void TestSettings::writeOnlyWhatChanges()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, rewritten);
    PhoneTree tree;
    tree.writeAppFile("system.txt", before);
    const QByteArray path = QFile::encodeName(tree.appDir() + "/system.txt");
    struct stat was, now;
    QCOMPARE(::stat(path.constData(), &was), 0);
    QString error;
    // Having nothing to change counts as success, so true is expected in the rows without a
    // rewrite as well.
    QVERIFY2(Ini::write(key, value, &error), qPrintable(error));
    QCOMPARE(::stat(path.constData(), &now), 0);
    // A rewrite puts a new file in the old one's place.
    QCOMPARE(now.st_ino != was.st_ino, rewritten);
    QCOMPARE(Ini::read(key), before.contains(key.toLatin1()) ? value : QString(""));
}

void TestSettings::killedWriterLeavesWholeFile()
{
    PhoneTree tree;
    QByteArray body;
    // 40000 lines come to about 2.9 MB, large enough for a rewrite to take a time that a kill can
    // hit.
    for (int i = 0; i < 40000; ++i)
        body += "Key" + QByteArray::number(i) + "::" + QByteArray(60, 'v') + "\r\n";
    const QByteArray original = body + "File::/mmc/mmca1\r\n";
    // The only states allowed after a kill: the original, or a finished rewrite with either value.
    // A shortened or mixed file equals none of them.
    const QList<QByteArray> whole = {original, body + "File::/a\r\n", body + "File::/b\r\n"};

    tree.writeAppFile("system.txt", original);
    QElapsedTimer clock;
    clock.start();
    Ini::write("File", "/a");
    // One rewrite is timed to set the range for the random kill. The floor of 1000 us keeps the
    // range useful on a fast disk: 300 us measured still gives delays from 0 to 1999 us.
    const qint64 writeMicros = qMax<qint64>(clock.nsecsElapsed() / 1000, 1000);

    int midWrite = 0;
    const int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        tree.writeAppFile("system.txt", original);
        QProcess writer;
        writer.setWorkingDirectory(tree.appDir());
        writer.start(QStringLiteral(SETTINGS_WRITER), {});
        QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
        QByteArray said;
        // Waits until the writer has reported the end of a rewrite, so the kill never falls into
        // its startup. What it says is collected, as the last words are needed below.
        while (!said.contains("end")) {
            QVERIFY(writer.waitForReadyRead(10000));
            said += writer.readAllStandardOutput();
        }
        // Up to twice the time of one rewrite, so that over the rounds the kills fall both into
        // rewrites and between them.
        QThread::usleep(QRandomGenerator::global()->bounded(2 * writeMicros));
        ::kill(writer.processId(), SIGKILL);
        // The wait also reaps the writer. After it the pid no longer names a process, so files
        // left under that pid can be recognised as stale.
        QVERIFY(writer.waitForFinished(10000));
        // Proves that the signal ended the writer; one that had stopped by itself would test
        // nothing.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        // Output still in the pipe at the kill has to be added first, or the last word could be an
        // old one.
        said += writer.readAllStandardOutput();
        // A trailing "begin" without its "end" means the kill fell inside a rewrite: "begin end
        // begin" counts, "begin end" does not.
        if (said.endsWith("begin\n"))
            ++midWrite;

        const QByteArray now = tree.readAppFile("system.txt");
        QVERIFY2(
            whole.contains(now),
            qPrintable(QStringLiteral("round %1: a file of %2 bytes").arg(round).arg(now.size())));
        // What the killed writer left is removed at the next start; nothing else is.
        Ini::removeStaleTemporaries();
        QCOMPARE(strayFiles(tree.appDir()), QStringList());
    }
    qInfo("%d of %d writers were killed during a rewrite (one rewrite takes %lld us)", midWrite,
          rounds, writeMicros);
    // Proof that the kills really hit writers in the middle of a rewrite.
    QVERIFY(midWrite > 0);
}

// The extension is the last non-empty piece of the file name between dots, in lower case. The old
// line for it is removed and the new one goes to the end of setup.txt.
void TestSettings::recordOpener_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("first opener") << QByteArray() << "/usr/bin/player"
                                  << "/mmc/mmca1/a.mp3" << QByteArray("mp3::/usr/bin/player\r\n");
    QTest::newRow("appended last") << QByteArray("txt::ed\r\n") << "player"
                                   << "/a/b.mp3" << QByteArray("txt::ed\r\nmp3::player\r\n");
    QTest::newRow("upper-case extension recorded in lower case")
        << QByteArray() << "player"
        << "/mmc/mmca1/Song.MP3" << QByteArray("mp3::player\r\n");
    QTest::newRow("same extension again: one line, at the end")
        << QByteArray("mp3::old\r\ntxt::ed\r\n") << "new"
        << "/a/x.Mp3" << QByteArray("txt::ed\r\nmp3::new\r\n");
    // Without a dot the whole name is the only piece, so README is recorded as "readme".
    QTest::newRow("name without a dot") << QByteArray() << "viewer"
                                        << "/mmc/README" << QByteArray("readme::viewer\r\n");
    // Only the part after the last slash is looked at, or the extension would become "dir/notes".
    QTest::newRow("dot in a folder name only") << QByteArray() << "v"
                                               << "/mmc/my.dir/notes" << QByteArray("notes::v\r\n");
    QTest::newRow("last of several dots") << QByteArray() << "z"
                                          << "/a/b.tar.GZ" << QByteArray("gz::z\r\n");
    // The piece after the dot is empty and is skipped, which leaves "name".
    QTest::newRow("trailing dot") << QByteArray() << "z"
                                  << "/a/name." << QByteArray("name::z\r\n");
    QTest::newRow("hidden file") << QByteArray() << "z"
                                 << "/a/.profile" << QByteArray("profile::z\r\n");
    // Unlike Ini::write, which keeps empty lines, recording an opener drops them.
    QTest::newRow("empty lines dropped, LF becomes CR LF")
        << QByteArray("txt::ed\n\n\r\njpg::img\n") << "p"
        << "/a.mp3" << QByteArray("txt::ed\r\njpg::img\r\nmp3::p\r\n");
    // Only a line whose whole key is "mp3" is replaced; "mp3x" and "mp3$ogg" are other keys.
    QTest::newRow("a longer key with the same start stays")
        << QByteArray("mp3x::a\r\nmp3$ogg::b\r\nmp3::c\r\n") << "d"
        << "/s.mp3" << QByteArray("mp3x::a\r\nmp3$ogg::b\r\nmp3::d\r\n");
    QTest::newRow("other lines copied byte for byte")
        << QByteArray("\xc4\xe3::\xba\xc3\r\n") << "p"
        << "/a.mp3" << QByteArray("\xc4\xe3::\xba\xc3\r\nmp3::p\r\n");
    QTest::newRow("UTF-8 command") << QByteArray() << QString::fromUtf8("/mmc/\xe9\x9f\xb3/p")
                                   << "/a.ogg" << QByteArray("ogg::/mmc/\xe9\x9f\xb3/p\r\n");
    // The LF in the expected bytes shows that the file was not rewritten at all. The rows for
    // refused input below use the same sign.
    QTest::newRow("path ending in / records nothing") << QByteArray("txt::ed\n") << "p"
                                                      << "/mmc/dir/" << QByteArray("txt::ed\n");
    QTest::newRow("name of dots only records nothing") << QByteArray("txt::ed\n") << "p"
                                                       << "/mmc/..." << QByteArray("txt::ed\n");
    // The line would be "txt::sh::p" and read back as the opener "sh" for txt, chosen by the name
    // of a file.
    QTest::newRow("extension holding :: is refused")
        << QByteArray("txt::ed\n") << "p"
        << "/mmc/evil.txt::sh" << QByteArray("txt::ed\n");
    // Keys such as "mp3$ogg" use the $ themselves, so an extension that holds one could pass for
    // such a key.
    QTest::newRow("extension holding $ is refused")
        << QByteArray("txt::ed\n") << "p"
        << "/mmc/evil.mp3$txt" << QByteArray("txt::ed\n");
    // The extension would bring a line of its own, "txt::sh", into the file.
    QTest::newRow("extension holding a line break is refused")
        << QByteArray("txt::ed\n") << "p"
        << "/mmc/a.x\ntxt::sh" << QByteArray("txt::ed\n");
    QTest::newRow("command holding a line break is refused")
        << QByteArray("txt::ed\n") << "p\ntxt::sh"
        << "/mmc/a.mp3" << QByteArray("txt::ed\n");
    // "mp3:::/usr/bin/player" would read back as the opener ":/usr/bin/player" of mp3.
    QTest::newRow("extension ending in : is refused")
        << QByteArray("txt::ed\n") << "/usr/bin/player"
        << "/mmc/song.mp3:" << QByteArray("txt::ed\n");
    QTest::newRow("extension holding : is refused") << QByteArray("txt::ed\n") << "p"
                                                    << "/mmc/a.m:p3" << QByteArray("txt::ed\n");
    // It would read back as "/usr/bin/p", because a value ends at the next "::".
    QTest::newRow("command holding :: is refused") << QByteArray("txt::ed\n") << "/usr/bin/p::x"
                                                   << "/mmc/a.mp3" << QByteArray("txt::ed\n");
}

void TestSettings::recordOpener()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, command);
    QFETCH(QString, path);
    QFETCH(QByteArray, after);
    PhoneTree tree;
    tree.writeAppFile("setup.txt", before);
    // system.txt is put there only to show that recording an opener does not touch it.
    tree.writeSystemTxt();
    const QByteArray system = tree.readAppFile("system.txt");
    Ini::recordOpener(command, path);
    QCOMPARE(tree.readAppFile("setup.txt"), after);
    QCOMPARE(tree.readAppFile("system.txt"), system);
    QCOMPARE(strayFiles(tree.appDir()), QStringList());
}

void TestSettings::recordOpenerMissingFile()
{
    PhoneTree tree;
    // As with Ini::write, a missing file is not created.
    Ini::recordOpener("player", "/a/b.mp3");
    QVERIFY(!QFile::exists(tree.appDir() + "/setup.txt"));
}

void TestSettings::cn_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ASCII with trailing blanks") << QByteArray("Copy  ") << "Copy  ";
    QTest::newRow("ASCII punctuation") << QByteArray("Fullscrn :?/$") << "Fullscrn :?/$";
    QTest::newRow("empty") << QByteArray("") << "";
    // GBK uses two bytes for each of these characters, so four bytes give two characters; the next
    // row mixes them with single ASCII bytes.
    QTest::newRow("GBK letters") << QByteArray("\xc4\xe3\xba\xc3")
                                 << QString::fromUtf8("\xe4\xbd\xa0\xe5\xa5\xbd");
    QTest::newRow("GBK and ASCII mixed")
        << QByteArray("OK \xc8\xb7\xb6\xa8") << QString::fromUtf8("OK \xe7\xa1\xae\xe5\xae\x9a");
}

void TestSettings::cn()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(CN(bytes.constData()), expected);
    // The QString form takes each character 0-255 as one byte.
    QCOMPARE(CN(QString::fromLatin1(bytes)), expected);
}

void TestSettings::codecsResolve_data()
{
    QTest::addColumn<QByteArray>("name");
    // Each name has to be one that QTextCodec knows, as codecForName returns null for others.
    for (const char *name : {"GBK", "Big5", "ISO8859-1", "utf8", "utf16"})
        QTest::newRow(name) << QByteArray(name);
}

void TestSettings::codecsResolve()
{
    QFETCH(QByteArray, name);
    QVERIFY(gbkCodec());
    // Compares pointers: codecForName hands out the registered codec object, so both calls have to
    // give the same one.
    QCOMPARE(gbkCodec(), QTextCodec::codecForName("GBK"));
    QVERIFY(QTextCodec::codecForName(name));
    // The cast selects the const char * form. A null pointer gives a null string, while "" in the
    // table above is only compared as empty.
    QVERIFY(CN(static_cast<const char *>(nullptr)).isNull());
}

TARNEL_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
