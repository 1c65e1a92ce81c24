#include "tarneltest.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of this run that holds HOME, TMPDIR and the XDG folders.
QString runFolder()
{
    return QFileInfo(qEnvironmentVariable("HOME")).absolutePath();
}

bool inside(const QString &path, const QString &folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

// Every test runs with HOME, TMPDIR and the XDG folders in a temporary folder of its own,
// so that a fault under test (a delete whose name escaped its quotes) cannot reach the real
// home or temporary folders.
class TestIsolation : public QObject {
    Q_OBJECT
private slots:
    void ownFolders_data()
    {
        QTest::addColumn<QString>("variable");
        for (const char *v : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                              "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            QTest::newRow(v) << v;
    }

    void ownFolders()
    {
        QFETCH(QString, variable);
        const QString folder = runFolder();
        QVERIFY2(QFileInfo(folder).fileName().startsWith(QLatin1String("tarnel-test.")),
                 qPrintable(folder));
        const passwd *user = getpwuid(getuid());
        QVERIFY(user);
        const QString realHome = QFile::decodeName(user->pw_dir);
        QVERIFY2(folder != realHome && !inside(folder, realHome), qPrintable(folder));
        const QString value = qEnvironmentVariable(qPrintable(variable));
        QVERIFY2(inside(value, folder), qPrintable(value));
        QVERIFY(QFileInfo(value).isDir());
    }

    // What the programs and Qt make of them: every place they write is inside the run's folder.
    void writablePlacesInside()
    {
        const QString folder = runFolder();
        QTemporaryDir tmp;
        QVERIFY2(inside(tmp.path(), folder), qPrintable(tmp.path()));
        QVERIFY(inside(QDir::homePath(), folder));
        for (auto where : {QStandardPaths::ConfigLocation, QStandardPaths::CacheLocation,
                           QStandardPaths::AppDataLocation, QStandardPaths::RuntimeLocation}) {
            const QString path = QStandardPaths::writableLocation(where);
            QVERIFY2(inside(path, folder), qPrintable(path));
        }
        // Qt refuses a runtime folder that others may enter.
        struct stat st;
        QCOMPARE(::stat(qgetenv("XDG_RUNTIME_DIR").constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    // The wrapper itself: it hands on the program's exit status and removes its folder,
    // whatever the program left there and however it ended.
    void runRemovesItsFolder_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("status");
        QTest::newRow("passes") << "exit 0" << 0;
        QTest::newRow("fails") << "exit 3" << 3;
        QTest::newRow("killed") << "kill -KILL $$" << 128 + 9;
    }

    void runRemovesItsFolder()
    {
        QFETCH(QString, ending);
        QFETCH(int, status);
        const QString script
            = qEnvironmentVariable("TARNEL_SOURCE_DIR") + QStringLiteral("/tests/run-isolated.sh");
        QVERIFY(QFileInfo::exists(script));
        QProcess run;
        run.start(
            QStringLiteral("/bin/sh"),
            {script, QStringLiteral("/bin/sh"), QStringLiteral("-c"),
             QStringLiteral("printf %s \"$HOME\"; mkdir \"$TMPDIR/left\";"
                            " touch \"$HOME/.x\" \"$TMPDIR/left/y\"; chmod 0 \"$TMPDIR/left\"; ")
                 + ending});
        QVERIFY(run.waitForFinished(10000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), status);
        const QString home = QString::fromLocal8Bit(run.readAllStandardOutput());
        QVERIFY2(QFileInfo(home).fileName() == QLatin1String("home"), qPrintable(home));
        const QString folder = QFileInfo(home).absolutePath();
        QVERIFY2(folder != runFolder(), qPrintable(folder)); // a folder of its own
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
    }
};

TARNEL_TEST_MAIN(TestIsolation)
#include "tst_isolation.moc"
