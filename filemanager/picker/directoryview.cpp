/*
 * Shows a tree of folders and fills a branch when it is opened. readNow either returns a folder's
 * listing at once or parks the item in m_pending until subfoldersRead receives the names, adds
 * them and expands the item. setDir closes the tree and lets walk go down the path piece by piece;
 * when a read takes long, the remaining pieces wait in m_walkRest and subfoldersRead resumes the
 * walk. One read is tracked at a time, so a new one first drops the old through abandonPending.
 */
#include "directoryview.h"

#include "directory.h"
#include "folderreader.h"
#include "res_icon_reader.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPixmap>
#include <QTreeWidgetItemIterator>

QPixmap *folderLocked = nullptr;
QPixmap *folderClosed = nullptr;
QPixmap *folderOpen = nullptr;
QPixmap *fileNormal = nullptr;

namespace {

QPixmap *treeIcon(const char *name)
{
    RES_ICON_Reader reader;
    return new QPixmap(reader.getIcon(QString::fromLatin1(name), 16));
}

} // namespace

DirectoryView::DirectoryView(QWidget *parent, const char *name, bool foldersOnly)
    : QTreeWidget(parent), m_foldersOnly(foldersOnly)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (!folderLocked) {
        folderLocked = treeIcon("folder_locked");
        folderClosed = treeIcon("folder_closed_xpm");
        folderOpen = treeIcon("folder_open_xpm");
        fileNormal = treeIcon("pix_file");
    }
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
    connect(this, &QTreeWidget::itemExpanded, this, &DirectoryView::itemOpened);
    connect(this, &QTreeWidget::itemCollapsed, this, &DirectoryView::itemClosed);
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { emit doubleClicked(item); });
    connect(this, &DirectoryView::doubleClicked, this, &DirectoryView::slotFolderSelected);
    connect(this, &DirectoryView::returnPressed, this, &DirectoryView::slotFolderSelected);
    m_reader = new FolderReader(this);
    connect(m_reader, &FolderReader::ready, this, &DirectoryView::subfoldersRead);
}

DirectoryView::~DirectoryView()
{
    // abandonPending is not used here, since it would collapse and repaint an item of a view that
    // is going away.
    m_pending = nullptr;
    m_reader->abandon();
}

bool DirectoryView::readNow(Directory *item, DirLister::Listing *listing)
{
    abandonPending();
    const QString dir = item->fullName();
    // The job gets its own copy of the path and touches no item, so it can run off the window's
    // thread.
    if (m_reader->read([dir](const std::atomic<bool> &stop) {
            DirLister::Listing l;
            bool readable = false;
            l.names = DirLister::subfolders(dir, &readable, &stop);
            l.readable = readable;
            return l;
        })) {
        *listing = m_reader->takeResult();
        return true;
    }
    m_pending = item;
    item->emitDataChanged(); // shows that it is being read
    return false;
}

void DirectoryView::abandonPending()
{
    m_reader->abandon();
    m_walkRest.clear();
    // m_pending is emptied before the item is touched, so code run by the collapse sees no read
    // under way.
    if (Directory *item = std::exchange(m_pending, nullptr)) {
        // Closed again, unread: opening it later reads it anew.
        m_itemBusy = true;
        item->setExpanded(false);
        m_itemBusy = false;
        item->setPixmap(item->m_readable == Directory::No ? folderLocked : folderClosed);
    }
}

void DirectoryView::subfoldersRead(const DirLister::Listing &listing)
{
    Directory *item = std::exchange(m_pending, nullptr);
    // A listing that finds no pending item belongs to an abandoned read and is dropped.
    if (!item)
        return;
    // Taken out now, because walk may store a new remainder when the next folder takes long too.
    // If takeChildren fails, the remainder is dropped and the walk ends here.
    const QStringList rest = std::exchange(m_walkRest, {});
    if (!item->takeChildren(listing)) {
        item->emitDataChanged();
        return;
    }
    item->emitDataChanged();
    m_itemBusy = true;
    item->setExpanded(true);
    m_itemBusy = false;
    if (!rest.isEmpty())
        walk(item, rest);
}

// The folder's exact name: QTreeWidgetItem::text() gives the shown form (FileName::display).
QString DirectoryView::nameOf(QTreeWidgetItem *item)
{
    return static_cast<Directory *>(item)->text(0);
}

// Built from the item upwards. For lib under usr under "/" the path is "lib", then "usr/lib", then
// "/usr/lib"; the top name gets no slash after it because it brings its own.
QString DirectoryView::fullPath(QTreeWidgetItem *item) const
{
    if (!item)
        return QString();
    QString path = nameOf(item);
    for (QTreeWidgetItem *up = item->parent(); up; up = up->parent()) {
        if (up->parent())
            path = nameOf(up) + QLatin1Char('/') + path;
        else
            path = nameOf(up) + path;
    }
    return path;
}

void DirectoryView::setDir(const QString &path)
{
    QTreeWidgetItemIterator it(this);
    // The first top-level item is left as it is; everything after it in tree order is closed.
    if (*it)
        ++it;
    for (; *it; ++it)
        static_cast<Directory *>(*it)->setOpen(false);

    abandonPending();
    // Each piece is looked for among the children of the item of the piece before, so that a
    // missing piece never matches a folder of that name elsewhere in the tree; the walk stops
    // at the deepest folder found.
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // "/usr/lib" gives "usr" and "lib", sought from the first top-level item down. "/" gives no
    // pieces, so walk only highlights that item.
    QTreeWidgetItem *item = topLevelItem(0);
    if (item && !pieces.isEmpty())
        static_cast<Directory *>(item)->setOpen(true);
    walk(item, pieces);
}

void DirectoryView::walk(QTreeWidgetItem *item, QStringList pieces)
{
    while (item && !pieces.isEmpty()) {
        if (item == m_pending) {
            // A folder that takes long: the walk goes on when its subfolders arrive.
            m_walkRest = pieces;
            break;
        }
        const QString piece = pieces.takeFirst();
        QTreeWidgetItem *found = nullptr;
        for (int i = 0; i < item->childCount() && !found; ++i)
            if (nameOf(item->child(i)) == piece)
                found = item->child(i);
        if (!found)
            break;
        item = found;
        static_cast<Directory *>(item)->setOpen(true);
    }
    if (item) {
        // Also reached when the walk stops early or waits, so the highlight marks the deepest
        // folder reached so far.
        setCurrentItem(item);
        scrollToItem(item);
    }
}

void DirectoryView::slotFolderSelected(QTreeWidgetItem *item)
{
    if (item && m_foldersOnly)
        emit folderSelected(static_cast<Directory *>(item)->fullName());
}

void DirectoryView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (currentItem())
            emit returnPressed(currentItem());
        e->accept();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

void DirectoryView::itemOpened(QTreeWidgetItem *item)
{
    if (!m_itemBusy)
        static_cast<Directory *>(item)->setOpen(true);
}

void DirectoryView::itemClosed(QTreeWidgetItem *item)
{
    if (!m_itemBusy)
        static_cast<Directory *>(item)->setOpen(false);
}
