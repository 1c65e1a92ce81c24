#pragma once

#include "zbasedialog.h"

class QLabel;
class QProgressBar;
class UTIL_CST;

// The notice of a command that takes long: what is being done and to which entry, the time
// it has taken so far, a bar with the percentage where the progress is known, and a way to
// stop it: the middle soft key "Cancel" and the right soft key (also by their keys, Select
// and Context2), Escape, Return.
// Sized for the phone screen. It closes only when its owner is done with it.
class BusyNotice : public ZBaseDialog {
    Q_OBJECT
public:
    static constexpr int Width = 220;

    explicit BusyNotice(QWidget *parent = nullptr);

    // what: the activity ("Copying"), name: the entry it works on.
    void setLine(const QString &what, const QString &name);
    void setElapsed(qint64 milliseconds);
    // A percentage 0 .. 100 shows the bar; -1 hides it.
    void setPercent(int percent);
    int percent() const; // -1 while the bar is hidden
    // After a Cancel: the stop is on its way, the keys do nothing more.
    void setStopping();

    static QString elapsedText(qint64 milliseconds); // "0:07", "12:03", "1:02:03"

signals:
    void cancelled();

public slots:
    void reject() override; // Escape: a Cancel, never a plain close

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void cancel();

    QLabel *m_what = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_elapsed = nullptr;
    QProgressBar *m_bar = nullptr;
    UTIL_CST *m_cst = nullptr;
    QString m_fullName;
    bool m_stopping = false;
};
