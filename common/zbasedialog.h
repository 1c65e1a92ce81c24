#pragma once

#include <QDialog>

// A modal phone dialog without a window frame, run with exec().
class ZBaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit ZBaseDialog(QWidget *parent = nullptr, const char *name = nullptr, bool modal = true,
                         Qt::WindowFlags f = {});
    // Centres the dialog on the phone screen.
    void centre();

protected:
    void showEvent(QShowEvent *e) override;
};
