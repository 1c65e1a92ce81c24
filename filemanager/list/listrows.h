#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The names of a list's rows and, where the listing told, whether each is a folder, so
// that a painted row asks the file system nothing.
class ListRows {
public:
    // One row per name, whatever characters it holds; empty names give no row. dirs is
    // kept when it holds one flag per name.
    void set(const QStringList &names, const QList<bool> &dirs);

    const QStringList &names() const { return m_names; }
    qsizetype size() const { return m_names.size(); }
    QString name(qsizetype row) const; // "" when there is no such row

    // Whether the row is a folder: ".." always, else the listing's flag, or else folder/name
    // asked on disk.
    bool isDir(qsizetype row, const QString &folder) const;

private:
    QStringList m_names;
    QList<bool> m_dirs;
};
