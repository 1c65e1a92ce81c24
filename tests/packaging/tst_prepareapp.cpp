/*
 * Runs a bash script on throwaway folders and compares exit codes and file bytes with what is
 * expected. Each case fills a Folder with shipped settings and a dummy program, puts a user's
 * settings into the application folder, calls run and reads the files back. What the script may
 * add depends on what an earlier start offered, so the table-driven test makes several starts on
 * one folder, in a fixed order. The remaining tests cover copied and linked programs, a write that
 * fails halfway, and storing a single key.
 */
#include "tarneltest.h"
#include "testbytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

// packaging/prepare-app, which scripts/stage-app and the installed launcher run to make an
// application folder: the user's settings files are never replaced, and only what a newer
// shipped file brings is added. Run as it is run, through bash on real files.
class TestPrepareApp : public QObject {
    Q_OBJECT
private slots:
    void settingsFiles_data();
    void settingsFiles();
    void programsAndTools();
    void failedWriteKeepsTheFile();
    void setStoresEveryLineOfTheKey();

private:
    // All paths lie under one temporary directory, so cases cannot affect each other and
    // everything goes when the Folder does. It holds a QTemporaryDir, which cannot be copied,
    // hence the references.
    struct Folder {
        QTemporaryDir tmp;
        QString shipped() const { return tmp.path() + "/shipped"; }
        QString dest() const { return tmp.path() + "/app"; }
        QString program() const { return tmp.path() + "/bin/filemanager"; }
    };
    static void prepareFolder(Folder &f);
    // Returns the script's exit code, or -1 if it hung or was killed. A non-empty limit caps the
    // size of files the script can write.
    static int run(const Folder &f, const QStringList &options = {},
                   const QString &limit = QString());
};

