/*
 * Decodes a JPEG at an eighth of its size from the mean of each 8 x 8 block, its DC coefficient,
 * without an inverse DCT. open() passes the segments to handle() up to the first scan header,
 * leaving the input at the entropy-coded data. read() then decodes or passes over scan after scan,
 * gathering the coefficients in the components' planes, and picture() spreads them, converts the
 * colours and feeds the rows to a BoxScaler. A marker met inside the data ends it and waits in
 * pendingMarker for the code that reads segments. The scans are used up on the way, so one open()
 * serves one read().
 */
#include "jpegstream.h"

#include "boxscaler.h"

#include <QIODevice>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The second byte of a marker; the first is 0xff.
enum Marker {
    Sof0 = 0xc0, // baseline
    Sof1 = 0xc1, // extended sequential
    Sof2 = 0xc2, // progressive
    Dht = 0xc4,
    Rst0 = 0xd0,
    Rst7 = 0xd7,
    Soi = 0xd8,
    Eoi = 0xd9,
    Sos = 0xda,
    Dqt = 0xdb,
    Dri = 0xdd,
    App0 = 0xe0,
    App14 = 0xee,
};

bool isRestart(int marker)
{
    return marker >= Rst0 && marker <= Rst7;
}

// The file through a buffer of our own: entropy-coded data is read byte by byte.
class Input {
public:
    // Both positions start at 0, so the first access refills the buffer.
    explicit Input(QIODevice *device) : m_device(device), m_buffer(64 * 1024) { }

    int byte()
    {
        if (m_at == m_end && !refill())
            return -1;
        return m_buffer[size_t(m_at++)];
    }

    // Copies across refills as often as needed. On false the bytes before the file's end have been
    // taken already.
    bool read(uchar *to, int n)
    {
        while (n > 0) {
            if (m_at == m_end && !refill())
                return false;
            const int k = std::min(n, m_end - m_at);
            std::memcpy(to, &m_buffer[size_t(m_at)], size_t(k));
            m_at += k;
            to += k;
            n -= k;
        }
        return true;
    }

    // The code of the next marker, past any other bytes (entropy-coded data, stuffed
    // bytes, fill, and restart markers too when skipRestarts); -1 at the end of the file.
    int nextMarker(bool skipRestarts)
    {
        for (;;) {
            if (m_at == m_end && !refill())
                return -1;
            const auto *from = &m_buffer[size_t(m_at)];
            const auto *ff
                = static_cast<const uchar *>(std::memchr(from, 0xff, size_t(m_end - m_at)));
            if (!ff) {
                // Nothing of interest in the rest of the buffer: it is marked as used, and the
                // next round refills it.
                m_at = m_end;
                continue;
            }
            // Steps past the 0xff. The code after it may lie in the next bufferful, so it is
            // fetched with byte() and not from the pointer.
            m_at += int(ff - from) + 1;
            int code;
            do
                code = byte();
            while (code == 0xff);
            if (code < 0)
                return -1;
            if (code == 0 || (skipRestarts && isRestart(code)))
                continue;
            return code;
        }
    }

private:
    bool refill()
    {
        // Once the device has given nothing or an error, it is not asked again.
        if (m_eof)
            return false;
        const qint64 n
            = m_device->read(reinterpret_cast<char *>(m_buffer.data()), qint64(m_buffer.size()));
        if (n <= 0) {
            m_eof = true;
            return false;
        }
        // Callers come here only when the buffer is used up, so overwriting it loses nothing.
        m_at = 0;
        m_end = int(n);
        return true;
    }

    QIODevice *m_device;
    std::vector<uchar> m_buffer;
    int m_at = 0;
    int m_end = 0;
    bool m_eof = false;
};

// A Huffman table: codes of up to 9 bits from one look-up, longer ones by their length.
class Huffman {
public:
    static constexpr int FastBits = 9;

    bool defined() const { return m_defined; }

