#pragma once

#include "labelgeometry.h"

#include <QImage>
#include <QString>

// Reads a picture at the size it is shown. A JPEG is decoded scaled down by the JPEG
// library itself, which for a camera photo is many times faster than decoding it whole.
struct LoadedPicture {
    QImage image; // at placement.picture size, not yet turned; null when it did not load
    QSize ownSize; // the file's own size (0 x 0 when it did not load)
    LabelPlacement placement;
};

class PictureLoader {
public:
    static LoadedPicture load(const QString &path, int angle, const QSize &window);
};
