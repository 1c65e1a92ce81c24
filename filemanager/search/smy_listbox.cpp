#include "smy_listbox.h"

#include "filename.h"

#include <QPainter>

SMy_ListBox::SMy_ListBox(QWidget *parent) : FMy_ListBox(parent)
{
    // A tap opens a hit or ticks it, by the window's mode: the window decides, not the list.
    disconnect(this, &UTIL_ListBox::clicked, this, &FMy_ListBox::doItemClicked);
}

void SMy_ListBox::Bchecked(bool on)
{
    m_selectMode = on;
    viewport()->update();
}

FMy_ListBoxItem *SMy_ListBox::newRow()
{
    return new SMy_ListBoxItem(this);
}

void SMy_ListBox::paintCell(QPainter *p, int row, int column)
{
    UTIL_ListBox::paintCell(p, row, column);
    if (row < 0 || row >= count())
        return;
    const QString &name = names().at(row);
    p->drawPixmap(5, 0, Wico(name));
    if (m_selectMode) {
        p->drawPixmap(35, 3, icons().box(itemChecked(row)));
        drawRowText(p, 60, 19, FileName::display(name));
    } else {
        drawRowText(p, 32, 19, FileName::display(name));
    }
}
