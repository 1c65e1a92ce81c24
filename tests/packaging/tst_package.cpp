#include "tarneltest.h"
#include "testbytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

// The Debian package as a user gets it: scripts/package builds it from this build (lintian
// must find no error), dpkg -x unpacks it into a temporary root, and its launcher runs the
// installed file manager on the offscreen platform with a temporary XDG_DATA_HOME and a
// phone tree. The cases follow one user: first start, a second one, then a newer package.
class TestPackage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void contents();
    void firstStartCopiesTheShippedSettings();
    void secondStartKeepsChangedSettings();
    void newerPackageAddsOnlyWhatIsNew();
    void environmentNamesTheFolders();
    void wrongArguments_data();
    void wrongArguments();

private:
    QString path(const QString &relative) const { return m_tmp.path() + "/" + relative; }
    QString installed(const QString &relative) const { return path("root/" + relative); }
    QString appDir() const { return path("data/tarnel"); }
    QString card() const { return path("phone/mmc/mmca1"); }
    QProcessEnvironment environment() const;
    static bool runTool(const QString &program, const QStringList &args, QByteArray *out = nullptr);
    // Starts the installed launcher; true once it has prepared the folder and the installed
    // file manager runs in its place.
    bool startFileManager(const QStringList &args, const QString &appDir = QString());
    void stopFileManager();

    QTemporaryDir m_tmp;
    QString m_deb;
    QProcess m_launcher;
};

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QString source(const QString &relative)
{
    return qEnvironmentVariable("TARNEL_SOURCE_DIR") + "/" + relative;
}

// The value of key in a settings file, as the programs read it.
QByteArray value(const QString &file, const QByteArray &key)
{
    for (QByteArray line : readBytes(file).split('\n')) {
        line = line.trimmed();
        if (line.startsWith(key + "::"))
            return line.mid(key.size() + 2);
    }
    return QByteArray();
}

} // namespace

