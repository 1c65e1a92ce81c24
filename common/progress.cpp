/*
 * Estimates how far a running command has got, by setting the bytes its processes have read or
 * written against an expected total. The static functions of Progress choose what is measured;
 * start() then takes the total from the archive's size or counts the tree in a thread. sample() is
 * called with the command's process group and answers -1 until the total is known. The thread
 * hands its totals over through the done flag of the shared Count.
 */
#include "progress.h"

#include "filename.h"
#include "fs.h"
#include "processgroup.h"

#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr qint64 Block = 512;
constexpr qint64 Record = 20 * Block; // tar's default blocking
constexpr qint64 NameField = 100; // longer names take a header and blocks of their own

constexpr qint64 RescanMs = 1000;

qint64 monotonicMs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The next multiple of to, for n of 0 or more: 1 gives 512, 513 gives 1024, and 0 stays 0 when to
// is 512.
qint64 roundUp(qint64 n, qint64 to)
{
    return (n + to - 1) / to * to;
}

// What tar writes for a name of nameLength bytes beyond the header itself.
qint64 longName(qint64 nameLength)
{
    // The 1 is for the name's closing zero byte. A name of 99 bytes adds nothing; one of 100 adds
    // 512 for an extra header and 512 for the name.
    return nameLength >= NameField ? Block + roundUp(nameLength + 1, Block) : 0;
}

class Counter {
public:
    Counter(bool eachFileOnce, bool holesSkipped, const std::atomic<bool> *stop)
        : m_once(eachFileOnce), m_holesSkipped(holesSkipped), m_stop(stop)
    {
    }

    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    // One entry whose name in the archive is nameLength bytes long.
    void add(const struct stat &st, qint64 nameLength)
    {
        ++t.entries;
        t.tarStream += Block;
        if (S_ISDIR(st.st_mode)) {
            t.tarStream += longName(nameLength + 1); // named with a trailing "/"
            return;
        }
        t.tarStream += longName(nameLength);
        if (S_ISLNK(st.st_mode)) {
            t.tarStream += longName(st.st_size); // the link's target
            return;
        }
        if (!S_ISREG(st.st_mode))
            return;
        // tar stores a further link of a file it has as a link, mv and cp -a make one.
        if (m_once && st.st_nlink > 1 && !m_seen.insert({st.st_dev, st.st_ino}).second)
            return;
        t.tarStream += roundUp(st.st_size, Block);
        // A file with fewer blocks than its size has holes, which cp and mv do not write.
        const qint64 allocated = qint64(st.st_blocks) * 512;
        // The smaller figure counts, because a short file still fills whole blocks: 100 bytes
        // stored in 8 blocks count as 100, while 1 MiB that is mostly hole in 8 blocks counts as
        // 4096.
        t.bytes += m_holesSkipped ? std::min<qint64>(st.st_size, allocated) : st.st_size;
    }

    SizeTotals finish()
    {
        // Two zero blocks end a tar archive, and the whole is padded to a record of 10240 bytes. A
        // single file of 1000 bytes gives 512 + 1024 + 1024 = 2560, hence 10240.
        t.tarStream = roundUp(t.tarStream + 2 * Block, Record);
        return t;
    }

private:
    bool m_once;
    bool m_holesSkipped;
    const std::atomic<bool> *m_stop;
    std::set<std::pair<dev_t, ino_t>> m_seen;
    SizeTotals t;
};

} // namespace

Progress Progress::copying(const QString &path)
{
    Progress p;
    p.measure = Written;
    p.path = path;
    return p;
}

Progress Progress::moving(const QString &path, const QString &destFolder)
{
    // Within one file system a move is a rename that copies no data, so the Progress keeps its
    // defaults.
    if (Fs::sameFileSystem(path, destFolder))
        return Progress();
    Progress p = copying(path);
    p.eachFileOnce = true;
    return p;
}

Progress Progress::packing(const QString &path, const QString &member)
{
    Progress p;
    p.measure = Read;
    p.path = path;
    p.member = member;
    p.eachFileOnce = true;
    p.tarStream = true;
    return p;
}

Progress Progress::unpacking(const QString &archive)
{
    Progress p;
    p.measure = ArchiveRead;
    p.path = archive;
    return p;
}

Progress Progress::within(int lo, int hi) const
{
    Progress p = *this;
    p.from = lo;
    p.to = hi;
    return p;
}