    // Gives out the codes in order of length, counting up within a length and doubling from one to
    // the next, as JPEG defines them. The caller ensures that total is the sum of counts and at
    // most 256, the room in m_symbols.
    bool build(const uchar counts[16], const uchar *symbols, int total)
    {
        m_fast.fill(0);
        int code = 0;
        int k = 0;
        for (int length = 1; length <= 16; ++length) {
            const int n = counts[length - 1];
            // Turns a code of this length into its place among the symbols. With one code of 2
            // bits and five of 3, the 3-bit codes start at 2 and their symbols at 1: the offset is
            // -1, and code 2 finds symbol 1.
            m_offset[size_t(length)] = k - code;
            // As libjpeg: a code of all ones is not allowed, more codes than fit even less.
            if (code + n >= 1 << length)
                return false;
            for (int i = 0; i < n; ++i, ++code, ++k) {
                if (length <= FastBits) {
                    // A short code owns all the 9-bit values that begin with it: code 2 of 3 bits
                    // fills the 64 entries from 128 to 191. Length and symbol share an entry, and
                    // as the length is at least 1, an entry of 0 means that no short code fits.
                    const int first = code << (FastBits - length);
                    for (int j = 0; j < 1 << (FastBits - length); ++j)
                        m_fast[size_t(first + j)] = quint16((length << 8) | symbols[k]);
                }
            }
            // No code is below 0, so -1 makes decode() pass over a length without codes.
            m_maxCode[size_t(length)] = n ? code - 1 : -1;
            code <<= 1;
        }
        std::copy(symbols, symbols + total, m_symbols.begin());
        m_count = total;
        m_defined = true;
        return true;
    }

    // The symbol of the code at the top of look (16 bits) and its length; -1 for no code.
    int decode(quint32 look, int *length) const
    {
        const quint16 fast = m_fast[look >> (16 - FastBits)];
        if (fast) {
            *length = fast >> 8;
            return fast & 0xff;
        }
        // Shorter codes are ruled out by now, so the first length whose largest code is not
        // exceeded is the right one.
        for (int l = FastBits + 1; l <= 16; ++l) {
            const int code = int(look >> (16 - l));
            if (code <= m_maxCode[size_t(l)]) {
                const int at = code + m_offset[size_t(l)];
                if (at < 0 || at >= m_count)
                    return -1;
                *length = l;
                return m_symbols[size_t(at)];
            }
        }
        return -1;
    }

private:
    std::array<quint16, 1 << FastBits> m_fast {};
    std::array<int, 17> m_maxCode {};
    std::array<int, 17> m_offset {};
    std::array<uchar, 256> m_symbols {};
    int m_count = 0;
    bool m_defined = false;
};

struct Component {
    int id = 0;
    int h = 1; // sampling factors
    int v = 1;
    int quantTable = 0;
    int quant = 0; // the DC quantizer, taken when the component's first scan starts
    bool quantTaken = false;
    int blocksW = 0; // the blocks that hold the picture
    int blocksH = 0;
    int planeW = 0; // the blocks of the MCUs, the right and bottom ones padded
    int planeH = 0;
    std::vector<qint16> dc; // planeW x planeH
    int knownRows = 0; // block rows whose first DC bits are decoded
    int predictor = 0;
};

// What the last scan header asked for: the components with their tables, the range of coefficients
// ss to se, and the bit positions ah and al of successive approximation. An ah of 0 marks the
// first pass over a coefficient.
struct Scan {
    int count = 0;
    int component[4] = {};
    int dcTable[4] = {};
    int acTable[4] = {};
    int ss = 0;
    int se = 0;
    int ah = 0;
    int al = 0;
};

// What handle() made of a marker. After ScanFollows the input stands at the first byte of
// entropy-coded data.
enum class Step { Next, ScanFollows, End, Bad };

} // namespace

struct JpegStream::Decoder {
    explicit Decoder(QIODevice *device) : in(device) { }

    Input in;
    QSize own;
    // Set once a frame header is accepted; handle() refuses a second one, and a scan that comes
    // before the first.
    bool frame = false;
    bool progressive = false;
    int hMax = 1;
    int vMax = 1;
    int mcusX = 0;
    int mcusY = 0;
    std::vector<Component> components;
    int quant[4] = {};
    bool quantDefined[4] = {};
    Huffman dcTables[4];
    Huffman acTables[4];
    int restartInterval = 0;
    bool jfif = false;
    int adobeTransform = -1; // -1 without an Adobe marker
    Scan scan;
    bool wholePicture = false;
    // Something was lost on the way. What was decoded is still shown, but the result is not called
    // complete.
    bool damaged = false;

    // The bits of entropy-coded data, the next at the top; zeros follow the data's end.
    quint64 bits = 0;
    int count = 0;
    // With 5 real bits left, fill() adds 56 zeros, making count 61. Taking those 5 leaves 56 and
    // all is well; taking a sixth leaves 55, less than fake, and starved() tells.
    int fake = 0; // zero bits after the data's end among the count
    int pendingMarker = -1; // met in entropy-coded data, not handled yet
    int restarts = 0; // in this scan

