#include "zapplication.h"

#include "inputhold.h"
#include "phonestyle.h"
#include "qwsevent.h"
#include "zbasedialog.h"
#include "zmainwidget.h"
#include "zpushbutton.h"

#include <QKeyEvent>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

int qwsKeyCode(int qtKey)
{
    if (qtKey < 0x01000000)
        return qtKey <= 0xffff ? qtKey : 0;
    const int low = qtKey & 0xff;
    switch (qtKey >> 8) {
    case 0x010000:
        return 0x1000 + low;
    case 0x010011:
        return 0x1100 + low;
    case 0x010012:
        return 0x1200 + low;
    case 0x010001:
        return 0xD900 + low;
    case 0x010100:
        return 0xDA00 + low;
    case 0x010200:
        return 0xDB00 + low;
    case 0x011000:
        return 0xDC00 + low;
    default:
        return 0;
    }
}

SoftKey softKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Context1:
    case Qt::Key_F1:
        return SoftKey::Left;
    case Qt::Key_Select:
    case Qt::Key_F2:
        return SoftKey::Middle;
    case Qt::Key_Context2:
    case Qt::Key_F3:
        return SoftKey::Right;
    default:
        return SoftKey::None;
    }
}

QFont ZApplication::phoneFont()
{
    // Pixel sizes, so that no platform's idea of its screen's dots per inch changes the
    // layout; the CJK font (scripts/install-deps) draws what the first has no glyph for.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(12);
    return font;
}

ZApplication::ZApplication(int &argc, char **argv, ClientType)
    : QApplication(argc, argv), m_exitAtFirstFrame(qEnvironmentVariableIsSet(ExitAtFirstFrame))
{
    // One look on every platform: each would otherwise pick a style of its own (the VNC
    // platform Windows, X11 Fusion).
    setStyle(new PhoneStyle);
    setFont(phoneFont());
}

void ZApplication::setMainWidget(QWidget *w)
{
    m_main = w;
}

void ZApplication::slotQuickQuit()
{
    quit();
}

QPushButton *ZApplication::softKeyButton(QWidget *window, int qtKey)
{
    const SoftKey which = softKeyOf(qtKey);
    if (which == SoftKey::None || !window)
        return nullptr;
    QPushButton *b = nullptr;
    if (auto *mw = qobject_cast<ZMainWidget *>(window))
        b = mw->softKey(which);
    else if (auto *dialog = qobject_cast<ZBaseDialog *>(window))
        b = dialog->softKey(which);
    return b && b->isEnabled() && b->isVisible() ? b : nullptr;
}

// QApplication::notify is entered once per delivered event (propagation to parents happens
// inside it), so each key press and release is looked at here exactly once.
bool ZApplication::notify(QObject *receiver, QEvent *event)
{
    // While a command runs, input reaches only its notice (InputHold).
    if (InputHold::drops(receiver, event))
        return true;
    const auto type = event->type();
    if (m_exitAtFirstFrame && type == QEvent::Expose && receiver->isWindowType()) {
        // A widget window paints and flushes its whole frame while it handles the expose.
        const bool handled = QApplication::notify(receiver, event);
        if (static_cast<QWindow *>(receiver)->isExposed()) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
        return handled;
    }
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && receiver->isWidgetType()
        && deliverKey(static_cast<QWidget *>(receiver), static_cast<QKeyEvent *>(event)))
        return true;
    return QApplication::notify(receiver, event);
}

bool ZApplication::sendRaw(ZMainWidget *w, const Key &key, bool press)
{
    QWSKeyEvent raw;
    raw.simpleData.keycode = static_cast<unsigned short>(qwsKeyCode(key.qtKey));
    raw.simpleData.unicode = key.unicode;
    raw.simpleData.modifiers = key.modifiers;
    raw.simpleData.is_press = press;
    raw.simpleData.is_auto_repeat = key.autoRepeat;
    return w->qwsEvent(&raw);
}

void ZApplication::letGoHeldKey()
{
    if (!m_holding)
        return;
    m_holding = false;
    if (ZMainWidget *w = m_heldWindow)
        sendRaw(w, m_held, false);
    m_heldWindow = nullptr;
}

// True when the event is taken here and goes no further.
bool ZApplication::deliverKey(QWidget *receiver, QKeyEvent *ke)
{
    const bool press = ke->type() == QEvent::KeyPress;
    const ushort unicode = ke->text().isEmpty() ? 0 : ke->text().at(0).unicode();
    const Key key {ke->key(), unicode, int(ke->modifiers()), ke->isAutoRepeat()};

    if (!press) {
        if (m_holding && m_held.qtKey == key.qtKey) {
            m_holding = false;
            ZMainWidget *w = m_heldWindow;
            m_heldWindow = nullptr;
            if (w)
                return sendRaw(w, key, false);
            return false;
        }
        // The release of a soft key the press pressed; any other goes on as it came, but
        // never to a qwsEvent that did not get its press.
        return softKeyButton(receiver->window(), key.qtKey) != nullptr;
    }

    // A press while another key is still held: that one is let go first, so that a window
    // never sees two presses in a row (also for an auto-repeat without releases).
    letGoHeldKey();
    if (activePopupWidget())
        return false; // a menu takes its own keys

    if (softKeyOf(key.qtKey) != SoftKey::None) {
        QPushButton *b = softKeyButton(receiver->window(), key.qtKey);
        if (!b)
            return false; // a disabled soft key: the key is the focused widget's own
        if (!key.autoRepeat) {
            // After this event: a menu of the key opens without a nested event loop here.
            QMetaObject::invokeMethod(
                b,
                [b] {
                    if (!b->isEnabled() || !b->isVisible())
                        return;
                    if (auto *z = qobject_cast<ZPushButton *>(b))
                        z->press();
                    else
                        b->click();
                },
                Qt::QueuedConnection);
        }
        return true;
    }

    auto *target = qobject_cast<ZMainWidget *>(receiver->window());
    if (!target || !target->isVisible() || !target->isEnabled())
        return false;
    m_holding = true;
    m_held = key;
    m_heldWindow = target;
    return sendRaw(target, key, true);
}
