/*
 * Decodes a bitmap from front to back without seeking and feeds each row to a BoxScaler. read
 * first has readHeader parse the headers and leave the device at the first pixel byte, then asks
 * fit for the target size and hands over to readPlain or readRle. Both pass their rows through
 * Rows, which makes RGBA bytes of palette indices and turns file order into picture order. When
 * the pixel data breaks off, the rows already passed on still make an image, and the result is
 * marked incomplete.
 */
#include "bmpstream.h"

#include "boxscaler.h"

#include <QIODevice>
#include <QtEndian>
#include <optional>
#include <vector>

namespace {

enum Compression { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

struct Header {
    qint64 dataAt = 0;
    int width = 0;
    int height = 0; // the number of rows
    bool topDown = false;
    int bits = 0;
    int compression = Rgb;
    quint32 masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    std::vector<QRgb> palette;
};

quint16 u16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 u32(const uchar *p)
{
    return qFromLittleEndian<quint32>(p);
}

// A short read counts as failure, so a device that delivers its data in pieces is treated like a
// file cut off.
bool readExactly(QIODevice *device, uchar *to, qint64 n)
{
    return device->read(reinterpret_cast<char *>(to), n) == n;
}

bool readHeader(QIODevice *device, Header &h)
{
    uchar file[14];
    if (!readExactly(device, file, 14) || file[0] != 'B' || file[1] != 'M')
        return false;
    h.dataAt = u32(file + 10);
    // Zeroed, so that fields beyond the end of a short header read as 0.
    uchar info[124] = {};
    if (!readExactly(device, info, 4))
        return false;
    const quint32 size = u32(info);
    if (size < 12 || size > 124 || !readExactly(device, info + 4, size - 4))
        return false;
    // Counts the bytes consumed since the start of the file. Each later read in this function has
    // to be added, or the skip to the pixels ends at the wrong place.
    qint64 at = 14 + size;
    int paletteEntry = 4;
    quint32 colours = 0;
    if (size == 12) { // OS/2 1.x
        h.width = u16(info + 4);
        h.height = qint16(u16(info + 6));
        h.bits = u16(info + 10);
        paletteEntry = 3;
    } else {
        h.width = qint32(u32(info + 4));
        h.height = qint32(u32(info + 8));
        h.bits = u16(info + 14);
        h.compression = size >= 20 ? int(u32(info + 16)) : Rgb;
        colours = size >= 36 ? u32(info + 32) : 0;
        // Headers this long hold the masks themselves, from 56 bytes on with alpha. After a 40
        // byte header they follow as separate data and are read below.
        if (size >= 52)
            for (int i = 0; i < (size >= 56 ? 4 : 3); ++i)
                h.masks[i] = u32(info + 40 + 4 * i);
    }
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    if (h.width <= 0 || h.height <= 0)
        return false;
    if (size == 40 && (h.compression == BitFields || h.compression == AlphaBitFields)) {
        const int count = h.compression == AlphaBitFields ? 4 : 3;
        uchar masks[16];
        if (!readExactly(device, masks, 4 * count))
            return false;
        for (int i = 0; i < count; ++i)
            h.masks[i] = u32(masks + 4 * i);
        at += 4 * count;
    }
    if (h.bits <= 8) {
        if (h.bits != 1 && h.bits != 4 && h.bits != 8)
            return false;
        const quint32 most = 1u << h.bits;
        // Zero or too many colours mean a full table: with 4 bits, 0 and 300 both give 16 entries,
        // while 5 gives 5.
        const quint32 count = colours == 0 || colours > most ? most : colours;
        std::vector<uchar> table(size_t(count) * size_t(paletteEntry));
        // A palette cut short by the pixel data leaves the rest black.
        const qint64 room = h.dataAt > at ? h.dataAt - at : qint64(table.size());
        const qint64 wanted = qMin<qint64>(qint64(table.size()), room);
        if (!readExactly(device, table.data(), wanted))
            return false;
        at += wanted;
        // Sized for the bit depth and not for the table in the file, so that each index the depth
        // can express finds an entry; Rows::indices looks them up unchecked.
        h.palette.assign(most, qRgb(0, 0, 0));
        // The division drops an entry cut off in the middle. Entries hold blue, green and red in
        // this order.
        for (qint64 i = 0; i < wanted / paletteEntry; ++i) {
            const uchar *e = &table[size_t(i * paletteEntry)];
            h.palette[size_t(i)] = qRgb(e[2], e[1], e[0]);
        }
    } else if (h.compression == Rgb) {
        if (h.bits == 16) {
            h.masks[0] = 0x7c00;
            h.masks[1] = 0x03e0;
            h.masks[2] = 0x001f;
        } else if (h.bits != 24 && h.bits != 32) {
            return false;
        }
    } else if (h.compression != BitFields && h.compression != AlphaBitFields) {
        return false;
    }
    if ((h.compression == Rle8 && h.bits != 8) || (h.compression == Rle4 && h.bits != 4))
        return false;
    if ((h.compression == Rle8 || h.compression == Rle4) && h.topDown)
        return false;
    // Skip to the pixels.
    if (h.dataAt < at)
        return false;
    // Reads the gap away instead of seeking, so sequential devices work too. With a 40 byte header
    // and 256 colours, at is 14 + 40 + 1024 = 1078; pixels starting there need no skip.
    for (uchar skip[256]; at < h.dataAt;) {
        const qint64 n = qMin<qint64>(h.dataAt - at, sizeof skip);
        if (!readExactly(device, skip, n))
            return false;
        at += n;
    }
    return true;
}

// One channel of a masked pixel, scaled to 0..255.
struct Channel {
    explicit Channel(quint32 mask) : mask(mask)
    {
        // A zero mask has no lowest set bit for the loop below to find.
        if (!mask)
            return;
        while (!((mask >> shift) & 1))
            ++shift;
        max = mask >> shift;
    }
    uint operator()(quint32 pixel) const
    {
        // Rounds to the nearest value: mask 0x7c00 gives shift 10 and max 31, so a channel value
        // of 16 becomes (16 * 255 + 15) / 31 = 132. The product needs 64 bits because a mask may
        // be up to 32 bits wide.
        return mask ? uint((quint64((pixel & mask) >> shift) * 255 + max / 2) / max) : 0;
    }
    quint32 mask;
    int shift = 0;
    quint32 max = 1;
};

// Holds one row of RGBA bytes that is reused for each row. Palette rows come in through indices;
// for direct colours the caller fills rgba() and then calls add. The header and the scaler are
// only referenced and must outlive it.
class Rows {
public:
    Rows(const Header &h, BoxScaler &scaler) : m_h(h), m_scaler(scaler), m_rgba(size_t(h.width) * 4)
    {
    }