    // Markers and segments
    int nextMarker()
    {
        // Handed out once, and before the input is searched, since it was already taken from
        // there.
        if (pendingMarker >= 0)
            return std::exchange(pendingMarker, -1);
        return in.nextMarker(false);
    }
    bool segment(std::vector<uchar> &data);
    Step handle(int marker);
    bool readFrame(const std::vector<uchar> &s, bool progressiveFrame);
    bool readScan(const std::vector<uchar> &s);
    bool readHuffman(const std::vector<uchar> &s);
    bool readQuant(const std::vector<uchar> &s);

    // Entropy-coded data
    int dataByte();
    void fill()
    {
        // Goes on while a whole byte fits, so at least 57 bits are there afterwards, more than a
        // single code or value takes.
        while (count <= 56) {
            int b = dataByte();
            if (b < 0) {
                b = 0;
                fake += 8;
            }
            // The new byte goes right below the bits already held: with count at 5 it is shifted
            // by 51.
            bits |= quint64(b) << (56 - count);
            count += 8;
        }
    }
    quint32 peek16()
    {
        if (count < 16)
            fill();
        return quint32(bits >> 48);
    }
    void skip(int n)
    {
        bits <<= n;
        count -= n;
    }
    int get(int n)
    {
        // Needed on its own, because a shift by 64 below would be undefined.
        if (n == 0)
            return 0;
        if (count < n)
            fill();
        const int v = int(bits >> (64 - n));
        skip(n);
        return v;
    }
    // Whether bits past the end of the data were taken: what they gave is not the file's.
    bool starved() const { return count < fake; }
    void resetBits()
    {
        bits = 0;
        count = 0;
        fake = 0;
    }
    int symbol(const Huffman &table)
    {
        int length = 0;
        const int s = table.decode(peek16(), &length);
        if (s >= 0)
            skip(length);
        return s;
    }
    // A DC difference or an AC value of s bits, as JPEG codes a signed number.
    int extended(int s)
    {
        // The lower half of the range stands for negative values: with s = 3, the bits 101 give 5
        // and 010 give 2 - 8 + 1 = -5. s must be at least 1.
        const int v = get(s);
        return v < 1 << (s - 1) ? v - (1 << s) + 1 : v;
    }
    bool restart();
    bool decodeBlock(Component &c, int at, int dcTable, int acTable);
    void decodeScan();
    PictureStream::Result picture(QSize target);
};

bool JpegStream::Decoder::segment(std::vector<uchar> &data)
{
    uchar length[2];
    if (!in.read(length, 2))
        return false;
    // The length counts its own two bytes: 0x0011 is 17 and leaves 15 bytes to read. A segment may
    // be empty, and the readers check the size they need.
    const int n = (length[0] << 8 | length[1]) - 2;
    if (n < 0)
        return false;
    data.resize(size_t(n));
    return in.read(data.data(), n);
}

Step JpegStream::Decoder::handle(int marker)
{
    if (marker == Eoi)
        return Step::End;
    if (marker == Soi || isRestart(marker) || marker == 0x01)
        return Step::Next; // no segment; a stray restart is harmless
    std::vector<uchar> s;
    // Read whole before the marker is looked at, so a segment of an unknown kind is passed over
    // simply by returning Next.
    if (!segment(s))
        return Step::Bad;
    switch (marker) {
    case Sof0:
    case Sof1:
    case Sof2:
        return !frame && readFrame(s, marker == Sof2) ? Step::Next : Step::Bad;
    case 0xc3: // lossless, hierarchical and arithmetic-coded frames: not read here
    case 0xc5:
    case 0xc6:
    case 0xc7:
    case 0xc9:
    case 0xca:
    case 0xcb:
    case 0xcd:
    case 0xce:
    case 0xcf:
        return Step::Bad;
    case Dht:
        return readHuffman(s) ? Step::Next : Step::Bad;
    case Dqt:
        return readQuant(s) ? Step::Next : Step::Bad;
    case Dri:
        if (s.size() != 2)
            return Step::Bad;
        // 0 turns restart intervals off.
        restartInterval = s[0] << 8 | s[1];
        return Step::Next;
    case App0:
        if (s.size() >= 5 && std::memcmp(s.data(), "JFIF\0", 5) == 0)
            jfif = true;
        return Step::Next;
    case App14:
        // The colour transform is the twelfth byte, after the name, a version and two pairs of
        // flag bytes.
        if (s.size() >= 12 && std::memcmp(s.data(), "Adobe", 5) == 0)
            adobeTransform = s[11];
        return Step::Next;
    case Sos:
        // The scan header names components of the frame, so the frame must be known first.
        return frame && readScan(s) ? Step::ScanFollows : Step::Bad;
    default:
        return Step::Next;
    }
}

