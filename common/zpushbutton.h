#pragma once

#include <QPushButton>

class QPopupMenu;

// A phone push button; setPopup makes it open a menu instead of only emitting clicked().
class ZPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit ZPushButton(QWidget *parent = nullptr, const char *name = nullptr);
    ZPushButton(const QString &text, QWidget *parent = nullptr, const char *name = nullptr);

    void setPopup(QPopupMenu *menu);
    QPopupMenu *popup() const { return m_popup; }

    // What a tap does, for a key that stands for the button: opens the popup (above the
    // button when there is no room below), or clicks. Returns at once in either case.
    void press();

protected:
    // A soft key shows no drop-down arrow for its menu: the whole key opens it.
    void initStyleOption(QStyleOptionButton *option) const override;

private:
    QPopupMenu *m_popup = nullptr;
};

// Button with a phone icon resource and a text, in the platform's default size.
class UTIL_PushButton : public ZPushButton {
    Q_OBJECT
public:
    UTIL_PushButton(const QString &iconName, const QString &text, QWidget *parent = nullptr,
                    Qt::WindowFlags f = {}, int width = -1, int height = -1);

    static int defaultHeight(); // 24
    static int defaultWidth(); // 48
};
