/*
 * Implements phone buttons that either click or open a popup menu, one kind also carrying an icon.
 * setPopup stores the menu here and in QPushButton. The copy in m_popup then decides what press()
 * does and whether the style hears of a menu.
 */
#include "zpushbutton.h"

#include "qpopupmenu.h"
#include "res_icon_reader.h"
#include "zmainwidget.h"

#include <QStyleOptionButton>
#include <algorithm>

ZPushButton::ZPushButton(QWidget *parent, const char *name) : QPushButton(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

ZPushButton::ZPushButton(const QString &text, QWidget *parent, const char *name)
    : QPushButton(text, parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

void ZPushButton::setPopup(QPopupMenu *menu)
{
    m_popup = menu;
    setMenu(menu);
}

void ZPushButton::initStyleOption(QStyleOptionButton *option) const
{
    QPushButton::initStyleOption(option);
    // Without the menu flag the style neither draws the arrow nor keeps room for it.
    if (m_popup)
        option->features &= ~QStyleOptionButton::HasMenu;
}

void ZPushButton::press()
{
    if (!m_popup) {
        click();
        return;
    }
    const QRect screen = ZMainWidget::fullScreenGeometry();
    const QSize size = m_popup->sizeHint();
    const QPoint below = mapToGlobal(QPoint(0, height()));
    // bottom() is the last row inside the screen, hence the + 1. On a screen 320 high, a menu 100
    // high under a button spanning 296 to 320 would end at 420, so it opens above, at 196.
    const int y = below.y() + size.height() <= screen.bottom() + 1
        ? below.y()
        : mapToGlobal(QPoint(0, 0)).y() - size.height();
    // The left edge wins when the menu is wider than the screen.
    const int x = std::max(screen.left(), std::min(below.x(), screen.right() + 1 - size.width()));
    m_popup->popup(QPoint(x, std::max(screen.top(), y)));
}

UTIL_PushButton::UTIL_PushButton(const QString &iconName, const QString &text, QWidget *parent,
                                 Qt::WindowFlags, int width, int height)
    : ZPushButton(text, parent)
{
    if (!iconName.isEmpty()) {
        RES_ICON_Reader reader;
        const QPixmap pm = reader.getIcon(iconName);
        setIcon(pm);
        setIconSize(pm.size());
    }
    setFixedSize(width > 0 ? width : defaultWidth(), height > 0 ? height : defaultHeight());
}

int UTIL_PushButton::defaultHeight()
{
    return 24;
}

int UTIL_PushButton::defaultWidth()
{
    return 48;
}