bool JpegStream::Decoder::readFrame(const std::vector<uchar> &s, bool progressiveFrame)
{
    progressive = progressiveFrame;
    if (s.size() < 6)
        return false;
    const int precision = s[0];
    const int height = s[1] << 8 | s[2];
    const int width = s[3] << 8 | s[4];
    const int n = s[5];
    // Height 0 (given later by a DNL marker) is left to libjpeg, which refuses it too.
    if (precision != 8 || width == 0 || height == 0 || (n != 1 && n != 3 && n != 4)
        || s.size() != size_t(6 + 3 * n))
        return false;
    own = QSize(width, height);
    components.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        Component &c = components[size_t(i)];
        c.id = s[size_t(6 + 3 * i)];
        // One byte holds both factors, the horizontal one in the upper four bits.
        c.h = s[size_t(7 + 3 * i)] >> 4;
        c.v = s[size_t(7 + 3 * i)] & 15;
        c.quantTable = s[size_t(8 + 3 * i)];
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.quantTable > 3)
            return false;
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    // An MCU covers 8 * hMax by 8 * vMax pixels, and a partial one at the edge counts as whole:
    // 100 pixels with hMax 2 make 7.
    mcusX = (width + 8 * hMax - 1) / (8 * hMax);
    mcusY = (height + 8 * vMax - 1) / (8 * vMax);
    for (Component &c : components) {
        // Waits for the final hMax and vMax, hence a second loop. At a width of 100 with hMax 2, a
        // component with h = 2 has 13 blocks in a plane of 14, one with h = 1 has 7 in 7.
        const int w = (width * c.h + hMax - 1) / hMax;
        const int h = (height * c.v + vMax - 1) / vMax;
        c.blocksW = (w + 7) / 8;
        c.blocksH = (h + 7) / 8;
        c.planeW = mcusX * c.h;
        c.planeH = mcusY * c.v;
    }
    frame = true;
    return true;
}

bool JpegStream::Decoder::readScan(const std::vector<uchar> &s)
{
    if (s.empty())
        return false;
    Scan next;
    next.count = s[0];
    if (next.count < 1 || next.count > 4 || s.size() != size_t(4 + 2 * next.count))
        return false;
    int blocks = 0;
    for (int i = 0; i < next.count; ++i) {
        const int id = s[size_t(1 + 2 * i)];
        int index = -1;
        for (size_t c = 0; c < components.size(); ++c)
            if (components[c].id == id) {
                index = int(c);
                break;
            }
        // A component named twice would be decoded twice in each MCU, so it is refused.
        for (int j = 0; j < i; ++j)
            if (next.component[j] == index)
                return false;
        if (index < 0)
            return false;
        next.component[i] = index;
        next.dcTable[i] = s[size_t(2 + 2 * i)] >> 4;
        next.acTable[i] = s[size_t(2 + 2 * i)] & 15;
        if (next.dcTable[i] > 3 || next.acTable[i] > 3)
            return false;
        blocks += components[size_t(index)].h * components[size_t(index)].v;
    }
    // JPEG allows at most 10 blocks in an MCU of several components.
    if (next.count > 1 && blocks > 10)
        return false;
    const size_t at = size_t(1 + 2 * next.count);
    next.ss = s[at];
    next.se = s[at + 1];
    next.ah = s[at + 2] >> 4;
    next.al = s[at + 2] & 15;
    if (progressive) {
        // DC and AC never share a scan; AC scans hold one component.
        const bool dc = next.ss == 0 && next.se == 0;
        const bool ac = next.ss > 0 && next.se >= next.ss && next.se <= 63 && next.count == 1;
        if ((!dc && !ac) || next.ah > 13 || next.al > 13)
            return false;
    }
    // Replaced only when the whole header has passed, so a refused one leaves the last scan as it
    // was.
    scan = next;
    return true;
}

bool JpegStream::Decoder::readHuffman(const std::vector<uchar> &s)
{
    size_t at = 0;
    while (at < s.size()) {
        // A table begins with a byte for its kind and slot and 16 counts. One segment may hold
        // several tables.
        if (s.size() - at < 17)
            return false;
        const int kind = s[at] >> 4;
        const int index = s[at] & 15;
        const uchar *counts = &s[at + 1];
        int total = 0;
        for (int i = 0; i < 16; ++i)
            total += counts[i];
        at += 17;
        // These checks come before build(), which trusts total for the space in its table and for
        // the symbols it reads.
        if (kind > 1 || index > 3 || total > 256 || s.size() - at < size_t(total))
            return false;
        Huffman &table = kind == 0 ? dcTables[index] : acTables[index];
        if (!table.build(counts, &s[at], total))
            return false;
        at += size_t(total);
    }
    return true;
}

