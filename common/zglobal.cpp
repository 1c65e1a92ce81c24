/*
 * Line height is the application font's line spacing plus 4 pixels.
 */
#include "zglobal.h"

#include <QApplication>
#include <QFontMetrics>

int ZGlobal::getLineHeight()
{
    return QFontMetrics(QApplication::font()).lineSpacing() + 4;
}
