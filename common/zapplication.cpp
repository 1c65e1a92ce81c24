#include "zapplication.h"

#include "qwsevent.h"
#include "zmainwidget.h"

#include <QKeyEvent>

int qwsKeyCode(int qtKey)
{
    if (qtKey >= 0x01000000)
        return 0x1000 | (qtKey & 0xfff);
    return qtKey & 0xffff;
}

ZApplication::ZApplication(int &argc, char **argv, ClientType) : QApplication(argc, argv) { }

void ZApplication::setMainWidget(QWidget *w)
{
    m_main = w;
}

void ZApplication::slotQuickQuit()
{
    quit();
}

// QApplication::notify is entered once per delivered event (propagation to parents happens
// inside it), so each key press and release reaches qwsEvent exactly once.
bool ZApplication::notify(QObject *receiver, QEvent *event)
{
    const auto type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && receiver->isWidgetType()
        && !activePopupWidget()) {
        auto *target = qobject_cast<ZMainWidget *>(static_cast<QWidget *>(receiver)->window());
        if (target && target->isVisible() && target->isEnabled()) {
            auto *ke = static_cast<QKeyEvent *>(event);
            QWSKeyEvent raw;
            raw.simpleData.keycode = static_cast<unsigned short>(qwsKeyCode(ke->key()));
            raw.simpleData.unicode = ke->text().isEmpty() ? 0 : ke->text().at(0).unicode();
            raw.simpleData.modifiers = int(ke->modifiers());
            raw.simpleData.is_press = type == QEvent::KeyPress;
            raw.simpleData.is_auto_repeat = ke->isAutoRepeat();
            if (target->qwsEvent(&raw))
                return true;
        }
    }
    return QApplication::notify(receiver, event);
}
