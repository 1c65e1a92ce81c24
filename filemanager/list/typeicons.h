#pragma once

#include "res_icon_reader.h"

#include <QPixmap>
#include <QString>

// The icon set of the file lists, loaded once per list: a row's icon by type and the two
// check boxes of the lists that tick rows.
class TypeIcons {
public:
    TypeIcons();

    // A file's icon by the end of its name (audio, game, picture, video, other).
    QPixmap file(const QString &name) const;
    // A folder's icon: the memory card's for "mmc" and "mmca1", the folder's otherwise.
    QPixmap folder(const QString &name) const;
    QPixmap box(bool ticked) const { return ticked ? m_boxOn : m_boxOff; }

private:
    RES_ICON_Reader m_reader;
    QPixmap m_game, m_image, m_video, m_audio, m_file, m_folder, m_card, m_boxOn, m_boxOff;
};