    // Hands the scaler the row numbered n in file order.
    void indices(int n, const uchar *index)
    {
        uchar *out = m_rgba.data();
        for (int x = 0; x < m_h.width; ++x, out += 4) {
            const QRgb c = m_h.palette[index[x]];
            out[0] = uchar(qRed(c));
            out[1] = uchar(qGreen(c));
            out[2] = uchar(qBlue(c));
            out[3] = 255;
        }
        add(n);
    }
    uchar *rgba() { return m_rgba.data(); }
    void add(int n)
    {
        // Bottom-up files start with the lowest row: with 10 rows, file row 0 is picture row 9.
        m_scaler.addRow(m_h.topDown ? n : m_h.height - 1 - n, m_rgba.data(), m_h.width);
    }

private:
    const Header &m_h;
    BoxScaler &m_scaler;
    std::vector<uchar> m_rgba;
};

bool readPlain(QIODevice *device, const Header &h, BoxScaler &scaler)
{
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // 16 bytes.
    const qsizetype stride = ((qsizetype(h.width) * h.bits + 31) / 32) * 4;
    std::vector<uchar> row(static_cast<size_t>(stride));
    std::vector<uchar> index(size_t(h.width));
    Rows rows(h, scaler);
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    for (int n = 0; n < h.height; ++n) {
        if (!readExactly(device, row.data(), stride))
            return false;
        const uchar *in = row.data();
        if (h.bits <= 8) {
            const int perByte = 8 / h.bits;
            const int lowMask = (1 << h.bits) - 1;
            for (int x = 0; x < h.width; ++x) {
                // The leftmost pixel sits in the highest bits: with 4 bits, x = 0 shifts by 4 and
                // x = 1 by 0.
                const int shift = 8 - h.bits * (x % perByte + 1);
                index[size_t(x)] = uchar((in[x / perByte] >> shift) & lowMask);
            }
            rows.indices(n, index.data());
            continue;
        }
        uchar *out = rows.rgba();
        for (int x = 0; x < h.width; ++x, out += 4) {
            if (h.bits == 24 && h.compression == Rgb) {
                out[0] = in[3 * x + 2];
                out[1] = in[3 * x + 1];
                out[2] = in[3 * x];
                out[3] = 255;
                continue;
            }
            // 24 bit pixels are put together from three bytes, since a four byte read at the last
            // pixel could pass the end of the row.
            const quint32 pixel = h.bits == 16 ? u16(in + 2 * x)
                : h.bits == 24 ? (quint32(u16(in + 3 * x)) | quint32(in[3 * x + 2]) << 16)
                               : u32(in + 4 * x);
            if (h.bits == 32 && h.compression == Rgb) { // the fourth byte is no alpha
                out[0] = uchar(pixel >> 16);
                out[1] = uchar(pixel >> 8);
                out[2] = uchar(pixel);
                out[3] = 255;
            } else {
                out[0] = uchar(red(pixel));
                out[1] = uchar(green(pixel));
                out[2] = uchar(blue(pixel));
                out[3] = h.masks[3] ? uchar(alpha(pixel)) : 255;
            }
        }
        rows.add(n);
    }
    return true;
}

// Run-length coded rows, bottom-up: runs of one index (or of two alternating ones, with 4
// bits), stretches of literal indices, ends of lines, jumps, and the end of the picture.
// Pixels the codes skip take index 0.
bool readRle(QIODevice *device, const Header &h, BoxScaler &scaler)
{
    const bool four = h.compression == Rle4;
    std::vector<uchar> index(size_t(h.width), 0);
    Rows rows(h, scaler);
    int n = 0; // row in file order
    int x = 0;
    // Hands over the current row and starts the next one with index 0 everywhere, which is what
    // skipped pixels show.
    auto flush = [&] {
        if (n < h.height)
            rows.indices(n, index.data());
        std::fill(index.begin(), index.end(), 0);
        ++n;
        x = 0;
    };
    // Pixels beyond the right edge are counted but not written, so an overlong run neither leaves
    // the buffer nor wraps into the next row.
    auto put = [&](uchar value) {
        if (x < h.width)
            index[size_t(x)] = value;
        ++x;
    };
    while (n < h.height) {
        uchar code[2];
        if (!readExactly(device, code, 2))
            return false;
        // A run: with 4 bits, count 5 and byte 0x12 give the indices 1, 2, 1, 2, 1.
        if (code[0] > 0) {
            for (int i = 0; i < code[0]; ++i)
                put(four ? uchar(i % 2 ? code[1] & 0x0f : code[1] >> 4) : code[1]);
        } else if (code[1] == 0) {
            flush();
        } else if (code[1] == 1) {
            break;
        } else if (code[1] == 2) {
            uchar delta[2];
            if (!readExactly(device, delta, 2))
                return false;
            // Taken before the loop because flush sets x to 0. From x = 3, a jump of 4 right and 2
            // down finishes two rows and goes on at x = 7.
            const int toX = x + delta[0];
            for (int i = 0; i < delta[1] && n < h.height; ++i)
                flush();
            x = toX;
        } else {
            const int count = code[1];
            const int bytes = four ? (count + 1) / 2 : count;
            uchar literal[256];
            // Literals are padded to an even number of bytes, and without reading the padding the
            // next code would start one byte off. Five 4 bit indices take 3 bytes, so 4 are read;
            // the largest count, 255, fills the buffer exactly.
            if (!readExactly(device, literal, (bytes + 1) / 2 * 2))
                return false;
            for (int i = 0; i < count; ++i)
                put(four ? uchar(i % 2 ? literal[i / 2] & 0x0f : literal[i / 2] >> 4) : literal[i]);
        }
    }
    // After an end code the remaining rows are handed over as index 0. A failed read returns
    // earlier, so rows missing then stay transparent.
    while (n < h.height)
        flush();
    return true;
}

} // namespace

namespace BmpStream {

bool isBmp(const QByteArray &head)
{
    return head.startsWith("BM");
}

PictureStream::Result read(QIODevice *device, const PictureStream::Fit &fit)
{
    PictureStream::Result result;
    Header h;
    if (!readHeader(device, h))
        return result;
    result.ownSize = QSize(h.width, h.height);
    const QSize target = fit(result.ownSize);
    // An empty target ends the work here: the result carries the picture's own size but no image.
    if (target.isEmpty())
        return result;
    BoxScaler scaler(result.ownSize, target);
    result.complete = h.compression == Rle8 || h.compression == Rle4 ? readRle(device, h, scaler)
                                                                     : readPlain(device, h, scaler);
    result.image = scaler.result();
    return result;
}

} // namespace BmpStream
