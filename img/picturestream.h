#pragma once

#include <QImage>
#include <QSize>
#include <functional>

// What the row-by-row decoders (PngStream, BmpStream, GifStream) share: they decode a
// picture straight into the size it is shown at, so that memory does not grow with it.
namespace PictureStream {

// The size to decode to, given the picture's own size; an empty size refuses the picture.
using Fit = std::function<QSize(QSize own)>;

struct Result {
    QImage image; // premultiplied; null when nothing could be decoded
    QSize ownSize;
    bool complete = false; // false when the file ended or broke before the last row
};

} // namespace PictureStream
