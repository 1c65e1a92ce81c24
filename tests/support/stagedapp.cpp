/*
 * Runs the staged programs as separate processes and sees to it that they end with the test.
 * Staging is left to the source tree's scripts; enter() then moves this process into the staged
 * folder. Processes come under control in two ways: start() owns a QProcess, while findProcess()
 * notes the id of a program that something else launched. finish() ends both kinds and may be
 * called more than once.
 */
#include "stagedapp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <csignal>

StagedApp::~StagedApp()
{
    // Comes before the members are destroyed, so the current directory is out of the temporary
    // folder before m_tmp removes it.
    finish();
}

bool StagedApp::runScript(const QString &script, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BUILD_DIR"), qEnvironmentVariable("TARNEL_BUILD_DIR"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("bash"),
            QStringList {qEnvironmentVariable("TARNEL_SOURCE_DIR") + QStringLiteral("/scripts/")
                         + script}
                + args);
    // A script that cannot be started, takes over 60 seconds, crashes or exits with another code
    // than 0 counts as failed.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool StagedApp::stageApp()
{
    return runScript(QStringLiteral("stage-app"), {app()});
}

bool StagedApp::makeDemoTree()
{
    return runScript(QStringLiteral("make-demo-tree"), {phone()});
}

void StagedApp::enter()
{
    // Noted only on the first call, so that a second enter() doesn't take the staged folder for
    // the one to return to.
    if (m_oldCwd.isEmpty())
        m_oldCwd = QDir::currentPath();
    QDir::setCurrent(app());
    qputenv("TARNEL_ROOT", QFile::encodeName(phone()));
}

QProcess *StagedApp::start(const QString &program, const QStringList &args,
                           const QProcessEnvironment &env, QProcess::ProcessChannelMode channels)
{
    // Held by pointer, so the QProcess handed out stays valid when the vector grows. This object
    // owns it, also after finish(), and the caller must not delete it.
    m_started.push_back(std::make_unique<QProcess>());
    QProcess *p = m_started.back().get();
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(app());
    p->setProcessChannelMode(channels);
    p->start(program, args);
    return p;
}

bool StagedApp::hasXTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty();
}

QString StagedApp::startXServer()
{
    // With -displayfd 1 the server picks a free display number itself and writes it to its
    // standard output, which is why the channels are kept separate here instead of forwarded.
    QProcess *x
        = start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                 QStringLiteral("0"), QStringLiteral("240x320x24"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp")},
                QProcessEnvironment::systemEnvironment(), QProcess::SeparateChannels);
    if (!x->waitForStarted())
        return QString();
    QElapsedTimer clock;
    clock.start();
    // Waits for a whole line, since a number read too early could be cut short.
    while (!x->canReadLine() && clock.elapsed() < 10000)
        x->waitForReadyRead(100);
    if (!x->canReadLine())
        return QString();
    // The line "99" becomes the display ":99".
    const QString display = QLatin1Char(':') + QString::fromLatin1(x->readLine()).trimmed();
    // On a busy machine the server may name its display before it takes clients: wait
    // until one can read its screen, so that a program started next does not fail.
    clock.restart();
    while (xScreen(display).isNull()) {
        // Looked at only between tries, and one try may itself take up to 10 seconds, so the wait
        // can last longer than the limit here.
        if (clock.elapsed() > 10000 || x->state() != QProcess::Running)
            return QString();
        QThread::msleep(100);
    }
    return display;
}

QImage StagedApp::xScreen(const QString &display)
{
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-display"), display, QStringLiteral("-window"),
                  QStringLiteral("root"), QStringLiteral("png:-")});
    if (!import.waitForFinished(10000))
        return QImage();
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

qint64 StagedApp::findProcess(const QString &name)
{
    // The exe link in /proc names the real file, so symbolic links in the staged path have to be
    // resolved before the two can be compared.
    const QString program = QFileInfo(app() + QLatin1Char('/') + name).canonicalFilePath();
    if (program.isEmpty()) // an unreadable /proc/<pid>/exe reads as empty too
        return 0;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (number
            && QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget()
                == program) {
            // Noted once however often it is found, so finish() signals it a single time.
            if (!m_found.contains(id))
                m_found << id;
            return id;
        }
    }
    return 0;
}

qint64 StagedApp::waitForProcess(const QString &name, int ms)
{
    qint64 pid = 0;
    // Not QTRY_VERIFY: on a failed start that waits three times as long before it gives up.
    QTest::qWaitFor([&] { return (pid = findProcess(name)) > 0; }, ms);
    return pid;
}

bool StagedApp::running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": the state follows the last ")".
    const QByteArray line = stat.readAll();
    // In "12 (sh) S 1" the last ")" is at 6 and the state at 8. The size check covers a line that
    // is cut short or empty.
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z'
        && line.at(close + 2) != 'X';
}

void StagedApp::finish()
{
    // These aren't children of this process, so they are sent the signal but not waited for.
    for (qint64 pid : std::as_const(m_found))
        ::kill(pid_t(pid), SIGTERM);
    m_found.clear();
    // Last started first, so that programs drawing on an X server started before them end while it
    // is still there.
    for (auto it = m_started.rbegin(); it != m_started.rend(); ++it) {
        QProcess *p = it->get();
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            // A process that outlasts these 5 seconds is killed when its QProcess is destroyed.
            p->waitForFinished(5000);
        }
    }
    if (!m_oldCwd.isEmpty())
        QDir::setCurrent(m_oldCwd);
    // Empty again means not entered, so a further finish() leaves the directory alone and a later
    // enter() notes it anew.
    m_oldCwd.clear();
}
