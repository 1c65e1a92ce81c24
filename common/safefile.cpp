#include "safefile.h"

#include "filename.h"

#include <QRandomGenerator>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

// Temporary files are named ".~tarnel.<pid>.<six letters>.<the file's name>", so that a
// later start can tell ours from the user's files and a dead writer's from a running one's.
const QByteArray TempMark(".~tarnel.");
constexpr int NameMax = 255;

bool fail(QString *error, int err)
{
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(err));
    return false;
}

bool fail(QString *error, const char *reason)
{
    if (error)
        *error = QString::fromLatin1(reason);
    return false;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray(".");
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray randomLetters()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray out(6, 'x');
    for (char &c : out)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return out;
}

// Creates a fresh temporary file in folder for the file called name; -1 with errno set.
int createTemporary(const QByteArray &folder, const QByteArray &name, mode_t mode,
                    QByteArray *tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray tempName = TempMark + QByteArray::number(qint64(::getpid())) + '.'
            + randomLetters() + '.' + name;
        tempName.truncate(NameMax); // only the leading mark must survive
        *tempPath = (folder == "/" ? QByteArray("/") : folder + '/') + tempName;
        const int fd = ::open(tempPath->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const QByteArray &contents)
{
    const char *data = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// The pid in one of our temporary names; 0 when the name is not one of ours.
pid_t writerOf(const char *name)
{
    if (std::strncmp(name, TempMark.constData(), size_t(TempMark.size())) != 0)
        return 0;
    const char *digits = name + TempMark.size();
    char *end = nullptr;
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    if (errno != 0 || end == digits || *end != '.' || pid <= 0 || pid > INT_MAX)
        return 0;
    // Six letters and a dot follow, then the name of the file it was to replace.
    for (int i = 1; i <= 6; ++i) {
        if (!std::isalnum(static_cast<unsigned char>(end[i])))
            return 0;
    }
    return end[7] == '.' ? pid_t(pid) : 0;
}

} // namespace

bool write(const QString &path, const QByteArray &contents, Mode mode, QString *error)
{
    QByteArray target = FileName::encode(path);
    if (target.isEmpty())
        return fail(error, ENOENT);

    struct stat st;
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (!exists) {
        if (errno != ENOENT)
            return fail(error, errno);
        if (mode == Mode::Replace)
            return fail(error, ENOENT);
        struct stat link;
        // Replacing a dangling link would put a file where the link was.
        if (::lstat(target.constData(), &link) == 0)
            return fail(error, "the link leads nowhere");
    } else {
        if (!S_ISREG(st.st_mode))
            return fail(error, "not a plain file");
        // A file the user may not write is not replaced behind his back.
        if (::access(target.constData(), W_OK) != 0)
            return fail(error, errno);
        // A link stays a link: the file it leads to is the one replaced.
        char *real = ::realpath(target.constData(), nullptr);
        if (!real)
            return fail(error, errno);
        target = QByteArray(real);
        std::free(real);
    }

    const QByteArray folder = folderOf(target);
    QByteArray temp;
    // A replaced file's contents must never be readable by more people than before.
    const int fd = createTemporary(folder, nameOf(target), exists ? 0600 : 0666, &temp);
    if (fd < 0)
        return fail(error, errno);

    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(error, err);
    };
    if (exists) {
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            // Only root may give a file away; anyone else keeps the file under his own name.
            if (::fchown(fd, st.st_uid, st.st_gid) != 0)
                (void)::fchown(fd, uid_t(-1), st.st_gid);
        }
        if (::fchmod(fd, st.st_mode & 07777) != 0)
            return abandon(errno);
    }
    if (!writeAll(fd, contents) || ::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(error, err);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(error, err);
    }
    // The new name is on disk only once the folder is: best effort, as some file systems
    // cannot sync a folder.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

int removeStale(const QString &folder)
{
    const QByteArray dirPath = FileName::encode(folder);
    DIR *dir = ::opendir(dirPath.constData());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const pid_t pid = writerOf(entry->d_name);
        if (pid == 0 || pid == ::getpid())
            continue;
        // EPERM means the process lives under another user: its writer may be running.
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace SafeFile
