// libFuzzer target for the DC decoder of JPEGs: any bytes must decode without a crash, a
// leak or undefined behaviour, and a picture that comes out has the size asked for.
#include "jpegstream.h"

#include <QBuffer>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    JpegStream jpeg;
    if (!jpeg.open(&buffer))
        return 0;
    const QSize eighth = jpeg.eighthSize();
    if (eighth.isEmpty() || eighth.width() > 8192 || eighth.height() > 8192
        || qint64(eighth.width()) * eighth.height() > 1 << 20)
        return 0; // the viewer refuses pictures this large; here they would only be slow
    // Shrunk on one axis and kept on the other, so that both ways of the scaler run.
    const QSize target(std::min(eighth.width(), 48), eighth.height());
    const PictureStream::Result result = jpeg.read(target);
    if (result.ownSize != jpeg.ownSize())
        std::abort();
    if (!result.image.isNull() && result.image.size() != target)
        std::abort();
    return 0;
}
