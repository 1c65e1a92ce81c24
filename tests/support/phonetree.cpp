/*
 * Builds a throwaway phone file system and points the process at it through TARNEL_ROOT and the
 * current directory. The constructor notes the old values before it changes them, and the
 * destructor puts them back. Paths given to createFile() and createDir() are taken below root(),
 * while system.txt and the other application files go to appDir(). Since both settings belong to
 * the whole process, trees that overlap in time must end in reverse order.
 */
#include "phonetree.h"

#include "testbytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString shippedSystemTxt()
{
    QString source = qEnvironmentVariable("TARNEL_SOURCE_DIR");
    if (source.isEmpty())
        source = QStringLiteral(TARNEL_SOURCE_DIR_FALLBACK);
    return source + QStringLiteral("/filemanager/data/system.txt");
}

void writeBytes(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(contents) != contents.size())
        qFatal("PhoneTree: cannot write %s", qPrintable(path));
}

} // namespace

// m_hadRoot is kept apart from the value because qgetenv() gives an empty array both for an unset
// variable and for an empty one.
PhoneTree::PhoneTree()
    : m_oldCwd(QDir::currentPath()), m_oldRoot(qgetenv("TARNEL_ROOT")),
      m_hadRoot(qEnvironmentVariableIsSet("TARNEL_ROOT"))
{
    if (!m_dir.isValid())
        return;
    for (const char *folder : {"mmc/mmca1", "diska", "ezxlocal/download/appwrite/setup"})
        createDir(QString::fromLatin1(folder));
    // The folder must exist before setCurrent() below can enter it.
    QDir().mkpath(appDir());
    qputenv("TARNEL_ROOT", QFile::encodeName(root()));
    QDir::setCurrent(appDir());
}

PhoneTree::~PhoneTree()
{
    // Leaves the tree before it is deleted, so the process isn't left in a folder that no longer
    // exists.
    QDir::setCurrent(m_oldCwd);
    // The tree may hold names that are not UTF-8, which QTemporaryDir cannot remove.
    removeTree(m_dir.path());
    if (m_hadRoot)
        qputenv("TARNEL_ROOT", m_oldRoot);
    else
        qunsetenv("TARNEL_ROOT");
}

QString PhoneTree::root() const
{
    return m_dir.path() + QStringLiteral("/root");
}

QString PhoneTree::appDir() const
{
    return m_dir.path() + QStringLiteral("/app");
}

QString PhoneTree::path(const QString &relative) const
{
    return root() + QLatin1Char('/') + relative;
}

QString PhoneTree::createFile(const QString &relative, const QByteArray &contents)
{
    const QString full = path(relative);
    writeBytes(full, contents);
    return full;
}

QString PhoneTree::createDir(const QString &relative)
{
    const QString full = path(relative);
    if (!QDir().mkpath(full))
        qFatal("PhoneTree: cannot create %s", qPrintable(full));
    return full;
}

void PhoneTree::writeSystemTxt(const QList<QPair<QString, QString>> &values)
{
    QFile shipped(shippedSystemTxt());
    if (!shipped.open(QIODevice::ReadOnly))
        qFatal("PhoneTree: cannot read the shipped %s", qPrintable(shipped.fileName()));
    QStringList lines;
    for (const QByteArray &raw : shipped.readAll().split('\n')) {
        // Line ends are taken off here and added again on writing, so the result has CRLF
        // throughout whichever ends the shipped file uses. Blank lines are dropped.
        const QString line = QString::fromUtf8(raw).remove(QLatin1Char('\r'));
        if (!line.isEmpty())
            lines.append(line);
    }
    // Each value takes the place of the first default line of its key not yet taken; a key
    // given again, or one not in the table, becomes a further line at the end.
    QList<bool> taken(lines.size(), false);
    for (const auto &[key, value] : values) {
        const QString line = key + QStringLiteral("::") + value;
        qsizetype at = -1;
        // With the default lines A::1 and A::2, the values A=5, A=6 and A=7 replace the first,
        // replace the second and add A::7 at the end.
        for (qsizetype i = 0; i < lines.size() && at < 0; ++i) {
            if (!taken.at(i) && lines.at(i).section(QStringLiteral("::"), 0, 0) == key)
                at = i;
        }
        if (at < 0) {
            lines.append(line);
            // Keeps taken as long as lines, and marks the new line so that a later value of the
            // same key is appended too.
            taken.append(true);
        } else {
            lines[at] = line;
            taken[at] = true;
        }
    }
    QByteArray contents;
    for (const QString &line : std::as_const(lines))
        contents += line.toUtf8() + "\r\n";
    writeAppFile(QStringLiteral("system.txt"), contents);
}

void PhoneTree::writeAppFile(const QString &name, const QByteArray &contents)
{
    writeBytes(appDir() + QLatin1Char('/') + name, contents);
}

QByteArray PhoneTree::readAppFile(const QString &name) const
{
    QFile file(appDir() + QLatin1Char('/') + name);
    // A file that cannot be opened gives the same empty result as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
