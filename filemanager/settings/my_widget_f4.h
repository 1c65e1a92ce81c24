#pragma once

#include "zmainwidget.h"

#include <QSet>
#include <QString>

class QLabel;
class UTIL_CST;

// The key setup window: asks for nine keys one after the other (the joystick's four
// directions and centre, then four extra keys) and stores the code of each key pressed in
// system.txt at once. Of each press and release only the first event counts.
class My_Widget_F4 : public ZMainWidget {
    Q_OBJECT
public:
    explicit My_Widget_F4(QWidget *parent = nullptr);

    bool qwsEvent(QWSEvent *e) override;

public slots:
    QString iniRead(QString key);
    // False, with the reason in *error, when system.txt was not rewritten.
    bool iniWrite(QString key, QString value, QString *error = nullptr);
    void showDialog(QString text);

private:
    int step = 1; // the key asked for next; 0 after the finish text
    int toggle = 2; // 2: the next key event is recorded, 1: it is skipped
    QLabel *mainLabel = nullptr;
    UTIL_CST *cst = nullptr;
    QString unsaved; // why a key of this round was not stored; empty when all were
    QSet<int> held; // codes pressed in this window and not yet released
};
