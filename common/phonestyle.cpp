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
    if (control != CC_ScrollBar || r.height() <= StripRows) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    for (int top = r.top(); top <= r.bottom(); top += StripRows) {
        const int rows = std::min(StripRows, r.bottom() + 1 - top);
        QImage strip(QSize(r.width(), rows) * dpr, QImage::Format_ARGB32_Premultiplied);
        strip.setDevicePixelRatio(dpr);
        strip.fill(Qt::transparent);
        {
            QPainter p(&strip);
            p.translate(-r.left(), -top);
            QProxyStyle::drawComplexControl(control, option, &p, widget);
        }
        painter->drawImage(QPoint(r.left(), top), strip);
    }
}
