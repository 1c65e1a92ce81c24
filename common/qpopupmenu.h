#pragma once

#include <QHash>
#include <QMenu>

// A popup menu with integer item ids chosen by the menu. Ids are unique across all menus
// of the process, so one slot may serve several menus. Choosing an item emits
// activated(id) on the menu that holds it (a submenu's item only on the submenu).
class QPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit QPopupMenu(QWidget *parent = nullptr, const char *name = nullptr);

    int insertItem(const QString &text);
    int insertItem(const QPixmap &icon, const QString &text);
    int insertItem(const QString &text, QPopupMenu *submenu);
    int insertSeparator();
    void removeItem(int id);
    void clear();

    void setItemEnabled(int id, bool enabled);
    bool isItemEnabled(int id) const;
    void setItemChecked(int id, bool checked);
    bool isItemChecked(int id) const;
    void changeItem(int id, const QString &text);
    QString text(int id) const;
    int count() const;
    int idAt(int index) const; // -1 when out of range
    QAction *actionFor(int id) const { return m_actions.value(id); }

    void popup(const QPoint &globalPos);

signals:
    void activated(int id);

private:
    int addAction_(QAction *a);

    QHash<int, QAction *> m_actions;
};
