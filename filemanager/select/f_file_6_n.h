#pragma once

#include "dirlister.h"
#include "zmainwidget.h"

#include <QString>
#include <QStringList>

class FMy_ListBox;
class QCheckBox;
class QPopupMenu;
class UTIL_CST;

// The multi-select window: the entries of one folder with check boxes. The user ticks rows
// and confirms; the window hands back the ticked entries' full paths with the operation it
// was given (1 copy, 2 move, 3 delete), which it never looks at itself.
class FolderReader;

class F_File_6_N : public ZMainWidget {
    Q_OBJECT
public:
    F_File_6_N(QWidget *parent, const QString &title, const QString &path, int mode);

    FMy_ListBox *listBox() const { return m_list; }
    int mode() const { return m_mode; }

signals:
    // The ticked rows' full paths in row order, one entry each, and the operation.
    void onNeedGUI(QStringList paths, int mode);

public slots:
    void tfcheck(); // the "FCheck" box: ticks every row when on, unticks every row when off
    void menuSelect(int id);
    void Open(); // toggles the current row
    void WFile(); // confirms: closes the window and reports the ticked paths

    // True while a folder that takes long is being read off the window's thread.
    bool isReading() const;

private:
    void FqListBox(const QString &name);
    void showListing(const DirLister::Listing &rows);

    QString m_dir; // the listed folder's absolute path
    int idSelOne = -1, idSelAll = -1, idUnSel = -1;
    int m_mode;
    QCheckBox *m_check = nullptr;
    UTIL_CST *m_cst = nullptr;
    QPopupMenu *m_menu = nullptr;
    FMy_ListBox *m_list = nullptr;
    FolderReader *m_reader = nullptr;
    QString m_path; // the caller's folder, ending in "/"
};
