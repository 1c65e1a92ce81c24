#include "dirlister.h"

#include "filename.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One entry's sort keys, small and flat so that sorting moves little memory and compares
// integers first: the first four code units of the folded name, then the folded name in
// one shared buffer, then the name itself.
struct SortKey {
    qint64 key = 0; // milliseconds since the epoch or bytes, by the sort order; 0 by name
    quint64 prefix = 0;
    quint32 folded = 0; // offset of the folded name in the buffer
    quint32 foldedSize = 0;
    quint32 index = 0; // position in the list of names
    bool isDir = false;
};

// Type, size and time of an entry, following links as QFileInfo does. False for an entry
// QDir leaves out without QDir::System: broken links, sockets, pipes, devices.
bool statEntry(int dirFd, const char *name, DirLister::Sort sort, SortKey &k)
{
    struct statx st;
    const unsigned mask = sort == DirLister::ByName ? STATX_TYPE
        : sort == DirLister::ByTime                 ? (STATX_TYPE | STATX_MTIME)
                                                    : (STATX_TYPE | STATX_SIZE);
    if (statx(dirFd, name, AT_STATX_SYNC_AS_STAT, mask, &st) != 0)
        return false;
    if (S_ISDIR(st.stx_mode))
        k.isDir = true;
    else if (!S_ISREG(st.stx_mode))
        return false;
    // QFileInfo keeps times in milliseconds: entries within one millisecond tie, as there.
    if (sort == DirLister::ByTime)
        k.key = qint64(st.stx_mtime.tv_sec) * 1000 + st.stx_mtime.tv_nsec / 1000000;
    else if (sort == DirLister::BySize)
        k.key = qint64(st.stx_size);
    return true;
}

// Appends the case-folded name (QString::toLower, as QDir::IgnoreCase folds) to buffer.
void appendFolded(const QString &name, std::vector<char16_t> &buffer)
{
    bool ascii = true;
    for (QChar c : name)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        for (QChar c : name) {
            const char16_t u = c.unicode();
            buffer.push_back(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
        }
        return;
    }
    const QString lower = name.toLower();
    buffer.insert(buffer.end(), lower.utf16(), lower.utf16() + lower.size());
}

} // namespace

QStringList DirLister::entryList(const QString &dir, Sort sort, bool hidden)
{
    return entries(dir, sort, hidden).names;
}

DirLister::Listing DirLister::entries(const QString &dir, Sort sort, bool hidden)
{
    Listing out;
    QStringList names;
    const int fd = ::open(FileName::encode(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return out;
    DIR *d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return out;
    }

    std::vector<SortKey> keys;
    std::vector<char16_t> folded;
    while (const dirent *de = ::readdir(d)) {
        const char *n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        if (n[0] == '.' && !hidden)
            continue;
        SortKey k;
        // By name only the type matters, and readdir already knows it unless it is a link.
        if (sort == ByName && de->d_type == DT_DIR)
            k.isDir = true;
        else if (!(sort == ByName && de->d_type == DT_REG) && !statEntry(dirfd(d), n, sort, k))
            continue;
        names.append(FileName::decode(n));
        k.index = quint32(names.size() - 1);
        keys.push_back(k);
    }
    ::closedir(d);

    auto fold = [&](SortKey &k) {
        k.folded = quint32(folded.size());
        appendFolded(names.at(k.index), folded);
        k.foldedSize = quint32(folded.size()) - k.folded;
        for (quint32 i = 0; i < 4; ++i)
            k.prefix = (k.prefix << 16) | (i < k.foldedSize ? folded[k.folded + i] : 0);
    };
    auto byName = [&](const SortKey &a, const SortKey &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const char16_t *buf = folded.data();
        const std::u16string_view fa(buf + a.folded, a.foldedSize),
            fb(buf + b.folded, b.foldedSize);
        if (const int c = fa.compare(fb))
            return c < 0;
        return names.at(a.index) < names.at(b.index);
    };
    auto byKey = [](const SortKey &a, const SortKey &b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        return a.key > b.key;
    };
    auto sameKey
        = [](const SortKey &a, const SortKey &b) { return a.isDir == b.isDir && a.key == b.key; };

    if (sort == ByName) {
        for (SortKey &k : keys)
            fold(k);
        std::sort(keys.begin(), keys.end(), [&](const SortKey &a, const SortKey &b) {
            return !sameKey(a, b) ? byKey(a, b) : byName(a, b);
        });
    } else {
        // Most times and sizes are unique: fold the names only where the key ties.
        std::sort(keys.begin(), keys.end(), byKey);
        for (auto run = keys.begin(); run != keys.end();) {
            auto end = run + 1;
            while (end != keys.end() && sameKey(*end, *run))
                ++end;
            if (end - run > 1) {
                for (auto it = run; it != end; ++it)
                    fold(*it);
                std::sort(run, end, byName);
            }
            run = end;
        }
    }

    out.names.reserve(names.size());
    out.dirs.reserve(names.size());
    for (const SortKey &k : keys) {
        out.names.append(std::move(names[k.index]));
        out.dirs.append(k.isDir);
    }
    return out;
}

QStringList DirLister::subfolders(const QString &dir, bool *readable)
{
    QStringList names;
    DIR *d = ::opendir(FileName::encode(dir).constData());
    *readable = d != nullptr;
    if (!d)
        return names;
    while (const dirent *de = ::readdir(d)) {
        const char *n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        bool isDir = de->d_type == DT_DIR;
        if (de->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = ::fstatat(dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir)
            names.append(FileName::decode(n));
    }
    ::closedir(d);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QStringList DirLister::rowNames(const QString &absDir, Sort sort, bool hidden)
{
    return rows(absDir, sort, hidden).names;
}

DirLister::Listing DirLister::rows(const QString &absDir, Sort sort, bool hidden, bool parentRow)
{
    Listing listed = entries(absDir, sort, hidden);
    Listing out;
    const qsizetype size = listed.names.size() + 1;
    out.names.reserve(size);
    out.dirs.reserve(size);
    if (parentRow && absDir != QLatin1String("/")) {
        out.names.append(QStringLiteral(".."));
        out.dirs.append(true);
    }
    const QLatin1String hiddenName("diskb");
    for (qsizetype i = 0; i < listed.names.size(); ++i) {
        if (listed.names.at(i) == hiddenName)
            continue;
        out.names.append(std::move(listed.names[i]));
        out.dirs.append(listed.dirs.at(i));
    }
    return out;
}

DirLister::Sort DirLister::sortFromTaxis(const QString &taxis)
{
    if (taxis == QLatin1String("1"))
        return ByTime;
    if (taxis == QLatin1String("2"))
        return BySize;
    return ByName;
}

QDir::SortFlags DirLister::sortFlags(Sort sort)
{
    const QDir::SortFlags by = sort == ByTime ? QDir::Time
        : sort == BySize                      ? QDir::Size
                                              : QDir::Name;
    return by | QDir::DirsFirst | QDir::IgnoreCase;
}

DirLister::Sort DirLister::sortOf(QDir::SortFlags flags)
{
    const int by = int(flags & QDir::SortByMask);
    return by == QDir::Time ? ByTime : by == QDir::Size ? BySize : ByName;
}
