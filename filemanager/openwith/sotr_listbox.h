#pragma once

#include "appdatabase.h"
#include "res_icon_reader.h"
#include "util_listbox.h"

#include <QList>

// A row of the chooser; everything it shows comes from the list's entries.
class Sotr_ListBoxItem : public UTIL_ListBoxItem {
public:
    explicit Sotr_ListBoxItem(UTIL_ListBox *listBox) : UTIL_ListBoxItem(listBox) { }
};

// The chooser's list of programs: one row per entry, each with the same icon.
class Sotr_ListBox : public UTIL_ListBox {
    Q_OBJECT
public:
    Sotr_ListBox(QWidget *parent, unsigned int flags = 0);
    ~Sotr_ListBox() override;

    // Replaces the entries and gives each a row.
    void stext(const QList<OpenWithEntry> &entries);
    const QList<OpenWithEntry> &entries() const { return m_entries; }

    // The command that starts the current row's program: "0" for a program on the memory
    // card, which cannot be started from here; otherwise the program's path as one shell
    // word. "" when no row is current.
    QString Istr() const;

signals:
    // The centre key was pressed on a row.
    void chosen();

protected:
    void paintCell(QPainter *p, int row, int column) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QList<OpenWithEntry> m_entries;
    QString m_cardFolder; // where installed applications of the card live
    QString m_phoneFolder; // and those of the phone memory
    RES_ICON_Reader m_icons;
};
