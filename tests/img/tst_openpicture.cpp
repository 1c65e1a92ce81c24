#include "my_listbox.h"
#include "my_widget.h"
#include "settings.h"
#include "tarneltest.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <csignal>

namespace {

// The pointer of a VNC viewer: enough of the RFB 3.3 protocol to tap on a Qt program that
// runs on Qt's VNC platform.
class VncPointer {
public:
    // Connects and greets the server; false when it does not answer as a VNC server.
    bool connectTo(quint16 port)
    {
        m_socket.abort();
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!m_socket.waitForConnected(500) || read(12).left(4) != "RFB ")
            return false;
        m_socket.write("RFB 003.003\n");
        if (qFromBigEndian<quint32>(read(4).constData()) != 1) // security: none
            return false;
        m_socket.write("\x01", 1); // share the desktop
        const QByteArray init = read(24);
        if (init.size() != 24)
            return false;
        const qint64 nameLength = qFromBigEndian<quint32>(init.constData() + 20);
        return read(nameLength).size() == nameLength;
    }

    void tap(const QPoint &at)
    {
        pointer(0, at);
        pointer(1, at);
        pointer(0, at);
    }

private:
    QByteArray read(qint64 n)
    {
        QByteArray data;
        while (data.size() < n && (m_socket.bytesAvailable() || m_socket.waitForReadyRead(2000)))
            data += m_socket.read(n - data.size());
        return data.size() == n ? data : QByteArray(int(n), '\0');
    }

    void pointer(quint8 buttons, const QPoint &at)
    {
        char msg[6] = {5, char(buttons)};
        qToBigEndian<quint16>(quint16(at.x()), msg + 2);
        qToBigEndian<quint16>(quint16(at.y()), msg + 4);
        m_socket.write(msg, sizeof msg);
        m_socket.waitForBytesWritten(2000);
    }

    QTcpSocket m_socket;
};

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

// End to end: in a staged application folder the real file manager runs on a VNC screen of
// the phone's size and gets a tap on a picture of the demo tree; it starts the real Img
// through the shell, which shows that picture on an X server of the same size whose screen
// the test reads back.
class TestOpenPicture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tapOnPictureOpensImg();

private:
    bool runScript(const QString &script, const QStringList &args);
    QPoint rowOnScreen(const QString &name);
    QImage screen() const;
    qint64 imgProcess() const;

    QTemporaryDir m_tmp;
    QString m_app;
    QString m_phone;
    QString m_oldCwd;
    QProcess m_xserver;
    QString m_display;
    QProcess m_fileManager;
    qint64 m_imgPid = 0;
};

bool TestOpenPicture::runScript(const QString &script, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BUILD_DIR", qEnvironmentVariable("TARNEL_BUILD_DIR"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start("bash",
            QStringList {qEnvironmentVariable("TARNEL_SOURCE_DIR") + "/scripts/" + script} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void TestOpenPicture::initTestCase()
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()
        || QStandardPaths::findExecutable("import").isEmpty())
        QSKIP("needs Xvfb and ImageMagick's import");
    QVERIFY(m_tmp.isValid());
    m_app = m_tmp.path() + "/app";
    m_phone = m_tmp.path() + "/phone";
    QVERIFY(runScript("stage-app", {m_app}));
    QVERIFY(QFileInfo(m_app + "/filemanager").isExecutable());
    QVERIFY(QFileInfo(m_app + "/Img").isExecutable());
    QVERIFY(runScript("make-demo-tree", {m_phone}));

    m_xserver.start("Xvfb", {"-displayfd", "1", "-screen", "0", "240x320x24", "-nolisten", "tcp"});
    QVERIFY(m_xserver.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_xserver.canReadLine(), 10000);
    m_display = ":" + QString::fromLatin1(m_xserver.readLine()).trimmed();

    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_app);
    qputenv("TARNEL_ROOT", QFile::encodeName(m_phone));
}

void TestOpenPicture::cleanupTestCase()
{
    if (m_imgPid > 0)
        ::kill(pid_t(m_imgPid), SIGTERM);
    for (QProcess *p : {&m_fileManager, &m_xserver}) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            p->waitForFinished(5000);
        }
    }
    if (!m_oldCwd.isEmpty())
        QDir::setCurrent(m_oldCwd);
}

// Where a row of the listed folder is on the phone's screen: the same window, built here.
QPoint TestOpenPicture::rowOnScreen(const QString &name)
{
    My_Widget w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return QPoint();
    My_ListBox *list = w.listBox();
    const int row = int(list->names().indexOf(name));
    if (row < 0 || row >= list->numItemsVisible())
        return QPoint();
    return list->viewport()->mapToGlobal(
        QPoint(60, row * list->itemHeight() + list->itemHeight() / 2));
}

QImage TestOpenPicture::screen() const
{
    QProcess import;
    import.start("import", {"-display", m_display, "-window", "root", "png:-"});
    if (!import.waitForFinished(10000))
        return QImage();
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

// The Img started from the staged folder: the only process running that file.
qint64 TestOpenPicture::imgProcess() const
{
    const QString img = QFileInfo(m_app + "/Img").canonicalFilePath();
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (number && QFileInfo("/proc/" + pid + "/exe").symLinkTarget() == img)
            return id;
    }
    return 0;
}

void TestOpenPicture::tapOnPictureOpensImg()
{
    const QString holiday = m_phone + "/mmc/mmca1/Pictures/Holiday";
    const QString sky = holiday + "/sky.jpg";
    QVERIFY(QFile::exists(sky));
    Ini::write("File", holiday); // the file manager starts in the folder it listed last
    const QPoint at = rowOnScreen("sky.jpg");
    QVERIFY(!at.isNull());

    // The programs' own screens: VNC for the file manager, the X server for what it starts.
    const quint16 port = freePort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", m_display);
    m_fileManager.setProcessEnvironment(env);
    m_fileManager.setWorkingDirectory(m_app);
    m_fileManager.setProcessChannelMode(QProcess::ForwardedChannels);
    m_fileManager.start(m_app + "/filemanager",
                        {"-platform", QString("vnc:size=240x320:port=%1").arg(port)});
    QVERIFY(m_fileManager.waitForStarted());
    // A refused connection fails at once, so the tries follow each other quickly.
    VncPointer viewer;
    QTRY_VERIFY_WITH_TIMEOUT(viewer.connectTo(port), 15000);
    viewer.tap(at);

    QTRY_COMPARE_WITH_TIMEOUT(Ini::read("ImgFile"), sky, 10000);
    QTRY_VERIFY_WITH_TIMEOUT((m_imgPid = imgProcess()) > 0, 10000);
    QCOMPARE(QFileInfo(QString("/proc/%1/cwd").arg(m_imgPid)).symLinkTarget(),
             QFileInfo(m_app).canonicalFilePath());

    // sky.jpg is 320 x 240: Img shows it whole in a label of 235 x 176 at 0, 69, on black.
    const QImage expected
        = QImage(sky).scaled(235, 176, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    auto shows = [&](const QImage &s) {
        if (s.size() != QSize(240, 320))
            return false;
        auto close = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue())
                < 40;
        };
        for (int y : {5, 60, 120, 170})
            if (!close(s.pixelColor(117, 69 + y), expected.pixelColor(117, y)))
                return false;
        for (QPoint black : {QPoint(117, 30), QPoint(117, 290), QPoint(238, 150)})
            if (!close(s.pixelColor(black), Qt::black))
                return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(shows(screen()), 15000);
    QCOMPARE(m_fileManager.state(), QProcess::Running);
}

TARNEL_TEST_MAIN(TestOpenPicture)
#include "tst_openpicture.moc"
