#pragma once

#include "zmainwidget.h"

#include <QString>
#include <QStringList>

class QCheckBox;
class QPopupMenu;
class SMy_ListBox;
class UTIL_ListBoxItem;
class UTIL_PushButton;

// The search results: one row per hit, each hit in its own folder. A tap opens a hit by its
// type; from the menu the user ticks hits to copy, move or delete them, one command each.
// The window reports to the search form: "" (list the main window's folder again) or the
// folder the hits were copied to.
class F_File_8_N : public ZMainWidget {
    Q_OBJECT
public:
    // names[n] lies in folders[n].
    F_File_8_N(QWidget *parent, const QStringList &names, const QStringList &folders);

    SMy_ListBox *listBox() const { return m_list; }
    const QStringList &folders() const { return m_folders; }
    int pendingOperation() const { return pending; } // 0 none, 1 copy, 2 move, 3 delete

signals:
    void onNeedGUI(QString path);

public slots:
    void itemClicked(UTIL_ListBoxItem *item);
    void Open(); // the current row, as a tap on it
    void menuSelect(int id);
    void tfcheck();
    void wopen(); // "OK   ": the operation on the ticked hits
    void fclose(); // "Again ": back to the search form
    void wclose(); // the back button
    void showDialog(QString text);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void shell(const QString &name, const QString &folder);
    void leaveSelectMode();
    void placeWidgets();

    int idCopy = -1, idMove = -1, idDelete = -1;
    int pending = 0;
    UTIL_PushButton *m_menuBtn = nullptr;
    UTIL_PushButton *m_againBtn = nullptr;
    UTIL_PushButton *m_okBtn = nullptr;
    UTIL_PushButton *m_backBtn = nullptr;
    QCheckBox *m_check = nullptr;
    SMy_ListBox *m_list = nullptr;
    QStringList m_folders;
    QPopupMenu *m_menu = nullptr;
};
