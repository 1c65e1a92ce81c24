#include "res_icon_reader.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QString baseName(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// Freedesktop theme names for the phone resources a desktop theme can stand in for.
QString themeName(const QString &base)
{
    static const QHash<QString, QString> names {
        {"Dialog_Exclamatory_Mark", "dialog-warning"},
        {"Dialog_Error", "dialog-error"},
        {"Dialog_Waiting", "dialog-information"},
        {"Dialog_Complete", "dialog-ok"},
        {"Dialog_Empty_Trash", "user-trash"},
        {"CST_Exit", "application-exit"},
        {"CST_Back", "go-previous"},
        {"FMMS_Personal_Folder_S", "folder"},
        {"FMMS_Personal_MMC_SD", "media-flash"},
        {"FMMS_Personal_File_S", "text-x-generic"},
        {"FMMS_File_Image_S", "image-x-generic"},
        {"FMMS_File_Audio_S", "audio-x-generic"},
        {"FMMS_File_Video_S", "video-x-generic"},
        {"FMMS_File_Game_S", "applications-games"},
    };
    return names.value(base);
}

QPixmap render(const QString &resource, int size)
{
    if (!QFile::exists(resource))
        return QPixmap();
    QSvgRenderer svg(resource);
    if (!svg.isValid())
        return QPixmap();
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    svg.render(&p);
    return pm;
}

} // namespace

int RES_ICON_Reader::defaultSize(const QString &name)
{
    if (name.startsWith(QLatin1String("FMMS_")) || name.startsWith(QLatin1String("General_"))
        || name.startsWith(QLatin1String("Folder_")))
        return 16;
    if (name.startsWith(QLatin1String("CST_")))
        return 20;
    return 32;
}

QPixmap RES_ICON_Reader::getIcon(const QString &name, int size) const
{
    if (size <= 0)
        size = defaultSize(name);
    const QString base = baseName(name);
    const QString key = base + QLatin1Char('@') + QString::number(size);
    // Kept for the life of the process; never destroyed after the application object.
    static auto *cache = new QHash<QString, QPixmap>;
    if (auto it = cache->constFind(key); it != cache->constEnd())
        return *it;

    QPixmap pm;
    const QString theme = themeName(base);
    if (!theme.isEmpty() && QIcon::hasThemeIcon(theme))
        pm = QIcon::fromTheme(theme).pixmap(size, size);
    if (pm.isNull())
        pm = render(QStringLiteral(":/icons/%1.svg").arg(base), size);
    if (pm.isNull())
        pm = render(QStringLiteral(":/icons/Unknown.svg"), size);
    cache->insert(key, pm);
    return pm;
}
