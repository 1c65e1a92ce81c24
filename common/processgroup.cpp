/*
 * Reads facts about processes out of /proc with plain system calls and fixed buffers on the stack.
 * eachMember() walks the numbered folders and compares the group in each stat text; members() and
 * anyRunning() differ only in what they do with a hit, and waitUntilGone() repeats anyRunning().
 * inGroup(), io() and holds() look at a single process. A process may vanish between two steps, so
 * a failed open or read is an ordinary outcome and not reported as an error.
 */
#include "processgroup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProcessGroup {

namespace {

// The whole of a small /proc file into buffer, 0-terminated; its length, or -1.
ssize_t readSmall(int dirFd, const char *name, char *buffer, size_t size)
{
    const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // One byte stays free for the closing zero; text beyond size - 1 bytes is cut off.
    const ssize_t n = ::read(fd, buffer, size - 1);
    ::close(fd);
    if (n < 0)
        return -1;
    buffer[n] = 0;
    return n;
}

bool isNumber(const char *s)
{
    if (!*s)
        return false;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9')
            return false;
    }
    return true;
}

// "/proc/<pid>/<name>" into buffer.
void procPath(char *buffer, size_t size, pid_t pid, const char *name)
{
    std::snprintf(buffer, size, "/proc/%d/%s", int(pid), name);
}

// The state and process group in a /proc/<pid>/stat text: "pid (comm) state ppid pgrp ...",
// counted from comm's last ')' (comm may hold blanks and parentheses).
bool parseStat(const char *stat, char *state, int *pgrp)
{
    // For "42 (a) b) S 1 40" the scan starts at " S 1 40" and yields state S and group 40.
    const char *close = std::strrchr(stat, ')');
    int ppid = 0;
    return close && std::sscanf(close + 1, " %c %d %d", state, &ppid, pgrp) == 3;
}

// Calls f(pid, state) for each process of group pgid.
template<typename F> void eachMember(pid_t pgid, F f)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return;
    const int procFd = dirfd(proc);
    char path[64];
    char stat[512];
    while (const dirent *de = ::readdir(proc)) {
        if (!isNumber(de->d_name))
            continue;
        std::snprintf(path, sizeof path, "%s/stat", de->d_name);
        if (readSmall(procFd, path, stat, sizeof stat) <= 0)
            continue;
        int pgrp = 0;
        char state = 0;
        if (parseStat(stat, &state, &pgrp) && pgrp == pgid)
            f(pid_t(std::atoi(de->d_name)), state);
    }
    ::closedir(proc);
}

} // namespace

std::vector<pid_t> members(pid_t pgid)
{
    std::vector<pid_t> out;
    eachMember(pgid, [&out](pid_t pid, char) { out.push_back(pid); });
    return out;
}

bool inGroup(pid_t pid, pid_t pgid)
{
    char path[64];
    char stat[512];
    procPath(path, sizeof path, pid, "stat");
    int pgrp = 0;
    char state = 0;
    return readSmall(AT_FDCWD, path, stat, sizeof stat) > 0 && parseStat(stat, &state, &pgrp)
        && pgrp == pgid;
}

bool anyRunning(pid_t pgid)
{
    bool found = false;
    // Z marks a zombie and X a dead process; neither does any further work.
    eachMember(pgid,
               [&found](pid_t, char state) { found = found || (state != 'Z' && state != 'X'); });
    return found;
}

bool waitUntilGone(pid_t pgid, int ms)
{
    // waited adds up the sleeps alone, not the time the scans take. With ms = 5 the group is
    // looked at after 0, 2, 4 and 6 ms of sleep; with 0 it is looked at once.
    for (int waited = 0;; waited += 2) {
        if (!anyRunning(pgid))
            return true;
        if (waited >= ms)
            return false;
        ::usleep(2000);
    }
}

bool io(pid_t pid, qint64 *read, qint64 *written)
{
    char path[64];
    char text[512];
    procPath(path, sizeof path, pid, "io");
    if (readSmall(AT_FDCWD, path, text, sizeof text) <= 0)
        return false;
    long long r = -1;
    long long w = -1;
    // strchr stops on the line break itself, so each round after the first steps over it. After
    // the last break only the closing zero is left, and the loop ends.
    for (const char *line = text; line && *line; line = std::strchr(line, '\n')) {
        if (*line == '\n')
            ++line;
        if (std::strncmp(line, "rchar:", 6) == 0)
            r = std::atoll(line + 6);
        else if (std::strncmp(line, "wchar:", 6) == 0)
            w = std::atoll(line + 6);
    }
    // Both start at -1, so a missing line shows here and the caller's values stay untouched.
    if (r < 0 || w < 0)
        return false;
    *read = r;
    *written = w;
    return true;
}

bool holds(pid_t pid, dev_t dev, ino_t ino)
{
    char path[64];
    procPath(path, sizeof path, pid, "fd");
    DIR *fds = ::opendir(path);
    if (!fds)
        return false;
    bool found = false;
    struct stat st;
    while (const dirent *de = ::readdir(fds)) {
        // Passes over "." and ".."; the other entries are named by descriptor number.
        if (!isNumber(de->d_name))
            continue;
        // stat follows the link to the open file itself, whatever its name.
        if (::fstatat(dirfd(fds), de->d_name, &st, 0) == 0 && st.st_dev == dev
            && st.st_ino == ino) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

} // namespace ProcessGroup
