#include "pictureloader.h"

#include <QImageReader>

LoadedPicture PictureLoader::load(const QString &path, int angle, const QSize &window)
{
    LoadedPicture result;
    QImageReader reader(path);
    // The format is the one found in the file, whatever its name ends in.
    reader.setDecideFormatFromContent(true);
    QSize own = reader.size();
    if (own.isValid()) {
        result.placement = LabelGeometry::place(own.width(), own.height(), angle, window);
        if (result.placement.picture != own)
            reader.setScaledSize(result.placement.picture);
        result.image = reader.read();
    } else {
        // No size from the header alone: read it whole, then fit it.
        result.image = reader.read();
        own = result.image.size();
        if (!result.image.isNull())
            result.placement = LabelGeometry::place(own.width(), own.height(), angle, window);
    }
    if (result.image.isNull()) {
        result.placement = LabelGeometry::place(0, 0, angle, window);
        return result;
    }
    if (result.image.size() != result.placement.picture)
        result.image = result.image.scaled(result.placement.picture, Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation);
    result.ownSize = own;
    return result;
}
