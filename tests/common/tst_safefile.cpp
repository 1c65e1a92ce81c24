/*
 * Drives SafeFile::write and SafeFile::removeStale in real folders and judges them by what is left
 * there: the bytes, the permission bits and the whole list of names. Because namesIn is compared
 * as a complete list, a temporary file left behind fails a test just as wrong contents do. The
 * helpers take paths as raw bytes and use system calls, so names that are not UTF-8 reach the disk
 * unchanged. Failures are brought about with a full tmpfs or a file size limit, and the same write
 * is then repeated without the obstacle.
 */
#include "filename.h"
#include "fulldisk.h"
#include "safefile.h"
#include "tarneltest.h"
#include "testbytes.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names a folder holds, as bytes.
QList<QByteArray> namesIn(const QString &folder)
{
    // Hidden names are included, which matters because the temporary files start with a dot. A
    // folder that cannot be opened gives an empty list, the same as an empty folder.
    QList<QByteArray> names;
    if (DIR *dir = ::opendir(FileName::encode(folder).constData())) {
        while (const dirent *e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
    }
    // readdir promises no order, so the names are sorted here and the callers sort their expected
    // lists the same way.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives "<missing>" when the file cannot be opened, so that a missing file can be told from an
// empty one.
QByteArray bytesAt(const QByteArray &path)
{
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY);
    // AutoCloseHandle hands fd over to the QFile, which closes it when it goes out of scope.
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return QByteArray("<missing>");
    return file.readAll();
}

// Creates or empties a file and gives it exactly this mode. A failed check in here returns only
// from this helper: the failure is recorded, but the calling test runs on.
void put(const QByteArray &path, const QByteArray &contents, int mode = 0644)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, contents.constData(), size_t(contents.size())), ssize_t(contents.size()));
    // The mode given to open is cut by the umask and ignored for a file that exists already;
    // fchmod is subject to neither.
    QCOMPARE(::fchmod(fd, mode_t(mode)), 0);
    ::close(fd);
}

