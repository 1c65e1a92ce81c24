#pragma once

#include <QRect>
#include <QSize>

// Where the viewer's label goes for a picture of a given size, and at what size the picture
// is drawn into it. A picture that fits the screen keeps its own size; a larger one is
// scaled down, aspect ratio kept, into the label so that it is seen whole.
struct LabelPlacement {
    QRect label;
    QSize picture; // drawing size before turning; never larger than the picture itself
};

class LabelGeometry {
public:
    // w x h is the picture's own size (0 x 0 when it did not load); angle is 0 (unturned),
    // 90, 180, 270 or 360; window is the viewer's size, used by the quarter turns.
    static LabelPlacement place(int w, int h, int angle, const QSize &window);

private:
    static LabelPlacement upright(int w, int h, int angle);
    static LabelPlacement quarter(int w, int h, const QSize &window);
};
