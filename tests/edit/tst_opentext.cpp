#include "my_listbox.h"
#include "my_widget.h"
#include "qwsevent.h"
#include "settings.h"
#include "tarneltest.h"
#include "texteditor.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtEndian>
#include <csignal>

namespace {

// A VNC viewer's pointer and keyboard: enough of RFB 3.3 to drive a Qt program that runs on
// Qt's VNC platform.
class VncClient {
public:
    bool connectTo(quint16 port)
    {
        m_socket.abort();
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!m_socket.waitForConnected(2000) || read(12).left(4) != "RFB ")
            return false;
        m_socket.write("RFB 003.003\n");
        if (qFromBigEndian<quint32>(read(4).constData()) != 1) // security: none
            return false;
        m_socket.write("\x01", 1); // share the desktop
        const QByteArray init = read(24);
        if (init.size() != 24)
            return false;
        m_size = QSize(qFromBigEndian<quint16>(init.constData()),
                       qFromBigEndian<quint16>(init.constData() + 2));
        read(qFromBigEndian<quint32>(init.constData() + 20)); // the desktop's name
        // 32-bit pixels, little-endian, red at bit 16: QImage's RGB32; raw encoding only.
        const char format[20]
            = {0, 0, 0, 0, 32, 24, 0, 1, 0, char(255), 0, char(255), 0, char(255), 16, 8, 0};
        m_socket.write(format, sizeof format);
        m_socket.write("\x02\x00\x00\x00", 4);
        return true;
    }

    // The whole screen as the viewer would show it.
    QImage grab()
    {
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
            const QByteArray pixels = read(qint64(w) * h * 4);
            if (pixels.size() != qint64(w) * h * 4)
                return QImage();
            for (int row = 0; row < h; ++row)
                memcpy(screen.scanLine(y + row) + x * 4, pixels.constData() + qint64(row) * w * 4,
                       w * 4);
        }
        return screen;
    }

    void tap(const QPoint &at)
    {
        pointer(0, at);
        pointer(1, at);
        pointer(0, at);
    }

    // A press and a release of the key with this X keysym.
    void key(quint32 keysym)
    {
        for (char down : {1, 0}) {
            char msg[8] = {4, down};
            qToBigEndian<quint32>(keysym, msg + 4);
            m_socket.write(msg, sizeof msg);
        }
        m_socket.waitForBytesWritten(2000);
    }

private:
    QByteArray read(qint64 n)
    {
        QByteArray data;
        while (data.size() < n && (m_socket.bytesAvailable() || m_socket.waitForReadyRead(5000)))
            data += m_socket.read(n - data.size());
        return data;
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
    QSize m_size;
};

constexpr quint32 XK_Right = 0xff53;
constexpr quint32 XK_Down = 0xff54;
constexpr quint32 XK_Return = 0xff0d;
constexpr quint32 XK_eacute = 0xe9;

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// End to end: in a staged application folder the real file manager runs on a VNC screen of
// the phone's size; a tap highlights the GBK text of the demo tree, the key bound to Right
// opens the item menu and "OpenText " is chosen with the keys. The file manager starts the
// real Edit through the shell, on a VNC screen of its own, where the test types a letter and
// presses "Save": the file, written back in GBK, shows that Edit read it as GBK.
class TestOpenText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void openTextStartsEdit();

private:
    bool runScript(const QString &script, const QStringList &args);
    QPoint rowOnScreen(const QString &name);
    qint64 editProcess() const;

    QTemporaryDir m_tmp;
    QString m_app;
    QString m_phone;
    QString m_oldCwd;
    QProcess m_fileManager;
    qint64 m_editPid = 0;
};

bool TestOpenText::runScript(const QString &script, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BUILD_DIR"), qEnvironmentVariable("TARNEL_BUILD_DIR"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("bash"),
            QStringList {qEnvironmentVariable("TARNEL_SOURCE_DIR") + QStringLiteral("/scripts/")
                         + script}
                + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void TestOpenText::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("iconv")).isEmpty())
        QSKIP("needs iconv for the demo tree");
    QVERIFY(m_tmp.isValid());
    m_app = m_tmp.path() + QStringLiteral("/app");
    m_phone = m_tmp.path() + QStringLiteral("/phone");
    QVERIFY(runScript(QStringLiteral("stage-app"), {m_app}));
    QVERIFY(QFileInfo(m_app + QStringLiteral("/Edit")).isExecutable());
    QVERIFY(runScript(QStringLiteral("make-demo-tree"), {m_phone}));
    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_app);
    qputenv("TARNEL_ROOT", QFile::encodeName(m_phone));
}

void TestOpenText::cleanupTestCase()
{
    if (m_editPid > 0)
        ::kill(pid_t(m_editPid), SIGTERM);
    if (m_fileManager.state() != QProcess::NotRunning) {
        m_fileManager.terminate();
        m_fileManager.waitForFinished(5000);
    }
    if (!m_oldCwd.isEmpty())
        QDir::setCurrent(m_oldCwd);
}

