#include "zbasedialog.h"

#include "zmainwidget.h"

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
