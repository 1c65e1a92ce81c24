#pragma once

#include <QPixmap>
#include <QString>

class QWidget;

// Modal message boxes in the phone's style.
class ZMessageBox {
public:
    // Shows text with up to three buttons (a null text means no such button) and returns
    // the index of the pressed one (0 = first), or -1 when the box was closed otherwise.
    // defaultButton is the index of the button that has the focus at first, so that the
    // centre key chooses it (1: Cancel in an OK / Cancel question); with fewer buttons the
    // last one before it. Left and Right move the focus between the buttons.
    // iconName is the phone resource name of the icon, kept so that tests can read it.
    // The text is shown as it is, whatever it holds (a file name like "<b>x" too); only a
    // caller's own fixed text may ask for Qt::RichText.
    static int information(QWidget *parent, const QPixmap &icon, const QString &text,
                           const QString &button0, const QString &button1 = QString(),
                           const QString &button2 = QString(), int defaultButton = 1,
                           const QString &iconName = QString(),
                           Qt::TextFormat format = Qt::PlainText);
    // The same, with the icon taken by its phone resource name.
    static int information(QWidget *parent, const QString &iconName, const QString &text,
                           const QString &button0, const QString &button1 = QString(),
                           const QString &button2 = QString(), int defaultButton = 1,
                           Qt::TextFormat format = Qt::PlainText);

    // A message without buttons that closes itself after seconds.
    static void timerMessage(QWidget *parent, const QString &iconName, const QString &text,
                             int seconds = 1, int flags = 1);
};
