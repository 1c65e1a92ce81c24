/*
 * Gives tests raw bytes from files and external programs, and deletes directory trees. Programs
 * run in two ways: iconv goes through QProcess, since the text travels over standard input, while
 * runTool spawns directly so that arguments keep their exact bytes. removeTree builds on runTool
 * and ignores its result.
 */
#include "testbytes.h"

#include <QFile>
#include <QProcess>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray iconv(const QString &text, const char *to)
{
    QProcess p;
    p.start(QStringLiteral("iconv"),
            {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
             QString::fromLatin1(to)});
    p.write(text.toUtf8());
    // iconv converts until its input ends, so it would not exit while this channel stayed open.
    p.closeWriteChannel();
    p.waitForFinished();
    return p.readAllStandardOutput();
}

QByteArray runTool(const QList<QByteArray> &argv)
{
    std::vector<char *> args;
    for (const QByteArray &a : argv)
        args.push_back(const_cast<char *>(a.constData()));
    args.push_back(nullptr);
    int out[2];
    if (argv.isEmpty() || ::pipe(out) != 0)
        return "<failed>";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    QByteArray output;
    char buffer[4096];
    ssize_t n;
    // Reading to the end before waitpid matters: a child that fills the pipe blocks until someone
    // reads, so waiting first could hang.
    while (spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0)
        return "<failed>";
    return output;
}

void removeTree(const QString &path)
{
    if (!path.isEmpty())
        runTool({"rm", "-rf", "--", QFile::encodeName(path)});
}
