/*
 * Turns GIF records into composed frames at the size they are shown. open() reads the header, asks
 * for the target size and maps source columns and rows to target ones. After that next() runs
 * three steps in a fixed order: nextImageRecord() reads up to an image and keeps the values of its
 * control extension, dispose() undoes the frame before on m_canvas, and decodeImage() adds the new
 * pixels and copies the canvas out. hasNext() takes the first of these steps ahead of time, and
 * m_imagePending keeps it from being taken twice.
 */
#include "gifstream.h"

#include "fs.h"

#include <QFile>
#include <QRect>
#include <cstring>
#include <gif_lib.h>

namespace {

// giflib's read callback: the device comes back through UserData, where DGifOpen() put it. A read
// error (-1) is passed on as 0 bytes, which giflib sees as a short read.
int readData(GifFileType *gif, GifByteType *data, int length)
{
    auto *device = static_cast<QIODevice *>(gif->UserData);
    const qint64 got = device->read(reinterpret_cast<char *>(data), length);
    return got < 0 ? 0 : int(got);
}

// Fills to with the target cell of each source cell and box with the number of source cells in
// each target cell. For n = 10 and targetN = 4, to is 0 0 0 1 1 2 2 2 3 3 and box is 3 2 3 2, so
// box always adds up to n.
void mapAxis(int n, int targetN, std::vector<int> &to, std::vector<int> &box)
{
    to.resize(size_t(n));
    box.assign(size_t(targetN), 0);
    for (int i = 0; i < n; ++i) {
        // Multiplied in 64 bits, since i * targetN can pass the range of int for large pictures.
        to[size_t(i)] = int(qint64(i) * targetN / n);
        ++box[size_t(to[size_t(i)])];
    }
}

constexpr int NoDisposal = DISPOSAL_UNSPECIFIED;

// Browsers show a frame without a delay, or with a very short one, for a tenth of a second.
int delayOf(int hundredths)
{
    // The file counts in hundredths of a second: 0 and 1 give 100 ms, 2 gives 20 ms.
    return hundredths < 2 ? 100 : hundredths * 10;
}

} // namespace

GifStream::GifStream() = default;

GifStream::~GifStream()
{
    close();
}

bool GifStream::isGif(const QByteArray &head)
{
    return head.startsWith("GIF87a") || head.startsWith("GIF89a");
}

bool GifStream::open(QIODevice *device, const Fit &fit)
{
    m_device = device;
    if (!begin())
        return false;
    // fit can be asked only now, as begin() has just read the picture's own size into m_own.
    m_target = fit(m_own);
    if (m_target.isEmpty())
        return false;
    mapAxis(m_own.width(), m_target.width(), m_column, m_boxWidth);
    mapAxis(m_own.height(), m_target.height(), m_row, m_boxHeight);
    // Four floats a pixel, all zero, so the first frame is laid over full transparency.
    m_canvas.assign(size_t(m_target.width()) * size_t(m_target.height()) * 4, 0.0f);
    return true;
}

bool GifStream::open(const QString &path, QSize target)
{
    m_file = std::make_unique<QFile>();
    if (!Fs::openRegularFile(*m_file, path))
        return false;
    // The file belongs to the stream here, which is what rewind() relies on. The size is fixed
    // already, so the picture's own size is ignored.
    return open(m_file.get(), [target](QSize) { return target; });
}

// Starts giflib at the device's current position, which must be the start of the GIF. The canvas
// and the axis maps are left alone; open() and rewind() see to them.
bool GifStream::begin()
{
    close();
    int error = 0;
    m_gif = DGifOpen(m_device, readData, &error);
    if (!m_gif || m_gif->SWidth <= 0 || m_gif->SHeight <= 0)
        return false;
    m_own = QSize(m_gif->SWidth, m_gif->SHeight);
    m_imagePending = false;
    m_disposal = NoDisposal;
    m_delay = 0;
    m_transparent = -1;
    // With no disposal noted, the first dispose() leaves the canvas as it is, and a canvas saved
    // in an earlier run is not brought back.
    m_lastDisposal = NoDisposal;
    m_lastRect = QRect();
    return true;
}

void GifStream::close()
{
    if (m_gif) {
        int error = 0;
        DGifCloseFile(m_gif, &error);
        m_gif = nullptr;
    }
}

bool GifStream::rewind()
{
    // m_file is null for a stream opened on a caller's device, so that one cannot rewind. The seek
    // has to come before begin(), which reads the header again at once.
    if (!m_file || !m_file->seek(0) || !begin() || QSize(m_gif->SWidth, m_gif->SHeight) != m_own)
        return false;
    std::fill(m_canvas.begin(), m_canvas.end(), 0.0f);
    return true;
}

