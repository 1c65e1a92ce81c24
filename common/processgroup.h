#pragma once

#include <QtGlobal>
#include <sys/types.h>
#include <vector>

// What /proc tells about the processes of a command's process group: who they are, how
// much they read and wrote, which files they hold open. Cheap enough for a few looks a
// second (one pass over /proc's process folders, a few small files each).
namespace ProcessGroup {

// The processes whose process group is pgid, in /proc's order (by process id), zombies that
// wait to be waited for included.
std::vector<pid_t> members(pid_t pgid);
// Whether pid is (still) a process of group pgid, zombie or not.
bool inGroup(pid_t pid, pid_t pgid);
// Whether a process of group pgid still runs (is no zombie).
bool anyRunning(pid_t pgid);
// Waits, at most ms milliseconds, until no process of group pgid runs; true when none does.
bool waitUntilGone(pid_t pgid, int ms);

// Bytes that pid read and wrote through system calls ("rchar", "wchar"), its ended children
// that it waited for included. False when pid is gone or /proc does not say.
bool io(pid_t pid, qint64 *read, qint64 *written);

// Whether pid has the file (dev, ino) open.
bool holds(pid_t pid, dev_t dev, ino_t ino);

} // namespace ProcessGroup
