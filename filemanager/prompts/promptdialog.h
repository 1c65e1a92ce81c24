#pragma once

#include "zbasedialog.h"

class QLabel;
class ZMultiLineEdit;

// The dialog of the password and name prompts: a label, a one-line field and the buttons
// "OK   " (accept) and "Cancel" (close), 220 pixels wide.
class PromptDialog : public ZBaseDialog {
    Q_OBJECT
public:
    PromptDialog(const QString &label, int height);

    ZMultiLineEdit *field() const { return m_field; }

    // Runs the dialog, or lets the test seam answer it as a prompt of this kind. Returns the
    // field's text, or a null string when the dialog was rejected.
    QString run(const QString &kind);

private:
    QLabel *m_label;
    ZMultiLineEdit *m_field;
};
