#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <sys/types.h>
#include <thread>

// What the bar of a long command measures, and against what total. What was done is read
// from /proc for the command's process group (ProcessGroup) a few times a second; the total
// is the archive's size, or comes from one count of the entry on a thread of its own.
struct Progress {
    enum Measure {
        None, // no bar: only the elapsed time is shown
        Written, // bytes the command wrote, against the entry's size
        Read, // bytes the command read, against the entry's size and its tar stream
        ArchiveRead, // bytes read by the processes that hold the archive open, against its size
    };
    Measure measure = None;
    QString path; // the entry copied, moved or packed, or the archive
    QString member; // packing: the entry's name inside the archive (without a trailing "/")
    bool eachFileOnce = false; // a file with several hard links is written or read once
    bool tarStream = false; // tar's stream is read again by its compressor, through a pipe
    int from = 0; // the part of the bar this command fills, in percent
    int to = 100;

    // cp -r: every byte of every file written, a file of several links once per link.
    static Progress copying(const QString &path);
    // mv and cp -a into another file system write each file once; a rename within one file
    // system is done at once and has no bar.
    static Progress moving(const QString &path, const QString &destFolder);
    // tar -cz: tar reads every file once, gzip reads the stream tar writes to it.
    static Progress packing(const QString &path, const QString &member);
    // tar -xz, unzip, unrar: the archive read from its beginning to its end.
    static Progress unpacking(const QString &archive);
    // The same measure filling only the part from .. to of the bar.
    Progress within(int from, int to) const;
};

// The size of an entry as a command works through it: the bytes of its regular files (links
// not followed) and, for tar, the length of the stream tar makes of it.
struct SizeTotals {
    qint64 bytes = 0;
    qint64 tarStream = 0;
    qint64 entries = 0;
};

// Counts progress.path as its measure sees it: a command that writes (cp, mv) skips the
// holes of a sparse file, so only its data counts; tar reads all of it. stop, when it turns
// true, ends the count early (the totals are then short).
SizeTotals countSize(const Progress &progress, const std::atomic<bool> *stop = nullptr);

// Measures one command: start() begins the count where the total needs one, sample() says
// how far the command is.
class ProgressMeter {
public:
    explicit ProgressMeter(const Progress &progress);
    ~ProgressMeter(); // a count still going is stopped and waited for
    ProgressMeter(const ProgressMeter &) = delete;
    ProgressMeter &operator=(const ProgressMeter &) = delete;

    bool measures() const { return m_progress.measure != Progress::None; }
    void start();
    // True once the total is known (the count, if any, has ended).
    bool knowsTotal();
    // The percentage of the bar (within from .. to), or -1 while it is not known. Never
    // less than an earlier answer: a process that ended takes its counts with it until
    // its parent has waited for it.
    int sample(pid_t pgid);
    // The bytes done and the total of the last sample (the total 0 while not known).
    qint64 done() const { return m_best; }
    qint64 total() const { return m_total; }

private:
    struct Count;
    void stopCount();

    Progress m_progress;
    std::shared_ptr<Count> m_count;
    std::thread m_thread;
    qint64 m_total = 0;
    qint64 m_best = 0;
    // The group's processes as last found: a pass over /proc is most of a look's cost, so
    // it is made once a second, and the looks between read only these.
    std::vector<pid_t> m_members;
    pid_t m_group = 0;
    qint64 m_scannedAt = -1; // milliseconds on the monotonic clock
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};
