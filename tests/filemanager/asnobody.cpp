/*
 * Switches root to an unprivileged user and takes write permission off a folder, each undone by a
 * destructor. Both objects tell through a flag whether setup worked. A root-owned folder's object
 * must outlive the switch, since only the owner or root may change permissions.
 */
#include "asnobody.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {
constexpr uid_t nobody = 65534;
}

AsNobody::AsNobody()
{
    if (geteuid() != 0)
        return;
    // The group goes before the user: once root is given up, the process may no longer set its
    // group ids freely.
    if (setresgid(nobody, nobody, 0) != 0) {
        m_ok = false;
        return;
    }
    m_switched = setresuid(nobody, nobody, 0) == 0;
    if (!m_switched && setresgid(0, 0, 0) != 0)
        qFatal("AsNobody: cannot return to root's group");
    m_ok = m_switched;
}

AsNobody::~AsNobody()
{
    // The user comes back first, because being root again is what permits resetting all three
    // group ids.
    if (m_switched && (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0))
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
