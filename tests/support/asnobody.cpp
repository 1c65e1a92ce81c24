#include "asnobody.h"

#include <QFile>
#include <QFileInfo>
#include <grp.h>
#include <unistd.h>

namespace {
constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;
} // namespace

AsNobody::AsNobody()
{
    if (geteuid() != 0)
        return;
    m_ok = false;
    if (getresuid(&m_uid[0], &m_uid[1], &m_uid[2]) != 0
        || getresgid(&m_gid[0], &m_gid[1], &m_gid[2]) != 0)
        return;
    const int count = getgroups(0, nullptr);
    if (count < 0)
        return;
    m_groups.resize(size_t(count));
    if (getgroups(count, m_groups.data()) != count)
        return;
    // Root's other groups would still count: a folder of group root with no rights for its
    // group would then be out of reach however open it is to others.
    m_switched = true;
    if (setgroups(0, nullptr) != 0 || setresgid(nogroup, nogroup, 0) != 0
        || setresuid(nobody, nobody, 0) != 0) {
        restore();
        return;
    }
    m_ok = true;
}

AsNobody::~AsNobody()
{
    restore();
}

void AsNobody::restore()
{
    if (!m_switched)
        return;
    m_switched = false;
    // Root again first: only root may set the groups.
    if (setresuid(0, 0, 0) != 0 || setgroups(m_groups.size(), m_groups.data()) != 0
        || setresgid(m_gid[0], m_gid[1], m_gid[2]) != 0
        || setresuid(m_uid[0], m_uid[1], m_uid[2]) != 0)
        qFatal("AsNobody: cannot return to root");
}

void AsNobody::openUp(const QString &folder)
{
    QFile::setPermissions(folder,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

ReadOnlyFolder::ReadOnlyFolder(const QString &folder)
    : m_folder(folder), m_old(QFileInfo(folder).permissions())
{
    AsNobody::openUp(QFileInfo(folder).absolutePath());
    m_ok = QFile::setPermissions(folder,
                                 QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                     | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    QFile::setPermissions(m_folder, m_old);
}
