/*
 * Encodes pictures as PNG, JPEG, GIF and BMP files in memory and returns the bytes. The first
 * three go through libpng, libjpeg and giflib, whose output callbacks or memory buffers end up in
 * a QByteArray; BMP headers, palettes, masks and run-length data are put together by hand. Pixels
 * come either from a QImage or from a callback asked for one row or pixel at a time, so a huge
 * picture need not exist uncompressed. Errors in libpng and libjpeg come back by longjmp, which
 * decides where buffers with destructors may live.
 */
#include "picturewriters.h"

#include <QtEndian>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <vector>

namespace {

// libpng's output callback: the io pointer is the QByteArray that writePng handed to
// png_set_write_fn.
void appendData(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))
        ->append(reinterpret_cast<char *>(data), qsizetype(length));
}

// Needed although it does nothing: given a null flush function, libpng falls back on its own,
// which takes the io pointer for a FILE.
void noFlush(png_structp) { }

// Writes a PNG whose rows come from fill(y, row); false when libpng refused.
bool writePng(QByteArray *out, int width, int height, int colourType, int depth, bool interlaced,
              const std::vector<png_color> &palette, const std::vector<png_byte> &alphas,
              const std::function<void(int, png_bytep)> &fill, size_t rowBytes)
{
    // With no error handlers given, libpng prints its message and jumps to png_jmpbuf, the setjmp
    // below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Made before setjmp, so that a jump back does not skip its construction or destruction; both
    // returns free it normally.
    std::vector<png_byte> row(rowBytes);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendData, noFlush);
    // zlib's fastest compressing level; the decoded pixels are the same at any level.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    // One alpha for each palette entry, in palette order. The last argument is a single
    // transparent colour for pictures without a palette, hence null.
    if (!alphas.empty())
        png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    png_write_info(png, info);
    // Adam7 takes seven passes, and libpng wants every full row again in each, picking the pixels
    // it needs. So fill runs seven times for each y and must give the same row each time.
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            fill(y, row.data());
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Packs value of depth bits (1, 2 or 4) as the x-th sample of a row.
void pack(png_bytep row, int x, int depth, int value)
{
    // The leftmost sample takes the highest bits. With depth 2 and x 5 there are 4 samples to a
    // byte, so it goes into byte 1 with shift 8 - 2 * (1 + 1) = 4.
    const int perByte = 8 / depth;
    const int shift = 8 - depth * (x % perByte + 1);
    // ORs into what is there: the row must start zeroed, and value must fit in depth bits or it
    // spills into its neighbours.
    row[x / perByte] = png_byte(row[x / perByte] | (value << shift));
}

