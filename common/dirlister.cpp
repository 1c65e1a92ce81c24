#include "dirlister.h"

#include "filename.h"
#include "foldednames.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One entry's sort keys, small and flat so that sorting moves little memory and compares
// integers first: the first four code units of the folded name, then the folded name, then
// the name itself.
struct SortKey {
    qint64 key = 0; // milliseconds since the epoch or bytes, by the sort order; 0 by name
    quint64 prefix = 0;
    const char16_t *folded = nullptr;
    quint32 foldedSize = 0;
    quint32 share = 0; // where the name is: its share and its slot there
    quint32 slot = 0;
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

// A folder that can be read but not entered (no search permission) gives its names and
// their types, but no entry can be looked at: as in QDir, folders and files are listed with
// no time or size, and a link, whose target cannot be known, is left out.
bool typeOnly(unsigned char type, SortKey &k)
{
    k.key = 0;
    k.isDir = type == DT_DIR;
    return type == DT_DIR || type == DT_REG;
}

size_t shareSize = 1024;

// A run of a folder's entries as readdir gave them, then worked on by one thread: the file
// status asked, the name made a string and folded, the sort key made.
struct Share {
    std::vector<char> bytes; // the names, each ended by a 0
    std::vector<quint32> offsets;
    std::vector<unsigned char> types;
    std::vector<QString> names;
    std::vector<char16_t> folded;
    std::vector<SortKey> keys; // the entries kept, in readdir's order

    void work(quint32 index, int dirFd, DirLister::Sort sort)
    {
        const size_t count = offsets.size();
        names.resize(count);
        std::vector<quint32> foldedAt;
        for (size_t i = 0; i < count; ++i) {
            const char *n = bytes.data() + offsets[i];
            SortKey k;
            errno = 0;
            // By name only the type matters, and readdir knows it unless it is a link.
            if (sort == DirLister::ByName && types[i] == DT_DIR)
                k.isDir = true;
            else if (!(sort == DirLister::ByName && types[i] == DT_REG)
                     && !statEntry(dirFd, n, sort, k)
                     && !(errno == EACCES && typeOnly(types[i], k)))
                continue;
            names[i] = FileName::decode(QByteArrayView(n, qsizetype(std::strlen(n))));
            foldedAt.push_back(quint32(folded.size()));
            FoldedNames::append(names[i], folded);
            k.foldedSize = quint32(folded.size()) - foldedAt.back();
            k.share = index;
            k.slot = quint32(i);
            keys.push_back(k);
        }
        // The buffer has its final size now: point into it.
        for (size_t j = 0; j < keys.size(); ++j) {
            SortKey &k = keys[j];
            k.folded = folded.data() + foldedAt[j];
            for (quint32 c = 0; c < 4; ++c)
                k.prefix = (k.prefix << 16) | (c < k.foldedSize ? k.folded[c] : 0);
        }
    }
};

// The shares read so far, handed to the helper threads as they come.
class ShareQueue {
public:
    void push(Share *s)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back(s);
        }
        m_ready.notify_one();
    }
    void close()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_all();
    }
    // The next share, or null once the queue is closed and empty.
    std::pair<Share *, quint32> pop()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_taken < m_queue.size() || m_closed; });
        if (m_taken == m_queue.size())
            return {nullptr, 0};
        const quint32 index = quint32(m_taken);
        return {m_queue[m_taken++], index};
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<Share *> m_queue;
    size_t m_taken = 0;
    bool m_closed = false;
};

size_t threadCount()
{
    return std::min<size_t>(DirLister::MaxThreads,
                            std::max(1u, std::thread::hardware_concurrency()));
}

// std::sort on a few threads: each sorts a part, then the parts are merged. The order is a
// total one (no two entries compare equal), so the result is std::sort's.
template<typename Less> void sortSpread(std::vector<SortKey> &keys, Less less)
{
    const size_t threads = std::min(threadCount(), keys.size() / (4 * shareSize));
    if (threads <= 1) {
        std::sort(keys.begin(), keys.end(), less);
        return;
    }
    std::vector<size_t> bounds;
    for (size_t t = 0; t <= threads; ++t)
        bounds.push_back(keys.size() * t / threads);
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t)
        helpers.emplace_back(
            [&, t] { std::sort(keys.begin() + bounds[t], keys.begin() + bounds[t + 1], less); });
    std::sort(keys.begin(), keys.begin() + bounds[1], less);
    for (std::thread &h : helpers)
        h.join();
    for (size_t width = 1; width < threads; width *= 2)
        for (size_t i = 0; i + width < threads; i += 2 * width)
            std::inplace_merge(keys.begin() + bounds[i], keys.begin() + bounds[i + width],
                               keys.begin() + bounds[std::min(i + 2 * width, threads)], less);
}

} // namespace