bool GifStream::nextImageRecord()
{
    // The image met earlier has not been read yet; asking giflib for another record here would
    // lose its place.
    if (m_imagePending)
        return true;
    if (!m_gif)
        return false;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(m_gif, &type) == GIF_ERROR)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            m_imagePending = true;
            return true;
        }
        if (type != EXTENSION_RECORD_TYPE)
            return false; // the end, or a record that is none
        int code = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(m_gif, &code, &block) == GIF_ERROR)
            return false;
        // block[0] is the length of the sub-block and its data starts at block[1]; a graphics
        // control block has 4 bytes of data.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
            GraphicsControlBlock control;
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                // Kept until decodeImage() takes them, because the extension comes before the
                // image it describes.
                m_disposal = control.DisposalMode;
                m_delay = control.DelayTime;
                m_transparent = control.TransparentColor;
            }
        }
        // The remaining sub-blocks must be read to their end, where block becomes null, before
        // giflib can find the next record.
        while (block) {
            if (DGifGetExtensionNext(m_gif, &block) == GIF_ERROR)
                return false;
        }
    }
}

bool GifStream::hasNext()
{
    return nextImageRecord();
}

bool GifStream::next(Frame *frame)
{
    // Checked before anything is disposed of: at the end of the file the last frame stays on the
    // canvas.
    if (!nextImageRecord())
        return false;
    m_imagePending = false;
    // Has to precede decodeImage(), which may save the canvas and then draws on it.
    dispose();
    return decodeImage(frame);
}

// For every target pixel that source covers in part, apply(at, keep) with the share of
// its box outside source.
void GifStream::weigh(const QRect &source, const std::function<void(size_t, float)> &apply)
{
    // m_column and m_row cover the picture's own area alone, so parts of a frame outside it must
    // be cut off before the look-ups.
    const QRect clipped = source & QRect(QPoint(0, 0), m_own);
    if (clipped.isEmpty())
        return;
    const int tx0 = m_column[size_t(clipped.left())], tx1 = m_column[size_t(clipped.right())];
    const int ty0 = m_row[size_t(clipped.top())], ty1 = m_row[size_t(clipped.bottom())];
    std::vector<int> across(size_t(tx1 - tx0 + 1), 0), down(size_t(ty1 - ty0 + 1), 0);
    // Counts the source columns of the rectangle in each target column. With 10 columns shown as
    // 4, source columns 1 to 3 give 2 in target column 0 and 1 in column 1, of boxes 3 and 2 wide:
    // at full height the shares kept are 1/3 and 1/2.
    for (int x = clipped.left(); x <= clipped.right(); ++x)
        ++across[size_t(m_column[size_t(x)] - tx0)];
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        ++down[size_t(m_row[size_t(y)] - ty0)];
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            const float box = float(m_boxWidth[size_t(tx)]) * float(m_boxHeight[size_t(ty)]);
            const float covered = float(across[size_t(tx - tx0)]) * float(down[size_t(ty - ty0)]);
            apply(size_t(ty) * size_t(m_target.width()) + size_t(tx), (box - covered) / box);
        }
    }
}

// What the frame shown asked to be done before the next: clear its place, or take it back.
void GifStream::dispose()
{
    if (m_lastDisposal == DISPOSE_BACKGROUND) {
        // Goes back to the canvas under the frame first, so that its opaque pixels leave no trace
        // at the edges, where the rectangle covers a box in part.
        if (m_saved.size() == m_canvas.size())
            m_canvas = m_saved;
        // Colour and alpha shrink alike, as the canvas is premultiplied: a fully covered pixel
        // becomes 0, one with keep 0.25 goes from 200 to 50.
        weigh(m_lastRect, [this](size_t at, float keep) {
            for (int c = 0; c < 4; ++c)
                m_canvas[at * 4 + size_t(c)] *= keep;
        });
    } else if (m_lastDisposal == DISPOSE_PREVIOUS && m_saved.size() == m_canvas.size()) {
        m_canvas = m_saved;
    }
}

