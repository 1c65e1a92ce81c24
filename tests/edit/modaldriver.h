#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

// Drives real modal windows while their exec() runs: each new modal widget gets the next
// action of the queue. Message texts of message boxes are kept in shownTexts, and whether
// each was shown as rich text in shownRich.
class ModalDriver : public QObject {
public:
    using Action = std::function<void(QWidget *)>;

    explicit ModalDriver(QList<Action> actions);

    // Presses the message box button with this text.
    static Action press(const QString &buttonText);

    QStringList shownTexts;
    QList<bool> shownRich;
    int handled() const { return m_handled; }
    bool idle() const { return m_actions.isEmpty(); }

private:
    void poll();

    QList<Action> m_actions;
    QPointer<QWidget> m_last;
    int m_handled = 0;
    QTimer m_timer;
};
