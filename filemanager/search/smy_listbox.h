#pragma once

#include "fmy_listbox.h"

// A row of the results list: its tick, kept while the list leaves and enters the select mode.
class SMy_ListBoxItem : public FMy_ListBoxItem {
public:
    using FMy_ListBoxItem::FMy_ListBoxItem;
};

// The list of hits: the ticking list of the multi-select window, with the check boxes shown
// only in the select mode. Hits are files, so a row shows its file icon, then (in the select
// mode) its box, then its name.
class SMy_ListBox : public FMy_ListBox {
    Q_OBJECT
public:
    explicit SMy_ListBox(QWidget *parent);

    bool Achecked() const { return m_selectMode; }
    // Shows or hides the check boxes; the ticks stay as they are.
    void Bchecked(bool on);

protected:
    FMy_ListBoxItem *newRow() override;
    void paintCell(QPainter *p, int row, int column) override;

private:
    bool m_selectMode = false;
};
