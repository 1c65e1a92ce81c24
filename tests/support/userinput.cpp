/*
 * Sends simulated key and mouse events to top-level windows rather than straight to widgets. Keys
 * pick their target anew through keyWindow for each event, so a press that opens or closes a
 * dialog can send its release to a different window. Taps take the window from the widget given
 * and convert the position to that window's coordinates.
 */
#include "userinput.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace UserInput {

QWindow *keyWindow(QWidget *fallback)
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal->windowHandle();
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    if (QWindow *focus = QGuiApplication::focusWindow(); focus && focus->isVisible())
        return focus;
    // A widget has a window handle only once its native window exists, so fallback's window must
    // have been created before.
    return fallback ? fallback->window()->windowHandle() : nullptr;
}

// The text a keyboard sends with a key, for every key (QTest knows only some).
static QString textOf(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    default:
        // Printable keys have codes equal to their character: Key_A is 0x41 and gives "a".
        // Function keys such as F1 lie above 0xFFFF and give no text.
        return key > 0 && key < 0x10000 ? QString(QChar(key)).toLower() : QString();
    }
}

void press(Qt::Key key, QWidget *fallback)
{
    QTest::simulateEvent(keyWindow(fallback), true, key, {}, textOf(key), false);
}

void release(Qt::Key key, QWidget *fallback)
{
    QTest::simulateEvent(keyWindow(fallback), false, key, {}, textOf(key), false);
}

void addSoftKeyRows()
{
    // Both columns must exist before the first row, and each row streams its values in column
    // order.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("softKey");
    QTest::newRow("F1") << int(Qt::Key_F1) << 0;
    QTest::newRow("Context1") << int(Qt::Key_Context1) << 0;
    QTest::newRow("F2") << int(Qt::Key_F2) << 1;
    QTest::newRow("Select") << int(Qt::Key_Select) << 1;
    QTest::newRow("F3") << int(Qt::Key_F3) << 2;
    QTest::newRow("Context2") << int(Qt::Key_Context2) << 2;
}

void key(Qt::Key k, QWidget *fallback)
{
    press(k, fallback);
    release(k, fallback);
}

static QPoint inWindow(QWidget *widget, const QPoint &pos)
{
    // For a widget at (10, 20) in its window, (3, 4) becomes (13, 24).
    return widget->mapTo(widget->window(), pos);
}

void touch(QWidget *widget, const QPoint &pos)
{
    QTest::mousePress(widget->window()->windowHandle(), Qt::LeftButton, {}, inWindow(widget, pos));
}

void lift(QWidget *widget, const QPoint &pos)
{
    QTest::mouseRelease(widget->window()->windowHandle(), Qt::LeftButton, {},
                        inWindow(widget, pos));
}

void tap(QWidget *widget, const QPoint &pos)
{
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, inWindow(widget, pos));
}

void doubleTap(QWidget *widget, const QPoint &pos)
{
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {}, inWindow(widget, pos));
}

} // namespace UserInput