bool JpegStream::Decoder::readQuant(const std::vector<uchar> &s)
{
    size_t at = 0;
    while (at < s.size()) {
        const int wide = s[at] >> 4;
        const int index = s[at] & 15;
        const size_t size = wide ? 128 : 64;
        if (wide > 1 || index > 3 || s.size() - at - 1 < size)
            return false;
        // Only the first value, the DC's, is needed.
        quant[index] = wide ? s[at + 1] << 8 | s[at + 2] : s[at + 1];
        quantDefined[index] = true;
        // Passes over the slot byte and the whole table, as another one may follow in the same
        // segment.
        at += 1 + size;
    }
    return true;
}

int JpegStream::Decoder::dataByte()
{
    // The data has ended at a marker. Reading on would eat into the segment that belongs to it.
    if (pendingMarker >= 0)
        return -1;
    const int b = in.byte();
    if (b != 0xff)
        return b;
    int next;
    do
        next = in.byte();
    while (next == 0xff);
    if (next == 0)
        return 0xff; // a stuffed byte
    // At the end of the file next is -1 and no marker is left waiting.
    if (next > 0)
        pendingMarker = next;
    return -1;
}

// At the end of a restart interval: the next marker is to be a restart marker.
bool JpegStream::Decoder::restart()
{
    // The bits left over are padding before the marker, not part of the next interval.
    resetBits();
    // A restart marker out of turn means data was lost: the blocks after it would land in
    // the wrong places.
    const int marker = nextMarker();
    // Restart markers are numbered 0 to 7 and over again, so the ninth in a scan is Rst0 once
    // more.
    if (marker != Rst0 + restarts % 8) {
        // Put back for read(), which goes on from this marker after the broken scan.
        pendingMarker = marker;
        return false;
    }
    ++restarts;
    // Differences start from 0 again after a restart marker.
    for (Component &c : components)
        c.predictor = 0;
    return true;
}

bool JpegStream::Decoder::decodeBlock(Component &c, int at, int dcTable, int acTable)
{
    qint16 &coefficient = c.dc[size_t(at)];
    // A refining scan sends one plain bit per block, without a Huffman code: with al 0, a
    // coefficient of -6 and a bit of 1 give -5.
    if (progressive && scan.ah != 0) {
        if (get(1))
            coefficient = qint16(coefficient | (1 << scan.al));
        return true;
    }
    const int s = symbol(dcTables[dcTable]);
    if (s < 0 || s > 15)
        return false;
    c.predictor = qint16(c.predictor + (s ? extended(s) : 0));
    // Multiplied rather than shifted, since the predictor may be negative: -3 with al 1 is stored
    // as -6.
    coefficient = qint16(c.predictor * (1 << (progressive ? scan.al : 0)));
    if (progressive)
        return true;
    // A sequential block goes on with its 63 AC values, decoded only to be passed over.
    const Huffman &ac = acTables[acTable];
    for (int k = 1; k < 64; ++k) {
        const int rs = symbol(ac);
        if (rs < 0)
            return false;
        const int run = rs >> 4;
        const int size = rs & 15;
        if (size) {
            // Passes over the zeros before the value, and the loop's own step passes the value:
            // 0x23 at k = 1 means two zeros and a value of 3 bits, so k goes on at 4. The bits
            // must be taken, though their value is dropped.
            k += run;
            get(size);
        } else if (run == 15) {
            // Sixteen zeros in a row, 15 here and one by the loop's own step. Any other run
            // without a size ends the block.
            k += 15;
        } else {
            break;
        }
    }
    return true;
}

