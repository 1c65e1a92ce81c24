/*
 * Draws a tree row's icon from a pixmap it does not own: setPixmap stores the pointer and
 * repaints, and data hands the view a copy for column 0.
 */
#include "fileitem.h"

#include <QPixmap>

FileItem::FileItem(QTreeWidgetItem *parent, const QString &name)
    : QTreeWidgetItem(parent, QStringList {name})
{
}

const QPixmap *FileItem::pixmap(int column) const
{
    return column == 0 ? m_pix : nullptr;
}

void FileItem::setPixmap(QPixmap *p)
{
    m_pix = p;
    emitDataChanged();
}

QVariant FileItem::data(int column, int role) const
{
    if (role == Qt::DecorationRole) {
        const QPixmap *p = pixmap(column);
        return p ? QVariant(*p) : QVariant();
    }
    return QTreeWidgetItem::data(column, role);
}
