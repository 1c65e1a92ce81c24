#include "my_listbox.h"

#include "filename.h"
#include "fs.h"
#include "pathparts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

int TN = 0;

My_ListBoxItem::My_ListBoxItem(UTIL_ListBox *listBox) : UTIL_ListBoxItem(listBox, QString(), false)
{
}

My_ListBox::My_ListBox(QWidget *parent)
    : UTIL_ListBox(QStringLiteral("ezx_util_list"), parent),
      m_game(m_reader.getIcon(QStringLiteral("FMMS_File_Game_S.g"))),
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

void My_ListBox::stext(const QStringList &names)
{
    clear();
    // Empty names give no row; the list is shared, copied only when it holds one.
    m_names = names;
    m_names.removeAll(QString());
    reserve(int(m_names.size()));
    for (qsizetype i = 0; i < m_names.size(); ++i)
        new My_ListBoxItem(this);
}

QString My_ListBox::Istr() const
{
    const int row = currentItem();
    return row >= 0 && row < m_names.size() ? m_names.at(row) : QString();
}

void My_ListBox::Idir(const QString &path)
{
    m_dir = path;
}

QPixmap My_ListBox::Wico(const QString &name) const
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

QPixmap My_ListBox::Dico(QString name) const
{
    return name == QLatin1String("mmc") || name == QLatin1String("mmca1") ? m_card : m_folder;
}

void My_ListBox::paintCell(QPainter *p, int row, int column)
{
    UTIL_ListBox::paintCell(p, row, column);
    if (row < 0 || row >= m_names.size())
        return;
    const QString &name = m_names.at(row);
    p->drawPixmap(5, 0, Fs::isDir(PathParts::join(m_dir, name)) ? Dico(name) : Wico(name));
    p->drawText(32, 19, FileName::display(name));
}

void My_ListBox::mousePressEvent(QMouseEvent *e)
{
    UTIL_ListBox::mousePressEvent(e);
    if (m_pressTimer && !m_pressTimer->isActive() && e->type() == QEvent::MouseButtonPress) {
        TN = 0;
        m_pressTimer->start(100);
    }
}

void My_ListBox::mouseReleaseEvent(QMouseEvent *e)
{
    UTIL_ListBox::mouseReleaseEvent(e);
    if (m_pressTimer && e->type() == QEvent::MouseButtonRelease)
        m_pressTimer->stop();
}
