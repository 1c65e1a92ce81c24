/*
 * Picks the icon for a row from its name alone, without opening the file. file() goes by the
 * ending and folder() by the whole name; both get the pixmap from icon(), which loads each one on
 * first use and keeps it.
 */
#include "typeicons.h"

const QPixmap &TypeIcons::icon(Role role) const
{
    // Indexed by role, so the order must match the Role values.
    static const char *const names[Roles] = {"FMMS_File_Game_S.g",
                                             "FMMS_File_Image_S.g",
                                             "FMMS_File_Video_S.g",
                                             "FMMS_File_Audio_S.g",
                                             "FMMS_Personal_File_S.g",
                                             "FMMS_Personal_Folder_S.g",
                                             "FMMS_Personal_MMC_SD.g",
                                             "General_Selecte_Box_Selected.g",
                                             "General_Selecte_Box_Unselected.g"};
    // A flag, not a test of the pixmap: an icon that came back empty is not read again at each
    // paint.
    if (!m_loaded[role]) {
        m_icons[role] = m_reader.getIcon(QString::fromLatin1(names[role]));
        m_loaded[role] = true;
    }
    return m_icons[role];
}

QPixmap TypeIcons::file(const QString &name) const
{
    // Must outlive the views below, which point into it. "A.JPG" gives ".jpg".
    const QString lower = name.toLower();
    const QStringView e3 = QStringView(lower).right(3);
    const QStringView e4 = QStringView(lower).right(4);
    const QStringView e5 = QStringView(lower).right(5);
    if (e4 == u".mp3" || e4 == u".wav" || e4 == u".wma")
        return icon(Audio);
    if (e4 == u".jar")
        return icon(Game);
    if (e4 == u".jpg" || e5 == u".jpeg" || e4 == u".gif" || e4 == u".png" || e4 == u".bmp")
        return icon(Image);
    if (e4 == u".wmv" || e4 == u".mp4" || e4 == u".3gp" || e3 == u".rm" || e5 == u".rmvb"
        || e4 == u".avi" || e4 == u".dat" || e4 == u".ram")
        return icon(Video);
    return icon(File);
}

QPixmap TypeIcons::folder(const QString &name) const
{
    // Exact match, case included: "MMC" gets the plain folder icon.
    return name == QLatin1String("mmc") || name == QLatin1String("mmca1") ? icon(Card)
                                                                          : icon(Folder);
}
