#include "shell.h"

#include "filename.h"

#include <QStringList>
#include <cerrno>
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
    Result result;
    if (recorder() && !recorder()(command)) {
        result.started = true;
        result.exitCode = 0;
        return result;
    }

    // The shell gets the command's exact bytes: a name that is not UTF-8 reaches the tool
    // as the folder holds it (QProcess would pass such bytes through the locale).
    const QByteArray bytes = FileName::encode(command);
    const bool background = command.trimmed().endsWith(QLatin1Char('&'));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Nobody can answer a tool that asks on its input, so it reads end of file at once.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A background child keeps our own error stream: a pipe would close when this call
    // returns and the child would die of SIGPIPE at its next write.
    int errPipe[2] = {-1, -1};
    if (!background && ::pipe2(errPipe, O_CLOEXEC) == 0)
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

    char *argv[] = {const_cast<char *>("/bin/sh"), const_cast<char *>("-c"),
                    const_cast<char *>(bytes.constData()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (errPipe[1] >= 0)
        ::close(errPipe[1]);
    if (spawned != 0) {
        if (errPipe[0] >= 0)
            ::close(errPipe[0]);
        return result;
    }
    result.started = true;

    // Read the error stream until the shell has ended; a program it left running in the
    // background may hold the stream open for longer, so its end is not waited for.
    QByteArray errors;
    int status = -1;
    bool ended = false;
    if (errPipe[0] >= 0) {
        ::fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
        char buffer[4096];
        bool open = true;
        while (open) {
            pollfd p {errPipe[0], POLLIN, 0};
            ::poll(&p, 1, ended ? 0 : 50);
            for (;;) {
                const ssize_t n = ::read(errPipe[0], buffer, sizeof buffer);
                if (n > 0) {
                    errors.append(buffer, n);
                    continue;
                }
                if (n == 0 || (errno != EINTR && errno != EAGAIN))
                    open = false;
                break;
            }
            if (ended)
                break;
            ended = tryWait(pid, &status);
        }
        ::close(errPipe[0]);
    }
    result.exitCode = ended ? status : waitFor(pid);
    if (!errors.isEmpty()) {
        fwrite(errors.constData(), 1, errors.size(), stderr);
        fflush(stderr);
        result.firstErrorLine = firstNonEmptyLine(FileName::decode(errors));
    }
    return result;
}

void setRecorder(Recorder newRecorder)
{
    recorder() = std::move(newRecorder);
}

} // namespace Shell