namespace {

// Stands for "no file", which the table must tell from an empty file. It also serves as an
// expected result, so that row matches only if readBytes gives these same bytes for an absent
// file.
const QByteArray missing = QByteArrayLiteral("<missing>");

QString script()
{
    return qEnvironmentVariable("TARNEL_SOURCE_DIR") + "/packaging/prepare-app";
}

void put(const QString &path, const QByteArray &bytes)
{
    // Comes before the check for missing, so the application folder exists even when the file in
    // it must not.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (bytes == missing) {
        QFile::remove(path);
        return;
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

void TestPrepareApp::prepareFolder(Folder &f)
{
    QVERIFY(f.tmp.isValid());
    put(f.program(), "#!/bin/sh\n");
    // A file fresh from put is not executable, and with --link the application folder's
    // filemanager can get that permission only from here.
    QVERIFY(QFile::setPermissions(f.program(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadOther | QFile::ExeOther));
    for (const char *name : {"system.txt", "setup.txt", "software.txt"})
        put(f.shipped() + "/" + name, "Shipped::1\r\n");
}

int TestPrepareApp::run(const Folder &f, const QStringList &options, const QString &limit)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // After -c and its command, bash takes the next argument as $0, here the script, and the rest
    // as $@. The exec keeps the limit set before it and makes the script's exit code the one seen
    // here.
    QString command = "exec bash \"$0\" \"$@\"";
    if (!limit.isEmpty())
        command = "ulimit -f " + limit + "; " + command;
    p.start("bash",
            QStringList {"-c", command, script()} + options
                + QStringList {f.dest(), f.shipped(), f.program()});
    // Exceeding a file size limit can kill a process by signal; that too ends as -1, which no real
    // exit code equals.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

void TestPrepareApp::settingsFiles_data()
{
    // The columns follow time: offered is shipped at an earlier start, before is the user's file
    // when shipped arrives, and after must hold following both later starts.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("shipped");
    QTest::addColumn<QByteArray>("offered"); // the shipped file a start offered before
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    const QByteArray sys = "A::1\r\nB::2\r\n";
    QTest::newRow("first start copies system.txt")
        << "system.txt" << sys << missing << missing << sys;
    // B is present and keeps 7; A is lacking, so its line A::1 goes to the end, and the user's
    // order stays.
    QTest::newRow("a key system.txt lacks is added with the shipped value")
        << "system.txt" << sys << sys << QByteArray("B::7\r\n") << QByteArray("B::7\r\nA::1\r\n");
    QTest::newRow("a later version keeps every value")
        << "system.txt" << QByteArray("A::5\r\nB::6\r\n") << sys << QByteArray("B::7\r\nA::8\r\n")
        << QByteArray("B::7\r\nA::8\r\n");
    // Without the added line end the result would be A::9B::2, a single broken line.
    QTest::newRow("a last line without line end gets one first")
        << "system.txt" << sys << sys << QByteArray("A::9") << QByteArray("A::9\r\nB::2\r\n");
    QTest::newRow("an empty system.txt gets every line")
        << "system.txt" << sys << sys << QByteArray() << sys;
    QTest::newRow("a removed system.txt comes back whole")
        << "system.txt" << sys << sys << missing << sys;
    // Leading and doubled separators are skipped, so the first line counts as key A, and B counts
    // as present even without a value. Nothing is added.
    QTest::newRow("keys are read as the programs read them")
        << "system.txt" << sys << sys << QByteArray("::A::::3\r\nB\r\n")
        << QByteArray("::A::::3\r\nB\r\n");
    QTest::newRow("keys are case-sensitive")
        << "system.txt" << sys << sys << QByteArray("a::1\r\nB::2\r\n")
        << QByteArray("a::1\r\nB::2\r\nA::1\r\n");
    QTest::newRow("bytes that are not UTF-8 stay as they are")
        << "system.txt" << sys << sys << QByteArray("File::/mmc/\xff\xfe\r\nB::2")
        << QByteArray("File::/mmc/\xff\xfe\r\nB::2\r\nA::1\r\n");
    // The user's line keeps its bare line feed, while the appended one brings the shipped CR LF.
    QTest::newRow("line feeds alone are kept")
        << "system.txt" << sys << sys << QByteArray("A::3\n") << QByteArray("A::3\nB::2\r\n");

    // The user's own choice of openers and extras is never undone.
    const QByteArray players = "mp3$mid::/player\r\n";
    QTest::newRow("first start copies setup.txt")
        << "setup.txt" << players << missing << missing << players;
    QTest::newRow("an opener chosen for one extension is not doubled")
        << "setup.txt" << players << players << QByteArray("mid::/player\r\nmp3::/mine\r\n")
        << QByteArray("mid::/player\r\nmp3::/mine\r\n");
    QTest::newRow("a removed opener stays removed")
        << "setup.txt" << players << players << QByteArray() << QByteArray();
    // Shipped now has mp3, ogg and mid; mp3 and mid were offered before, so only ogg is new. It
    // gets a line of its own, and mid, which the user lacks, stays out.
    QTest::newRow("a new shipped extension is added alone")
        << "setup.txt" << QByteArray("mp3$ogg$mid::/player\r\n") << players
        << QByteArray("mp3::/mine\r\n") << QByteArray("mp3::/mine\r\nogg::/player\r\n");
    QTest::newRow("a new line whose extensions all are new is added whole")
        << "setup.txt" << QByteArray("mp3::/player\r\nhtm$html::/browser\r\n")
        << QByteArray("mp3::/player\r\n") << QByteArray("mp3::/player\r\n")
        << QByteArray("mp3::/player\r\nhtm$html::/browser\r\n");
    // With no earlier start to go by, only the user's file decides: mp3 is there and keeps /mine,
    // htm is not and is added.
    QTest::newRow("a folder staged before any record gets the shipped openers it lacks")
        << "setup.txt" << QByteArray("mp3::/player\r\nhtm::/browser\r\n") << missing
        << QByteArray("mp3::/mine\r\n") << QByteArray("mp3::/mine\r\nhtm::/browser\r\n");

    const QByteArray extras = "Folder sizes::sizes.sh\r\n";
    QTest::newRow("a removed extra stays removed")
        << "software.txt" << extras << extras << QByteArray() << QByteArray();
    // Unlike system.txt, which comes back when removed, this file may stay absent, since nothing
    // new is shipped.
    QTest::newRow("a removed software.txt stays removed")
        << "software.txt" << extras << extras << missing << missing;
    QTest::newRow("a new extra is added")
        << "software.txt" << QByteArray("Folder sizes::sizes.sh\r\nDisk use::du.sh\r\n") << extras
        << QByteArray("Mine::mine.sh\r\n") << QByteArray("Mine::mine.sh\r\nDisk use::du.sh\r\n");
}

void TestPrepareApp::settingsFiles()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, shipped);
    QFETCH(QByteArray, offered);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    Folder f;
    prepareFolder(f);
    put(f.shipped() + "/" + file, shipped);
    if (offered != missing) {
        // An earlier start, then what the user made of it.
        put(f.shipped() + "/" + file, offered);
        QCOMPARE(run(f), 0);
        put(f.shipped() + "/" + file, shipped);
    }
    // Must follow the earlier start, which would otherwise work on the user's file. Only this file
    // is overwritten, so the script can still know what it offered.
    put(f.dest() + "/" + file, before);

    QCOMPARE(run(f), 0);
    QCOMPARE(readBytes(f.dest() + "/" + file), after);
    // A second start with the same package changes nothing more.
    QCOMPARE(run(f), 0);
    QCOMPARE(readBytes(f.dest() + "/" + file), after);
    // The names begin with a dot, so without QDir::Hidden the list would be empty whatever was
    // left behind.
    QCOMPARE(QDir(f.dest()).entryList({".prepare-app.*"}, QDir::Hidden | QDir::Files),
             QStringList());
}

void TestPrepareApp::programsAndTools()
{
    for (bool link : {false, true}) {
        Folder f;
        prepareFolder(f);
        const QString unrar = f.tmp.path() + "/bin/unrar";
        put(unrar, "#!/bin/sh\n");
        QVERIFY(QFile::setPermissions(unrar, QFile::ReadOwner | QFile::ExeOwner));
        put(f.dest() + "/filemanager", "an old build\n");

        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        // Built by hand because run has no place for the optional tool path after the program.
        QStringList args {script()};
        if (link)
            args << "--link";
        p.start("bash", args << f.dest() << f.shipped() << f.program() << unrar);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);

        const QFileInfo fm(f.dest() + "/filemanager");
        QVERIFY(fm.isExecutable());
        QCOMPARE(fm.isSymLink(), link);
        QCOMPARE(readBytes(fm.filePath()), QByteArray("#!/bin/sh\n")); // the old one is replaced
        // A non-free unrar of the machine is preferred to the stand-in.
        const QString wantedUnrar = QFileInfo::exists("/usr/bin/unrar") ? "/usr/bin/unrar" : unrar;
        QCOMPARE(readBytes(f.dest() + "/unrar"), readBytes(wantedUnrar));
        if (QFileInfo::exists("/usr/bin/unzip"))
            QCOMPARE(readBytes(f.dest() + "/unzip"), readBytes("/usr/bin/unzip"));
    }

