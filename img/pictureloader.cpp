#include "pictureloader.h"

#include "bmpstream.h"
#include "fs.h"
#include "gifstream.h"
#include "jpegstream.h"
#include "pngstream.h"

#include <QFile>
#include <QImageReader>

namespace {

// Formats without a row-by-row decoder of ours: Qt's, within its memory limit. A JPEG is
// decoded scaled down by libjpeg itself.
PictureStream::Result viaQt(QIODevice *device, const PictureStream::Fit &fit)
{
    PictureStream::Result result;
    QImageReader reader(device);
    // The format is the one found in the file, whatever its name ends in.
    reader.setDecideFormatFromContent(true);
    result.ownSize = reader.size();
    QSize target;
    if (result.ownSize.isValid()) {
        target = fit(result.ownSize);
        if (target.isEmpty())
            return result;
        if (target != result.ownSize)
            reader.setScaledSize(target);
        result.image = reader.read();
    } else {
        // No size from the header alone: read it whole, then fit it.
        result.image = reader.read();
        result.ownSize = result.image.size();
        target = result.image.isNull() ? QSize() : fit(result.ownSize);
    }
    if (target.isEmpty())
        result.image = QImage();
    else if (result.image.size() != target)
        result.image = result.image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    result.complete = !result.image.isNull();
    return result;
}

// The first frame; whether more follow.
PictureStream::Result readGif(QIODevice *device, const PictureStream::Fit &fit, bool *animated)
{
    PictureStream::Result result;
    GifStream gif;
    GifStream::Frame first;
    if (gif.open(device, fit) && gif.next(&first)) {
        result.image = first.image;
        result.ownSize = gif.ownSize();
        result.complete = first.complete;
        *animated = gif.hasNext();
    }
    return result;
}

// A JPEG that libjpeg would hold whole while decoding it (progressive, or in scans of one
// component) is decoded from its DC coefficients alone when an eighth of its size is
// enough; every other JPEG goes through Qt, whose libjpeg decodes it scaled down.
PictureStream::Result readJpeg(QIODevice *device, const PictureStream::Fit &fit)
{
    JpegStream jpeg;
    if (jpeg.open(device) && jpeg.holdsWholePicture()) {
        const QSize target = fit(jpeg.ownSize());
        if (target.isEmpty())
            return {QImage(), jpeg.ownSize(), false};
        const QSize eighth = jpeg.eighthSize();
        if (target.width() <= eighth.width() && target.height() <= eighth.height())
            return jpeg.read(target);
    }
    if (!device->seek(0))
        return {};
    return viaQt(device, fit);
}

} // namespace

LoadedPicture PictureLoader::load(const QString &path, int angle, const QSize &window)
{
    LoadedPicture result;
    result.placement = LabelGeometry::place(0, 0, angle, window);
    QFile file;
    if (!Fs::openRegularFile(file, path))
        return result;
    const PictureStream::Fit fit = [&](QSize own) {
        if (own.isEmpty() || qint64(own.width()) * own.height() > MaxPixels)
            return QSize();
        return LabelGeometry::place(own.width(), own.height(), angle, window).picture;
    };
    const QByteArray head = file.peek(16);
    PictureStream::Result decoded;
    if (PngStream::isPng(head))
        decoded = PngStream::read(&file, fit);
    else if (GifStream::isGif(head))
        decoded = readGif(&file, fit, &result.animated);
    else if (BmpStream::isBmp(head))
        decoded = BmpStream::read(&file, fit);
    else if (JpegStream::isJpeg(head))
        decoded = readJpeg(&file, fit);
    else
        decoded = viaQt(&file, fit);
    if (decoded.image.isNull())
        return result;
    result.image = decoded.image;
    result.ownSize = decoded.ownSize;
    result.placement
        = LabelGeometry::place(decoded.ownSize.width(), decoded.ownSize.height(), angle, window);
    return result;
}