bool GifStream::decodeImage(Frame *frame)
{
    if (DGifGetImageDesc(m_gif) == GIF_ERROR)
        return false;
    const GifImageDesc &desc = m_gif->Image;
    const QRect rect(desc.Left, desc.Top, desc.Width, desc.Height);
    const int disposal = m_disposal;
    const int transparent = m_transparent;
    frame->delayMs = delayOf(m_delay);
    m_disposal = NoDisposal; // a control extension holds for one frame only
    m_delay = 0;
    m_transparent = -1;
    // Disposed to the frame before, or to nothing where it lies: the canvas before it is
    // kept, since shrunk the frame's pixels cannot be told from the ones it covered.
    if (disposal == DISPOSE_PREVIOUS || disposal == DISPOSE_BACKGROUND)
        m_saved = m_canvas;

    // The frame's own colour table goes before the global one. With neither, its pixels are read
    // but none is drawn.
    const ColorMapObject *colours = desc.ColorMap ? desc.ColorMap : m_gif->SColorMap;
    const QRect visible = rect & QRect(QPoint(0, 0), m_own);
    // The frame's opaque pixels, summed for each target pixel they fall in.
    const int tx0 = visible.isEmpty() ? 0 : m_column[size_t(visible.left())];
    const int ty0 = visible.isEmpty() ? 0 : m_row[size_t(visible.top())];
    // Both ends are inclusive, hence the + 1. The sums need room just for the target pixels the
    // frame touches, not for the whole canvas.
    const int tw = visible.isEmpty() ? 0 : m_column[size_t(visible.right())] - tx0 + 1;
    const int th = visible.isEmpty() ? 0 : m_row[size_t(visible.bottom())] - ty0 + 1;
    std::vector<float> sums(size_t(tw) * size_t(th) * 3, 0.0f);
    std::vector<float> counts(size_t(tw) * size_t(th), 0.0f);
    std::vector<GifPixelType> line(size_t(qMax(1, desc.Width)));

    // Interlaced frames send every eighth row from 0, every eighth from 4, every fourth
    // from 2, then every second from 1.
    std::vector<int> rows;
    rows.reserve(size_t(qMax(0, desc.Height)));
    if (desc.Interlace) {
        static const int starts[4] = {0, 4, 2, 1};
        static const int steps[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int r = starts[pass]; r < desc.Height; r += steps[pass])
                rows.push_back(r);
    } else {
        for (int r = 0; r < desc.Height; ++r)
            rows.push_back(r);
    }
    frame->complete = true;
    for (const int rowInFrame : rows) {
        // Rows outside the picture are decoded too, since the compressed data runs on from row to
        // row. When it breaks, the rows already summed are still drawn.
        if (DGifGetLine(m_gif, line.data(), desc.Width) == GIF_ERROR) {
            frame->complete = false;
            break;
        }
        const int y = desc.Top + rowInFrame;
        if (y < visible.top() || y > visible.bottom())
            continue;
        const size_t rowAt = size_t(m_row[size_t(y)] - ty0) * size_t(tw);
        for (int x = visible.left(); x <= visible.right(); ++x) {
            const int index = line[size_t(x - desc.Left)];
            // An index past the colour table counts as transparent.
            if (index == transparent || !colours || index >= colours->ColorCount)
                continue;
            const GifColorType &c = colours->Colors[index];
            const size_t at = rowAt + size_t(m_column[size_t(x)] - tx0);
            sums[at * 3] += c.Red;
            sums[at * 3 + 1] += c.Green;
            sums[at * 3 + 2] += c.Blue;
            counts[at] += 1.0f;
        }
    }
    // Each target pixel keeps what the opaque pixels of the frame do not cover of its box.
    for (int ty = 0; ty < th; ++ty) {
        for (int tx = 0; tx < tw; ++tx) {
            const size_t local = size_t(ty) * size_t(tw) + size_t(tx);
            if (counts[local] == 0)
                continue;
            const float box
                = float(m_boxWidth[size_t(tx0 + tx)]) * float(m_boxHeight[size_t(ty0 + ty)]);
            const float keep = (box - counts[local]) / box;
            // A box of 4 with three red pixels has keep 0.25 and a red sum of 765: over opaque
            // white, red becomes 63.75 + 191.25 = 255 and green 63.75, while alpha stays 255.
            float *pixel
                = &m_canvas[(size_t(ty0 + ty) * size_t(m_target.width()) + size_t(tx0 + tx)) * 4];
            for (int c = 0; c < 3; ++c)
                pixel[c] = pixel[c] * keep + sums[local * 3 + size_t(c)] / box;
            pixel[3] = pixel[3] * keep + 255.0f * counts[local] / box;
        }
    }
    m_lastDisposal = disposal;
    // Kept uncut; weigh() cuts it to the picture.
    m_lastRect = rect;

    QImage image(m_target, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return false;
    for (int ty = 0; ty < m_target.height(); ++ty) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(ty));
        const float *pixel = &m_canvas[size_t(ty) * size_t(m_target.width()) * 4];
        for (int tx = 0; tx < m_target.width(); ++tx, pixel += 4) {
            // Adding a half rounds to the nearest value, and the bounds catch float sums that
            // drift past 0 or 255.
            const auto channel = [](float v) { return int(qBound(0.0f, v + 0.5f, 255.0f)); };
            out[tx]
                = qRgba(channel(pixel[0]), channel(pixel[1]), channel(pixel[2]), channel(pixel[3]));
        }
    }
    frame->image = image;
    return true;
}