// Follows links, so for a link it tells the mode of the target. The mask drops the file type bits;
// -1 stands for a failed stat and equals no real mode.
int modeOf(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The alphabet over and over: size 28 gives a to z and then "ab". As 4096 is no multiple of 26 (14
// remain), a lost block would also shift the letters after it.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// A pid that belonged to a process which has ended.
qint64 deadPid()
{
    QProcess p;
    p.start(QStringLiteral("/bin/true"), {});
    if (!p.waitForStarted())
        return 0;
    // Taken before the wait, as QProcess forgets the pid once the process has ended. The wait also
    // reaps the child, without which the pid would still exist as a zombie.
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

} // namespace

// Qt Test runs each slot once per row of the table that the slot with the same name plus _data has
// filled.
class TestSafeFile : public QObject {
    Q_OBJECT
private slots:
    void writesExactly_data();
    void writesExactly();
    void refuses_data();
    void refuses();
    void failedWriteKeepsFile_data();
    void failedWriteKeepsFile();
    void linkStaysLink();
    void removeStale();
};

void TestSafeFile::writesExactly_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("oldMode"); // -1: no file before
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("mode"); // SafeFile::Mode
    QTest::addColumn<int>("newMode");
    // The mode travels through the table as an int and is cast back in the test, so the enum needs
    // no metatype of its own.
    const int replace = int(SafeFile::Mode::Replace);
    const int create = int(SafeFile::Mode::CreateOrReplace);
    QTest::newRow("replace 0600") << QByteArray("system.txt") << 0600 << 10 << replace << 0600;
    QTest::newRow("replace 0640") << QByteArray("system.txt") << 0640 << 16384 << replace << 0640;
    QTest::newRow("replace 0604 by create")
        << QByteArray("t.txt") << 0604 << 20480 << create << 0604;
    QTest::newRow("replace with nothing") << QByteArray("t.txt") << 0644 << 0 << create << 0644;
    // With no old file to copy the mode from, the expected mode is 0666 less the umask 022 that
    // the test sets: 0644.
    QTest::newRow("create, umask 022") << QByteArray("new.txt") << -1 << 10 << create << 0644;
    // "a\xff" is not UTF-8; its twin "a\xef\xbf\xbd" ("a\uFFFD") looks the same on screen.
    QTest::newRow("replace a name that is bytes")
        << QByteArray("a\xff") << 0644 << 16384 << replace << 0644;
    QTest::newRow("create a name that is bytes")
        << QByteArray("a\xff") << -1 << 10 << create << 0644;
    // 255 bytes is the usual Linux limit for one name, so a temporary name made by lengthening
    // this one could not be created.
    QTest::newRow("name of 255 bytes") << QByteArray(255, 'n') << 0600 << 10 << replace << 0600;
}

void TestSafeFile::writesExactly()
{
    QFETCH(QByteArray, name);
    QFETCH(int, oldMode);
    QFETCH(int, size);
    QFETCH(int, mode);
    QFETCH(int, newMode);
    QTemporaryDir dir;
    // Runs on an early return from a failed check too, and before the destructor of dir, which was
    // declared earlier.
    const auto clean = qScopeGuard([&] { removeTree(dir.path()); });
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray path = folder + '/' + name;
    // The twin stands in the folder in every row. A write that turned the path into text and back
    // with loss would hit it instead of the file meant.
    const QByteArray twin = folder + "/a\xef\xbf\xbd";
    put(twin, "twin");
    if (oldMode >= 0)
        put(path, "old contents of the file\n", oldMode);
    // The umask belongs to the whole process, so it is put back before the first check that could
    // leave the test.
    const mode_t oldMask = ::umask(022);
    const QByteArray contents = pattern(size);
    QString error;
    const bool ok = SafeFile::write(FileName::decode(path), contents, SafeFile::Mode(mode), &error);
    ::umask(oldMask);
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(bytesAt(path), contents);
    QCOMPARE(modeOf(path), newMode);
    QCOMPARE(bytesAt(twin), QByteArray("twin"));
    QList<QByteArray> expected {name, QByteArray("a\xef\xbf\xbd")};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(namesIn(dir.path()), expected);
}

void TestSafeFile::refuses_data()
{
    QTest::addColumn<QByteArray>("setup"); // what stands at the path before
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("reason");
    const int replace = int(SafeFile::Mode::Replace);
    const int create = int(SafeFile::Mode::CreateOrReplace);
    QTest::newRow("replace a missing file")
        << QByteArray("nothing") << replace << QString::fromLocal8Bit(std::strerror(ENOENT));
    // This row and the next two allow creating, so the refusal comes from what stands at the path
    // and not from the mode.
    QTest::newRow("a folder") << QByteArray("folder") << create << "not a plain file";
    QTest::newRow("a dangling link")
        << QByteArray("dangling") << create << "the link leads nowhere";
    QTest::newRow("a folder that is not there")
        << QByteArray("no folder") << create << QString::fromLocal8Bit(std::strerror(ENOENT));
}

void TestSafeFile::refuses()
{
    QFETCH(QByteArray, setup);
    QFETCH(int, mode);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path = dir.path() + "/target";
    if (setup == "folder")
        QVERIFY(QDir().mkdir(path));
    else if (setup == "dangling")
        QVERIFY(QFile::link(dir.path() + "/gone", path));
    else if (setup == "no folder")
        path = dir.path() + "/missing/target";
    // Listed after the setup. In the "no folder" row the list is empty, so creating the missing
    // folder would show up as a change.
    const QList<QByteArray> before = namesIn(dir.path());
    QString error;
    QVERIFY(!SafeFile::write(path, "new", SafeFile::Mode(mode), &error));
    QCOMPARE(error, reason);
    QCOMPARE(namesIn(dir.path()), before);
}

void TestSafeFile::failedWriteKeepsFile_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("existed");
    for (const char *limit : {"full disk", "file size limit"}) {
        for (const int size : {10, 16384, 20480}) {
            for (const bool existed : {true, false}) {
                QTest::addRow("%s, %d bytes, %s", limit, size, existed ? "replace" : "create")
                    << QString::fromLatin1(limit) << size << existed;
            }
        }
    }
}

