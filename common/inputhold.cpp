/*
 * Decides whether an event about to be delivered is user input that must be held back. Live holds
 * form a chain through m_outer with innermost at its head, and drops() asks that head alone which
 * receiver may have input. What it holds back is noted in keysDown() and buttonsDown, which the
 * holds share and which outlast them. Once no hold is left, drops() uses these notes to swallow
 * the rest of such presses.
 */
#include "inputhold.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QWindow>

namespace {

InputHold *innermost = nullptr;
// Keys and mouse buttons whose press was held back: their release must not arrive alone.
QSet<int> &keysDown()
{
    static QSet<int> keys;
    return keys;
}
// A bit mask of Qt::MouseButton values: left (1) and right (2) held together make 3, and releasing
// left leaves 2.
int buttonsDown = 0;

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

// Remembers what a held event pressed, and forgets it at its release.
void note(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        keysDown().insert(static_cast<QKeyEvent *>(event)->key());
        break;
    case QEvent::KeyRelease:
        // A key held down sends auto-repeat releases too, so only the real release forgets it.
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
            keysDown().remove(static_cast<QKeyEvent *>(event)->key());
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        buttonsDown |= int(static_cast<QMouseEvent *>(event)->button());
        break;
    case QEvent::MouseButtonRelease:
        buttonsDown &= ~int(static_cast<QMouseEvent *>(event)->button());
        break;
    default:
        break;
    }
}

// After the hold: the rest of a press that was held back is held back too.
bool belongsToHeldPress(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!keysDown().contains(key->key()))
            return false;
        // The note goes at the final release, which is itself still held back.
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
            keysDown().remove(key->key());
        return event->type() == QEvent::KeyRelease || key->isAutoRepeat();
    }
    case QEvent::MouseButtonRelease: {
        const int button = int(static_cast<QMouseEvent *>(event)->button());
        if (!(buttonsDown & button))
            return false;
        buttonsDown &= ~button;
        return true;
    }
    // A drag stays held back until the noted buttons are up.
    case QEvent::MouseMove:
        return buttonsDown != 0;
    default:
        return false;
    }
}

} // namespace

InputHold::InputHold(QWidget *except) : m_except(except), m_outer(innermost)
{
    innermost = this;
}

InputHold::~InputHold()
{
    // Holds must end in reverse order of creation. If an outer one ended first, the inner one
    // would later leave innermost pointing at a dead object.
    innermost = m_outer;
}

bool InputHold::active()
{
    return innermost != nullptr;
}

bool InputHold::admits(const QObject *receiver) const
{
    // The QPointer turns null when the widget is destroyed, and from then on the hold admits no
    // receiver.
    QWidget *except = m_except.data();
    if (!except)
        return false;
    // Events from the window system arrive first at the window, then at its widgets.
    if (auto *window = qobject_cast<const QWindow *>(receiver))
        return except->windowHandle() && window == except->windowHandle();
    for (const QObject *o = receiver; o; o = o->parent()) {
        if (o == except)
            return true;
    }
    return false;
}

bool InputHold::drops(QObject *receiver, QEvent *event)
{
    if (!innermost && keysDown().isEmpty() && buttonsDown == 0)
        return false;
    if (!isInput(event->type()))
        return false;
    if (!innermost)
        return belongsToHeldPress(event);
    if (innermost->admits(receiver))
        return false;
    // Only events that are dropped get noted, so a press the excepted widget received keeps its
    // release after the hold.
    note(event);
    return true;
}
