#pragma once

#include <QPointer>
#include <QWidget>

class QEvent;
class QObject;

// While an InputHold lives, the user's keys, taps and pointer moves reach only the widget it
// was given (and what lies inside it): every other window gets none, so that nothing new
// starts while a command runs. A key or button pressed while input was held has its release
// (and its repeats) held back too, after the hold has ended. Holds nest; the innermost wins.
// The application object asks drops() of every event it delivers (ZApplication::notify).
class InputHold {
public:
    explicit InputHold(QWidget *except = nullptr);
    ~InputHold();
    InputHold(const InputHold &) = delete;
    InputHold &operator=(const InputHold &) = delete;

    // The widget that still gets input (null: none does); it may be set once it exists.
    void setExcept(QWidget *except) { m_except = except; }

    static bool active();
    // True when event, about to reach receiver, is user input that is held back.
    static bool drops(QObject *receiver, QEvent *event);

private:
    bool admits(const QObject *receiver) const;

    QPointer<QWidget> m_except;
    InputHold *m_outer = nullptr;
};
