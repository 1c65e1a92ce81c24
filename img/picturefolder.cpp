#include "picturefolder.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The directory listing's defaults: folders and files without hidden entries, by name
// ignoring case.
QStringList listFolder(const QString &path)
{
    QDir dir(path.isEmpty() ? QDir::currentPath() : path);
    return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

} // namespace

PictureFolder::PictureFolder(const QString &path)
{
    const QFileInfo file(path);
    if (!path.isEmpty() && file.isFile() && isPictureName(path)) {
        const QString dirPath = file.absolutePath();
        const QString own = file.fileName();
        // Names are kept whole in the list: one with "$" in it is still one picture.
        for (const QString &name : listFolder(dirPath)) {
            if (!isPictureName(name))
                continue;
            if (name == own)
                m_current = int(m_pictures.size());
            m_pictures.append(name);
        }
        m_folder = dirPath.endsWith(QLatin1Char('/')) ? dirPath : dirPath + QLatin1Char('/');
        return;
    }
    for (const QString &name : listFolder(path)) {
        if (isPictureName(name))
            m_pictures.append(name);
    }
    // A folder named without its closing "/" would otherwise show nothing of its pictures.
    m_folder = path;
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

bool PictureFolder::isPictureName(const QString &name)
{
    const QString four = name.right(4).toLower();
    return four == QLatin1String(".png") || four == QLatin1String(".bmp")
        || four == QLatin1String(".jpg") || four == QLatin1String(".gif")
        || name.right(5).toLower() == QLatin1String(".jpeg");
}
