#pragma once

#include <QFile>
#include <QString>

// While it lives, the process (and every command it starts) runs as the user "nobody", so
// that permissions hold even in a test run by root. Without root it changes nothing: the
// permissions hold anyway. The saved user id stays root, so the destructor can return.
class AsNobody {
public:
    explicit AsNobody();
    ~AsNobody();

    bool ok() const { return m_ok; }
    // Lets nobody reach a temporary folder (QTemporaryDir makes it private).
    static void openUp(const QString &folder);

private:
    bool m_switched = false;
    bool m_ok = true;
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
