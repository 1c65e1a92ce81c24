#include "directory.h"

#include "directoryview.h"
#include "dirlister.h"
#include "filename.h"
#include "fs.h"
#include "settings.h"

#include <QPixmap>

Directory::Directory(Directory *parent, const QString &name)
    : QTreeWidgetItem(QTreeWidgetItem::UserType), m_file(name), m_parent(parent),
      m_foldersOnly(parent->m_foldersOnly)
{
    m_readable = Fs::isReadable(fullName());
    // Icon and mark are set before the item joins the tree: a level of thousands of
    // folders then costs one insertion each and no repaint.
    m_pix = m_readable ? folderClosed : folderLocked;
    setup();
    parent->addChild(this);
}

Directory::Directory(DirectoryView *parent, const QString &name)
    : QTreeWidgetItem(QTreeWidgetItem::UserType), m_file(name), m_parent(nullptr),
      m_foldersOnly(parent->showDirsOnly())
{
    m_readable = Fs::isReadable(fullName());
    setup();
    parent->addTopLevelItem(this);
}

QString Directory::text(int column) const
{
    if (column == 0)
        return m_file;
    return m_readable ? CN("Directory") : CN("Unreadable Directory");
}

const QPixmap *Directory::pixmap(int column) const
{
    return column == 0 ? m_pix : nullptr;
}

void Directory::setPixmap(QPixmap *p)
{
    m_pix = p;
    setup();
    emitDataChanged();
}

void Directory::setup()
{
    setChildIndicatorPolicy(m_expandable ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicator);
}

QString Directory::fullName() const
{
    if (!m_parent)
        return m_file;
    return m_parent->fullName() + m_file + QLatin1Char('/');
}

DirectoryView *Directory::view() const
{
    return static_cast<DirectoryView *>(treeWidget());
}

void Directory::setOpen(bool open)
{
    // A folder known to be unreadable keeps its lock, open or closed.
    if (!m_readable)
        setPixmap(folderLocked);
    else
        setPixmap(open ? folderOpen : folderClosed);

    DirectoryView *tree = view();
    if (open && childCount() == 0) {
        bool readable = false;
        const QStringList names = DirLister::subfolders(fullName(), &readable);
        if (!readable) {
            m_readable = false;
            m_expandable = false;
            setPixmap(folderLocked);
            // The view may already show it open (a click on its mark): close it again.
            if (tree && isExpanded()) {
                tree->m_itemBusy = true;
                setExpanded(false);
                tree->m_itemBusy = false;
            }
            return;
        }
        if (tree)
            tree->setUpdatesEnabled(false);
        for (const QString &name : names)
            new Directory(this, name);
        if (tree)
            tree->setUpdatesEnabled(true);
    }
    if (tree) {
        tree->m_itemBusy = true;
        setExpanded(open);
        tree->m_itemBusy = false;
    }
}

QVariant Directory::data(int column, int role) const
{
    // text(0) is the folder's exact name, which paths are built from; shown is its readable
    // form.
    if (role == Qt::DisplayRole)
        return column == 0 ? FileName::display(text(0)) : text(column);
    if (role == Qt::DecorationRole) {
        const QPixmap *p = pixmap(column);
        return p ? QVariant(*p) : QVariant();
    }
    return QTreeWidgetItem::data(column, role);
}
