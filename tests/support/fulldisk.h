#pragma once

#include <QString>
#include <QTemporaryDir>
#include <sys/resource.h>

// Ways to make writes fail as they do on a full memory card.

// A small tmpfs mounted on a temporary folder (root only: it refuses writes even to root).
class Tmpfs {
public:
    explicit Tmpfs(const QString &options);
    ~Tmpfs();
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;

    bool remountReadOnly();
    // Fills the room that is left with the file "filler"; removeFiller() gives it back.
    void fill();
    bool removeFiller();
    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

// While it lives no file of this process grows beyond bytes (RLIMIT_FSIZE); a write past
// the limit fails with EFBIG instead of killing the process with SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct rlimit m_old;
    void (*m_oldHandler)(int);
};
