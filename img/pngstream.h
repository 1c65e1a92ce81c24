#pragma once

#include "picturestream.h"

class QIODevice;

// Decodes a PNG row by row with libpng, straight into the size it is shown at (BoxScaler),
// so that memory does not grow with the picture: Qt decodes a PNG whole before it scales
// it, which for a 16-bit or large picture passes its 128 MB limit (and the picture shows
// black). Every PNG libpng reads: palette, grey, 16 bits, transparency, interlaced.
namespace PngStream {

bool isPng(const QByteArray &head);
PictureStream::Result read(QIODevice *device, const PictureStream::Fit &fit);

} // namespace PngStream
