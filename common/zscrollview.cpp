/*
 * Stacks child widgets in one container that follows the width of the scroll area.
 */
#include "zscrollview.h"

#include <QVBoxLayout>

ZScrollView::ZScrollView(QWidget *parent, const char *name, Qt::WindowFlags)
    : QScrollArea(parent), m_container(new QWidget)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout is in place before this call, which makes the scroll area the container's owner.
    setWidget(m_container);
}

void ZScrollView::addChild(QWidget *w, int stretch)
{
    static_cast<QVBoxLayout *>(m_container->layout())->addWidget(w, stretch);
}
