#include "directory.h"

#include "directoryview.h"
#include "dirlister.h"
#include "filename.h"
#include "folderreader.h"
#include "fs.h"
#include "settings.h"

#include <QPixmap>

Directory::Directory(Directory *parent, const QString &name, bool attach)
    : QTreeWidgetItem(QTreeWidgetItem::UserType), m_file(name), m_parent(parent),
      m_foldersOnly(parent->m_foldersOnly)
{
    // The closed icon until the item is shown: then it learns whether it can be read.
    m_pix = folderClosed;
    setup();
    if (attach)
        parent->addChild(this);
}

Directory::Directory(Directory *parent, const QString &name) : Directory(parent, name, true) { }

Directory::Directory(DirectoryView *parent, const QString &name)
    : QTreeWidgetItem(QTreeWidgetItem::UserType), m_file(name), m_parent(nullptr),
      m_foldersOnly(parent->showDirsOnly())
{
    setup();
    parent->addTopLevelItem(this);
}

bool Directory::isReadable() const
{
    if (m_readable == Unknown)
        m_readable = Fs::isReadable(fullName()) ? Yes : No;
    return m_readable == Yes;
}

QString Directory::text(int column) const
{
    if (column == 0)
        return m_file;
    return isReadable() ? CN("Directory") : CN("Unreadable Directory");
}

const QPixmap *Directory::pixmap(int column) const
{
    if (column != 0)
        return nullptr;
    // A closed folder shows the lock once it is known to be unreadable.
    if (m_pix == folderClosed && m_parent && !isReadable())
        return folderLocked;
    return m_pix;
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
    if (m_readable == No)
        setPixmap(folderLocked);
    else
        setPixmap(open ? folderOpen : folderClosed);

    DirectoryView *tree = view();
    if (!open && tree && tree->m_pending == this)
        tree->abandonPending();
    if (open && childCount() == 0) {
        if (tree && tree->m_pending == this)
            return; // being read: it opens when its subfolders arrive
        DirLister::Listing listing;
        if (tree) {
            if (!tree->readNow(this, &listing))
                return;
        } else {
            bool readable = false;
            listing.names = DirLister::subfolders(fullName(), &readable);
            listing.readable = readable;
        }
        if (!takeChildren(listing))
            return;
    }
    if (tree) {
        tree->m_itemBusy = true;
        setExpanded(open);
        tree->m_itemBusy = false;
    }
}

bool Directory::takeChildren(const DirLister::Listing &listing)
{
    DirectoryView *tree = view();
    m_readable = listing.readable ? Yes : No;
    if (!listing.readable) {
        m_expandable = false;
        setPixmap(folderLocked);
        // The view may already show it open (a click on its mark): close it again.
        if (tree && isExpanded()) {
            tree->m_itemBusy = true;
            setExpanded(false);
            tree->m_itemBusy = false;
        }
        return false;
    }
    // One insertion for the whole level: the view takes thousands of folders at once.
    QList<QTreeWidgetItem *> children;
    children.reserve(listing.names.size());
    for (const QString &name : listing.names)
        children.append(new Directory(this, name, false));
    if (tree)
        tree->setUpdatesEnabled(false);
    addChildren(children);
    if (tree)
        tree->setUpdatesEnabled(true);
    return true;
}

QVariant Directory::data(int column, int role) const
{
    // text(0) is the folder's exact name, which paths are built from; shown is its readable
    // form.
    if (role == Qt::DisplayRole) {
        if (column != 0)
            return text(column);
        const DirectoryView *tree = view();
        if (tree && tree->m_pending == this) // its subfolders are being read
            return FileName::display(text(0)) + QStringLiteral("  ") + FolderReader::readingText();
        return FileName::display(text(0));
    }
    if (role == Qt::DecorationRole) {
        const QPixmap *p = pixmap(column);
        return p ? QVariant(*p) : QVariant();
    }
    return QTreeWidgetItem::data(column, role);
}
