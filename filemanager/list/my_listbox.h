#pragma once

#include "res_icon_reader.h"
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

    // Replaces the rows: one row per name, whatever characters it holds.
    void stext(const QStringList &names);
    QString Istr() const; // name of the current row, "" when none
    void Idir(const QString &path);

    const QStringList &names() const { return m_names; }
    const QString &dirPath() const { return m_dir; }

    // The timer started on a press and stopped on the release (long press).
    void setPressTimer(QTimer *timer) { m_pressTimer = timer; }

    // Icons of the list variants' check boxes.
    QPixmap tickedIcon() const { return m_boxOn; }
    QPixmap untickedIcon() const { return m_boxOff; }

public slots:
    QPixmap Wico(const QString &name) const;
    QPixmap Dico(QString name) const;

protected:
    void paintCell(QPainter *p, int row, int column) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    RES_ICON_Reader m_reader;
    QPixmap m_game, m_image, m_video, m_audio, m_file, m_folder, m_card, m_boxOn, m_boxOff;
    QStringList m_names;
    QString m_dir;
    QTimer *m_pressTimer = nullptr;
};
