/*
 * Lays out two fixed-size icon buttons around a text button that takes up the remaining width. The
 * buttons are children of the bar and live as long as it does.
 */
#include "util_cst.h"

#include "res_icon_reader.h"
#include "zpushbutton.h"

#include <QHBoxLayout>

UTIL_CST::UTIL_CST(QWidget *parent, const QString &midText, const QString &leftIcon,
                   const QString &rightIcon)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("UTIL_CST"));
    const int h = UTIL_PushButton::defaultHeight();
    // The extra 2 pixels hold the layout's 1-pixel margins above and below the buttons.
    setFixedHeight(h + 2);

    auto makeIconButton = [this, h](const QString &icon, const char *name) {
        auto *b = new ZPushButton(this, name);
        // Without an icon the button stays blank but keeps its size, so the middle button does not
        // shift.
        if (!icon.isEmpty()) {
            RES_ICON_Reader reader;
            const QPixmap pm = reader.getIcon(icon);
            b->setIcon(pm);
            b->setIconSize(pm.size());
        }
        b->setFixedSize(UTIL_PushButton::defaultWidth(), h);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_left = makeIconButton(leftIcon, "CST_Left");
    m_mid = new ZPushButton(midText, this, "CST_Mid");
    m_mid->setFixedHeight(h);
    m_mid->setFocusPolicy(Qt::NoFocus);
    m_right = makeIconButton(rightIcon, "CST_Right");

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(2);
    row->addWidget(m_left);
    row->addWidget(m_mid, 1);
    row->addWidget(m_right);
}
