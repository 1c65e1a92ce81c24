#pragma once

#include "picturestream.h"

#include <memory>

class QIODevice;

// Decodes a JPEG at an eighth of its size from the DC coefficients alone: the DC of an 8 x 8
// block is the block's mean, so the eighth-size picture is exactly the DC values, which the
// box scaler then fits to the shown size. libjpeg keeps every coefficient of a progressive
// JPEG (or of one whose components come in scans of their own) until the last scan, 167 MB
// for 48 megapixels; this keeps one number per block, a few megabytes, and skips the scans
// of AC coefficients without decoding them.
//
// Huffman-coded baseline, extended and progressive JPEGs of 8 bits: grey, YCbCr, RGB, CMYK
// and YCCK (Adobe), any sampling factors, restart intervals. A file that breaks off or is
// damaged gives the rows decoded before that.
class JpegStream {
public:
    JpegStream();
    ~JpegStream();
    JpegStream(const JpegStream &) = delete;
    JpegStream &operator=(const JpegStream &) = delete;

    static bool isJpeg(const QByteArray &head);

    // Reads the markers up to the first scan from device, which must stay open while the
    // stream is used. False for a file this decoder does not read (arithmetic coding,
    // lossless, 12 bits, two components, a damaged header).
    bool open(QIODevice *device);

    QSize ownSize() const;
    // Whether libjpeg would hold the coefficients of the whole picture while it decodes it.
    bool holdsWholePicture() const;
    // One pixel for each 8 x 8 block of the picture: the largest size this decoder gives.
    QSize eighthSize() const;

    // Decodes the rest of the file into target, which is no larger than eighthSize().
    PictureStream::Result read(QSize target);

private:
    struct Decoder;
    std::unique_ptr<Decoder> d;
};
