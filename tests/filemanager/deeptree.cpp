/*
 * Builds and removes a chain of nested folders through descriptors, so no system call here gets a
 * path that grows with the depth. The constructor walks down holding one open folder at a time.
 * The destructor eats the chain from the top and leaves an empty folder for QTemporaryDir to
 * remove.
 */
#include "deeptree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString folderTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString dir = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return dir + QStringLiteral("/tarnel-deep-XXXXXX");
}

} // namespace

DeepTree::DeepTree(int levels, const QMap<int, QByteArray> &files) : m_dir(folderTemplate())
{
    int fd = ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 1; fd >= 0 && level <= levels; ++level) {
        const int next
            = ::mkdirat(fd, "d", 0755) == 0 ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY) : -1;
        ::close(fd);
        // A failed step leaves -1 here, which ends the loop and keeps m_ok false.
        fd = next;
        if (fd >= 0 && files.contains(level)) {
            const int file = ::openat(fd, files[level].constData(), O_WRONLY | O_CREAT, 0644);
            if (file < 0) {
                ::close(fd);
                fd = -1;
            } else {
                ::close(file);
            }
        }
    }
    if (fd >= 0) {
        ::close(fd);
        m_ok = true;
    }
}

// From the top: each level's "d" takes the place of its emptied parent.
DeepTree::~DeepTree()
{
    const int top = ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    if (top < 0)
        return;
    for (;;) {
        // With d/d/d, the second "d" is parked as "next", the first is emptied and removed, and
        // "next" becomes "d", leaving d/d. At the last level this rename fails, so that pass is
        // the final one.
        const bool deeper = ::renameat(top, "d/d", top, "next") == 0;
        // The stream owns the descriptor from here, so closedir closes both.
        if (DIR *d = ::fdopendir(::openat(top, "d", O_RDONLY | O_DIRECTORY))) {
            while (const dirent *e = ::readdir(d))
                ::unlinkat(::dirfd(d), e->d_name, 0); // the files; "." and ".." refuse
            ::closedir(d);
        }
        ::unlinkat(top, "d", AT_REMOVEDIR);
        if (!deeper || ::renameat(top, "next", top, "d") != 0)
            break;
    }
    ::close(top);
}

QString DeepTree::folder(int level) const
{
    return m_dir.path() + QStringLiteral("/d").repeated(level);
}
