#include "res_icon_reader.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QResource>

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

// A drawing of common/icons as the build rendered it (bare premultiplied RGBA pixels): exact at
// the sizes rendered there, otherwise scaled from the largest.
QPixmap drawing(const QString &base, int size)
{
    const QString path = QStringLiteral(":/icons/%1/") + base;
    const QResource rendered(path.arg(size));
    const QByteArray pixels = rendered.uncompressedData();
    if (pixels.size() == qsizetype(size) * size * 4) {
        const QImage image(reinterpret_cast<const uchar *>(pixels.constData()), size, size,
                           size * 4, QImage::Format_RGBA8888_Premultiplied);
        // The conversion copies the pixels out of the buffer that ends here.
        return QPixmap::fromImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    if (size == TARNEL_ICON_LARGEST)
        return QPixmap();
    const QPixmap largest = drawing(base, TARNEL_ICON_LARGEST);
    return largest.isNull()
        ? largest
        : largest.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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
    // Without a theme of the desktop's (no platform theme names one) Qt would look through
    // its fallback, which holds applications' icons, not these.
    if (!theme.isEmpty() && !QIcon::themeName().isEmpty() && QIcon::hasThemeIcon(theme))
        pm = QIcon::fromTheme(theme).pixmap(size, size);
    if (pm.isNull())
        pm = drawing(base, size);
    if (pm.isNull())
        pm = drawing(QStringLiteral("Unknown"), size);
    cache->insert(key, pm);
    return pm;
}
