#pragma once

#include <QProxyStyle>

// The programs' one look on every platform: Qt's Fusion style, with its tall scroll bars
// painted strip by strip. Qt's raster engine hands a gradient fill of about a hundred rows or
// more to a pool of helper threads; for a bar 12 pixels wide, starting those threads costs
// more than the fill (about a tenth of a program's start-up here, more on a phone's slow
// cores). Each strip is painted whole on an image of its own and copied, so the pixels are
// exactly Fusion's (a clip would not do: Fusion's edge lines come out differently clipped).
class PhoneStyle : public QProxyStyle {
public:
    PhoneStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;

    // The tallest strip that the raster engine fills on the calling thread.
    static constexpr int StripRows = 64;
};
