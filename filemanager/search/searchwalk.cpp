#include "searchwalk.h"

#include "filename.h"
#include "foldednames.h"

#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

// A folder whose path relative to its anchor grows beyond this many bytes stays open as the
// anchor of its children: paths opened stay far below PATH_MAX at any depth, and a tree of
// 10 000 levels holds a few dozen folders open, not 10 000.
constexpr qsizetype anchorAfter = 256;
// Folders read ahead and not yet walked; the readers wait beyond it.
constexpr int maxReadAhead = 2048;

struct Anchor {
    explicit Anchor(int f) : fd(f) { }
    ~Anchor() { ::close(fd); }
    Anchor(const Anchor &) = delete;
    Anchor &operator=(const Anchor &) = delete;
    int fd;
};
using AnchorPtr = std::shared_ptr<const Anchor>;

struct Node;
using NodePtr = std::shared_ptr<Node>;

struct FolderId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FolderId &o) const { return dev == o.dev && ino == o.ino; }
};

struct FolderIdHash {
    size_t operator()(const FolderId &id) const
    {
        return std::hash<quint64>()(quint64(id.ino) * 0x9e3779b97f4a7c15ULL ^ quint64(id.dev));
    }
};

// An entry the walk needs: a hit, a folder, or a link to a folder.
struct Entry {
    enum Kind : quint8 { Hit, Dir, LinkDir };
    QString name;
    Kind kind = Hit;
    FolderId target; // of a LinkDir
    NodePtr child; // of a Dir: its folder, queued for the readers
};

// A folder read: its identity, the entries the walk needs in order, and how to open its
// children (anchor and path relative to it, "" for the anchor itself).
struct Listing {
    bool ok = false;
    FolderId id;
    std::vector<Entry> entries;
    AnchorPtr anchor;
    QByteArray rel;
};

struct Node {
    enum State { Queued, Reading, Done, Taken, Dropped };
    Node(AnchorPtr a, QByteArray r) : anchor(std::move(a)), rel(std::move(r)) { }
    AnchorPtr anchor; // null: rel is opened as it is
    QByteArray rel;
    State state = Queued;
    std::atomic<bool> read {false}; // Done: the walk may look without the lock
    bool dropped = false; // left out while a reader was reading it
    Listing listing; // once Done
};

NodePtr childOf(const Listing &folder, const QString &name)
{
    const QByteArray raw = FileName::encode(name);
    if (folder.rel.isEmpty())
        return std::make_shared<Node>(folder.anchor, raw);
    QByteArray rel = folder.rel;
    if (!rel.endsWith('/'))
        rel += '/';
    return std::make_shared<Node>(folder.anchor, rel + raw);
}

// What an entry is, as QDir sees it with Dirs | Files and no System: a folder or a file,
// links followed; -1 for what QDir leaves out (broken links, sockets, pipes, devices).
int kindOf(int dirFd, const char *name, unsigned char type, FolderId *target)
{
    struct stat st;
    if (type == DT_UNKNOWN) {
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return -1;
        type = S_ISLNK(st.st_mode) ? DT_LNK
            : S_ISDIR(st.st_mode)  ? DT_DIR
            : S_ISREG(st.st_mode)  ? DT_REG
                                   : DT_UNKNOWN;
    }
    if (type == DT_DIR)
        return Entry::Dir;
    if (type == DT_REG)
        return Entry::Hit;
    if (type != DT_LNK || ::fstatat(dirFd, name, &st, 0) != 0)
        return -1;
    if (S_ISDIR(st.st_mode)) {
        *target = {st.st_dev, st.st_ino};
        return Entry::LinkDir;
    }
    return S_ISREG(st.st_mode) ? Entry::Hit : -1;
}