// Where a row of the listed folder is on the phone's screen: the same window, built here.
QPoint TestOpenText::rowOnScreen(const QString &name)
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

// The Edit started from the staged folder: the only process running that file.
qint64 TestOpenText::editProcess() const
{
    const QString edit = QFileInfo(m_app + QStringLiteral("/Edit")).canonicalFilePath();
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (number
            && QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget()
                == edit)
            return id;
    }
    return 0;
}

void TestOpenText::openTextStartsEdit()
{
    const QString notes = m_phone + QStringLiteral("/mmc/mmca1/Documents/Notes");
    const QString gbk = notes + QStringLiteral("/hello-gbk.txt");
    const QByteArray original = readBytes(gbk);
    QVERIFY(!original.isEmpty());
    QTextCodec *gbkCodec = QTextCodec::codecForName("GBK");
    QVERIFY(gbkCodec->toUnicode(original).startsWith(QString::fromUtf8("你好，世界！")));

    Ini::write(QStringLiteral("File"),
               notes); // the file manager starts in the folder it listed last
    Ini::write(QStringLiteral("click"), QStringLiteral("1")); // a tap only highlights
    Ini::write(QStringLiteral("Key_Right"), QString::number(qwsKeyCode(Qt::Key_Right)));
    QCOMPARE(Ini::read(QStringLiteral("Codec")), QStringLiteral("2"));
    const QPoint row = rowOnScreen(QStringLiteral("hello-gbk.txt"));
    QVERIFY(!row.isNull());

    // Where Edit shows the text and its "Save" key, from the same window built here.
    QPoint textArea, saveKey;
    {
        Ini::write(QStringLiteral("TXTFile"), gbk);
        TextEditor probe(true);
        auto *edit = probe.findChild<ZMultiLineEdit *>(QStringLiteral("edit"));
        auto *save = probe.findChild<ZPushButton *>(QStringLiteral("CST_Mid"));
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        QCOMPARE(edit->toPlainText(), gbkCodec->toUnicode(original).remove(QLatin1Char('\r')));
        textArea = edit->mapToGlobal(QPoint(edit->width() / 2, edit->height() - 20));
        saveKey = save->mapToGlobal(save->rect().center());
        Ini::write(QStringLiteral("TXTFile"), QString());
    }

    const quint16 managerPort = freePort();
    const quint16 editPort = freePort();
    QVERIFY(managerPort != editPort);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The file manager's own screen comes from its arguments; Edit inherits this one.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("vnc:size=240x320:port=%1").arg(editPort));
    m_fileManager.setProcessEnvironment(env);
    m_fileManager.setWorkingDirectory(m_app);
    m_fileManager.setProcessChannelMode(QProcess::ForwardedChannels);
    m_fileManager.start(
        m_app + QStringLiteral("/filemanager"),
        {QStringLiteral("-platform"), QStringLiteral("vnc:size=240x320:port=%1").arg(managerPort)});
    QVERIFY(m_fileManager.waitForStarted());
    VncClient manager;
    QTRY_VERIFY_WITH_TIMEOUT(manager.connectTo(managerPort), 10000);
    // Each key waits for the screen to show the effect of the one before: a key that comes
    // before the menu is up would be lost.
    QImage before;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(before = manager.grab()).isNull() && before.pixel(row) != qRgb(0, 0, 0), 10000);
    manager.tap(row);
    QTRY_VERIFY_WITH_TIMEOUT(manager.grab() != before, 5000);
    for (quint32 key : {XK_Right, XK_Down, XK_Down}) { // item menu, "OpenWith ", "OpenText "
        before = manager.grab();
        manager.key(key);
        QTRY_VERIFY_WITH_TIMEOUT(manager.grab() != before, 5000);
    }
    manager.key(XK_Return);

    QTRY_COMPARE_WITH_TIMEOUT(Ini::read(QStringLiteral("TXTFile")), gbk, 10000);
    QTRY_VERIFY_WITH_TIMEOUT((m_editPid = editProcess()) > 0, 10000);
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(m_editPid)).symLinkTarget(),
             QFileInfo(m_app).canonicalFilePath());

    VncClient editor;
    QTRY_VERIFY_WITH_TIMEOUT(editor.connectTo(editPort), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(editor.grab().pixel(textArea) == qRgb(255, 255, 255), 10000);
    editor.tap(textArea); // below the last line: the cursor goes to the end
    editor.key(XK_eacute); // "é" is A8 A6 in GBK, one byte E9 in ISO 8859-1
    editor.tap(saveKey);
    QTRY_COMPARE_WITH_TIMEOUT(readBytes(gbk).toHex(' '), (original + "\xA8\xA6").toHex(' '), 10000);
    QCOMPARE(m_fileManager.state(), QProcess::Running);
}

TARNEL_TEST_MAIN(TestOpenText)
#include "tst_opentext.moc"
