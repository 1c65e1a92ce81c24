#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

// A chain of folders "d/d/d/..." many levels deep, in a temporary folder of its own that is
// kept in memory where the system has such a place (/dev/shm): removing thousands of
// folders from a disk mounted with online discard takes seconds. Paths inside grow far
// beyond PATH_MAX, so it is made and removed with openat.
//   DeepTree t(10000, {{5000, "middle.txt"}});   // t.base() holds the first "d"
class DeepTree {
public:
    // files: the level (1 is base/d) and the name of a file made there.
    DeepTree(int levels, const QMap<int, QByteArray> &files);
    ~DeepTree();

    bool isValid() const { return m_ok; }
    QString base() const { return m_dir.path(); }
    // base + "/d" repeated level times.
    QString folder(int level) const;

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};
