#pragma once

#include "res_icon_reader.h"

#include <QPixmap>
#include <QString>

// The icon set of the file lists: a row's icon by type and the two check boxes of the lists
// that tick rows. Each is loaded once, when a row first needs it, so that a list's first
// screen waits only for the icons it shows.
class TypeIcons {
public:
    // A file's icon by the end of its name (audio, game, picture, video, other).
    QPixmap file(const QString &name) const;
    // A folder's icon: the memory card's for "mmc" and "mmca1", the folder's otherwise.
    QPixmap folder(const QString &name) const;
    QPixmap box(bool ticked) const { return icon(ticked ? BoxOn : BoxOff); }

private:
    enum Role { Game, Image, Video, Audio, File, Folder, Card, BoxOn, BoxOff, Roles };
    const QPixmap &icon(Role role) const;

    RES_ICON_Reader m_reader;
    mutable QPixmap m_icons[Roles];
    mutable bool m_loaded[Roles] = {};
};
