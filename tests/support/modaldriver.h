#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

// Drives real modal dialogs while their exec() runs: each new active modal widget (but the
// busy notice of a slow command) is handed to the next action, in order (the action presses a real
// button, types, looks around). Message texts of message boxes are kept in shownTexts, and whether
// each was shown as rich text in shownRich.
class ModalDriver : public QObject {
public:
    using Action = std::function<void(QWidget *dialog)>;

    explicit ModalDriver(QList<Action> actions);

    // Clicks the ZPushButton with this text (or object name) in dialog; false when missing.
    static bool press(QWidget *dialog, const QString &textOrName);
    // An action that presses that button; a missing one is warned about and the dialog closed.
    static Action press(const QString &textOrName);

    QStringList shownTexts;
    QList<bool> shownRich;
    int handled() const { return m_handled; }
    bool finished() const { return m_actions.isEmpty(); }

private:
    void poll();

    QList<Action> m_actions;
    QPointer<QWidget> m_current;
    int m_handled = 0;
    QTimer m_timer;
};