SizeTotals countSize(const Progress &progress, const std::atomic<bool> *stop)
{
    Counter counter(progress.eachFileOnce, progress.measure == Progress::Written, stop);
    const QByteArray bytes = FileName::encode(progress.path);
    struct stat st;
    if (::lstat(bytes.constData(), &st) != 0)
        return counter.finish();
    const qint64 rootLength = FileName::encode(progress.member).size();
    counter.add(st, rootLength);
    if (!S_ISDIR(st.st_mode))
        return counter.finish();

    // An explicit stack of open folders: a deep tree needs no deep recursion.
    struct Frame {
        DIR *dir;
        qint64 nameLength; // of the folder's name in the archive
    };
    std::vector<Frame> stack;
    const int rootFd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (rootFd < 0)
        return counter.finish();
    // On success the DIR owns the descriptor and closedir frees both; on failure it must be closed
    // here.
    if (DIR *d = ::fdopendir(rootFd))
        stack.push_back({d, rootLength});
    else
        ::close(rootFd);
    while (!stack.empty() && !counter.stopped()) {
        // top refers into the stack, so it must not be used after the push_back below, which may
        // move the frames.
        Frame &top = stack.back();
        const dirent *de = ::readdir(top.dir);
        if (!de) {
            ::closedir(top.dir);
            stack.pop_back();
            continue;
        }
        const char *n = de->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        const int fd = dirfd(top.dir);
        if (::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // The 1 is the "/" between them: "cde" in a folder named "ab" gives 2 + 1 + 3 = 6.
        const qint64 nameLength = top.nameLength + 1 + qint64(std::strlen(n));
        counter.add(st, nameLength);
        if (!S_ISDIR(st.st_mode))
            continue;
        const int child = ::openat(fd, n, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            continue; // unreadable (or out of descriptors): the total comes out short
        if (DIR *d = ::fdopendir(child))
            stack.push_back({d, nameLength});
        else
            ::close(child);
    }
    // Folders are still open here only when the count was stopped midway.
    for (const Frame &f : stack)
        ::closedir(f.dir);
    return counter.finish();
}

struct ProgressMeter::Count {
    std::atomic<bool> stop {false};
    std::atomic<bool> done {false};
    SizeTotals totals;
};

ProgressMeter::ProgressMeter(const Progress &progress) : m_progress(progress) { }

ProgressMeter::~ProgressMeter()
{
    stopCount();
}

void ProgressMeter::stopCount()
{
    // The flag has to be set before the join, or the join would wait for the whole tree to be
    // counted. Destroying a std::thread that is still joinable ends the program, so the destructor
    // comes through here.
    if (m_count)
        m_count->stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void ProgressMeter::start()
{
    if (m_progress.measure == Progress::None || m_count || m_total > 0)
        return;
    if (m_progress.measure == Progress::ArchiveRead) {
        struct stat st;
        if (::stat(FileName::encode(m_progress.path).constData(), &st) == 0
            && S_ISREG(st.st_mode)) {
            m_total = st.st_size;
            m_dev = st.st_dev;
            m_ino = st.st_ino;
        }
        return;
    }
    m_count = std::make_shared<Count>();
    // The thread holds its own reference: the state outlives whichever side ends first.
    m_thread = std::thread([count = m_count, p = m_progress] {
        count->totals = countSize(p, &count->stop);
        count->done.store(true, std::memory_order_release);
    });
}

bool ProgressMeter::knowsTotal()
{
    // The acquire pairs with the thread's release store, so totals is complete once done is seen.
    // A stopped count is ignored because it may cover only part of the tree.
    if (m_total <= 0 && m_count && m_count->done.load(std::memory_order_acquire)
        && !m_count->stop) {
        const SizeTotals &t = m_count->totals;
        // For packing, the stream is added to the file bytes: 1000 bytes in one file and its
        // stream of 10240 make 11240.
        m_total = t.bytes + (m_progress.tarStream ? t.tarStream : 0);
        if (m_thread.joinable())
            m_thread.join();
    }
    return m_total > 0;
}

int ProgressMeter::sample(pid_t pgid)
{
    if (!knowsTotal() || pgid <= 0)
        return -1;
    const qint64 now = monotonicMs();
    // Listing the members walks all of /proc, so the list is reused for up to a second; a process
    // that joins meanwhile is counted from the next scan.
    if (pgid != m_group || m_scannedAt < 0 || now - m_scannedAt >= RescanMs) {
        m_members = ProcessGroup::members(pgid);
        m_group = pgid;
        m_scannedAt = now;
    }
    qint64 done = 0;
    for (pid_t pid : m_members) {
        qint64 read = 0;
        qint64 written = 0;
        // An id seen before may have gone and come back as another program's.
        if (!ProcessGroup::io(pid, &read, &written) || !ProcessGroup::inGroup(pid, pgid))
            continue;
        if (m_progress.measure == Progress::Written)
            done += written;
        else if (m_progress.measure == Progress::Read)
            done += read;
        else if (ProcessGroup::holds(pid, m_dev, m_ino))
            done += read;
    }
    // A process that ends takes its bytes out of the sum; keeping the highest sum stops the figure
    // from falling back.
    m_best = std::max(m_best, done);
    // The processes may also move bytes the total does not include, hence the cap at 100. Halfway
    // through a range of 20 to 60 gives 20 + 50 * 40 / 100 = 40.
    const qint64 part = std::min<qint64>(100, m_best * 100 / m_total);
    return m_progress.from + int(part * (m_progress.to - m_progress.from) / 100);
}
