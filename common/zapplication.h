#pragma once

#include <QApplication>

// Application object. Besides the usual work it turns every key press and release that
// reaches a main window (not a popup menu, message box or dialog) into a raw key event
// for that window's qwsEvent, which may swallow it.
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

public slots:
    void slotQuickQuit();

private:
    QWidget *m_main = nullptr;
    bool m_hardKeyFilter = true;
};