// giflib's output callback; UserData is the first argument of EGifOpen. Returning any count but
// length would be taken as a write error.
int gifWrite(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// Builds a giflib colour map, which the caller must free. giflib accepts only powers of two as
// sizes, so 5 colours become a map of 8 whose last three entries are black. A GIF palette holds
// 256 colours at most.
ColorMapObject *colourMap(const QList<QRgb> &palette)
{
    int size = 2;
    while (size < palette.size())
        size *= 2;
    ColorMapObject *map = GifMakeMapObject(size, nullptr);
    for (int i = 0; i < size; ++i) {
        const QRgb c = i < palette.size() ? palette.at(i) : 0;
        map->Colors[i] = {GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }
    return map;
}

// Starts a frame; its lines must follow. The control block (disposal, delay in hundredths of a
// second, transparent index) applies to the next image, so it has to come before the descriptor.
// The null colour map makes the frame use the palette of the whole file.
void putFrameHeader(GifFileType *gif, const PictureWriters::GifFrame &f)
{
    GraphicsControlBlock control {f.disposal, false, f.delay, f.transparent};
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&control, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
    EGifPutImageDesc(gif, f.rect.x(), f.rect.y(), f.rect.width(), f.rect.height(), f.interlaced,
                     nullptr);
}

// Appends the low 16 bits, low byte first, whatever the machine's byte order.
void le16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

// Low half first, so 0x11223344 becomes 44 33 22 11. Negative numbers cast to quint32 come out in
// two's complement, as a top-down BMP height needs.
void le32(QByteArray &b, quint32 v)
{
    le16(b, v & 0xffff);
    le16(b, v >> 16);
}

// The BMP headers for a picture whose pixel data (with its palette) follows.
QByteArray bmpHeader(int width, int height, int bits, int compression, int paletteSize,
                     const quint32 *masks, qsizetype dataSize)
{
    // Only an alpha mask calls for the 108-byte V4 header; the 40-byte one has no field for it.
    const bool v4 = masks && masks[3];
    const int infoSize = v4 ? 108 : 40;
    // Compression 3 means bit fields: after a 40-byte header the three colour masks follow as 12
    // bytes of their own, while V4 holds them inside. The masks must be given in that case, since
    // they are read below.
    const int maskBytes = !v4 && compression == 3 ? 12 : 0;
    // Where the pixels start. An 8-bit picture with 256 colours gives 14 + 40 + 0 + 1024 = 1078.
    // The caller must append exactly paletteSize entries of four bytes before the data, or this
    // offset is off.
    const int offset = 14 + infoSize + maskBytes + 4 * paletteSize;
    QByteArray b("BM");
    le32(b, quint32(offset + dataSize));
    le32(b, 0);
    le32(b, quint32(offset));
    le32(b, quint32(infoSize));
    le32(b, quint32(width));
    le32(b, quint32(height));
    le16(b, 1);
    le16(b, quint32(bits));
    le32(b, quint32(compression));
    le32(b, quint32(dataSize));
    le32(b, 2835);
    le32(b, 2835);
    le32(b, quint32(paletteSize));
    le32(b, 0);
    if (v4) {
        for (int i = 0; i < 4; ++i)
            le32(b, masks[i]);
        le32(b, 0x73524742); // sRGB
        // The colour endpoints (36 bytes) and three gammas (12), left zero. They fill the V4
        // header up: 40 + 16 for the masks + 4 + 48 = 108.
        b.append(QByteArray(36 + 12, '\0'));
    } else if (maskBytes) {
        for (int i = 0; i < 3; ++i)
            le32(b, masks[i]);
    }
    return b;
}

// Scales an 8-bit value to the width of a mask's field, rounded, and moves it into place. The
// mask's bits must be adjacent. For 200 and mask 0x03e0: shift 5, max 31, (6200 + 127) / 255 = 24,
// result 0x0300.
quint32 toMask(quint32 value8, quint32 mask)
{
    // A picture without alpha passes a zero mask; the loop below would find no set bit to stop at.
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const quint32 max = mask >> shift;
    return ((value8 * max + 127) / 255) << shift;
}

// The RLE rows of index rows: runs where an index repeats, literal stretches of three and
// more elsewhere (shorter ones as runs of one).
QByteArray rle(const std::vector<std::vector<uchar>> &rows, bool four)
{
    QByteArray out;
    // A 4-bit run alternates between the two halves of its byte, so the index goes into both; it
    // must be below 16.
    const auto runByte = [four](uchar i) { return char(four ? (i << 4) | i : i); };
    for (const std::vector<uchar> &row : rows) {
        const int w = int(row.size());
        const auto at = [&row](int x) { return row[size_t(x)]; };
        int x = 0;
        while (x < w) {
            int run = 1;
            while (x + run < w && run < 255 && at(x + run) == at(x))
                ++run;
            if (run >= 2) {
                out.append(char(run)).append(runByte(at(x)));
                x += run;
                continue;
            }
            // The stretch grows until the next two pixels are equal, leaving that pair to start a
            // run. In 1 2 3 4 4 it stops at n = 3, and the fours become a run of two.
            int n = 1;
            while (x + n < w && n < 254 && !(x + n + 1 < w && at(x + n) == at(x + n + 1)))
                ++n;
            // After a zero byte the counts 0, 1 and 2 mean end of line, end of picture and a move,
            // so a literal stretch needs at least three pixels.
            if (n < 3) {
                for (int i = 0; i < n; ++i)
                    out.append(char(1)).append(runByte(at(x + i)));
            } else {
                out.append('\0').append(char(n));
                QByteArray literal;
                for (int i = 0; i < n; ++i) {
                    if (!four)
                        literal.append(char(at(x + i)));
                    else if (i % 2 == 0)
                        literal.append(char(at(x + i) << 4));
                    else
                        literal.back() = char(literal.back() | at(x + i));
                }
                // Literal stretches are padded to an even length: 8-bit pixels 1 2 3 become 00 03
                // 01 02 03 00. The count byte counts pixels, without the padding.
                if (literal.size() % 2)
                    literal.append('\0');
                out.append(literal);
            }
            x += n;
        }
        out.append('\0').append('\0'); // end of line
    }
    out.append('\0').append('\1'); // end of picture
    return out;
}

// The manager must stay the first member: libjpeg knows only its address, and the code casts that
// back to the whole struct to reach the jump buffer.
struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// Replaces libjpeg's error_exit, which would end the process. It must not return to the library,
// so it jumps to the setjmp in writeJpeg.
void jpegFailed(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

// Only plain data in this frame: libjpeg leaves it by longjmp on an error.
bool writeJpeg(jpeg_compress_struct *info, int width, int height,
               const PictureWriters::JpegOptions &o, const std::function<void(int, uchar *)> &row,
               uchar *rgb, uchar *samples, std::vector<jpeg_scan_info> *script)
{
    using Options = PictureWriters::JpegOptions;
    if (setjmp(reinterpret_cast<JpegErrors *>(info->err)->jump))
        return false;
    info->image_width = JDIMENSION(width);
    info->image_height = JDIMENSION(height);
    const bool cmyk = o.colours == Options::Cmyk || o.colours == Options::Ycck;
    info->input_components = o.colours == Options::Grey ? 1 : cmyk ? 4 : 3;
    info->in_color_space = o.colours == Options::Grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // Reads in_color_space, so the input fields come first; what follows overrides the defaults
    // set here.
    jpeg_set_defaults(info);
    jpeg_set_colorspace(info,
                        o.colours == Options::Grey       ? JCS_GRAYSCALE
                            : o.colours == Options::Rgb  ? JCS_RGB
                            : o.colours == Options::Cmyk ? JCS_CMYK
                            : o.colours == Options::Ycck ? JCS_YCCK
                                                         : JCS_YCbCr);
    jpeg_set_quality(info, o.quality, TRUE);
    // Must follow jpeg_set_colorspace, which sets the sampling factors itself. Components past the
    // end of the list keep those.
    for (int i = 0; i < o.sampling.size() && i < info->num_components; ++i) {
        info->comp_info[i].h_samp_factor = o.sampling.at(i).width();
        info->comp_info[i].v_samp_factor = o.sampling.at(i).height();
    }
    info->restart_interval = unsigned(o.restartInterval);
    const int n = info->num_components;
    // One component to a scan, nothing interleaved. Sequential: each scan has all coefficients, 0
    // to 63. Progressive: first the DC values without their lowest bit (al 1), then coefficients 1
    // to 63, last the missing DC bit (ah 1, al 0). Three components make 3 or 9 scans.
    if (o.scansApart) {
        const auto add = [script](int component, int ss, int se, int ah, int al) {
            jpeg_scan_info s {};
            s.comps_in_scan = 1;
            s.component_index[0] = component;
            s.Ss = ss;
            s.Se = se;
            s.Ah = ah;
            s.Al = al;
            script->push_back(s);
        };
        for (int c = 0; c < n; ++c)
            o.progressive ? add(c, 0, 0, 0, 1) : add(c, 0, 63, 0, 0);
        if (o.progressive) {
            for (int c = 0; c < n; ++c)
                add(c, 1, 63, 0, 0);
            for (int c = 0; c < n; ++c)
                add(c, 0, 0, 1, 0);
        }
        // Taken only after the last push_back, which may move the array. The script belongs to the
        // caller because libjpeg reads it until the picture is finished.
        info->scan_info = script->data();
        info->num_scans = int(script->size());
    } else if (o.progressive) {
        jpeg_simple_progression(info);
    }
    jpeg_start_compress(info, TRUE);
    for (int y = 0; y < height; ++y) {
        row(y, rgb);
        for (int x = 0; x < width; ++x) {
            const uchar *p = rgb + 3 * x;
            if (o.colours == Options::Grey) {
                samples[x] = uchar(qGray(p[0], p[1], p[2]));
            } else if (cmyk) {
                // Inverted, as Adobe writes it: 255 is no ink.
                const int k = std::max({p[0], p[1], p[2]});
                // Black is the strongest channel and the others are scaled up against it: 200,
                // 100, 50 gives k = 200 and 255, 127, 63. Multiplying by k / 255 leads back to
                // nearly the same colour. Pure black has k = 0 and must skip the division.
                uchar *q = samples + 4 * x;
                for (int i = 0; i < 3; ++i)
                    q[i] = uchar(k ? p[i] * 255 / k : 255);
                q[3] = uchar(k);
            } else {
                std::copy(p, p + 3, samples + 3 * x);
            }
        }
        JSAMPROW rows[1] = {samples};
        jpeg_write_scanlines(info, rows, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

} // namespace

namespace PictureWriters {

// Asks row for each line once, from top to bottom, as three bytes per pixel. When libjpeg reports
// an error while writing, the result is empty.
QByteArray jpeg(int width, int height, const JpegOptions &options,
                const std::function<void(int y, uchar *rgb)> &row)
{
    jpeg_compress_struct info {};
    JpegErrors errors {};
    // jpeg_std_error fills in every handler, so error_exit is replaced after it; both must be set
    // before jpeg_create_compress, which may already report errors.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    jpeg_create_compress(&info);
    // Null and zero make jpeg_mem_dest allocate a buffer itself and grow it as needed. Both
    // variables get their final values in jpeg_finish_compress.
    unsigned char *data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &data, &size);
    // These buffers live here and not in writeJpeg, since a longjmp out of libjpeg would skip
    // their destructors there. Samples has room for four bytes per pixel, the CMYK case.
    std::vector<uchar> rgb(size_t(width) * 3);
    std::vector<uchar> samples(size_t(width) * 4);
    std::vector<jpeg_scan_info> script;
    const bool written
        = writeJpeg(&info, width, height, options, row, rgb.data(), samples.data(), &script);
    jpeg_destroy_compress(&info);
    QByteArray out;
    if (written)
        out = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    std::free(data);
    return out;
}

QByteArray jpeg(const QImage &picture, const JpegOptions &options)
{
    // RGB888 has the byte order that the callback must deliver. Its scan lines may be padded, so
    // just 3 * width bytes of each are copied.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    return jpeg(rgb.width(), rgb.height(), options, [&rgb](int y, uchar *to) {
        std::copy(rgb.constScanLine(y), rgb.constScanLine(y) + 3 * rgb.width(), to);
    });
}

// Encodes in the given PNG colour type and depth. For the palette type the picture must be an
// indexed one whose indices fit in depth bits, as its colour table and pixel indices are used
// unchanged.
QByteArray png(const QImage &picture, int colourType, int depth, bool interlaced)
{
    const int w = picture.width(), h = picture.height();
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    int channels = 1;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        for (QRgb c : picture.colorTable()) {
            palette.push_back({png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
            alphas.push_back(png_byte(qAlpha(c)));
        }
    } else if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        channels = 2;
    } else if (colourType == PNG_COLOR_TYPE_RGB) {
        channels = 3;
    } else if (colourType == PNG_COLOR_TYPE_RGB_ALPHA) {
        channels = 4;
    }
    // Bits rounded up to whole bytes: 5 grey pixels of depth 2 are 10 bits, so 2 bytes.
    const size_t rowBytes = (size_t(w) * size_t(channels) * size_t(depth) + 7) / 8;
    QByteArray out;
    writePng(
        &out, w, h, colourType, depth, interlaced, palette, alphas,
        [&](int y, png_bytep row) {
            // The same buffer serves every row, and pack only adds bits; without this, earlier
            // rows would show through.
            std::fill(row, row + rowBytes, 0);
            const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb c = line[x];
                if (colourType == PNG_COLOR_TYPE_PALETTE) {
                    // Taken from the original picture, because the ARGB copy has no indices left.
                    const int index = picture.pixelIndex(x, y);
                    if (depth == 8)
                        row[x] = png_byte(index);
                    else
                        pack(row, x, depth, index);
                    continue;
                }
                const int values[4] = {colourType & PNG_COLOR_MASK_COLOR ? qRed(c) : qGray(c),
                                       qGreen(c), qBlue(c), qAlpha(c)};
                QList<int> samples;
                if (colourType & PNG_COLOR_MASK_COLOR)
                    samples = {values[0], values[1], values[2]};
                else
                    samples = {values[0]};
                if (colourType & PNG_COLOR_MASK_ALPHA)
                    samples.append(values[3]);
                for (int s = 0; s < samples.size(); ++s) {
                    const int v = samples.at(s);
                    const int i = x * channels + s;
                    if (depth == 16) {
                        // A low byte of its own, which only a 16-bit reader sees.
                        row[2 * i] = png_byte(v);
                        // PNG stores the high byte first, so v = 200 gives C8 78: 200 * 7 = 1400,
                        // whose low byte is 0x78.
                        row[2 * i + 1] = png_byte((v * 7) & 0xff);
                    } else if (depth == 8) {
                        row[i] = png_byte(v);
                    } else {
                        // Keeps the top bits: at depth 2 a grey of 200 becomes 200 >> 6 = 3.
                        pack(row, i, depth, v >> (8 - depth));
                    }
                }
            }
        },
        rowBytes);
    return out;
}

// The callback fills libpng's row directly: three bytes per pixel for RGB, or two for grey with
// the high byte first. It runs once per row, as nothing is interlaced.
QByteArray bigPng(int width, int height, bool sixteenBitGrey,
                  const std::function<void(int, uchar *)> &row)
{
    QByteArray out;
    const size_t rowBytes = size_t(width) * (sixteenBitGrey ? 2 : 3);
    writePng(&out, width, height, sixteenBitGrey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
             sixteenBitGrey ? 16 : 8, false, {}, {}, row, rowBytes);
    return out;
}

QByteArray gif(QSize screen, const QList<QRgb> &palette, const QList<GifFrame> &frames)
{
    QByteArray out;
    int error = 0;
    GifFileType *g = EGifOpen(&out, gifWrite, &error);
    // Control extensions belong to GIF89a, and the version has to be chosen before the screen
    // descriptor writes the file's first bytes.
    EGifSetGifVersion(g, true);
    ColorMapObject *map = colourMap(palette);
    EGifPutScreenDesc(g, screen.width(), screen.height(), 8, 0, map);
    for (const GifFrame &f : frames) {
        putFrameHeader(g, f);
        std::vector<GifPixelType> line(size_t(f.rect.width()));
        std::vector<int> order;
        if (f.interlaced) {
            // giflib writes lines in the order it gets them, so interlacing is done here: steps of
            // 8 from rows 0 and 4, of 4 from row 2, of 2 from row 1. Ten rows go out as 0 8 4 2 6
            // 1 3 5 7 9.
            for (int start : {0, 4, 2, 1})
                for (int r = start; r < f.rect.height();
                     r += start >= 4 || start == 0 ? 8 : start * 2)
                    order.push_back(r);
        } else {
            for (int r = 0; r < f.rect.height(); ++r)
                order.push_back(r);
        }
        // The indices are row by row within the frame's own rectangle, not the screen, and must
        // cover all of it.
        for (int r : order) {
            for (int x = 0; x < f.rect.width(); ++x)
                line[size_t(x)] = f.indices.at(r * f.rect.width() + x);
            EGifPutLine(g, line.data(), f.rect.width());
        }
    }
    EGifCloseFile(g, &error);
    // giflib works with its own copy of the map, so this one is still ours to free.
    GifFreeMapObject(map);
    return out;
}

// A single frame covering the screen, with no control extension. The callback writes one palette
// index per pixel and is asked for the rows from top to bottom.
QByteArray bigGif(int width, int height, const QList<QRgb> &palette,
                  const std::function<void(int, uchar *)> &row)
{
    QByteArray out;
    int error = 0;
    GifFileType *g = EGifOpen(&out, gifWrite, &error);
    ColorMapObject *map = colourMap(palette);
    EGifPutScreenDesc(g, width, height, 8, 0, map);
    EGifPutImageDesc(g, 0, 0, width, height, false, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        row(y, line.data());
        EGifPutLine(g, line.data(), width);
    }
    EGifCloseFile(g, &error);
    GifFreeMapObject(map);
    return out;
}

// Compression 0 is plain, 1 is RLE for 8 bits, 2 is RLE for 4 bits and 3 is bit fields. Up to 8
// bits the picture must be indexed, with indices that fit.
QByteArray bmp(const QImage &picture, int bits, int compression, bool topDown,
               const quint32 masks[4])
{
    const int w = picture.width(), h = picture.height();
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const QList<QRgb> table = bits <= 8 ? picture.colorTable() : QList<QRgb>();
    QByteArray palette;
    for (QRgb c : table)
        palette.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    QByteArray data;
    // Run-length rows are gathered from the bottom up, so topDown must be false with them.
    if (compression == 1 || compression == 2) {
        std::vector<std::vector<uchar>> rows;
        for (int n = 0; n < h; ++n) {
            const int y = h - 1 - n;
            std::vector<uchar> row(static_cast<size_t>(w));
            for (int x = 0; x < w; ++x)
                row[size_t(x)] = uchar(picture.pixelIndex(x, y));
            rows.push_back(row);
        }
        data = rle(rows, compression == 2);
    } else {
        // Rows fill whole groups of four bytes: 5 pixels of 24 bits are 15 bytes, and (120 + 31) /
        // 32 * 4 makes 16.
        const int stride = ((w * bits + 31) / 32) * 4;
        for (int n = 0; n < h; ++n) {
            const int y = topDown ? n : h - 1 - n;
            QByteArray row(stride, '\0');
            auto *bytes = reinterpret_cast<uchar *>(row.data());
            for (int x = 0; x < w; ++x) {
                const QRgb c = reinterpret_cast<const QRgb *>(argb.constScanLine(y))[x];
                if (bits <= 8) {
                    const int index = picture.pixelIndex(x, y);
                    const int perByte = 8 / bits;
                    bytes[x / perByte] |= uchar(index << (8 - bits * (x % perByte + 1)));
                } else if (bits == 24) {
                    bytes[3 * x] = uchar(qBlue(c));
                    bytes[3 * x + 1] = uchar(qGreen(c));
                    bytes[3 * x + 2] = uchar(qRed(c));
                } else {
                    const quint32 *m = masks;
                    static const quint32 plain16[4] = {0x7c00, 0x03e0, 0x001f, 0};
                    static const quint32 plain32[4] = {0xff0000, 0xff00, 0xff, 0};
                    // Without masks these are the layouts that plain BMPs have: five bits per
                    // colour in 16, eight in 32. Their zero alpha mask leaves the spare bits
                    // clear.
                    if (!m)
                        m = bits == 16 ? plain16 : plain32;
                    const quint32 v = toMask(qRed(c), m[0]) | toMask(qGreen(c), m[1])
                        | toMask(qBlue(c), m[2]) | toMask(qAlpha(c), m[3]);
                    if (bits == 16)
                        qToLittleEndian<quint16>(quint16(v), bytes + 2 * x);
                    else
                        qToLittleEndian<quint32>(v, bytes + 4 * x);
                }
            }
            data.append(row);
        }
    }
    // The header comes last in the making because it needs the data's size. A negative height
    // tells readers that the top row is first.
    return bmpHeader(w, topDown ? -h : h, bits, compression, int(table.size()), masks, data.size())
        + palette + data;
}

// Writes 8-bit RLE with runs alone, a lone pixel being a run of one. Only the compressed data is
// held in memory. The callback may be asked for the same pixel more than once, so it must answer
// the same each time.
QByteArray bigRleBmp(int width, int height, const QList<QRgb> &palette,
                     const std::function<uchar(int, int)> &index)
{
    QByteArray data;
    for (int n = 0; n < height; ++n) {
        const int y = height - 1 - n;
        int x = 0;
        while (x < width) {
            const uchar i = index(x, y);
            int run = 1;
            // The count is one byte, so 300 equal pixels become runs of 255 and 45.
            while (x + run < width && run < 255 && index(x + run, y) == i)
                ++run;
            data.append(char(run)).append(char(i));
            x += run;
        }
        data.append('\0').append('\0');
    }
    data.append('\0').append('\1');
    QByteArray table;
    for (QRgb c : palette)
        table.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    return bmpHeader(width, height, 8, 1, int(palette.size()), nullptr, data.size()) + table + data;
}

} // namespace PictureWriters
