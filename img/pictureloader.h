#pragma once

#include "labelgeometry.h"

#include <QImage>
#include <QString>

// Reads a picture at the size it is shown, never at its own: a JPEG is decoded scaled down
// by the JPEG library itself (through Qt), or from its DC coefficients (JpegStream) where
// libjpeg would hold the whole picture; a PNG, GIF or BMP row by row into the shown size
// (PngStream, GifStream, BmpStream), where Qt would decode it whole. Other formats Qt reads
// go through Qt, within its memory limit.
struct LoadedPicture {
    QImage image; // at placement.picture size, not yet turned; null when it did not load
    QSize ownSize; // the file's own size (0 x 0 when it did not load)
    LabelPlacement placement;
    bool animated = false; // a GIF with more than one frame (image is its first)
};

class PictureLoader {
public:
    // Pictures with more pixels are refused: a small file can claim a huge picture, and
    // decoding that would hold the viewer for minutes.
    static constexpr qint64 MaxPixels = 256LL * 1000 * 1000;

    static LoadedPicture load(const QString &path, int angle, const QSize &window);
};