void TestSafeFile::failedWriteKeepsFile()
{
    QFETCH(QString, limit);
    QFETCH(int, size);
    QFETCH(bool, existed);
    const bool fullDisk = limit == "full disk";
    Tmpfs fs("size=256k");
    QTemporaryDir plain;
    // Only the full disk rows depend on the mount; the size limit rows run in a plain temporary
    // folder.
    if (fullDisk && !fs.mounted())
        QSKIP(qPrintable(fs.why()));
    const QString folder = fullDisk ? fs.path() : plain.path();
    const QByteArray path = QFile::encodeName(folder) + "/settings.txt";
    const QByteArray old = "PassWord::$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA\r\nFile::/a\r\n";
    // The old file has to be there before fill() uses up the room.
    if (existed)
        put(path, old, 0600);
    const QByteArray contents = pattern(size);
    QString error;
    bool ok = false;
    if (fullDisk) {
        fs.fill();
        ok = SafeFile::write(FileName::decode(path), contents, SafeFile::Mode::CreateOrReplace,
                             &error);
    } else {
        // Half the size lets the write begin and then fail: 10 bytes meet a limit of 5. The object
        // ends with this block, and the repeated write below relies on the limit being gone by
        // then.
        const FileSizeLimit under(rlim_t(size / 2));
        ok = SafeFile::write(FileName::decode(path), contents, SafeFile::Mode::CreateOrReplace,
                             &error);
    }
    QVERIFY(!ok);
    QCOMPARE(error, QString::fromLocal8Bit(std::strerror(fullDisk ? ENOSPC : EFBIG)));
    QCOMPARE(bytesAt(path), existed ? old : QByteArray("<missing>"));
    if (existed)
        QCOMPARE(modeOf(path), 0600);
    // For a create row under the size limit this stays empty: neither the target nor a temporary
    // file may remain.
    QList<QByteArray> expected;
    if (existed)
        expected << "settings.txt";
    if (fullDisk)
        expected << "filler";
    std::sort(expected.begin(), expected.end());
    QCOMPARE(namesIn(folder), expected);

    // With room again the same write goes through: it was the room that was missing.
    if (fullDisk)
        QVERIFY(fs.removeFiller());
    QVERIFY2(
        SafeFile::write(FileName::decode(path), contents, SafeFile::Mode::CreateOrReplace, &error),
        qPrintable(error));
    QCOMPARE(bytesAt(path), contents);
}

void TestSafeFile::linkStaysLink()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("shared"));
    const QByteArray real = QFile::encodeName(dir.path()) + "/shared/system.txt";
    put(real, "Hide::0\r\n", 0640);
    // The link text is relative and counts from the folder of the link, not from the current
    // folder of the process.
    QVERIFY(QFile::link("shared/system.txt", dir.path() + "/system.txt"));
    QString error;
    QVERIFY2(
        SafeFile::write(dir.path() + "/system.txt", "Hide::1\r\n", SafeFile::Mode::Replace, &error),
        qPrintable(error));
    QVERIFY(QFileInfo(dir.path() + "/system.txt").isSymLink());
    QCOMPARE(bytesAt(real), QByteArray("Hide::1\r\n"));
    QCOMPARE(modeOf(real), 0640);
    // The folder of the real file is checked too, since a rewrite through the link could leave its
    // temporary file there.
    QCOMPARE(namesIn(dir.path() + "/shared"), QList<QByteArray> {"system.txt"});
}

void TestSafeFile::removeStale()
{
    QTemporaryDir dir;
    const auto clean = qScopeGuard([&] { removeTree(dir.path()); });
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray dead = QByteArray::number(deadPid());
    QVERIFY(dead != "0");
    QProcess running;
    running.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    QVERIFY(running.waitForStarted());
    const QByteArray live = QByteArray::number(running.processId());
    const QByteArray self = QByteArray::number(qint64(::getpid()));

    // The pattern of a temporary name is the prefix, the writer's pid, six characters and the
    // target's name. Both names carry the pid of an ended process, and the second ends in a byte
    // that is not UTF-8.
    const QList<QByteArray> stale {".~tarnel." + dead + ".aB3xY9.system.txt",
                                   ".~tarnel." + dead + ".zzzzzz.a\xff"};
    const QList<QByteArray> kept {
        ".~tarnel." + live + ".aB3xY9.system.txt", // its writer is still at work
        ".~tarnel." + self + ".aB3xY9.system.txt", // ours
        ".~tarnel." + dead + ".abc.system.txt", // not a name we give
        ".~tarnel.x" + dead + ".aB3xY9.system.txt",
        "system.txt.aB3xY9", // the user's own files
        "system.txt",
        ".~tarnel.",
    };
    for (const QByteArray &name : stale + kept)
        put(folder + '/' + name, "x");
    // A folder with a perfectly stale name has to stay and must not be counted, so the result
    // remains 2.
    const QByteArray staleFolder = ".~tarnel." + dead + ".qqqqqq.folder";
    QCOMPARE(::mkdir((folder + '/' + staleFolder).constData(), 0755), 0);

    QCOMPARE(SafeFile::removeStale(dir.path()), int(stale.size()));
    QList<QByteArray> expected = kept;
    expected << staleFolder;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(namesIn(dir.path()), expected);
    running.kill();
    running.waitForFinished();
}

TARNEL_TEST_MAIN(TestSafeFile)
#include "tst_safefile.moc"
