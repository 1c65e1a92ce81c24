#pragma once

#include <QWidget>

class ZPushButton;
class QPopupMenu;

// The soft-key bar: an icon button on the left, a text button in the middle and an icon
// button on the right.
class UTIL_CST : public QWidget {
    Q_OBJECT
public:
    UTIL_CST(QWidget *parent, const QString &midText, const QString &leftIcon = QString(),
             const QString &rightIcon = QString());

    ZPushButton *getLeftBtn() const { return m_left; }
    ZPushButton *getMidBtn() const { return m_mid; }
    ZPushButton *getRightBtn() const { return m_right; }

private:
    ZPushButton *m_left;
    ZPushButton *m_mid;
    ZPushButton *m_right;
};
