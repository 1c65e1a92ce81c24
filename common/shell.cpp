#include "shell.h"

#include "filename.h"
#include "processgroup.h"

#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Shell {

namespace {

Recorder &recorder()
{
    static Recorder current;
    return current;
}

QString firstNonEmptyLine(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QString();
}

int exitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True once the child has ended; its exit code (-1 when killed) goes to *code.
bool tryWait(pid_t pid, int *code)
{
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    *code = r == pid ? exitCodeOf(status) : -1;
    return true;
}

int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return exitCodeOf(status);
}

// Starts /bin/sh -c with the command's bytes. Its input reads end of file at once (nobody
// can answer a tool that asks); outFd and errFd, when not -1, become its output and error
// streams. ownGroup puts it in a process group of its own, so that it can be stopped with
// everything it started. The process id, or 0 when the shell could not be started.
pid_t spawnShell(const QByteArray &bytes, int outFd, int errFd, bool ownGroup)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (ownGroup) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
    }
    char *argv[] = {const_cast<char *>("/bin/sh"), const_cast<char *>("-c"),
                    const_cast<char *>(bytes.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Writes what a command said on its error stream to ours, and keeps its first line.
void passOnErrors(const QByteArray &errors, Result *result)
{
    if (errors.isEmpty())
        return;
    fwrite(errors.constData(), 1, errors.size(), stderr);
    fflush(stderr);
    result->firstErrorLine = firstNonEmptyLine(FileName::decode(errors));
}

} // namespace

QString word(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString operand(const QString &relativeName)
{
    if (relativeName.startsWith(QLatin1Char('-')))
        return QLatin1String("./") + relativeName;
    return relativeName;
}

Result run(const QString &command)
{
    return run(command, nullptr);
}

Result run(const QString &command, QByteArray *output)
{
    Result result;
    if (output)
        output->clear();
    if (recorder() && !recorder()(command)) {
        result.started = true;
        result.exitCode = 0;
        return result;
    }

    // The shell gets the command's exact bytes: a name that is not UTF-8 reaches the tool
    // as the folder holds it (QProcess would pass such bytes through the locale).
    const QByteArray bytes = FileName::encode(command);
    const bool background = command.trimmed().endsWith(QLatin1Char('&'));

    // A background child keeps our own streams: a pipe would close when this call returns
    // and the child would die of SIGPIPE at its next write.
    int pipes[2][2] = {{-1, -1}, {-1, -1}}; // error stream, output stream
    if (!background && ::pipe2(pipes[0], O_CLOEXEC) != 0)
        pipes[0][0] = pipes[0][1] = -1;
    if (!background && output && ::pipe2(pipes[1], O_CLOEXEC) != 0)
        pipes[1][0] = pipes[1][1] = -1;

    const pid_t pid = spawnShell(bytes, pipes[1][1], pipes[0][1], false);
    for (auto &p : pipes) {
        if (p[1] >= 0)
            ::close(p[1]);
    }
    if (pid <= 0) {
        for (auto &p : pipes) {
            if (p[0] >= 0)
                ::close(p[0]);
        }
        return result;
    }
    result.started = true;

    // Read the streams until the shell has ended; a program it left running in the
    // background may hold them open for longer, so their end is not waited for.
    QByteArray read[2];
    bool open[2] = {pipes[0][0] >= 0, pipes[1][0] >= 0};
    int status = -1;
    bool ended = false;
    char buffer[4096];
    for (auto &p : pipes) {
        if (p[0] >= 0)
            ::fcntl(p[0], F_SETFL, O_NONBLOCK);
    }
    while (open[0] || open[1]) {
        pollfd fds[2];
        nfds_t count = 0;
        for (int i = 0; i < 2; ++i) {
            if (open[i])
                fds[count++] = pollfd {pipes[i][0], POLLIN, 0};
        }
        ::poll(fds, count, ended ? 0 : 50);
        for (int i = 0; i < 2; ++i) {
            while (open[i]) {
                const ssize_t n = ::read(pipes[i][0], buffer, sizeof buffer);
                if (n > 0) {
                    read[i].append(buffer, n);
                    continue;
                }
                if (n == 0 || (errno != EINTR && errno != EAGAIN))
                    open[i] = false;
                break;
            }
        }
        if (ended)
            break;
        ended = tryWait(pid, &status);
    }
    for (auto &p : pipes) {
        if (p[0] >= 0)
            ::close(p[0]);
    }
    result.exitCode = ended ? status : waitFor(pid);
    passOnErrors(read[0], &result);
    if (output)
        *output = read[1];
    return result;
}

void setRecorder(Recorder newRecorder)
{
    recorder() = std::move(newRecorder);
}

Job::Job(QObject *parent) : QObject(parent)
{
    m_poll = new QTimer(this);
    m_poll->setInterval(20);
    connect(m_poll, &QTimer::timeout, this, &Job::poll);
    m_kill = new QTimer(this);
    m_kill->setSingleShot(true);
    connect(m_kill, &QTimer::timeout, this, [this] { signalGroup(SIGKILL); });
}

Job::~Job()
{
    if (m_pid <= 0)
        return;
    // Nobody waits for finished any more; the command must not outlive its job.
    terminate();
    closePipes();
}

int Job::terminate()
{
    signalGroup(SIGTERM);
    // A stopped process acts on SIGTERM only once it runs again.
    signalGroup(SIGCONT);
    int code = -1;
    bool ended = false;
    for (int waited = 0; waited < GraceMs && !(ended = tryWait(pid_t(m_pid), &code)); waited += 5)
        ::usleep(5 * 1000);
    // Whatever the shell started and left behind goes with it.
    signalGroup(SIGKILL);
    const int exitCode = ended ? code : waitFor(pid_t(m_pid));
    ProcessGroup::waitUntilGone(pid_t(m_pid), KillWaitMs);
    return exitCode;
}

void Job::stopNow()
{
    if (m_pending) {
        stop();
        m_pending = false;
        emit finished(m_pendingResult);
        return;
    }
    if (m_pid <= 0)
        return;
    m_stopping = true;
    end(terminate());
}

bool Job::start(const QString &command)
{
    if (isRunning())
        return false;
    m_output.clear();
    m_errors.clear();
    m_stopping = false;
    m_eof[0] = m_eof[1] = false;
    if (recorder() && !recorder()(command)) {
        // Not run: it counts as succeeded, like Shell::run, and still finishes later.
        finishLater(Result {true, 0, QString()});
        return true;
    }

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    pid_t pid = 0;
    if (::pipe2(outPipe, O_CLOEXEC) == 0 && ::pipe2(errPipe, O_CLOEXEC) == 0)
        pid = spawnShell(FileName::encode(command), outPipe[1], errPipe[1], true);
    for (int fd : {outPipe[1], errPipe[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
    m_outFd = outPipe[0];
    m_errFd = errPipe[0];
    if (pid <= 0) {
        closePipes();
        finishLater(Result());
        return false;
    }
    m_pid = pid;
    for (int fd : {m_outFd, m_errFd}) {
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &Job::readAvailable);
    }
    m_poll->start();
    return true;
}

void Job::stop()
{
    if (m_pending) {
        m_pendingResult.exitCode = -1; // as a stopped command
        m_pendingResult.stopped = true;
        return;
    }
    if (m_pid <= 0 || m_stopping)
        return;
    m_stopping = true;
    signalGroup(SIGTERM);
    // A stopped process acts on SIGTERM only once it runs again.
    signalGroup(SIGCONT);
    m_kill->start(GraceMs);
}

void Job::finishLater(const Result &result)
{
    m_pending = true;
    m_pendingResult = result;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_pending)
                return; // stopNow has reported it
            m_pending = false;
            emit finished(m_pendingResult);
        },
        Qt::QueuedConnection);
}

void Job::signalGroup(int signal) const
{
    if (m_pid > 0)
        ::kill(-pid_t(m_pid), signal);
}

void Job::readAvailable()
{
    char buffer[16384];
    const int fds[2] = {m_outFd, m_errFd};
    for (int i = 0; i < 2; ++i) {
        const int fd = fds[i];
        if (fd < 0 || m_eof[i])
            continue;
        QByteArray *sink = i == 0 ? &m_output : &m_errors;
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            if (i == 1 || m_keepOutput)
                sink->append(buffer, n);
        }
        if (n == 0) {
            // End of the stream: its notifier would fire for ever.
            m_eof[i] = true;
            for (auto *notifier : findChildren<QSocketNotifier *>(Qt::FindDirectChildrenOnly)) {
                if (notifier->socket() == fd)
                    notifier->setEnabled(false);
            }
        }
    }
    // Both streams closed: the shell has ended or is about to; a short command need not
    // wait for the next poll.
    if (m_eof[0] && m_eof[1] && !m_ending)
        poll();
}