void JpegStream::Decoder::decodeScan()
{
    resetBits();
    restarts = 0;
    // A sequential scan is always a first one, whatever its ah says.
    const bool first = !progressive || scan.ah == 0;
    for (int i = 0; i < scan.count; ++i) {
        Component &c = components[size_t(scan.component[i])];
        c.predictor = 0;
        if (!c.quantTaken) {
            // Taken now and kept, because a later segment may put another table in the same slot
            // before the component's next scan.
            if (!quantDefined[c.quantTable]) {
                damaged = true;
                return;
            }
            c.quant = quant[c.quantTable];
            c.quantTaken = true;
        }
        // A refining scan needs no table, and a progressive DC scan no AC table.
        if ((first && !dcTables[scan.dcTable[i]].defined())
            || (!progressive && !acTables[scan.acTable[i]].defined())) {
            damaged = true;
            return;
        }
    }
    const bool interleaved = scan.count > 1;
    Component &single = components[size_t(scan.component[0])];
    // A scan of one component holds just the blocks with picture in them; an interleaved one holds
    // whole MCUs, padding included.
    const qint64 units
        = interleaved ? qint64(mcusX) * mcusY : qint64(single.blocksW) * single.blocksH;
    qint64 done = 0;
    for (; done < units; ++done) {
        // Due between intervals, so neither before the first unit nor after the last.
        if (restartInterval && done > 0 && done % restartInterval == 0 && !restart())
            break;
        bool good = true;
        if (interleaved) {
            const int mx = int(done % mcusX);
            const int my = int(done / mcusX);
            for (int i = 0; i < scan.count && good; ++i) {
                Component &c = components[size_t(scan.component[i])];
                for (int by = 0; by < c.v && good; ++by)
                    for (int bx = 0; bx < c.h && good; ++bx)
                        good = decodeBlock(c, (my * c.v + by) * c.planeW + mx * c.h + bx,
                                           scan.dcTable[i], scan.acTable[i]);
            }
        } else {
            const int x = int(done % single.blocksW);
            const int y = int(done / single.blocksW);
            // Blocks are counted by blocksW but stored by planeW, so that both kinds of scan fill
            // the same places.
            good = decodeBlock(single, y * single.planeW + x, scan.dcTable[0], scan.acTable[0]);
        }
        // A block that took bits past the data's end is not counted in done.
        if (!good || starved())
            break;
    }
    if (done < units)
        damaged = true;
    // A refining scan adds precision to rows known already and makes no new ones known.
    if (!first)
        return;
    for (int i = 0; i < scan.count; ++i) {
        Component &c = components[size_t(scan.component[i])];
        // Only full rows count: 25 MCUs done at 7 a row are 3 rows, or 6 block rows for a
        // component with v = 2.
        const int rows = interleaved ? int(done / mcusX) * c.v : int(done / c.blocksW);
        // The padding rows below the picture are cut off, and a shorter repeated scan does not
        // take back rows known from before.
        c.knownRows = std::max(c.knownRows, std::min(rows, c.blocksH));
    }
}

namespace {

// Where a component's samples lie under the pixels of the eighth-size picture: pixel i
// takes sample at[i] and, weighed by weight[i] / scale, the one after it, so that a
// subsampled component is spread smoothly (as libjpeg's fancy upsampling does).
struct Spread {
    std::vector<int> at;
    std::vector<int> next;
    std::vector<int> weight;
    int scale = 1;

    Spread(int pixels, int factor, int maxFactor, int samples)
    {
        // Positions are held in units of 1 / (2 * maxFactor) of a sample, which keeps the
        // half-sample shifts in whole numbers.
        scale = 2 * maxFactor;
        at.resize(size_t(pixels));
        next.resize(size_t(pixels));
        weight.resize(size_t(pixels));
        for (int i = 0; i < pixels; ++i) {
            // The pixel's centre in samples, less a half: (2i + 1) f / 2 fmax - 1/2.
            const int u = (2 * i + 1) * factor - maxFactor;
            // Rounds down for negative u too, where plain division would round towards 0, so the
            // weight stays between 0 and scale - 1. With factor 1 of 2, pixel 0 has u = -1, floor
            // -1 and weight 3; pixel 1 has u = 1, floor 0 and weight 1, thus 3/4 of sample 0 and
            // 1/4 of sample 1.
            const int floor = u >= 0 ? u / scale : -((-u + scale - 1) / scale);
            // At the edges both places fall on the same sample, which is then taken as it is.
            // samples must be at least 1.
            at[size_t(i)] = std::clamp(floor, 0, samples - 1);
            next[size_t(i)] = std::clamp(floor + 1, 0, samples - 1);
            weight[size_t(i)] = u - floor * scale;
        }
    }
};

uchar clamped(int v)
{
    return uchar(std::clamp(v, 0, 255));
}

} // namespace

