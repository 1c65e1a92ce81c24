#pragma once

#include <QTreeWidget>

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

    bool showDirsOnly() const { return m_foldersOnly; }
    // The item's path from the texts of column 0: "/usr/lib" for lib under usr under "/".
    QString fullPath(QTreeWidgetItem *item) const;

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

    bool m_foldersOnly;
    // Set while an item opens or closes itself, so the view's echo of it is not taken
    // for a user's click.
    bool m_itemBusy = false;
};
