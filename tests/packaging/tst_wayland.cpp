#include "fmtestutil.h"
#include "settings.h"
#include "stagedapp.h"
#include "tarneltest.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

// The real file manager of a staged application folder on a headless Wayland compositor
// (weston) with an output of the phone's 240 x 320, through Qt's wayland platform: the
// compositor's own screenshot shows the rows of the memory card.
class TestWayland : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void listsTheCard();

private:
    QImage screenshot();

    StagedApp m_staged;
    QTemporaryDir m_runtime; // XDG_RUNTIME_DIR, where the compositor's socket goes
    QProcessEnvironment m_env;
};

void TestWayland::initTestCase()
{
    const QString plugin
        = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so";
    if (QStandardPaths::findExecutable("weston").isEmpty()
        || QStandardPaths::findExecutable("weston-screenshooter").isEmpty()
        || !QFileInfo::exists(plugin))
        QSKIP("needs weston (with weston-screenshooter) and Qt's wayland platform (qt6-wayland)");
    QVERIFY(m_runtime.isValid());
    QVERIFY(QFile::setPermissions(m_runtime.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(m_staged.isValid());
    QVERIFY(m_staged.stageApp());
    QVERIFY(m_staged.makeDemoTree());
    m_staged.enter();
    QVERIFY(Ini::write("window", "1")); // 240 x 320 at the origin, the whole output

    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("XDG_RUNTIME_DIR", m_runtime.path());
    m_env.insert("WAYLAND_DISPLAY", "tarnel-test");
    m_env.remove("DISPLAY");
    // The fullscreen shell gives the one window the whole output, as on a device; --debug
    // lets weston-screenshooter read the output back.
    QProcess *weston
        = m_staged.start("weston",
                         {"--backend=headless-backend.so", "--width=240", "--height=320",
                          "--use-pixman", "--shell=fullscreen-shell.so", "--socket=tarnel-test",
                          "--idle-time=0", "--no-config", "--debug"},
                         m_env, QProcess::SeparateChannels);
    QVERIFY(weston->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_runtime.path() + "/tarnel-test"), 15000);
}

void TestWayland::cleanupTestCase()
{
    m_staged.finish();
}

QImage TestWayland::screenshot()
{
    QTemporaryDir shots; // weston-screenshooter writes a file named by the time into its cwd
    QProcess p;
    p.setProcessEnvironment(m_env);
    p.setWorkingDirectory(shots.path());
    p.start("weston-screenshooter", {});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QImage();
    const QStringList files = QDir(shots.path()).entryList({"*.png"}, QDir::Files);
    return files.isEmpty() ? QImage() : QImage(shots.path() + "/" + files.first());
}

void TestWayland::listsTheCard()
{
    QProcessEnvironment env = m_env;
    env.insert("QT_QPA_PLATFORM", "wayland");
    env.insert("QT_WAYLAND_SHELL_INTEGRATION", "fullscreen-shell-v1");
    env.insert("TARNEL_ROOT", m_staged.phone());
    QProcess *fm = m_staged.start(m_staged.app() + "/filemanager", {}, env);
    QVERIFY(fm->waitForStarted());

    const QString card = m_staged.phone() + "/mmc/mmca1";
    QTRY_COMPARE_WITH_TIMEOUT(Ini::read("File"), card, 15000);
    QImage shot;
    QString why;
    // The wait also ends when the file manager has: a failed start fails at once.
    QTRY_VERIFY2_WITH_TIMEOUT(fm->state() == QProcess::NotRunning
                                  || ((shot = screenshot()).size() == QSize(240, 320)
                                      && FmTest::showsListedRows(shot, &why)),
                              qPrintable(why), 15000);
    QCOMPARE(fm->state(), QProcess::Running);
}

TARNEL_TEST_MAIN(TestWayland)
#include "tst_wayland.moc"
