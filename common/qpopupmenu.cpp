/*
 * Gives a QMenu an interface of integer ids: inserting an item draws a fresh id, stores it in the
 * action's data and maps it to the action in m_actions. Calls that take an id go through that map,
 * while idAt reads the id back from the action at a position. An id the map does not hold is
 * ignored or answered with false or an empty text.
 */
#include "qpopupmenu.h"

#include <atomic>

namespace {
// Ids are handed out process-wide and never reused, like the old toolkit's.
int nextId()
{
    static std::atomic<int> counter {1};
    return counter++;
}
} // namespace

QPopupMenu::QPopupMenu(QWidget *parent, const char *name) : QMenu(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

int QPopupMenu::addAction_(QAction *a)
{
    const int id = nextId();
    a->setData(id);
    m_actions.insert(id, a);
    // Check marks belong to the program, as in the old menus: undo QAction's own toggle.
    connect(a, &QAction::triggered, this, [this, a, id](bool checked) {
        // The mark is put back before activated goes out, so a slot still reads the old state: a
        // click on a checked item arrives with checked false, and true is restored.
        if (a->isCheckable())
            a->setChecked(!checked);
        emit activated(id);
    });
    return id;
}

int QPopupMenu::insertItem(const QString &text)
{
    return addAction_(addAction(text));
}

int QPopupMenu::insertItem(const QPixmap &icon, const QString &text)
{
    return addAction_(addAction(QIcon(icon), text));
}

int QPopupMenu::insertItem(const QString &text, QPopupMenu *submenu)
{
    // The action belongs to the submenu and is not connected to activated here.
    QAction *a = submenu->menuAction();
    a->setText(text);
    addAction(a);
    const int id = nextId();
    a->setData(id);
    m_actions.insert(id, a);
    return id;
}

int QPopupMenu::insertSeparator()
{
    QAction *a = addSeparator();
    const int id = nextId();
    a->setData(id);
    m_actions.insert(id, a);
    return id;
}

void QPopupMenu::removeItem(int id)
{
    QAction *a = m_actions.take(id);
    if (!a)
        return;
    removeAction(a);
    // A submenu's action stays alive, since its menu owns it.
    if (!a->menu())
        delete a;
}

void QPopupMenu::clear()
{
    // removeItem changes m_actions, so the loop walks a copy.
    const auto all = m_actions;
    for (auto it = all.begin(); it != all.end(); ++it)
        removeItem(it.key());
    QMenu::clear();
}

void QPopupMenu::setItemEnabled(int id, bool enabled)
{
    if (QAction *a = m_actions.value(id))
        a->setEnabled(enabled);
}

bool QPopupMenu::isItemEnabled(int id) const
{
    QAction *a = m_actions.value(id);
    return a && a->isEnabled();
}

void QPopupMenu::setItemChecked(int id, bool checked)
{
    if (QAction *a = m_actions.value(id)) {
        a->setCheckable(true);
        a->setChecked(checked);
    }
}

bool QPopupMenu::isItemChecked(int id) const
{
    QAction *a = m_actions.value(id);
    return a && a->isChecked();
}

void QPopupMenu::changeItem(int id, const QString &text)
{
    if (QAction *a = m_actions.value(id))
        a->setText(text);
}

QString QPopupMenu::text(int id) const
{
    QAction *a = m_actions.value(id);
    return a ? a->text() : QString();
}

int QPopupMenu::count() const
{
    return int(actions().size());
}

int QPopupMenu::idAt(int index) const
{
    const auto list = actions();
    if (index < 0 || index >= list.size())
        return -1;
    return list.at(index)->data().toInt();
}

void QPopupMenu::popup(const QPoint &globalPos)
{
    QMenu::popup(globalPos);
}
