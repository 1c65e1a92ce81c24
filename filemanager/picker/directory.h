#pragma once

#include "dirlister.h"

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
    // Asked of the file system when first needed (the item shown or opened), not when the
    // item is made: a level of thousands of folders then costs no query per folder.
    bool isReadable() const;

    QVariant data(int column, int role) const override;

private:
    friend class DirectoryView;
    Directory(Directory *parent, const QString &name, bool attach);
    // Makes the children from a listing of the folder; false (and the item locked, closed
    // and without its expand mark) when the folder could not be read.
    bool takeChildren(const DirLister::Listing &listing);
    DirectoryView *view() const;

    QString m_file; // the folder's own name; the drive path for a top item
    Directory *m_parent;
    enum Readable : char { Unknown, Yes, No };
    mutable Readable m_readable = Unknown;
    bool m_foldersOnly;
    QPixmap *m_pix = nullptr;
    bool m_expandable = true;
};
