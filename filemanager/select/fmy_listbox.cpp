/*
 * Keeps a list of file and folder names with a tick on each row. Names and folder flags live in
 * m_rows and ticks in the row items, matched by index alone, so stext replaces both together. Taps
 * and the owner's calls change the ticks, and paintCell draws each row from both sources.
 */
#include "fmy_listbox.h"

#include "filename.h"
#include "folderreader.h"

#include <QPainter>

FMy_ListBoxItem::FMy_ListBoxItem(UTIL_ListBox *listBox)
    : UTIL_ListBoxItem(listBox, QString(), false)
{
}

FMy_ListBox::FMy_ListBox(QWidget *parent) : UTIL_ListBox(QStringLiteral("ezx_util_list"), parent)
{
    connect(this, &UTIL_ListBox::clicked, this, &FMy_ListBox::doItemClicked);
}

void FMy_ListBox::stext(const QStringList &names, const QList<bool> &dirs)
{
    clear();
    m_rows.set(names, dirs);
    reserve(int(m_rows.size()));
    // One item per name keeps item i and name i in step. newRow is virtual, so a derived list can
    // supply its own row type, which must derive from FMy_ListBoxItem for the cast in row().
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        newRow();
}

FMy_ListBoxItem *FMy_ListBox::newRow()
{
    return new FMy_ListBoxItem(this);
}

void FMy_ListBox::Idir(const QString &dir)
{
    m_dir = dir;
}

QString FMy_ListBox::Istr(int i) const
{
    return m_rows.name(i);
}

FMy_ListBoxItem *FMy_ListBox::row(int i) const
{
    return static_cast<FMy_ListBoxItem *>(item(i)); // stext makes every row
}

bool FMy_ListBox::itemChecked(int i) const
{
    const FMy_ListBoxItem *r = row(i);
    // An index without a row counts as unticked.
    return r && r->ticked();
}

void FMy_ListBox::NitemChecked(int i, bool on)
{
    if (FMy_ListBoxItem *r = row(i)) {
        r->setTicked(on);
        updateItem(i);
    }
}

void FMy_ListBox::FitemChecked(int i)
{
    if (FMy_ListBoxItem *r = row(i)) {
        r->setTicked(!r->ticked());
        updateItem(i);
    }
}

void FMy_ListBox::setAllChecked(bool on)
{
    // The ticks are set directly and the viewport is updated once at the end, instead of once per
    // row.
    for (int i = 0, n = count(); i < n; ++i)
        row(i)->setTicked(on);
    viewport()->update();
}

void FMy_ListBox::invertAll()
{
    for (int i = 0, n = count(); i < n; ++i) {
        FMy_ListBoxItem *r = row(i);
        r->setTicked(!r->ticked());
    }
    viewport()->update();
}

void FMy_ListBox::doItemClicked(UTIL_ListBoxItem *item)
{
    const int i = index(item);
    // A negative index means there is no row to toggle.
    if (i >= 0)
        FitemChecked(i);
}

QPixmap FMy_ListBox::Wico(const QString &name) const
{
    return m_icons.file(name);
}

QPixmap FMy_ListBox::Dico(QString name) const
{
    return m_icons.folder(name);
}

void FMy_ListBox::paintCell(QPainter *p, int r, int column)
{
    UTIL_ListBox::paintCell(p, r, column);
    // Checked against the names, because at(r) below needs a valid index.
    if (r < 0 || r >= m_rows.size())
        return;
    const QString &name = m_rows.names().at(r);
    p->drawPixmap(25, 0, isDirRow(r) ? Dico(name) : Wico(name));
    p->drawPixmap(5, 3, m_icons.box(itemChecked(r)));
    // Only the drawn text goes through display(); Istr gives the name as stored.
    drawRowText(p, 58, 19, FileName::display(name));
}

void FMy_ListBox::paintEvent(QPaintEvent *e)
{
    UTIL_ListBox::paintEvent(e);
    // Painted after the base class so that the rows do not cover it.
    m_readingLine.paint(viewport());
}
