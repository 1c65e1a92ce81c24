#pragma once

#include <QDateTime>
#include <QString>

class QFile;

// Questions about an entry of the file system, asked of the exact bytes of its path (see
// FileName). QFileInfo, QDir and QFile(path) convert a path through the locale and so miss
// entries whose names are not UTF-8: the programs ask here instead.
namespace Fs {

enum class Kind { Missing, File, Dir, Other };

// The kind of what path names, following links (a dangling link is Missing).
Kind kind(const QString &path);
inline bool isDir(const QString &path)
{
    return kind(path) == Kind::Dir;
}
inline bool isFile(const QString &path)
{
    return kind(path) == Kind::File;
}

// True when path names an entry at all, a dangling link included.
bool exists(const QString &path);
bool isSymLink(const QString &path);
// True when this process may read what path names (a folder: list it).
bool isReadable(const QString &path);

// True when both paths name the same entry (same device and inode), as "Music" and "music"
// do on a card that ignores case. Links are followed unless followLinks is false.
bool sameEntry(const QString &a, const QString &b, bool followLinks = true);

// True when both entries live on one file system (a rename moves one to the other); the
// entry a is not followed when it is a link, folder b is.
bool sameFileSystem(const QString &a, const QString &b);

// Size in bytes and time of last change, following links; -1 and an invalid time when
// path names nothing.
qint64 size(const QString &path);
QDateTime lastModified(const QString &path);

// Opens file on the entry at path (QFile::open with the path's own bytes); file's
// fileName() stays empty.
bool open(QFile &file, const QString &path, int openMode);

// Opens the regular file at path (links followed) for reading. Anything else is refused
// without waiting on it or reading from it: a folder, a FIFO, a device, a socket.
bool openRegularFile(QFile &file, const QString &path);

// The absolute path with every link, "." and ".." resolved (realpath); empty when path
// names nothing.
QString canonicalPath(const QString &path);

} // namespace Fs