PictureStream::Result JpegStream::Decoder::picture(QSize target)
{
    PictureStream::Result result;
    result.ownSize = own;
    const int width = (own.width() + 7) / 8;
    const int height = (own.height() + 7) / 8;
    // The rows of the eighth-size picture whose every component is known.
    int rows = 0;
    // A row counts when the block row under its centre is known in all components. With v = 1 of
    // 2, picture row 5 needs block row 11 / 4 = 2, so 3 known rows.
    while (rows < height) {
        bool known = true;
        for (const Component &c : components)
            known = known && (2 * rows + 1) * c.v / (2 * vMax) < c.knownRows;
        if (!known)
            break;
        ++rows;
    }
    // Past this point each component has at least one known row, which Spread needs.
    if (rows == 0)
        return result;
    // Each block's mean, as libjpeg's 1 x 1 inverse DCT gives it.
    std::vector<std::vector<uchar>> samples(components.size());
    std::vector<Spread> across;
    std::vector<Spread> down;
    for (size_t i = 0; i < components.size(); ++i) {
        Component &c = components[i];
        std::vector<uchar> &plane = samples[i];
        // The padding blocks are left out. The DC value is 8 times the mean less 128: a
        // coefficient of 10 with quantizer 16 gives 164 >> 3 = 20, a sample of 148.
        plane.resize(size_t(c.blocksW) * size_t(c.blocksH));
        for (int y = 0; y < c.blocksH; ++y)
            for (int x = 0; x < c.blocksW; ++x)
                plane[size_t(y) * size_t(c.blocksW) + size_t(x)] = clamped(
                    ((c.dc[size_t(y) * size_t(c.planeW) + size_t(x)] * c.quant + 4) >> 3) + 128);
        // Swapping with an empty vector gives the memory back at once, before the scaler and the
        // row buffers are made.
        std::vector<qint16>().swap(c.dc);
        across.emplace_back(width, c.h, hMax, c.blocksW);
        // Ends at the last known row, so that rows never decoded are not blended into the
        // picture's lower edge.
        down.emplace_back(height, c.v, vMax, std::min(c.knownRows, c.blocksH));
    }
    const int n = int(components.size());
    enum { Grey, YCbCr, Rgb, Cmyk, Ycck } space = Grey;
    if (n == 3) {
        const bool rgbIds
            = components[0].id == 'R' && components[1].id == 'G' && components[2].id == 'B';
        // As libjpeg decides: JFIF means YCbCr, Adobe says itself, else the components' names.
        space = jfif              ? YCbCr
            : adobeTransform >= 0 ? (adobeTransform == 0 ? Rgb : YCbCr)
                                  : (rgbIds ? Rgb : YCbCr);
    } else if (n == 4) {
        space = adobeTransform > 0 ? Ycck : Cmyk;
    }
    BoxScaler scaler(QSize(width, height), target);
    std::vector<uchar> rgba(size_t(width) * 4);
    // One row of spread samples for each component, one after the other.
    std::vector<int> value(size_t(n) * size_t(width));
    for (int y = 0; y < rows; ++y) {
        for (int i = 0; i < n; ++i) {
            const std::vector<uchar> &plane = samples[size_t(i)];
            const int stride = components[size_t(i)].blocksW;
            const Spread &h = across[size_t(i)];
            const Spread &v = down[size_t(i)];
            const uchar *top = &plane[size_t(v.at[size_t(y)]) * size_t(stride)];
            const uchar *bottom = &plane[size_t(v.next[size_t(y)]) * size_t(stride)];
            const int wy = v.weight[size_t(y)];
            const int scale = h.scale * v.scale;
            int *out = &value[size_t(i) * size_t(width)];
            for (int x = 0; x < width; ++x) {
                const int a = h.at[size_t(x)];
                const int b = h.next[size_t(x)];
                const int wx = h.weight[size_t(x)];
                const int upper = top[a] * (h.scale - wx) + top[b] * wx;
                const int lower = bottom[a] * (h.scale - wx) + bottom[b] * wx;
                // Blends across, then down, and divides once with rounding. With both scales 4,
                // samples 100 and 140 and wx = 1 give 440 for upper and lower, then (1760 + 8) /
                // 16 = 110.
                out[x] = (upper * (v.scale - wy) + lower * wy + scale / 2) / scale;
            }
        }
        const int *c0 = value.data();
        // In a grey picture all the pointers lead to the same row, so red, green and blue come out
        // equal.
        const int *c1 = n > 1 ? c0 + width : c0;
        const int *c2 = n > 2 ? c0 + 2 * width : c0;
        const int *c3 = n > 3 ? c0 + 3 * width : c0;
        for (int x = 0; x < width; ++x) {
            int r = c0[x], g = c1[x], b = c2[x];
            if (space == YCbCr || space == Ycck) {
                // libjpeg's fixed-point JFIF conversion.
                const int yy = c0[x], cb = c1[x] - 128, cr = c2[x] - 128;
                r = yy + ((91881 * cr + 32768) >> 16);
                g = yy + ((-22554 * cb - 46802 * cr + 32768) >> 16);
                b = yy + ((116130 * cb + 32768) >> 16);
            }
            if (space == Ycck || space == Cmyk) {
                // Adobe's inverted CMYK: 255 is no ink. YCCK codes 255 - C, M, Y as YCbCr.
                const int k = c3[x];
                const int cyan = space == Ycck ? 255 - clamped(r) : r;
                const int magenta = space == Ycck ? 255 - clamped(g) : g;
                const int yellow = space == Ycck ? 255 - clamped(b) : b;
                // Black scales the other inks: k = 255 leaves 200 as it is, k = 128 makes it 100,
                // and k = 0 gives black.
                r = k * cyan / 255;
                g = k * magenta / 255;
                b = k * yellow / 255;
            }
            uchar *p = &rgba[size_t(x) * 4];
            p[0] = clamped(r);
            p[1] = clamped(g);
            p[2] = clamped(b);
            p[3] = 255;
        }
        scaler.addRow(y, rgba.data(), width);
    }
    result.image = scaler.result();
    // Not complete either when all scans ended well but did not bring every row of every
    // component.
    result.complete = !damaged && rows == height;
    return result;
}

