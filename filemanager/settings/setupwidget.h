#pragma once

#include "zmainwidget.h"

#include <QString>

class QComboBox;
class QLabel;
class UTIL_CST;
class ZMultiLineEdit;
class ZScrollView;

// The settings window: sort order, hidden files, tap mode, screen mode and the start
// password on one screen, saved together into system.txt by the middle soft key ("Set  ").
// The right soft key closes it without saving; closing only hides it.
class SetupWidget : public ZMainWidget {
    Q_OBJECT
public:
    explicit SetupWidget(QWidget *parent = nullptr);

    QString iniRead(const QString &key) const;
    // False, with the reason in *error, when system.txt was not rewritten.
    bool iniWrite(const QString &key, const QString &value, QString *error = nullptr);

public slots:
    void frite();
    void showDialog(QString text);

private:
    enum { Taxis, Hide, Click, Window, ChoiceCount };

    // What to store under PassWord for the field's text; false when it cannot be hashed.
    bool passwordValue(QString *value) const;

    ZScrollView *sv = nullptr;
    QLabel *labels[ChoiceCount + 1] = {};
    QComboBox *combos[ChoiceCount] = {};
    ZMultiLineEdit *password = nullptr;
    UTIL_CST *cst = nullptr;
    QString filledPassword; // the stored value the field was filled with
};
