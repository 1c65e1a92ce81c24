#include "picturefolder.h"

#include "dirlister.h"
#include "fs.h"
#include "pathparts.h"

namespace {

// The pictures of a folder by name ignoring case, read by their bytes. Hidden entries are
// left out, but for the one the viewer was asked to show; so are folders and anything else
// that is no regular file, whatever its name.
QStringList listPictures(const QString &folder, const QString &shown = QString())
{
    const QString listed = folder.isEmpty() ? QStringLiteral(".") : folder;
    QStringList pictures;
    for (const QString &name : DirLister::entryList(listed, DirLister::ByName, true)) {
        if (name.startsWith(QLatin1Char('.')) && name != shown)
            continue;
        if (PictureFolder::isPictureName(name) && Fs::isFile(PathParts::join(listed, name)))
            pictures.append(name);
    }
    return pictures;
}

} // namespace

PictureFolder::PictureFolder(const QString &path)
{
    if (!path.isEmpty() && Fs::isFile(path) && isPictureName(path)) {
        const QString absolute = path.startsWith(QLatin1Char('/'))
            ? path
            : PathParts::join(Fs::canonicalPath(QStringLiteral(".")), path);
        QString dirPath = PathParts::parent(absolute);
        if (dirPath.isEmpty())
            dirPath = QStringLiteral("/");
        const QString own = PathParts::last(absolute);
        // Names are kept whole in the list: one with "$" in it is still one picture.
        m_pictures = listPictures(dirPath, own);
        m_current = qMax(0, int(m_pictures.indexOf(own)));
        m_folder = dirPath.endsWith(QLatin1Char('/')) ? dirPath : dirPath + QLatin1Char('/');
        return;
    }
    m_pictures = listPictures(path);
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