// Reads one folder: the type of each entry from the folder itself (a status query only for
// links and unknown types), the file test on each file, and one sort of what is kept.
Listing readFolder(const Node &node, const FileTest &test, bool hidden)
{
    Listing out;
    const int fd = ::openat(node.anchor ? node.anchor->fd : AT_FDCWD, node.rel.constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return out;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return out;
    }
    out.ok = true;
    out.id = {st.st_dev, st.st_ino};

    std::vector<Entry> kept;
    bool folders = false;
    alignas(8) char buffer[32768];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n <= 0)
            break; // the end, or a folder that broke off: what was read stays
        for (ssize_t at = 0; at < n;) {
            const auto *d = reinterpret_cast<const dirent64 *>(buffer + at);
            at += d->d_reclen;
            const char *name = d->d_name;
            if (name[0] == '.' && (!hidden || name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (std::strcmp(name, "diskb") == 0)
                continue;
            Entry e;
            const int kind = kindOf(fd, name, d->d_type, &e.target);
            if (kind < 0)
                continue;
            e.kind = Entry::Kind(kind);
            e.name = FileName::decode(name);
            if (e.kind == Entry::Hit && !test.matches(e.name))
                continue;
            folders = folders || e.kind != Entry::Hit;
            kept.push_back(std::move(e));
        }
    }

    // By the lower-cased name; names differing only in case in code-unit order.
    FoldedNames folded;
    struct Key {
        FoldedNames::Key folded;
        quint32 index;
    };
    std::vector<Key> keys;
    keys.reserve(kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        keys.push_back({folded.fold(kept[i].name), quint32(i)});
    std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        if (const int c = folded.compare(a.folded, b.folded))
            return c < 0;
        return kept[a.index].name < kept[b.index].name;
    });
    out.entries.reserve(kept.size());
    for (const Key &k : keys)
        out.entries.push_back(std::move(kept[k.index]));

    if (folders && node.rel.size() > anchorAfter) {
        out.anchor = std::make_shared<const Anchor>(fd);
    } else {
        ::close(fd);
        out.anchor = node.anchor;
        out.rel = node.rel;
    }
    for (Entry &e : out.entries)
        if (e.kind == Entry::Dir)
            e.child = childOf(out, e.name);
    return out;
}

// One run of the walk: the depth-first walk on the calling thread, the readers beside it.
class Walker {
public:
    Walker(const SearchQuery &query, int readers, const std::atomic<bool> *stop,
           SearchWalk::Progress *progress)
        : m_query(query), m_test(query), m_readers(readers), m_stop(stop), m_progress(progress)
    {
    }

    SearchWalk::Hits run(const QStringList &roots);

private:
    struct Frame {
        Listing listing;
        size_t next = 0;
        qsizetype parentLength = 0; // of the path, to go back to on leaving
        QString folder; // the path, made once the folder has a hit
    };

    void readAhead();
    Listing take(const NodePtr &node);
    void queueChildren(const Listing &listing, bool readerTakesOne);
    void drop(const Listing &listing);
    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    const SearchQuery m_query;
    const FileTest m_test;
    const int m_readers;
    const std::atomic<bool> *m_stop;
    SearchWalk::Progress *m_progress;

    std::mutex m_mutex;
    std::condition_variable m_work; // for the readers: a folder queued, room to read ahead
    std::condition_variable m_read; // for the walk: a folder read
    std::vector<NodePtr> m_queue; // the top is read first: the next folders of the walk
    int m_readAhead = 0;
    int m_idle = 0; // readers waiting for work
    bool m_finished = false;
};

SearchWalk::Hits Walker::run(const QStringList &roots)
{
    std::vector<NodePtr> rootNodes;
    for (const QString &root : roots)
        rootNodes.push_back(std::make_shared<Node>(nullptr, FileName::encode(root)));
    if (m_readers > 0)
        m_queue.assign(rootNodes.rbegin(), rootNodes.rend());
    std::vector<std::thread> readers;
    for (int i = 0; i < m_readers; ++i)
        readers.emplace_back([this] { readAhead(); });

    SearchWalk::Hits hits;
    std::unordered_set<FolderId, FolderIdHash> walked;
    std::vector<Frame> frames;
    QString path;
    for (qsizetype r = 0; r < roots.size() && !stopped(); ++r) {
        Listing root = take(rootNodes[size_t(r)]);
        rootNodes[size_t(r)].reset();
        if (!root.ok || !walked.insert(root.id).second) {
            drop(root);
            continue;
        }
        path = roots.at(r);
        frames.push_back({std::move(root), 0, 0, QString()});
        if (m_progress)
            m_progress->folders.fetch_add(1, std::memory_order_relaxed);

        while (!frames.empty() && !stopped()) {
            Frame &f = frames.back();
            if (f.next == f.listing.entries.size()) {
                path.truncate(f.parentLength);
                frames.pop_back();
                continue;
            }
            Entry &e = f.listing.entries[f.next++];
            if (e.kind == Entry::Hit) {
                if (f.folder.isNull())
                    f.folder = path;
                hits.names.append(e.name);
                hits.folders.append(f.folder);
                if (m_progress)
                    m_progress->hits.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            if (e.kind == Entry::LinkDir && walked.count(e.target))
                continue;
            const NodePtr node
                = e.kind == Entry::Dir ? std::move(e.child) : childOf(f.listing, e.name);
            Listing child = take(node);
            if (!child.ok || !walked.insert(child.id).second) {
                drop(child);
                continue;
            }
            const qsizetype parentLength = path.size();
            if (!path.endsWith(QLatin1Char('/')))
                path += QLatin1Char('/');
            path += e.name;
            // f is not used past this point: the push may move the frames.
            frames.push_back({std::move(child), 0, parentLength, QString()});
            if (m_progress)
                m_progress->folders.fetch_add(1, std::memory_order_relaxed);
        }
        frames.clear();
    }

    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_work.notify_all();
    for (std::thread &t : readers)
        t.join();
    return hits;
}

// The readers take the most recently queued folder first, which follows the walk's own
// order closely: a folder's children are queued with the first on top.
void Walker::readAhead()
{
    const FileTest test(m_query); // its own expressions, never shared between threads
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_work.wait(lock, [this] {
            return m_finished || (!m_queue.empty() && m_readAhead < maxReadAhead);
        });
        --m_idle;
        if (m_finished)
            return;
        const NodePtr node = std::move(m_queue.back());
        m_queue.pop_back();
        if (node->state != Node::Queued)
            continue;
        node->state = Node::Reading;
        lock.unlock();
        Listing listing = readFolder(*node, test, m_query.hidden);
        lock.lock();
        if (node->dropped) {
            node->state = Node::Dropped;
            continue;
        }
        queueChildren(listing, true);
        node->listing = std::move(listing);
        node->state = Node::Done;
        node->read.store(true, std::memory_order_release);
        ++m_readAhead;
        m_read.notify_one(); // only the walk waits for folders
    }
}

