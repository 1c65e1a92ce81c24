#pragma once

#include <QImage>
#include <QSize>
#include <QtGlobal>
#include <vector>

// Shrinks a picture while its rows arrive, in any order: every pixel of the picture is added
// to the pixel of the result that covers it (a box filter), so that the picture is never
// held at its own size. At the picture's own size the result is the picture itself.
class BoxScaler {
public:
    BoxScaler(QSize source, QSize target);

    QSize source() const { return m_source; }
    QSize target() const { return m_target; }
    int columnOf(int x) const { return m_column[size_t(x)]; }
    int rowOf(int y) const { return m_row[size_t(y)]; }
    // How many pixels of the picture the result's pixel tx, ty covers.
    quint32 boxSize(int tx, int ty) const
    {
        return m_boxWidth[size_t(tx)] * m_boxHeight[size_t(ty)];
    }

    // Adds count pixels of row y as red, green, blue and alpha bytes, the first at column x,
    // then every step-th (the columns of an interlaced pass).
    void addRow(int y, const uchar *rgba, int count, int x = 0, int step = 1);

    // The box averages, premultiplied; a pixel no row reached is transparent.
    QImage result() const;

private:
    QSize m_source;
    QSize m_target;
    std::vector<int> m_column; // the result's column of each column of the picture
    std::vector<int> m_row;
    std::vector<quint32> m_boxWidth;
    std::vector<quint32> m_boxHeight;
    // For each pixel of the result: red, green and blue times alpha, alpha, and the count.
    std::vector<quint64> m_sums;
    std::vector<quint32> m_counts;
};
