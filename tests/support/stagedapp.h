#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// The real programs end to end: an application folder staged from this build by
// scripts/stage-app and the demo phone tree of scripts/make-demo-tree, in a temporary folder.
// Only the processes started or found through it are ended, by finish() or at the latest
// when it goes.
class StagedApp {
public:
    ~StagedApp();

    bool isValid() const { return m_tmp.isValid(); }
    QString app() const { return m_tmp.path() + QStringLiteral("/app"); }
    QString phone() const { return m_tmp.path() + QStringLiteral("/phone"); }

    // Runs scripts/<script> of the source tree with bash on the build; true when it succeeds.
    static bool runScript(const QString &script, const QStringList &args);
    bool stageApp(); // the programs of this build in app()
    bool makeDemoTree(); // the demo phone tree in phone()

    // The application folder becomes the current directory and TARNEL_ROOT names the tree.
    void enter();

    // Starts program in the application folder; it is ended when this finishes.
    QProcess *start(const QString &program, const QStringList &args,
                    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                    QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels);

    // An X server with one 240×320 screen, ended with the other processes; its display
    // (":N"), or "" when it did not start. hasXTools() tells whether Xvfb and ImageMagick's
    // import, which xScreen needs, are there.
    static bool hasXTools();
    QString startXServer();
    // The X server's whole screen as import reads it back; null when it does not answer.
    static QImage xScreen(const QString &display);

    // The process that runs the staged program name (one the started programs started
    // themselves), 0 when there is none; a process found is ended with the others.
    qint64 findProcess(const QString &name);
    // findProcess(name) once it appears, waiting at most ms; 0 when it did not appear.
    qint64 waitForProcess(const QString &name, int ms);
    // Whether the process runs yet: false once it has ended, even while nobody has reaped it.
    static bool running(qint64 pid);

    // Ends the found processes, then the started ones, last started first, and goes back to
    // the directory that was current before enter().
    void finish();

private:
    QTemporaryDir m_tmp;
    QString m_oldCwd;
    std::vector<std::unique_ptr<QProcess>> m_started;
    QList<qint64> m_found;
};
