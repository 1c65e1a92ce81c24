#include "listrows.h"

#include "fs.h"
#include "pathparts.h"

void ListRows::set(const QStringList &names, const QList<bool> &dirs)
{
    // Shared lists are copied only when a name is empty.
    m_names = names;
    m_dirs = dirs.size() == names.size() ? dirs : QList<bool>();
    for (qsizetype i = m_names.size() - 1; i >= 0; --i) {
        if (m_names.at(i).isEmpty()) {
            m_names.removeAt(i);
            if (!m_dirs.isEmpty())
                m_dirs.removeAt(i);
        }
    }
}

QString ListRows::name(qsizetype row) const
{
    return row >= 0 && row < m_names.size() ? m_names.at(row) : QString();
}

bool ListRows::isDir(qsizetype row, const QString &folder) const
{
    // ".." is the parent, a folder even where the listed folder cannot be entered to see it.
    if (name(row) == QLatin1String(".."))
        return true;
    if (row >= 0 && row < m_dirs.size())
        return m_dirs.at(row);
    return Fs::isDir(PathParts::join(folder, name(row)));
}
