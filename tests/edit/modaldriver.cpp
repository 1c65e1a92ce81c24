/*
 * Answers modal windows from inside their own event loop. A 10 ms timer looks for a visible modal
 * widget not yet handled and passes it to the next queued action, so construct the driver before
 * the blocking exec().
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

ModalDriver::Action ModalDriver::press(const QString &buttonText)
{
    return [buttonText](QWidget *box) {
        for (ZPushButton *b : box->findChildren<ZPushButton *>()) {
            if (b->text() == buttonText) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
        qWarning("no button %s", qPrintable(buttonText));
        box->close();
    };
}

void ModalDriver::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == m_last || m_actions.isEmpty() || !modal->isVisible())
        return;
    // Marked before the action runs, so that a poll from an event loop nested in the action skips
    // this window.
    m_last = modal;
    ++m_handled;
    if (auto *label = modal->findChild<QLabel *>(QStringLiteral("ZMessageBox_text"))) {
        shownTexts << label->text();
        shownRich << (label->textFormat() == Qt::RichText);
    }
    m_actions.takeFirst()(modal);
}