QStringList DirLister::entryList(const QString &dir, Sort sort, bool hidden)
{
    return entries(dir, sort, hidden).names;
}

DirLister::Listing DirLister::entries(const QString &dir, Sort sort, bool hidden,
                                      const std::atomic<bool> *stop)
{
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    Listing out;
    out.readable = false;
    const int fd = ::open(FileName::encode(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return out;
    DIR *d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return out;
    }
    out.readable = true;
    const int dirFd = dirfd(d);

    // This thread reads the folder share by share; once a few shares are read, helper
    // threads take them from the queue and ask their file status meanwhile (the statx calls
    // are most of a listing by time or size, and they are independent of each other).
    std::vector<std::unique_ptr<Share>> shares;
    ShareQueue queue;
    std::vector<std::thread> helpers;
    auto drain = [&] {
        while (true) {
            const auto [s, index] = queue.pop();
            if (!s)
                return;
            if (!stopped())
                s->work(index, dirFd, sort);
        }
    };
    auto add = [&](std::unique_ptr<Share> s) {
        queue.push(s.get());
        shares.push_back(std::move(s));
        if (helpers.empty() && shares.size() == 4)
            for (size_t t = 1; t < threadCount(); ++t)
                helpers.emplace_back(drain);
    };
    auto current = std::make_unique<Share>();
    while (const dirent *de = ::readdir(d)) {
        const char *n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        if (n[0] == '.' && !hidden)
            continue;
        current->offsets.push_back(quint32(current->bytes.size()));
        current->types.push_back(de->d_type);
        current->bytes.insert(current->bytes.end(), n, n + std::strlen(n) + 1);
        if (current->offsets.size() == shareSize) {
            if (stopped())
                break;
            add(std::move(current));
            current = std::make_unique<Share>();
        }
    }
    if (!current->offsets.empty())
        add(std::move(current));
    queue.close();
    drain();
    for (std::thread &h : helpers)
        h.join();
    ::closedir(d);
    if (stopped())
        return out;

    size_t kept = 0;
    for (const auto &s : shares)
        kept += s->keys.size();
    std::vector<SortKey> keys;
    keys.reserve(kept);
    for (const auto &s : shares)
        keys.insert(keys.end(), s->keys.begin(), s->keys.end());

    const auto nameOf
        = [&](const SortKey &k) -> const QString & { return shares[k.share]->names[k.slot]; };
    sortSpread(keys, [&](const SortKey &a, const SortKey &b) {
        if (a.isDir != b.isDir)
            return a.isDir;
        if (a.key != b.key)
            return a.key > b.key;
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const std::u16string_view fa(a.folded, a.foldedSize), fb(b.folded, b.foldedSize);
        if (const int c = fa.compare(fb))
            return c < 0;
        return nameOf(a) < nameOf(b);
    });

    out.names.reserve(qsizetype(keys.size()));
    out.dirs.reserve(qsizetype(keys.size()));
    for (const SortKey &k : keys) {
        out.names.append(std::move(shares[k.share]->names[k.slot]));
        out.dirs.append(k.isDir);
    }
    return out;
}

QStringList DirLister::subfolders(const QString &dir, bool *readable, const std::atomic<bool> *stop)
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
        if (stop && names.size() % 1024 == 0 && stop->load(std::memory_order_relaxed)) {
            ::closedir(d);
            return {};
        }
    }
    ::closedir(d);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool DirLister::canRead(const QString &dir)
{
    const int fd = ::open(FileName::encode(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QStringList DirLister::rowNames(const QString &absDir, Sort sort, bool hidden)
{
    return rows(absDir, sort, hidden).names;
}

DirLister::Listing DirLister::rows(const QString &absDir, Sort sort, bool hidden, bool parentRow,
                                   const std::atomic<bool> *stop)
{
    Listing listed = entries(absDir, sort, hidden, stop);
    if (stop && stop->load())
        return {};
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

void DirLister::setSlice(int entries)
{
    shareSize = size_t(std::max(1, entries));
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
