#pragma once

#include <QString>
#include <QTreeWidgetItem>

class DirectoryView;
class QPixmap;

// One folder of the picker's tree. Its subfolders are read the first time it is opened:
// folders only, hidden ones included, links left out, sorted by name ignoring case.
class Directory : public QTreeWidgetItem {
public:
    Directory(Directory *parent, const QString &name); // a subfolder
    Directory(DirectoryView *parent, const QString &name); // a top item: a drive, "/"

    QString text(int column) const;
    const QPixmap *pixmap(int column) const;
    void setPixmap(QPixmap *p);
    void setOpen(bool open);
    void setup();

    QString fullName() const; // the path with a trailing "/": "/", "/usr/", "/usr/lib/"
    bool isReadable() const { return m_readable; }

    QVariant data(int column, int role) const override;

private:
    DirectoryView *view() const;

    QString m_file; // the folder's own name; the drive path for a top item
    Directory *m_parent;
    bool m_readable;
    bool m_foldersOnly;
    QPixmap *m_pix = nullptr;
    bool m_expandable = true;
};
