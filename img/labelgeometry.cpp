#include "labelgeometry.h"

#include <QtGlobal>

namespace {

// The label's box on the 240 x 320 screen: 235 x 315, centred on 117, 157.
constexpr int BoxW = 235;
constexpr int BoxH = 315;
constexpr int MidX = 117;
constexpr int MidY = 157;

// A very long, thin picture keeps at least one pixel across.
int heightAtBoxWidth(int w, int h)
{
    return qMax(1, int((double(BoxW) / w) * h));
}

int widthAtBoxHeight(int w, int h)
{
    return qMax(1, int((double(BoxH) / h) * w));
}

LabelPlacement fitBoxWidth(int w, int h)
{
    const int h1 = heightAtBoxWidth(w, h);
    return {QRect(MidX - BoxW / 2, MidY - h1 / 2, BoxW, h1), QSize(BoxW, h1)};
}

LabelPlacement fitBoxHeight(int w, int h)
{
    const int w1 = widthAtBoxHeight(w, h);
    return {QRect(MidX - w1 / 2, 0, w1, BoxH), QSize(w1, BoxH)};
}

// Whole picture into the 235 x 315 box, by its width or, for a tall one, by its height.
LabelPlacement fitBox(int w, int h)
{
    if (h > w && widthAtBoxHeight(w, h) <= BoxW)
        return fitBoxHeight(w, h);
    return fitBoxWidth(w, h);
}

} // namespace

LabelPlacement LabelGeometry::place(int w, int h, int angle, const QSize &window)
{
    if (w <= 0 || h <= 0)
        return {QRect(MidX, MidY, 0, 0), QSize(0, 0)};
    if (angle == 90 || angle == 270)
        return quarter(w, h, window);
    return upright(w, h, angle);
}

LabelPlacement LabelGeometry::upright(int w, int h, int angle)
{
    if (w > 240 || h > 320)
        return fitBox(w, h);
    if (angle != 0 && h > w && h > 240) {
        // Half and full turns take a taller label for a picture higher than 240; a picture
        // higher than that label is fitted into it, a lower one keeps its size.
        const LabelPlacement tall = fitBoxHeight(w, h);
        return {tall.label, h > BoxH ? tall.picture : QSize(w, h)};
    }
    // Centred on the label's box; a picture as wide or high as the screen itself would
    // stand a few pixels off it, so it is moved back onto the screen, never scaled.
    const int x = qBound(0, MidX - w / 2, 240 - w);
    const int y = qBound(0, MidY - h / 2, 320 - h);
    return {QRect(x, y, w, h), QSize(w, h)};
}

LabelPlacement LabelGeometry::quarter(int w, int h, const QSize &window)
{
    // Turned, the picture stands h wide and w high, centred on the window.
    const int W = window.width();
    const int H = window.height();
    int tw = h;
    int th = w;
    if (tw > W || th > H) {
        if (qint64(tw) * H > qint64(th) * W) {
            th = qMax(1, int((double(W) / tw) * th));
            tw = W;
        } else {
            tw = qMax(1, int((double(H) / th) * tw));
            th = H;
        }
    }
    return {QRect(W / 2 - tw / 2, H / 2 - th / 2, tw, th), QSize(th, tw)};
}
