/*
 * Makes writes run out of room in two ways: a tmpfs that can be filled to its last byte, and a cap
 * on the size of files this process writes. Both are undone by their destructors, so a test holds
 * the object as long as it needs the condition. Without a mount, path() is still an ordinary
 * folder, so mounted() has to be checked before fill().
 */
#include "fulldisk.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

Tmpfs::Tmpfs(const QString &options)
{
    if (geteuid() != 0) {
        m_why = QStringLiteral("mounting a tmpfs needs root");
        return;
    }
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                options.toLatin1().constData())
        != 0) {
        m_why = QStringLiteral("cannot mount a tmpfs here: ")
            + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

Tmpfs::~Tmpfs()
{
    // The lazy detach works even with files still open there, and it comes before m_dir, destroyed
    // after this body, removes the folder.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool Tmpfs::remountReadOnly()
{
    return ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr,
                   MS_REMOUNT | MS_RDONLY, nullptr)
        == 0;
}

void Tmpfs::fill()
{
    QFile filler(path() + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // Large blocks first, then single bytes, so that not even a byte more fits.
    for (const int size : {65536, 4096, 1}) {
        const QByteArray block(size, 'f');
        while (filler.write(block) == block.size() && filler.flush()) { }
    }
}

bool Tmpfs::removeFiller()
{
    return QFile::remove(path() + QStringLiteral("/filler"));
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = m_old;
    limit.rlim_cur = bytes; // the hard limit stays, so the old one can come back
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}
