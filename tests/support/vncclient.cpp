/*
 * Speaks the client side of RFB with blocking waits on one TCP socket. connectTo must succeed
 * first: it does the handshake, records the screen size in m_size and fixes the pixel format that
 * grab relies on. Replies come in through read, where fewer bytes than asked for mean a timeout or
 * a lost connection.
 */
#include "vncclient.h"

#include <QTcpServer>
#include <QtEndian>
#include <cstring>

quint16 VncClient::freePort()
{
    // Port 0 lets the system choose; probe gives the port up when it is destroyed on return.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool VncClient::connectTo(quint16 port)
{
    m_socket.abort();
    m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // A refused connection fails at once, so tries in a loop follow each other quickly.
    if (!m_socket.waitForConnected(2000) || read(12).left(4) != "RFB ")
        return false;
    m_socket.write("RFB 003.003\n");
    const QByteArray security = read(4);
    if (security.size() != 4 || qFromBigEndian<quint32>(security.constData()) != 1) // none
        return false;
    m_socket.write("\x01", 1); // share the desktop
    const QByteArray init = read(24);
    if (init.size() != 24)
        return false;
    m_size = QSize(qFromBigEndian<quint16>(init.constData()),
                   qFromBigEndian<quint16>(init.constData() + 2));
    const qint64 nameLength = qFromBigEndian<quint32>(init.constData() + 20);
    // Unread name bytes would be taken for the head of the first screen update.
    if (read(nameLength).size() != nameLength) // the desktop's name
        return false;
    // 32-bit pixels, little-endian, red at bit 16: QImage's RGB32; raw encoding only.
    const char format[20]
        = {0, 0, 0, 0, 32, 24, 0, 1, 0, char(255), 0, char(255), 0, char(255), 16, 8, 0};
    m_socket.write(format, sizeof format);
    // An encoding list with a count of zero, which leaves the server only raw, the encoding every
    // client must accept.
    m_socket.write("\x02\x00\x00\x00", 4);
    return true;
}

QImage VncClient::grab()
{
    // Byte 1 is the incremental flag; 0 asks for the whole area, even where nothing has changed.
    char request[10] = {3, 0};
    qToBigEndian<quint16>(quint16(m_size.width()), request + 6);
    qToBigEndian<quint16>(quint16(m_size.height()), request + 8);
    m_socket.write(request, sizeof request);
    QImage screen(m_size, QImage::Format_RGB32);
    screen.fill(Qt::black);
    const QByteArray head = read(4);
    if (head.size() != 4 || head.at(0) != 0)
        return QImage();
    for (int r = qFromBigEndian<quint16>(head.constData() + 2); r > 0; --r) {
        const QByteArray rect = read(12);
        if (rect.size() != 12)
            return QImage();
        const int x = qFromBigEndian<quint16>(rect.constData());
        const int y = qFromBigEndian<quint16>(rect.constData() + 2);
        const int w = qFromBigEndian<quint16>(rect.constData() + 4);
        const int h = qFromBigEndian<quint16>(rect.constData() + 6);
        // Widening w first keeps the product from overflowing int: 65535 * 65535 * 4 is about 17
        // billion.
        const QByteArray pixels = read(qint64(w) * h * 4);
        if (pixels.size() != qint64(w) * h * 4)
            return QImage();
        // A rectangle's rows arrive packed, while the screen's rows may be wider, so each is
        // copied to its own offset.
        for (int row = 0; row < h; ++row)
            memcpy(screen.scanLine(y + row) + x * 4, pixels.constData() + qint64(row) * w * 4,
                   w * 4);
    }
    return screen;
}

void VncClient::tap(const QPoint &at)
{
    pointer(0, at);
    pointer(1, at);
    pointer(0, at);
}

void VncClient::key(quint32 keysym)
{
    for (char down : {1, 0}) {
        char msg[8] = {4, down};
        qToBigEndian<quint32>(keysym, msg + 4);
        m_socket.write(msg, sizeof msg);
    }
    m_socket.waitForBytesWritten(2000);
}

QByteArray VncClient::read(qint64 n)
{
    QByteArray data;
    // Asks only for the bytes still missing, so what follows stays buffered for the next call. The
    // 5 seconds apply to each wait, not to the whole read.
    while (data.size() < n && (m_socket.bytesAvailable() || m_socket.waitForReadyRead(5000)))
        data += m_socket.read(n - data.size());
    return data;
}

void VncClient::pointer(quint8 buttons, const QPoint &at)
{
    char msg[6] = {5, char(buttons)};
    qToBigEndian<quint16>(quint16(at.x()), msg + 2);
    qToBigEndian<quint16>(quint16(at.y()), msg + 4);
    m_socket.write(msg, sizeof msg);
    m_socket.waitForBytesWritten(2000);
}