void Job::poll()
{
    if (m_pid <= 0 || m_ending)
        return;
    // Seen ended before it is waited for, so that its /proc entries can still be read.
    siginfo_t info {};
    int r;
    do {
        r = ::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (r < 0 && errno == EINTR);
    if (r == 0 && info.si_pid == 0)
        return;
    emit exited();
    int code = -1;
    if (tryWait(pid_t(m_pid), &code))
        end(code);
}

void Job::end(int exitCode)
{
    m_ending = true;
    m_poll->stop();
    m_kill->stop();
    // What the shell wrote before it ended is in the pipes; a program it left running may
    // hold them open, so only what is there now is read.
    readAvailable();
    if (m_stopping) {
        // Whatever the stopped command had started; it is gone before the stop is told.
        signalGroup(SIGKILL);
        ProcessGroup::waitUntilGone(pid_t(m_pid), KillWaitMs);
    }
    m_pid = 0;
    closePipes();
    m_ending = false;
    Result result;
    result.started = true;
    result.exitCode = m_stopping ? -1 : exitCode;
    result.stopped = m_stopping;
    passOnErrors(m_errors, &result);
    emit finished(result);
}

void Job::closePipes()
{
    for (auto *notifier : findChildren<QSocketNotifier *>(Qt::FindDirectChildrenOnly))
        delete notifier;
    for (int *fd : {&m_outFd, &m_errFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

} // namespace Shell
