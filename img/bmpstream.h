#pragma once

#include "picturestream.h"

class QIODevice;

// Decodes a Windows or OS/2 bitmap row by row straight into the size it is shown at
// (BoxScaler): Qt decodes a BMP whole, which above 33 megapixels passes its 128 MB limit.
// No library in Debian reads a BMP row by row; the format is simple: 1, 4, 8 bits with a
// palette (also run-length coded), 16, 24 and 32 bits with or without bit masks, rows
// bottom-up or top-down.
namespace BmpStream {

bool isBmp(const QByteArray &head);
PictureStream::Result read(QIODevice *device, const PictureStream::Fit &fit);

} // namespace BmpStream
