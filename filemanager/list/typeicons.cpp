#include "typeicons.h"

TypeIcons::TypeIcons()
    : m_game(m_reader.getIcon(QStringLiteral("FMMS_File_Game_S.g"))),
      m_image(m_reader.getIcon(QStringLiteral("FMMS_File_Image_S.g"))),
      m_video(m_reader.getIcon(QStringLiteral("FMMS_File_Video_S.g"))),
      m_audio(m_reader.getIcon(QStringLiteral("FMMS_File_Audio_S.g"))),
      m_file(m_reader.getIcon(QStringLiteral("FMMS_Personal_File_S.g"))),
      m_folder(m_reader.getIcon(QStringLiteral("FMMS_Personal_Folder_S.g"))),
      m_card(m_reader.getIcon(QStringLiteral("FMMS_Personal_MMC_SD.g"))),
      m_boxOn(m_reader.getIcon(QStringLiteral("General_Selecte_Box_Selected.g"))),
      m_boxOff(m_reader.getIcon(QStringLiteral("General_Selecte_Box_Unselected.g")))
{
}

QPixmap TypeIcons::file(const QString &name) const
{
    const QString lower = name.toLower();
    const QStringView e3 = QStringView(lower).right(3);
    const QStringView e4 = QStringView(lower).right(4);
    const QStringView e5 = QStringView(lower).right(5);
    if (e4 == u".mp3" || e4 == u".wav" || e4 == u".wma")
        return m_audio;
    if (e4 == u".jar")
        return m_game;
    if (e4 == u".jpg" || e5 == u".jpeg" || e4 == u".gif" || e4 == u".png" || e4 == u".bmp")
        return m_image;
    if (e4 == u".wmv" || e4 == u".mp4" || e4 == u".3gp" || e3 == u".rm" || e5 == u".rmvb"
        || e4 == u".avi" || e4 == u".dat" || e4 == u".ram")
        return m_video;
    return m_file;
}

QPixmap TypeIcons::folder(const QString &name) const
{
    return name == QLatin1String("mmc") || name == QLatin1String("mmca1") ? m_card : m_folder;
}
