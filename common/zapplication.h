#pragma once

#include <QApplication>
#include <QPointer>

class QKeyEvent;
class QPushButton;
class ZMainWidget;

// Application object. Besides the usual work it hands the keys to the phone's windows:
// - the soft-key keys (softKeyOf) press a soft key of the window they reach;
// - every other key press and release that reaches a main window (not a popup menu,
//   message box or dialog) becomes a raw key event for that window's qwsEvent, which may
//   swallow it. A main window's qwsEvent gets each key as a press followed by its release,
//   never a release whose press it did not get: the release of a key whose press it took
//   goes to it wherever the focus went meanwhile, and a new press first lets go of the key
//   still held.
class ZApplication : public QApplication {
    Q_OBJECT
public:
    enum ClientType { GuiClient };
    ZApplication(int &argc, char **argv, ClientType type = GuiClient);

    void setMainWidget(QWidget *w);
    QWidget *mainWidget() const { return m_main; }
    // The hard-key filter of the phone; kept as a switch, keys reach qwsEvent either way.
    void enableHardKeyEventFilter(bool on) { m_hardKeyFilter = on; }
    bool hardKeyEventFilter() const { return m_hardKeyFilter; }

    bool notify(QObject *receiver, QEvent *event) override;

    // The font of every window: DejaVu Sans of 12 pixels, Chinese characters from
    // WenQuanYi Micro Hei.
    static QFont phoneFont();

    // The soft key of window that can be pressed now (enabled and shown), or null.
    static QPushButton *softKeyButton(QWidget *window, int qtKey);

    // With TARNEL_EXIT_AT_FIRST_FRAME set in the environment the process ends (status 0)
    // as soon as its first window has been painted: how the start-up benchmark times a
    // program to its first complete frame.
    static constexpr const char *ExitAtFirstFrame = "TARNEL_EXIT_AT_FIRST_FRAME";

public slots:
    void slotQuickQuit();

private:
    struct Key {
        int qtKey = 0;
        unsigned short unicode = 0;
        int modifiers = 0;
        bool autoRepeat = false;
    };
    bool deliverKey(QWidget *receiver, QKeyEvent *ke);
    static bool sendRaw(ZMainWidget *w, const Key &key, bool press);
    void letGoHeldKey();

    QWidget *m_main = nullptr;
    bool m_hardKeyFilter = true;
    // The key whose press a main window's qwsEvent took last, until its release.
    QPointer<ZMainWidget> m_heldWindow;
    Key m_held;
    bool m_holding = false;

    bool m_exitAtFirstFrame = false;
};
