#pragma once

#include <QTreeWidgetItem>

class QPixmap;

// A tree entry that is not a folder. The picker lists folders only and makes none of these.
class FileItem : public QTreeWidgetItem {
public:
    FileItem(QTreeWidgetItem *parent, const QString &name);

    const QPixmap *pixmap(int column) const;
    void setPixmap(QPixmap *p);
    QVariant data(int column, int role) const override;

private:
    QPixmap *m_pix = nullptr;
};
