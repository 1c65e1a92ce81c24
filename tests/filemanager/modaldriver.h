#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QWidget;

// Drives real modal dialogs while their exec() runs: each new active modal widget is handed
// to the next action, in order (the action presses a real button, types, looks around).
class ModalDriver : public QObject {
public:
    using Action = std::function<void(QWidget *dialog)>;

    explicit ModalDriver(QList<Action> actions);
    int handled() const { return m_handled; }
    bool finished() const { return m_actions.isEmpty(); }

    // Clicks the ZPushButton with this text (or object name) in dialog; false when missing.
    static bool press(QWidget *dialog, const QString &textOrName);

private:
    void poll();

    QList<Action> m_actions;
    QPointer<QWidget> m_current;
    int m_handled = 0;
    QTimer m_timer;
};
