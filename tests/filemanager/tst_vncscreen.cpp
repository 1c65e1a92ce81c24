#include "settings.h"
#include "stagedapp.h"
#include "tarneltest.h"
#include "vncclient.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QStandardPaths>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// The no-display mode of scripts/run (scripts/vnc-screen): the programs on one virtual
// screen, served to VNC viewers on the loopback address only. The test itself talks to
// nothing but 127.0.0.1.
namespace {

// The processes of a process group, from /proc/<pid>/stat (pgrp is the fifth field).
QList<qint64> groupMembers(qint64 group)
{
    QList<qint64> pids;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(2).toLongLong() == group)
            pids << pid;
    }
    return pids;
}

// The inodes of the sockets those processes hold.
QSet<QByteArray> socketInodes(const QList<qint64> &pids)
{
    QSet<QByteArray> inodes;
    for (const qint64 pid : pids) {
        const QString fds = QString("/proc/%1/fd").arg(pid);
        for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            const QByteArray target = QFile::encodeName(QFile::symLinkTarget(fds + '/' + fd));
            if (target.contains("socket:["))
                inodes << target.mid(target.indexOf('[') + 1).chopped(1);
        }
    }
    return inodes;
}

struct Socket {
    QString table;
    QByteArray local, remote, state;
};

// The internet sockets among those inodes, from the kernel's socket tables.
QList<Socket> internetSockets(const QSet<QByteArray> &inodes)
{
    QList<Socket> found;
    for (const char *table : {"tcp", "tcp6", "udp", "udp6", "raw", "raw6"}) {
        QFile file(QString("/proc/net/") + table);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the column heads
        while (!file.atEnd()) {
            const QList<QByteArray> f = file.readLine().simplified().split(' ');
            if (f.size() > 9 && inodes.contains(f.at(9)))
                found << Socket {table, f.at(1), f.at(2), f.at(3)};
        }
    }
    return found;
}

// An address of the tables ("0100007F:170C", IPv6 as four host-order words) on loopback,
// or (for what is not connected) zero.
bool loopbackOrZero(const QByteArray &address, bool zeroAllowed)
{
    const QByteArray host = address.left(address.indexOf(':'));
    if (host.count('0') == host.size())
        return zeroAllowed;
    if (host.size() == 8) // 127.0.0.0/8: its first byte is the word's lowest
        return host.right(2) == "7F";
    return host == "00000000000000000000000001000000" // ::1
        || (host.startsWith("0000000000000000FFFF0000") && host.right(2) == "7F");
}

int pixelsLike(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qRed(p) - qRed(colour)) < 40 && qAbs(qGreen(p) - qGreen(colour)) < 40
                && qAbs(qBlue(p) - qBlue(colour)) < 40)
                ++n;
        }
    return n;
}

} // namespace

class TestVncScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void servesOnLoopbackOnly();
    void everyProgramShowsOnTheOneScreen();

private:
    QProcessEnvironment screenEnvironment() const;
    StagedApp m_staged;
    QProcess m_session;
    quint16 m_port = 0;
    QString m_info;
};

void TestVncScreen::initTestCase()
{
    for (const char *tool : {"xvfb-run", "Xvfb", "x11vnc"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(QString("%1 is not installed (scripts/install-deps)").arg(tool)));
    }
    QVERIFY(m_staged.stageApp());
    QVERIFY(m_staged.makeDemoTree());
    m_staged.enter();
    m_port = VncClient::freePort();
    m_info = m_staged.app() + "/../screen-info";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
        env.remove(name);
    env.insert("TARNEL_ROOT", m_staged.phone());
    m_session.setProcessEnvironment(env);
    m_session.setWorkingDirectory(m_staged.app());
    m_session.setProcessChannelMode(QProcess::ForwardedChannels);
    // A process group of its own, so that everything the session starts ends with it.
    m_session.setChildProcessModifier([] { ::setsid(); });
    const QString script = QString(qgetenv("TARNEL_SOURCE_DIR")) + "/scripts/vnc-screen";
    m_session.start(
        "bash",
        {script, "--port", QString::number(m_port), "--info", m_info, "--", "./filemanager"});
    QVERIFY(m_session.waitForStarted());
}

