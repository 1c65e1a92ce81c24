#pragma once

#include "my_widget.h"
#include "qpopupmenu.h"

#include <QStringList>

// Menus of the main window by object name, and their items by text.
namespace FmTest {

QPopupMenu *menu(const My_Widget &w, const char *name);

// Item texts in order; a separator shows as "-".
QStringList texts(const QPopupMenu *m);

int id(const QPopupMenu *m, const QString &text); // -1 when there is no such item

// Chooses an item the way a tap on it does: its action fires and the menu reports its id.
// False when the item is missing or disabled.
bool choose(const My_Widget &w, const char *menuName, const QString &text);

bool enabled(const My_Widget &w, const char *menuName, const QString &text);
bool checked(const My_Widget &w, const char *menuName, const QString &text);

} // namespace FmTest
