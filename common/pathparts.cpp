/*
 * Handles paths purely as text, without asking the file system, so "." and ".." stay as they are.
 */
#include "pathparts.h"

#include <QStringList>

namespace PathParts {

QString parent(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString result;
    // Stopping one short leaves out the last component: "/a/b/c" gives "/a/b".
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        result += QLatin1Char('/') + parts.at(i);
    return result;
}

QString last(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

QString join(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace PathParts
