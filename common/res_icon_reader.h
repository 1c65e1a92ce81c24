#pragma once

#include <QPixmap>
#include <QString>

// Icons by the phone's resource names ("Dialog_Exclamatory_Mark.gif", "CST_Menu", ...).
// A name is looked up in the desktop's icon theme first, then among our own drawings in
// common/icons (the resource name without its extension), which the build renders at 16, 20
// and 32 pixels; other sizes are scaled from the largest. Unknown names give a neutral
// drawing, never a null pixmap.
class RES_ICON_Reader {
public:
    RES_ICON_Reader() = default;
    QPixmap getIcon(const QString &name, int size = 0) const; // size 0: the icon's own size

    static int defaultSize(const QString &name); // 16 for list icons, 20 for soft keys, 32 else
};
