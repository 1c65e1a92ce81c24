#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QTcpSocket>

// A VNC viewer's screen, pointer and keyboard: enough of RFB 3.3 to drive a Qt program that
// runs on Qt's VNC platform.
class VncClient {
public:
    // A port on this machine that nothing listens on now, for a VNC screen.
    static quint16 freePort();

    // Connects and greets the server; false when it does not answer as a VNC server.
    bool connectTo(quint16 port);

    // The whole screen as the viewer would show it; null when the server does not answer.
    QImage grab();

    void tap(const QPoint &at);
    // A press and a release of the key with this X keysym.
    void key(quint32 keysym);

private:
    QByteArray read(qint64 n);
    void pointer(quint8 buttons, const QPoint &at);

    QTcpSocket m_socket;
    QSize m_size;
};
