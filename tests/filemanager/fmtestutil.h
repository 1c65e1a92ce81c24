#pragma once

#include "my_widget.h"
#include "qpopupmenu.h"

#include <QStringList>

// Menus of the main window by object name, and their items by text.
namespace FmTest {

inline QPopupMenu *menu(const My_Widget &w, const char *name)
{
    return w.findChild<QPopupMenu *>(QString::fromLatin1(name));
}

// Item texts in order; a separator shows as "-".
inline QStringList texts(const QPopupMenu *m)
{
    QStringList out;
    for (int i = 0; i < m->count(); ++i) {
        const QAction *a = m->actionFor(m->idAt(i));
        out << (a && a->isSeparator() ? QStringLiteral("-") : m->text(m->idAt(i)));
    }
    return out;
}

inline int id(const QPopupMenu *m, const QString &text)
{
    for (int i = 0; i < m->count(); ++i)
        if (m->text(m->idAt(i)) == text)
            return m->idAt(i);
    return -1;
}

// Chooses an item the way a tap on it does: its action fires and the menu reports its id.
inline bool choose(const My_Widget &w, const char *menuName, const QString &text)
{
    QPopupMenu *m = menu(w, menuName);
    const int i = m ? id(m, text) : -1;
    if (i < 0 || !m->isItemEnabled(i))
        return false;
    m->actionFor(i)->trigger();
    return true;
}

inline bool enabled(const My_Widget &w, const char *menuName, const QString &text)
{
    QPopupMenu *m = menu(w, menuName);
    return m && m->isItemEnabled(id(m, text));
}

inline bool checked(const My_Widget &w, const char *menuName, const QString &text)
{
    QPopupMenu *m = menu(w, menuName);
    return m && m->isItemChecked(id(m, text));
}

} // namespace FmTest
