#pragma once

#include <QDialog>
#include <QPointer>

class QPushButton;
enum class SoftKey;

// A modal phone dialog without a window frame, run with exec().
class ZBaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit ZBaseDialog(QWidget *parent = nullptr, const char *name = nullptr, bool modal = true,
                         Qt::WindowFlags f = {});
    // Centres the dialog on the phone screen.
    void centre();

    // The buttons the soft-key keys press while the dialog is active (any may be null).
    void setSoftKeys(QPushButton *left, QPushButton *middle, QPushButton *right);
    QPushButton *softKey(SoftKey which) const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    QPointer<QPushButton> m_softKeys[3];
};
