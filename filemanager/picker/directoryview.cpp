#include "directoryview.h"

#include "directory.h"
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
}

// The folder's exact name: QTreeWidgetItem::text() gives the shown form (FileName::display).
QString DirectoryView::nameOf(QTreeWidgetItem *item)
{
    return static_cast<Directory *>(item)->text(0);
}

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
    if (*it)
        ++it;
    for (; *it; ++it)
        static_cast<Directory *>(*it)->setOpen(false);

    // Each piece is looked for among the children of the item of the piece before, so that a
    // missing piece never matches a folder of that name elsewhere in the tree; the walk stops
    // at the deepest folder found.
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QTreeWidgetItem *item = topLevelItem(0);
    if (item && !pieces.isEmpty())
        static_cast<Directory *>(item)->setOpen(true);
    for (const QString &piece : pieces) {
        QTreeWidgetItem *found = nullptr;
        for (int i = 0; item && i < item->childCount() && !found; ++i)
            if (nameOf(item->child(i)) == piece)
                found = item->child(i);
        if (!found)
            break;
        item = found;
        static_cast<Directory *>(item)->setOpen(true);
    }
    if (item) {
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
