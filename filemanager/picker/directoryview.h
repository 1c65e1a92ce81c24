#pragma once

#include "dirlister.h"

#include <QTreeWidget>

class Directory;
class FolderReader;
class QPixmap;

// The picker's four icons, made by the first DirectoryView and kept for the program's life.
extern QPixmap *folderLocked;
extern QPixmap *folderClosed;
extern QPixmap *folderOpen;
extern QPixmap *fileNormal;

// A folder tree that reads each folder when it is first opened (see Directory).
class DirectoryView : public QTreeWidget {
    Q_OBJECT
public:
    DirectoryView(QWidget *parent = nullptr, const char *name = nullptr, bool foldersOnly = false);
    ~DirectoryView() override;

    bool showDirsOnly() const { return m_foldersOnly; }
    // The item's path from the texts of column 0: "/usr/lib" for lib under usr under "/".
    QString fullPath(QTreeWidgetItem *item) const;
    // True while a folder that takes long is being read off the window's thread.
    bool isReading() const { return m_pending != nullptr; }

public slots:
    void setDir(const QString &path);
    void slotFolderSelected(QTreeWidgetItem *item);

signals:
    void folderSelected(const QString &path);
    void doubleClicked(QTreeWidgetItem *item);
    void returnPressed(QTreeWidgetItem *item);

protected:
    // Return is the tree's own key: it reports the item and never reaches the dialog's buttons.
    void keyPressEvent(QKeyEvent *e) override;

private:
    friend class Directory;
    static QString nameOf(QTreeWidgetItem *item);
    void itemOpened(QTreeWidgetItem *item);
    void itemClosed(QTreeWidgetItem *item);
    // Reads item's subfolders: true when they are in *listing, false when they come later
    // (the item then opens by itself). A read under way for another item is abandoned.
    bool readNow(Directory *item, DirLister::Listing *listing);
    void abandonPending();
    void subfoldersRead(const DirLister::Listing &listing);
    void walk(QTreeWidgetItem *item, QStringList pieces);

    bool m_foldersOnly;
    // Set while an item opens or closes itself, so the view's echo of it is not taken
    // for a user's click.
    bool m_itemBusy = false;
    FolderReader *m_reader;
    Directory *m_pending = nullptr; // the item whose subfolders are being read
    QStringList m_walkRest; // what setDir has still to open once they arrive
};
