/*
 * Plays a list of actions against modal dialogs from a 10 ms timer, which goes on firing because
 * exec() runs an event loop of its own. A tick that finds a new visible dialog records its message
 * text and then uses up one action.
 */
#include "modaldriver.h"

#include "zpushbutton.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

ModalDriver::ModalDriver(QList<Action> actions) : m_actions(std::move(actions))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start(10);
}

bool ModalDriver::press(QWidget *dialog, const QString &textOrName)
{
    for (ZPushButton *b : dialog->findChildren<ZPushButton *>()) {
        if (b->text() == textOrName || b->objectName() == textOrName) {
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

ModalDriver::Action ModalDriver::press(const QString &textOrName)
{
    return [textOrName](QWidget *dialog) {
        if (press(dialog, textOrName))
            return;
        qWarning("no button %s", qPrintable(textOrName));
        dialog->close();
    };
}

void ModalDriver::poll()
{
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog || dialog == m_current || m_actions.isEmpty() || !dialog->isVisible())
        return;
    // The busy notice of a slow command asks nothing; the dialogs after it are the script's.
    if (dialog->objectName() == QLatin1String("BusyNotice"))
        return;
    // Set before the action runs, so that later ticks don't spend a second action on the same
    // dialog.
    m_current = dialog;
    ++m_handled;
    if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("ZMessageBox_text"))) {
        shownTexts << label->text();
        shownRich << (label->textFormat() == Qt::RichText);
    }
    // Off the list before it is called: an action may open a further dialog, and poll() then comes
    // again inside this call.
    const Action action = m_actions.takeFirst();
    action(dialog);
    // An action that failed half-way must not leave the test waiting for ever.
    QTimer::singleShot(3000, dialog, [dialog] {
        if (dialog->isVisible())
            dialog->close();
    });
}