    // A program that is not there is an error, not a folder without it.
    Folder f;
    prepareFolder(f);
    QVERIFY(QFile::remove(f.program()));
    QCOMPARE(run(f), 1);
}

void TestPrepareApp::failedWriteKeepsTheFile()
{
    Folder f;
    prepareFolder(f);
    // The dollar signs check that values pass through literally: expanded by a shell, $argon2id
    // and $hash would be lost.
    put(f.shipped() + "/system.txt", "PassWord::$argon2id$hash\r\nHide::0\r\n");
    // With --link the program is linked, which writes no file data, so the zero limit below does
    // not already stop the start at copying it.
    QCOMPARE(run(f, {"--link"}), 0);
    const QByteArray users = "PassWord::$argon2id$mine\r\n"; // lacks Hide
    put(f.dest() + "/system.txt", users);

    // No byte can be written: the settings stay whole, and the start fails.
    const int status = run(f, {"--link"}, "0");
    QVERIFY2(status != 0, qPrintable(QString::number(status)));
    QCOMPARE(readBytes(f.dest() + "/system.txt"), users);

    // The next start adds the key, and leaves no temporary file of the failed one behind.
    QCOMPARE(run(f, {"--link"}), 0);
    QCOMPARE(readBytes(f.dest() + "/system.txt"), users + "Hide::0\r\n");
    QCOMPARE(QDir(f.dest()).entryList({".prepare-app.*"}, QDir::Hidden | QDir::Files),
             QStringList());
}

// Both window lines change, and ::window::0 loses its leading separator but keeps its bare line
// feed. The key must match whole, so windows stays 0, and the user's Hide::1 is not reset to the
// shipped 0.
void TestPrepareApp::setStoresEveryLineOfTheKey()
{
    Folder f;
    prepareFolder(f);
    put(f.shipped() + "/system.txt", "window::0\r\nHide::0\r\n");
    put(f.dest() + "/system.txt", "window::0\r\nHide::1\r\n::window::0\nwindows::0\r\n");
    QCOMPARE(run(f, {"--set", "window", "1"}), 0);
    QCOMPARE(readBytes(f.dest() + "/system.txt"),
             QByteArray("window::1\r\nHide::1\r\nwindow::1\nwindows::0\r\n"));
}

TARNEL_TEST_MAIN(TestPrepareApp)
#include "tst_prepareapp.moc"