JpegStream::JpegStream() = default;
JpegStream::~JpegStream() = default;

bool JpegStream::isJpeg(const QByteArray &head)
{
    // The third byte is the start of the marker after Soi. The casts matter where char is signed,
    // as 0xff would be -1 there.
    return head.size() >= 3 && uchar(head[0]) == 0xff && uchar(head[1]) == Soi
        && uchar(head[2]) == 0xff;
}

bool JpegStream::open(QIODevice *device)
{
    d = std::make_unique<Decoder>(device);
    // Two calls in order: the first takes 0xff, the second the code after it.
    if (d->in.byte() != 0xff || d->in.byte() != Soi)
        return false;
    for (;;) {
        const int marker = d->nextMarker();
        if (marker < 0)
            return false;
        switch (d->handle(marker)) {
        case Step::Next:
            break;
        case Step::ScanFollows:
            // Known as soon as the first scan is: a progressive file, or one whose first scan
            // lacks a component, spreads the picture's data over several scans.
            d->wholePicture = d->progressive || d->scan.count < int(d->components.size());
            return true;
        // The picture ended or broke before a scan, so there is nothing to show.
        case Step::End:
        case Step::Bad:
            return false;
        }
    }
}

QSize JpegStream::ownSize() const
{
    return d ? d->own : QSize();
}

bool JpegStream::holdsWholePicture() const
{
    return d && d->wholePicture;
}

QSize JpegStream::eighthSize() const
{
    return d ? QSize((d->own.width() + 7) / 8, (d->own.height() + 7) / 8) : QSize();
}

PictureStream::Result JpegStream::read(QSize target)
{
    PictureStream::Result result;
    // The data holds no detail beyond the eighth size, so a larger target is refused with an empty
    // result, as is a stream without a frame.
    if (!d || !d->frame || target.isEmpty() || target.width() > eighthSize().width()
        || target.height() > eighthSize().height())
        return result;
    // Zeros are needed at the start, as refining scans set bits in what is there and blocks
    // without data count as mid-grey.
    for (Component &c : d->components)
        c.dc.assign(size_t(c.planeW) * size_t(c.planeH), 0);
    bool ended = false;
    for (bool scanning = true; scanning;) {
        if (d->progressive && d->scan.ss > 0) {
            // An AC scan: passed over, restart markers and all.
            d->pendingMarker = d->in.nextMarker(true);
        } else {
            d->decodeScan();
        }
        // Takes in the tables between scans up to the next scan or the end. After a broken scan it
        // also finds the way past the data left over, as stray restart markers give Next.
        for (int marker = d->nextMarker();; marker = d->nextMarker()) {
            const Step step = marker < 0 ? Step::Bad : d->handle(marker);
            if (step == Step::Next)
                continue;
            ended = step == Step::End;
            scanning = step == Step::ScanFollows;
            break;
        }
    }
    // Only an Eoi marker is a proper end. Otherwise the picture is made from what was read and
    // marked as damaged.
    if (!ended)
        d->damaged = true;
    return d->picture(target);
}