bool TestPackage::runTool(const QString &program, const QStringList &args, QByteArray *out)
{
    QProcess p;
    p.setProcessChannelMode(out ? QProcess::ForwardedErrorChannel : QProcess::ForwardedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        qWarning() << program << args << "did not finish";
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitCode() == 0;
}

QProcessEnvironment TestPackage::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", path("home"));
    env.insert("TMPDIR", path("home"));
    env.insert("XDG_DATA_HOME", path("data"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("TARNEL_ROOT");
    env.remove("TARNEL_APP_DIR");
    return env;
}

void TestPackage::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QVERIFY(QDir().mkpath(path("home")));
    QVERIFY(QDir().mkpath(card() + "/Music"));
    put(card() + "/note.txt", "hello\n");

    QByteArray out;
    QProcess package;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BUILD_DIR", qEnvironmentVariable("TARNEL_BUILD_DIR"));
    package.setProcessEnvironment(env);
    package.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    package.start("bash", {source("scripts/package"), "--no-build", "--out", path("pkg")});
    QVERIFY(package.waitForFinished(150000));
    const QList<QByteArray> lines = package.readAllStandardOutput().trimmed().split('\n');
    QVERIFY2(package.exitCode() == 0, lines.join('\n').constData());
    m_deb = QString::fromLocal8Bit(lines.last());
    QCOMPARE(QDir(path("pkg")).entryList({"*.deb"}), QStringList {QFileInfo(m_deb).fileName()});
    QVERIFY(runTool("dpkg", {"-x", m_deb, path("root")}));
}

void TestPackage::contents()
{
    QByteArray depends;
    QVERIFY(runTool("dpkg-deb", {"-f", m_deb, "Depends"}, &depends));
    for (const char *needed :
         {"tar (", "unzip", "libarchive-tools", "libqt6widgets6 (", "libsodium23 ("})
        QVERIFY2(depends.contains(needed), depends.constData());

    // What the launcher and the programs need, where Debian keeps it.
    for (const char *program :
         {"usr/bin/tarnel", "usr/lib/tarnel/filemanager", "usr/lib/tarnel/Edit",
          "usr/lib/tarnel/Img", "usr/lib/tarnel/sizes.sh", "usr/lib/tarnel/unrar",
          "usr/lib/tarnel/prepare-app"})
        QVERIFY2(QFileInfo(installed(program)).isExecutable(), program);
    for (const char *name : {"system.txt", "setup.txt", "software.txt"})
        QCOMPARE(readBytes(installed("usr/share/tarnel/") + name),
                 readBytes(source("filemanager/data/") + name));
    for (const char *file : {"usr/share/man/man1/tarnel.1.gz", "usr/share/doc/tarnel/copyright",
                             "usr/share/icons/hicolor/scalable/apps/tarnel.svg"})
        QVERIFY2(QFileInfo(installed(file)).size() > 0, file);
    const QByteArray desktop = readBytes(installed("usr/share/applications/tarnel.desktop"));
    QVERIFY(desktop.contains("\nExec=tarnel\n"));
    QVERIFY(desktop.contains("\nIcon=tarnel\n"));
}

bool TestPackage::startFileManager(const QStringList &args, const QString &folder)
{
    QProcessEnvironment env = environment();
    if (!folder.isEmpty()) {
        env.insert("TARNEL_APP_DIR", folder);
        env.remove("QT_QPA_PLATFORM");
    }
    m_launcher.setProcessEnvironment(env);
    m_launcher.setProcessChannelMode(QProcess::ForwardedChannels);
    m_launcher.start(installed("usr/bin/tarnel"), args);
    if (!m_launcher.waitForStarted())
        return false;
    // The launcher becomes the file manager once the folder is ready.
    const QString exe = QString("/proc/%1/exe").arg(m_launcher.processId());
    const QString program = QFileInfo(installed("usr/lib/tarnel/filemanager")).canonicalFilePath();
    (void)QTest::qWaitFor(
        [&] {
            return QFileInfo(exe).symLinkTarget() == program
                || m_launcher.state() == QProcess::NotRunning;
        },
        15000);
    return m_launcher.state() == QProcess::Running
        && QFileInfo(QString("/proc/%1/cwd").arg(m_launcher.processId())).symLinkTarget()
        == QFileInfo(folder.isEmpty() ? appDir() : folder).canonicalFilePath();
}

void TestPackage::stopFileManager()
{
    QCOMPARE(m_launcher.state(), QProcess::Running); // it did not fail on its own
    m_launcher.terminate();
    QVERIFY(m_launcher.waitForFinished(10000));
}

void TestPackage::firstStartCopiesTheShippedSettings()
{
    QVERIFY(!QFileInfo::exists(appDir()));
    QVERIFY(startFileManager({"--root", path("phone")}));
    // Listing the card stores its folder: the file manager runs in the folder and lists it.
    QTRY_COMPARE_WITH_TIMEOUT(value(appDir() + "/system.txt", "File"), card().toLocal8Bit(), 15000);
    stopFileManager();

    QByteArray shipped = readBytes(source("filemanager/data/system.txt"));
    shipped.replace("File::/mmc/mmca1\r\n", "File::" + card().toLocal8Bit() + "\r\n");
    QCOMPARE(readBytes(appDir() + "/system.txt"), shipped);
    for (const char *name : {"setup.txt", "software.txt"})
        QCOMPARE(readBytes(appDir() + "/" + name), readBytes(source("filemanager/data/") + name));
    for (const char *tool : {"Edit", "Img", "sizes.sh", "unrar"})
        QVERIFY2(QFileInfo(appDir() + "/" + tool).isExecutable(), tool);
    QVERIFY(QFileInfo(path("phone/diska")).isDir()); // the places the tree lacked are made
}

void TestPackage::secondStartKeepsChangedSettings()
{
    QByteArray settings = readBytes(appDir() + "/system.txt");
    QVERIFY(settings.contains("\r\nHide::0\r\n"));
    settings.replace("\r\nHide::0\r\n", "\r\nHide::1\r\n");
    put(appDir() + "/system.txt", settings);
    put(appDir() + "/setup.txt", "mp3::/usr/bin/my-player\r\n");

    QVERIFY(startFileManager({"--root", path("phone"), "--fullscreen"}));
    stopFileManager();
    settings.replace("\r\nwindow::0\r\n", "\r\nwindow::1\r\n"); // what --fullscreen stores
    QCOMPARE(readBytes(appDir() + "/system.txt"), settings);
    QCOMPARE(readBytes(appDir() + "/setup.txt"), QByteArray("mp3::/usr/bin/my-player\r\n"));
}

void TestPackage::newerPackageAddsOnlyWhatIsNew()
{
    // Version 1.1: one more setting, another default for an old one, one more opener (for an
    // extension the user has chosen a player for, and a new one) and one more extra.
    const QString tree = path("newer");
    QVERIFY(runTool("dpkg-deb", {"-R", m_deb, tree}));
    const QString data = tree + "/usr/share/tarnel/";
    QByteArray system = readBytes(data + "system.txt");
    QVERIFY(system.contains("\r\nCodec::2\r\n"));
    put(data + "system.txt",
        system.replace("\r\nCodec::2\r\n", "\r\nCodec::4\r\n") + "Volume::5\r\n");
    put(data + "setup.txt", readBytes(data + "setup.txt") + "mp3$ogg::/usr/bin/ogg-player\r\n");
    put(data + "software.txt", readBytes(data + "software.txt") + "Disk use::du.sh\r\n");
    QByteArray control = readBytes(tree + "/DEBIAN/control");
    QVERIFY(control.contains("\nVersion: 1.0\n"));
    put(tree + "/DEBIAN/control", control.replace("\nVersion: 1.0\n", "\nVersion: 1.1\n"));
    QVERIFY(runTool("dpkg-deb", {"--root-owner-group", "-b", tree, path("tarnel_1.1.deb")}));
    QVERIFY(runTool("dpkg", {"-x", path("tarnel_1.1.deb"), path("root")}));

    // The user has removed the extra that came with 1.0.
    put(appDir() + "/software.txt", QByteArray());
    const QByteArray system10 = readBytes(appDir() + "/system.txt");
    const QByteArray setup10 = readBytes(appDir() + "/setup.txt");

    QVERIFY(startFileManager({"--root", path("phone")}));
    stopFileManager();
    QCOMPARE(readBytes(appDir() + "/system.txt"), system10 + "Volume::5\r\n");
    QCOMPARE(readBytes(appDir() + "/setup.txt"), setup10 + "ogg::/usr/bin/ogg-player\r\n");
    QCOMPARE(readBytes(appDir() + "/software.txt"), QByteArray("Disk use::du.sh\r\n"));
}

void TestPackage::environmentNamesTheFolders()
{
    if (QFileInfo::exists("/mmc/mmca1"))
        QSKIP("this machine has the phone's places of its own");
    // TARNEL_APP_DIR names the folder; with no root named, the places are made beside the
    // settings; the platform comes from the option alone.
    const QString folder = path("elsewhere");
    QVERIFY(startFileManager({"--platform", "offscreen"}, folder));
    QTRY_COMPARE_WITH_TIMEOUT(value(folder + "/system.txt", "File"),
                              QString(folder + "/phone/mmc/mmca1").toLocal8Bit(), 15000);
    stopFileManager();
    QVERIFY(QFileInfo(folder + "/phone/diska").isDir());
    QVERIFY(QFileInfo(folder + "/phone/ezxlocal").isDir());
    QVERIFY(!QFileInfo::exists(path("data/tarnel/phone")));
}

void TestPackage::wrongArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::newRow("help") << QStringList {"--help"} << 0 << "usage: tarnel";
    QTest::newRow("version") << QStringList {"--version"} << 0 << "tarnel 1.0";
    QTest::newRow("unknown option") << QStringList {"--bogus"} << 2 << "unknown argument --bogus";
    QTest::newRow("a word") << QStringList {"file.txt"} << 2 << "unknown argument file.txt";
    QTest::newRow("option without its value")
        << QStringList {"--root"} << 2 << "--root needs a value";
    QTest::newRow("a folder that cannot be made")
        << QStringList {"--app-dir", "<file>/app"} << 1 << "cannot prepare the application folder";
}

void TestPackage::wrongArguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, says);
    const QString file = path("a-file");
    put(file, "x");
    args.replaceInStrings("<file>", file);

    QProcessEnvironment env = environment();
    env.insert("XDG_DATA_HOME", path("data-unused"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(installed("usr/bin/tarnel"), args);
    // A launcher that started the file manager anyway would not end.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), status);
    const QString output
        = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    QVERIFY2(output.contains(says), qPrintable(output));
    QVERIFY(!QFileInfo::exists(path("data-unused")));
}

TARNEL_TEST_MAIN(TestPackage)
#include "tst_package.moc"
