/*
 * Shrinks a picture by averaging the source pixels that fall on each target pixel. The constructor
 * works out the target column and row of each source column and row, addRow adds pixels to running
 * sums, and result divides the sums into an image. Since addRow only adds, the order of the rows
 * does not matter, and result can be called before all have arrived.
 */
#include "boxscaler.h"

namespace {

// For each of n source positions the target position that covers it (target positions
// cover equal shares of the source), and how many source positions each target covers.
void mapAxis(int n, int targetN, std::vector<int> &to, std::vector<quint32> &box)
{
    to.resize(size_t(n));
    box.assign(size_t(targetN), 0);
    for (int i = 0; i < n; ++i) {
        // Five positions onto two give 0, 0, 0, 1, 1, so the boxes are 3 and 2 wide. The product
        // is taken in 64 bits to avoid overflow.
        const int t = int(qint64(i) * targetN / n);
        to[size_t(i)] = t;
        ++box[size_t(t)];
    }
}

} // namespace

BoxScaler::BoxScaler(QSize source, QSize target) : m_source(source), m_target(target)
{
    mapAxis(source.width(), target.width(), m_column, m_boxWidth);
    mapAxis(source.height(), target.height(), m_row, m_boxHeight);
    const size_t pixels = size_t(target.width()) * size_t(target.height());
    m_sums.assign(pixels * 4, 0);
    m_counts.assign(pixels, 0);
}

void BoxScaler::addRow(int y, const uchar *rgba, int count, int x, int step)
{
    if (y < 0 || y >= m_source.height())
        return;
    const size_t rowStart = size_t(m_row[size_t(y)]) * size_t(m_target.width());
    // Pixels past the right edge are dropped; x must not start negative.
    for (int i = 0; i < count && x < m_source.width(); ++i, x += step, rgba += 4) {
        const size_t at = rowStart + size_t(m_column[size_t(x)]);
        const quint32 a = rgba[3];
        // Weighting by alpha keeps the colour of transparent pixels out of the average. At up to
        // 255 * 255 per pixel, 32 bits would overflow after about 66,000 pixels.
        quint64 *sum = &m_sums[at * 4];
        sum[0] += quint64(rgba[0]) * a;
        sum[1] += quint64(rgba[1]) * a;
        sum[2] += quint64(rgba[2]) * a;
        sum[3] += a;
        ++m_counts[at];
    }
}

QImage BoxScaler::result() const
{
    QImage image(m_target, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    for (int ty = 0; ty < m_target.height(); ++ty) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(ty));
        for (int tx = 0; tx < m_target.width(); ++tx) {
            const size_t at = size_t(ty) * size_t(m_target.width()) + size_t(tx);
            // Divides by the pixels that arrived, not by the box size, so a partly filled box is
            // not darkened.
            const quint64 n = m_counts[at];
            if (n == 0) {
                line[tx] = 0;
                continue;
            }
            const quint64 *sum = &m_sums[at * 4];
            // Premultiplied: each colour times alpha over 255, averaged and rounded.
            const auto channel = [n](quint64 s, quint64 d) { return uint((s + d / 2) / d); };
            // An opaque pixel of red 200 and a transparent one give red (51000 + 255) / 510 = 100
            // and alpha (255 + 1) / 2 = 128.
            line[tx] = qRgba(channel(sum[0], n * 255), channel(sum[1], n * 255),
                             channel(sum[2], n * 255), channel(sum[3], n));
        }
    }
    return image;
}
