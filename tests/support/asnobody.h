#pragma once

#include <QFile>
#include <QString>
#include <sys/types.h>
#include <vector>

// While it lives, the process (and every command it starts) runs as the user "nobody", in
// the group "nogroup" and no other, so that permissions hold even in a test run by root:
// the owner's, the group's and the others' bits all count as they would for a user. Without
// root it changes nothing: the permissions hold anyway. The saved ids stay those of root, so
// the destructor can return.
class AsNobody {
public:
    explicit AsNobody();
    ~AsNobody();
    AsNobody(const AsNobody &) = delete;
    AsNobody &operator=(const AsNobody &) = delete;

    bool ok() const { return m_ok; }
    // Lets nobody reach a temporary folder (QTemporaryDir makes it private).
    static void openUp(const QString &folder);

private:
    void restore();

    bool m_switched = false;
    bool m_ok = true;
    uid_t m_uid[3] {};
    gid_t m_gid[3] {};
    std::vector<gid_t> m_groups;
};

// While it lives, folder can be read and entered but not written (by nobody, or by any user
// but root), and the folder that holds it can be reached; its permissions come back after.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &folder);
    ~ReadOnlyFolder();

    bool ok() const { return m_ok; }

private:
    QString m_folder;
    QFile::Permissions m_old;
    bool m_ok;
};
