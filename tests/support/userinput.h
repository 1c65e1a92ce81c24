#pragma once

#include <QPoint>
#include <Qt>

class QWidget;
class QWindow;

// A user's keys and taps as the window system hands them over: each key to the window that
// has it now (an open dialog, an open menu, else the active window), each tap to the window
// under the finger, so they travel through the application's whole event path.
namespace UserInput {

// The window that gets a key pressed now: the active modal dialog, else the open popup
// menu, else the focused window when it is shown, else fallback's window.
QWindow *keyWindow(QWidget *fallback = nullptr);

void press(Qt::Key key, QWidget *fallback = nullptr);
void release(Qt::Key key, QWidget *fallback = nullptr);
void key(Qt::Key key, QWidget *fallback = nullptr); // a press and its release

// The columns "key" (int, a Qt key) and "softKey" (int: 0 left, 1 middle, 2 right) and a row
// for each key that presses a soft key: F1, Context1, F2, Select, F3, Context2.
void addSoftKeyRows();

// Through widget's top-level window, at pos in widget's coordinates.
void touch(QWidget *widget, const QPoint &pos); // the finger goes down
void lift(QWidget *widget, const QPoint &pos); // and up
void tap(QWidget *widget, const QPoint &pos);
// Two taps in quick succession: the window system makes the second press a double click.
void doubleTap(QWidget *widget, const QPoint &pos);

} // namespace UserInput
