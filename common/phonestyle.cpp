#include "phonestyle.h"

#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>

PhoneStyle::PhoneStyle() : QProxyStyle(QStringLiteral("Fusion")) { }

void PhoneStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                    QPainter *painter, const QWidget *widget) const
{
    const QRect r = option->rect;
    // Strips only where they are pixel for pixel Fusion's: on a screen of one device pixel a
    // pixel (at 3 some of Fusion's scaled parts round differently).
    const bool plainPixels = painter->device() && painter->device()->devicePixelRatioF() == 1.0;
    if (control != CC_ScrollBar || r.height() <= StripRows || !plainPixels) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    for (int top = r.top(); top <= r.bottom(); top += StripRows) {
        const int rows = std::min(StripRows, r.bottom() + 1 - top);
        QImage strip(r.width(), rows, QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        {
            QPainter p(&strip);
            p.translate(-r.left(), -top);
            QProxyStyle::drawComplexControl(control, option, &p, widget);
        }
        painter->drawImage(QPoint(r.left(), top), strip);
    }
}
