/*
 * Builds a frameless dialog that centres itself on the phone screen whenever it is shown and holds
 * the three buttons that ZApplication::softKeyButton asks for through softKey().
 */
#include "zbasedialog.h"

#include "qwsevent.h"
#include "zmainwidget.h"

#include <QPushButton>

ZBaseDialog::ZBaseDialog(QWidget *parent, const char *name, bool modal, Qt::WindowFlags f)
    : QDialog(parent, f | Qt::Dialog | Qt::FramelessWindowHint)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
}

void ZBaseDialog::centre()
{
    const QRect screen = ZMainWidget::fullScreenGeometry();
    move(screen.x() + (screen.width() - width()) / 2,
         screen.y() + (screen.height() - height()) / 2);
}

void ZBaseDialog::showEvent(QShowEvent *e)
{
    centre();
    QDialog::showEvent(e);
}

void ZBaseDialog::setSoftKeys(QPushButton *left, QPushButton *middle, QPushButton *right)
{
    m_softKeys[0] = left;
    m_softKeys[1] = middle;
    m_softKeys[2] = right;
}

QPushButton *ZBaseDialog::softKey(SoftKey which) const
{
    // The enumerator's number is the index; outside 0 to 2 the result is null.
    const int i = int(which);
    return i >= 0 && i < 3 ? m_softKeys[i].data() : nullptr;
}
