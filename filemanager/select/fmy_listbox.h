#pragma once

#include "folderreader.h"
#include "listrows.h"
#include "typeicons.h"
#include "util_listbox.h"

#include <QList>
#include <QPixmap>
#include <QStringList>

// A row of a list that ticks rows: no text of its own, the tick lives here.
class FMy_ListBoxItem : public UTIL_ListBoxItem {
public:
    explicit FMy_ListBoxItem(UTIL_ListBox *listBox);

    bool ticked() const { return m_ticked; }
    void setTicked(bool on) { m_ticked = on; }

private:
    bool m_ticked = false;
};

// The rows of one folder, each with a check box, its type icon and its name. Ticks and
// folder flags come from the rows themselves: painting asks the file system nothing when
// the listing gave the flags.
class FMy_ListBox : public UTIL_ListBox {
    Q_OBJECT
public:
    explicit FMy_ListBox(QWidget *parent);

    // Replaces the rows, all unticked: one per name, whatever characters it holds; empty
    // names give no row. dirs says for each name whether it is a folder.
    void stext(const QStringList &names, const QList<bool> &dirs = {});
    void Idir(const QString &dir); // the folder's absolute path, for painting
    QString Istr(int i) const; // name of row i, "" when there is none

    bool itemChecked(int i) const;
    void NitemChecked(int i, bool on); // sets the tick of row i and repaints it
    void FitemChecked(int i); // inverts the tick of row i and repaints it
    // Every row at once with a single repaint: ticked, unticked or inverted.
    void setAllChecked(bool on);
    void invertAll();

    const QStringList &names() const { return m_rows.names(); }
    const QString &dirPath() const { return m_dir; }

public slots:
    void doItemClicked(UTIL_ListBoxItem *item); // a tap inverts the tapped row
    QPixmap Wico(const QString &name) const;
    QPixmap Dico(QString name) const;

    // While on, the empty list shows a line saying that the folder is being read.
    void setReading(bool on) { m_readingLine.set(viewport(), on); }
    bool reading() const { return m_readingLine.on(); }

protected:
    // A new unticked row at the end; lists of other row classes make their own.
    virtual FMy_ListBoxItem *newRow();
    void paintCell(QPainter *p, int row, int column) override;
    void paintEvent(QPaintEvent *e) override;
    bool isDirRow(int row) const { return m_rows.isDir(row, m_dir); }
    const TypeIcons &icons() const { return m_icons; }

private:
    FMy_ListBoxItem *row(int i) const;

    TypeIcons m_icons;
    ListRows m_rows;
    QString m_dir;
    ReadingLine m_readingLine {58};
};
