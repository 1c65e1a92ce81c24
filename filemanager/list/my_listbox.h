#pragma once

#include "folderreader.h"
#include "listrows.h"
#include "typeicons.h"
#include "util_listbox.h"

#include <QPixmap>
#include <QStringList>

class QTimer;

// Ticks of the main window's press timer since the last press on a list (the long press).
extern int TN;

// A row of the file lists: no text of its own, everything is painted from the list's names.
class My_ListBoxItem : public UTIL_ListBoxItem {
public:
    explicit My_ListBoxItem(UTIL_ListBox *listBox);

    bool ticked() const { return m_ticked; }
    void setTicked(bool on) { m_ticked = on; }

private:
    bool m_ticked = false;
};

// The main window's folder list: one row per name, each painted with its type icon.
class My_ListBox : public UTIL_ListBox {
    Q_OBJECT
public:
    explicit My_ListBox(QWidget *parent);

    // Replaces the rows: one row per name, whatever characters it holds. dirs, when given,
    // says for each name whether it is a folder (as the listing found it); without it each
    // painted row asks the file system.
    void stext(const QStringList &names, const QList<bool> &dirs = {});
    QString Istr() const; // name of the current row, "" when none
    void Idir(const QString &path);

    const QStringList &names() const { return m_rows.names(); }
    const QString &dirPath() const { return m_dir; }

    // While on, the empty list shows a line saying that the folder is being read.
    void setReading(bool on) { m_readingLine.set(viewport(), on); }
    bool reading() const { return m_readingLine.on(); }

    // The timer started on a press and stopped on the release (long press).
    void setPressTimer(QTimer *timer) { m_pressTimer = timer; }

public slots:
    QPixmap Wico(const QString &name) const;
    QPixmap Dico(QString name) const;

protected:
    void paintCell(QPainter *p, int row, int column) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    TypeIcons m_icons;
    ListRows m_rows;
    QString m_dir;
    QTimer *m_pressTimer = nullptr;
    ReadingLine m_readingLine {32};
};