void TestVncScreen::cleanupTestCase()
{
    if (m_session.state() != QProcess::NotRunning) {
        const pid_t group = pid_t(m_session.processId());
        ::kill(-group, SIGTERM);
        if (!m_session.waitForFinished(10000))
            ::kill(-group, SIGKILL);
        m_session.waitForFinished(5000);
        // The session ends what it started: nothing of its group may be left.
        QTRY_COMPARE_WITH_TIMEOUT(groupMembers(group), QList<qint64>(), 5000);
    }
    m_staged.finish();
}

QProcessEnvironment TestVncScreen::screenEnvironment() const
{
    QFile file(m_info);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!file.open(QIODevice::ReadOnly))
        return env;
    const QList<QByteArray> words = file.readAll().trimmed().split(' ');
    env.insert("DISPLAY", QString::fromLocal8Bit(words.value(0)));
    env.insert("XAUTHORITY", QString::fromLocal8Bit(words.value(1)));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("TARNEL_ROOT", m_staged.phone());
    return env;
}

void TestVncScreen::servesOnLoopbackOnly()
{
    VncClient screen;
    // The wait also ends when the session has: a failed start fails at once.
    QTRY_VERIFY_WITH_TIMEOUT(screen.connectTo(m_port) || m_session.state() == QProcess::NotRunning,
                             20000);
    QCOMPARE(m_session.state(), QProcess::Running);
    // The file manager is on the screen: the phone's size, and not a blank frame.
    QImage shown;
    QTRY_VERIFY_WITH_TIMEOUT((shown = screen.grab()).size() == QSize(240, 320)
                                 && pixelsLike(shown, qRgb(0, 0, 0)) < 240 * 320 * 9 / 10,
                             15000);

    const QList<qint64> pids = groupMembers(m_session.processId());
    QVERIFY(pids.size() >= 3); // the X server, the VNC server, the file manager
    const QList<Socket> sockets = internetSockets(socketInodes(pids));
    const QByteArray portHex = QByteArray::number(m_port, 16).toUpper().rightJustified(4, '0');
    bool vncListens = false;
    for (const Socket &s : sockets) {
        const bool listening = s.table.startsWith("tcp") && s.state == "0A";
        const QString what = s.table + ' ' + s.local + " -> " + s.remote;
        // Listening means on a loopback address; anything else talks to loopback only.
        QVERIFY2(loopbackOrZero(s.local, !listening), qPrintable(what));
        QVERIFY2(loopbackOrZero(s.remote, true), qPrintable(what));
        if (listening && s.local.endsWith(':' + portHex))
            vncListens = true;
    }
    QVERIFY2(vncListens, "no socket of the session listens on the VNC port");
}

// A second Img (or Edit) while one is open shows on the same screen, never unseen.
void TestVncScreen::everyProgramShowsOnTheOneScreen()
{
    VncClient screen;
    // The wait also ends when the session has: a failed start fails at once.
    QTRY_VERIFY_WITH_TIMEOUT(screen.connectTo(m_port) || m_session.state() == QProcess::NotRunning,
                             20000);
    QCOMPARE(m_session.state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_info), 10000);
    const QProcessEnvironment env = screenEnvironment();
    const struct {
        const char *name;
        QRgb colour;
    } pictures[] = {{"red.png", qRgb(230, 0, 0)}, {"blue.png", qRgb(0, 0, 230)}};
    for (const auto &picture : pictures) {
        QImage image(200, 200, QImage::Format_RGB32);
        image.fill(picture.colour);
        const QString path = m_staged.phone() + "/mmc/mmca1/" + picture.name;
        QVERIFY(image.save(path));
        QVERIFY(Ini::write("ImgFile", path));
        QProcess *img = m_staged.start(m_staged.app() + "/Img", {}, env);
        QVERIFY(img->waitForStarted());
        QImage now;
        QTRY_VERIFY2_WITH_TIMEOUT(pixelsLike(now = screen.grab(), picture.colour) > 20000,
                                  picture.name, 15000);
    }
}

TARNEL_TEST_MAIN(TestVncScreen)
#include "tst_vncscreen.moc"
