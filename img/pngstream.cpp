/*
 * Decodes a PNG one row at a time with libpng and hands each row to a BoxScaler, so the whole
 * picture is not held at its own size. read() sets up libpng and calls readHeader() for the size
 * and the conversion to four bytes a pixel. It then asks fit for the target and calls readRows()
 * to fill the scaler. The order matters, because the scaler and the row buffer are sized from the
 * header. A libpng error jumps out of the two helpers, so what needs a destructor lives in the
 * Decoding that read() owns.
 */
#include "pngstream.h"

#include "boxscaler.h"

#include <QIODevice>
#include <QScopeGuard>
#include <csetjmp>
#include <memory>
#include <optional>
#include <png.h>

namespace {

void readData(png_structp png, png_bytep data, png_size_t length)
{
    // A device error gives -1, which differs from length just as a short read does, so both end in
    // png_error(), which does not return.
    auto *device = static_cast<QIODevice *>(png_get_io_ptr(png));
    if (device->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "the file ends early");
}

void quietWarning(png_structp, png_const_charp) { }

// libpng requires that an error handler never returns. The jump lands in the setjmp of
// readHeader() or readRows(), whichever ran last, so each sets its own before it reads.
void failed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

struct Decoding {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Empty until fit has given the target size; readRows() dereferences it unchecked.
    std::optional<BoxScaler> scaler;
    std::vector<png_byte> row;
    QSize own;
    bool complete = false;
};

// Only plain data lives in this frame: libpng leaves it by longjmp on an error.
bool readHeader(Decoding &d)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    png_read_info(d.png, d.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(d.png, d.info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    d.own = QSize(int(width), int(height));
    // Every kind of PNG becomes 8-bit red, green, blue and alpha.
    png_set_expand(d.png);
    png_set_strip_16(d.png);
    png_set_gray_to_rgb(d.png);
    png_set_add_alpha(d.png, 0xff, PNG_FILLER_AFTER);
    // Makes info describe the converted rows; without it the check below would see the file's own
    // format.
    png_read_update_info(d.png, d.info);
    // The row buffer holds four bytes a pixel, 400 for a width of 100, so any other row length is
    // refused before a row is written into it.
    return png_get_rowbytes(d.png, d.info) == size_t(width) * 4;
}

bool readRows(Decoding &d)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    const png_uint_32 width = png_uint_32(d.own.width());
    const png_uint_32 height = png_uint_32(d.own.height());
    BoxScaler &scaler = *d.scaler;
    png_bytep row = d.row.data();
    if (png_get_interlace_type(d.png, d.info) == PNG_INTERLACE_NONE) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(d.png, row, nullptr);
            scaler.addRow(int(y), row, int(width));
        }
    } else {
        // Each pass is a small picture of its own whose pixels lie spread over the picture.
        for (int pass = 0; pass < 7; ++pass) {
            // At width 10, pass 0 takes columns 0 and 8: two pixels, start 0, step 8.
            const png_uint_32 columns = PNG_PASS_COLS(width, pass);
            const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
            // At width 4, pass 1 would start at column 4 and so has no pixels; the file stores no
            // rows for such a pass.
            if (columns == 0 || rows == 0)
                continue;
            for (png_uint_32 y = 0; y < rows; ++y) {
                png_read_row(d.png, row, nullptr);
                scaler.addRow(int(PNG_ROW_FROM_PASS_ROW(y, pass)), row, int(columns),
                              int(PNG_PASS_START_COL(pass)), PNG_PASS_COL_OFFSET(pass));
            }
        }
    }
    png_read_end(d.png, nullptr);
    return true;
}

} // namespace

namespace PngStream {

bool isPng(const QByteArray &head)
{
    return head.size() >= 8
        && png_sig_cmp(reinterpret_cast<png_const_bytep>(head.constData()), 0, 8) == 0;
}

PictureStream::Result read(QIODevice *device, const PictureStream::Fit &fit)
{
    PictureStream::Result result;
    Decoding d;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, quietWarning);
    if (!d.png)
        return result;
    d.info = png_create_info_struct(d.png);
    // Declared after d, so it frees the libpng structs while d still exists, on every return from
    // here on.
    const auto cleanup = qScopeGuard([&d] { png_destroy_read_struct(&d.png, &d.info, nullptr); });
    if (!d.info)
        return result;
    png_set_read_fn(d.png, device, readData);
    // A picture of any size is decoded row by row; its size alone is no reason to refuse it.
    png_set_user_limits(d.png, 0x7fffffff, 0x7fffffff);
    png_set_chunk_malloc_max(d.png, 8 * 1024 * 1024);
    if (!readHeader(d))
        return result;
    result.ownSize = d.own;
    const QSize target = fit(d.own);
    // A refused picture still reports its own size, with a null image.
    if (target.isEmpty())
        return result;
    d.scaler.emplace(d.own, target);
    d.row.resize(size_t(d.own.width()) * 4);
    result.complete = readRows(d);
    // Taken even when readRows() failed, so a file that breaks off still gives an image from the
    // rows that arrived.
    result.image = d.scaler->result();
    return result;
}

} // namespace PngStream