// The listing of node for the walk: read ahead, being read (waited for), or read here.
Listing Walker::take(const NodePtr &node)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (node->state == Node::Done) {
            node->state = Node::Taken;
            // Room again for a reader that waited for it.
            if (m_readAhead-- == maxReadAhead && m_idle > 0)
                m_work.notify_one();
            return std::move(node->listing);
        }
        if (node->state == Node::Queued) {
            node->state = Node::Reading;
            lock.unlock();
            Listing listing = readFolder(*node, m_test, m_query.hidden);
            lock.lock();
            node->state = Node::Taken;
            queueChildren(listing, false);
            return listing;
        }
        // A reader has it and will be done in a moment: waiting awake costs less than being
        // woken, and only the walk waits here.
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        while (!node->read.load(std::memory_order_acquire)
               && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        lock.lock();
        if (node->state == Node::Reading)
            m_read.wait(lock);
    }
}

// Called with the lock held; wakes as many idle readers as there are folders queued (but
// one, when the reader that queued them goes on with one).
void Walker::queueChildren(const Listing &listing, bool readerTakesOne)
{
    if (m_readers == 0)
        return;
    int queued = 0;
    for (auto it = listing.entries.rbegin(); it != listing.entries.rend(); ++it) {
        if (it->child) {
            m_queue.push_back(it->child);
            ++queued;
        }
    }
    for (int i = std::min(queued - int(readerTakesOne), m_idle); i > 0; --i)
        m_work.notify_one();
}

// A folder left out: whatever of its subtree was queued or read ahead is dropped, and its
// room for reading ahead given back.
void Walker::drop(const Listing &listing)
{
    if (m_readers == 0)
        return;
    std::vector<NodePtr> todo;
    for (const Entry &e : listing.entries)
        if (e.child)
            todo.push_back(e.child);
    std::unique_lock lock(m_mutex);
    while (!todo.empty()) {
        const NodePtr node = std::move(todo.back());
        todo.pop_back();
        if (node->state == Node::Queued) {
            node->state = Node::Dropped;
        } else if (node->state == Node::Reading) {
            node->dropped = true;
        } else if (node->state == Node::Done) {
            node->state = Node::Dropped;
            --m_readAhead;
            for (const Entry &e : node->listing.entries)
                if (e.child)
                    todo.push_back(e.child);
            node->listing = Listing();
        }
    }
    lock.unlock();
    m_work.notify_all();
}

} // namespace

SearchWalk::SearchWalk(const SearchQuery &query, int readers)
    : m_query(query), m_readers(std::max(0, readers))
{
}

SearchWalk::Hits SearchWalk::run(const QStringList &roots, const std::atomic<bool> *stop,
                                 Progress *progress) const
{
    return Walker(m_query, m_readers, stop, progress).run(roots);
}

int SearchWalk::defaultReaders()
{
    // One reader only trades places with the walk and costs more than it saves.
    const int cores = QThread::idealThreadCount();
    return cores >= 3 ? std::min(cores - 1, 3) : 0;
}
