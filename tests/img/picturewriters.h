#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QtGlobal>
#include <functional>

// Writers of test pictures in the kinds the viewer must read, each from the libraries (or,
// for BMP, the format) themselves, so that every variant can be made small and exactly.
namespace PictureWriters {

// A PNG of picture in colour type (PNG_COLOR_TYPE_...) and bit depth; grey types take the
// grey of each pixel, palette types the picture's colour table (an indexed picture).
QByteArray png(const QImage &picture, int colourType, int depth, bool interlaced);

// A PNG of width x height whose rows come from row(y, bytes) as 16-bit grey (2 bytes a
// pixel, big-endian) or 8-bit RGB (3 bytes), written row by row: big pictures never sit in
// memory, and being regular they pack small.
QByteArray bigPng(int width, int height, bool sixteenBitGrey,
                  const std::function<void(int y, uchar *row)> &row);

struct GifFrame {
    QRect rect; // within the screen
    QList<uchar> indices; // rect.width() x rect.height(), row by row
    int disposal = 0;
    int delay = 0; // hundredths of a second
    int transparent = -1;
    bool interlaced = false;
};
QByteArray gif(QSize screen, const QList<QRgb> &palette, const QList<GifFrame> &frames);

// A GIF of width x height with one frame whose rows come from row(y, indices), written
// row by row.
QByteArray bigGif(int width, int height, const QList<QRgb> &palette,
                  const std::function<void(int y, uchar *indices)> &row);

// A BMP of picture (an indexed one for 1, 4 and 8 bits) in bits per pixel; compression 0
// (none), 1 (RLE8), 2 (RLE4) or 3 (bit fields, with masks for 16 and 32 bits; an alpha mask
// makes a version 4 header); topDown writes the rows from the top.
QByteArray bmp(const QImage &picture, int bits, int compression = 0, bool topDown = false,
               const quint32 masks[4] = nullptr);

// An RLE8 BMP of width x height in which each row is one run of one colour per 255 pixels:
// a picture of 100 megapixels in a few hundred kilobytes.
QByteArray bigRleBmp(int width, int height, const QList<QRgb> &palette,
                     const std::function<uchar(int x, int y)> &index);

// How jpeg() writes: libjpeg's own choices unless told otherwise.
struct JpegOptions {
    enum Colours { Grey, YCbCr, Rgb, Cmyk, Ycck };
    Colours colours = YCbCr;
    bool progressive = true; // libjpeg's progression: DC first, in two bits, then AC
    // Each component in scans of its own: the DC scans apart (progressive), or one scan
    // per component (sequential).
    bool scansApart = false;
    QList<QSize> sampling; // h x v for each component; empty: 2 x 2, 1 x 1, 1 x 1 for YCbCr
    int restartInterval = 0; // in MCUs
    int quality = 90;
};

// A JPEG of width x height written by libjpeg, whose rows come from row(y, rgb) as 8-bit
// red, green and blue (turned into grey, or into Adobe's inverted CMYK); an empty array when
// libjpeg refused. Only a progressive encoder's coefficients are held whole.
QByteArray jpeg(int width, int height, const JpegOptions &options,
                const std::function<void(int y, uchar *rgb)> &row);
QByteArray jpeg(const QImage &picture, const JpegOptions &options);

} // namespace PictureWriters
