/*
 * Answers questions about paths through direct system calls on the bytes FileName::encode gives,
 * and opens QFile objects on descriptors it obtained itself. Nothing is cached, so the answers
 * hold for the moment of the call. A failure comes back as a plain value (false, Missing, -1, an
 * empty string or an invalid time) without its cause.
 */
#include "fs.h"

#include "filename.h"

#include <QFile>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Fs {

namespace {

bool statPath(const QString &path, struct stat *st, bool followLinks)
{
    const QByteArray bytes = FileName::encode(path);
    return (followLinks ? ::stat(bytes.constData(), st) : ::lstat(bytes.constData(), st)) == 0;
}

} // namespace

Kind kind(const QString &path)
{
    struct stat st;
    // Any failure of stat counts as Missing, also that of an entry inside a folder this process
    // may not search.
    if (path.isEmpty() || !statPath(path, &st, true))
        return Kind::Missing;
    if (S_ISREG(st.st_mode))
        return Kind::File;
    if (S_ISDIR(st.st_mode))
        return Kind::Dir;
    return Kind::Other;
}

bool exists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && statPath(path, &st, false);
}

bool isSymLink(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && statPath(path, &st, false) && S_ISLNK(st.st_mode);
}

bool isReadable(const QString &path)
{
    // access() judges by the real user and group IDs, not the effective ones.
    return !path.isEmpty() && ::access(FileName::encode(path).constData(), R_OK) == 0;
}

bool sameEntry(const QString &a, const QString &b, bool followLinks)
{
    struct stat sa, sb;
    // Inode numbers are unique only within one file system, hence the device is compared too.
    return !a.isEmpty() && !b.isEmpty() && statPath(a, &sa, followLinks)
        && statPath(b, &sb, followLinks) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool sameFileSystem(const QString &a, const QString &b)
{
    struct stat sa, sb;
    return !a.isEmpty() && !b.isEmpty() && statPath(a, &sa, false) && statPath(b, &sb, true)
        && sa.st_dev == sb.st_dev;
}

qint64 size(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && statPath(path, &st, true) ? qint64(st.st_size) : -1;
}

QDateTime lastModified(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || !statPath(path, &st, true))
        return QDateTime();
    // Nanoseconds are cut to whole milliseconds: 5 s and 1999999 ns give 5001.
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000
                                          + st.st_mtim.tv_nsec / 1000000);
}

bool open(QFile &file, const QString &path, int openMode)
{
    const auto mode = QIODevice::OpenMode(openMode);
    int flags = O_CLOEXEC;
    // ReadWrite holds the WriteOnly bit as well, so it must be tested first.
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags |= O_RDWR | O_CREAT;
    else if (mode & QIODevice::WriteOnly)
        flags |= O_WRONLY | O_CREAT;
    else
        flags |= O_RDONLY;
    if (mode & QIODevice::Truncate)
        flags |= O_TRUNC;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    const int fd = ::open(FileName::encode(path).constData(), flags, 0666);
    if (fd < 0)
        return false;
    // On success the QFile owns the descriptor and closes it; on failure it is still ours to
    // close.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool openRegularFile(QFile &file, const QString &path)
{
    if (path.isEmpty())
        return false;
    // Without O_NONBLOCK opening a FIFO would wait for a writer; O_NOCTTY keeps a terminal
    // from becoming ours.
    const int fd
        = ::open(FileName::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    // The type is checked on the open descriptor, so it is that of the very entry read later.
    // O_NONBLOCK has then done its work and is cleared. The QFile takes the descriptor last, so
    // whichever step fails, it is closed here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

QString canonicalPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    char resolved[PATH_MAX];
    if (!::realpath(FileName::encode(path).constData(), resolved))
        return QString();
    return FileName::decode(resolved);
}

} // namespace Fs
