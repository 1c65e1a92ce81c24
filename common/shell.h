#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;
class QTimer;

// Shell words and the one place that starts a shell.
namespace Shell {

// One shell word: 'name' with each ' written as '\''. The shell hands it on unchanged.
QString word(const QString &text);

// A relative name that a tool cannot take for an option: "./-x" for "-x", others unchanged.
QString operand(const QString &relativeName);

struct Result {
    bool started = false; // the shell itself could be started
    int exitCode = -1; // the command's exit status (-1 when it did not exit normally)
    QString firstErrorLine; // first non-empty line the command wrote to its error stream
    bool stopped = false; // ended by Job::stop (the user's Cancel), not on its own
    bool ok() const { return started && exitCode == 0 && !stopped; }
};

// Runs command through /bin/sh and waits for it; the shell gets the command's exact bytes
// (FileName::encode). A command ending in "&" runs
// in the background: only whether the start failed is known, and its output streams are
// those of this program.
Result run(const QString &command);
// The same, and the command's output stream comes back in *output instead of reaching ours.
Result run(const QString &command, QByteArray *output);

// A test may attach a recorder: it sees every command line first and returns whether the
// command is really run (a command not run counts as succeeded).
using Recorder = std::function<bool(const QString &command)>;
void setRecorder(Recorder recorder);

// A command that runs while the event loop goes on: started like run() (the exact bytes,
// through the recorder), in a process group of its own, with its output kept. finished
// comes once for every start, also when the shell could not be started.
class Job : public QObject {
    Q_OBJECT
public:
    // How long a stopped command may take to end after SIGTERM before it gets SIGKILL.
    static constexpr int GraceMs = 500;
    // How long a stop waits for the killed processes to be gone (they die at once, but a
    // busy machine may take a moment to let them).
    static constexpr int KillWaitMs = 1000;

    explicit Job(QObject *parent = nullptr);
    // A command still running is stopped, and waited for at most the grace.
    ~Job() override;

    // False when the shell could not be started or a command is still running.
    bool start(const QString &command);
    bool isRunning() const { return m_pid > 0 || m_pending; }
    // The shell's process id, which is also its process group (0 when none runs).
    qint64 processId() const { return m_pid; }
    // What the command wrote to its output so far.
    QByteArray output() const { return m_output; }
    // Whether the output is kept (the default) or read and dropped, for a command whose
    // output nobody reads (a verbose tar would otherwise fill memory with its file list).
    void setKeepOutput(bool keep) { m_keepOutput = keep; }

    // Ends the command and everything it started: SIGTERM to its process group, SIGKILL
    // after the grace. finished follows, with the exit code -1 and stopped set.
    void stop();
    // The same without the event loop (which may be ending): returns once the command is
    // gone, at most the grace later; finished has been emitted by then.
    void stopNow();

signals:
    // The shell has ended and is not yet waited for: its /proc entries still show what it
    // did, together with everything it waited for.
    void exited();
    void finished(const Shell::Result &result);

private:
    void readAvailable();
    void poll();
    void end(int exitCode);
    int terminate(); // SIGTERM, the grace, SIGKILL; the shell's exit code once waited for
    void signalGroup(int signal) const;
    void finishLater(const Result &result); // for a command that never ran
    void closePipes();

    qint64 m_pid = 0;
    bool m_pending = false; // a finished queued for a command that never ran
    Result m_pendingResult;
    bool m_stopping = false;
    bool m_ending = false;
    bool m_keepOutput = true;
    bool m_eof[2] = {false, false};
    int m_outFd = -1;
    int m_errFd = -1;
    QByteArray m_output;
    QByteArray m_errors;
    QTimer *m_poll = nullptr;
    QTimer *m_kill = nullptr;
};

} // namespace Shell
