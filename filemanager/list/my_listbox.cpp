/*
 * Paints a folder list from names held apart from the row objects, and times presses on it.
 * stext() fills the names and adds one blank row for each; paintCell() then looks up name and icon
 * by row number, so rows and names must keep the same order and count. A press starts the shared
 * timer and its release stops it.
 */
#include "my_listbox.h"

#include "filename.h"
#include "folderreader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

int TN = 0;

My_ListBoxItem::My_ListBoxItem(UTIL_ListBox *listBox) : UTIL_ListBoxItem(listBox, QString(), false)
{
}

My_ListBox::My_ListBox(QWidget *parent) : UTIL_ListBox(QStringLiteral("ezx_util_list"), parent) { }

void My_ListBox::stext(const QStringList &names, const QList<bool> &dirs)
{
    clear();
    m_rows.set(names, dirs);
    // Counted from m_rows, not names: set() drops empty names, so "a", "", "b" gives two rows.
    reserve(int(m_rows.size()));
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        new My_ListBoxItem(this);
}

QString My_ListBox::Istr() const
{
    const int row = currentItem();
    return m_rows.name(row);
}

void My_ListBox::Idir(const QString &path)
{
    m_dir = path;
}

QPixmap My_ListBox::Wico(const QString &name) const
{
    return m_icons.file(name);
}

QPixmap My_ListBox::Dico(QString name) const
{
    return m_icons.folder(name);
}

void My_ListBox::paintCell(QPainter *p, int row, int column)
{
    UTIL_ListBox::paintCell(p, row, column);
    if (row < 0 || row >= m_rows.size())
        return;
    const QString &name = m_rows.names().at(row);
    p->drawPixmap(5, 0, m_rows.isDir(row, m_dir) ? Dico(name) : Wico(name));
    // Only the painted text goes through display(); the icon and folder lookups need the name as
    // stored.
    drawRowText(p, 32, 19, FileName::display(name));
}

void My_ListBox::paintEvent(QPaintEvent *e)
{
    UTIL_ListBox::paintEvent(e);
    m_readingLine.paint(viewport());
}

void My_ListBox::mousePressEvent(QMouseEvent *e)
{
    UTIL_ListBox::mousePressEvent(e);
    // The second press of a double click is a press too: held, it is a long press.
    const bool press
        = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    // A press while the timer runs leaves the count alone. With 100 ms ticks, TN at 5 means about
    // half a second held.
    if (m_pressTimer && !m_pressTimer->isActive() && press) {
        TN = 0;
        m_pressTimer->start(100);
    }
}

void My_ListBox::mouseReleaseEvent(QMouseEvent *e)
{
    // The tap's action may run a dialog: the finger is up, so no long press may come over it.
    if (m_pressTimer && e->type() == QEvent::MouseButtonRelease)
        m_pressTimer->stop();
    UTIL_ListBox::mouseReleaseEvent(e);
}
