#include "fmtestutil.h"
#include "qwsevent.h"
#include "settings.h"
#include "stagedapp.h"
#include "tarneltest.h"
#include "texteditor.h"
#include "vncclient.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTextCodec>

namespace {

constexpr quint32 XK_Right = 0xff53;
constexpr quint32 XK_Down = 0xff54;
constexpr quint32 XK_Return = 0xff0d;
constexpr quint32 XK_eacute = 0xe9;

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
    StagedApp m_staged;
    QProcess *m_fileManager = nullptr;
    qint64 m_editPid = 0;
};

void TestOpenText::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("iconv")).isEmpty())
        QSKIP("needs iconv for the demo tree");
    QVERIFY(m_staged.isValid());
    QVERIFY(m_staged.stageApp());
    QVERIFY(QFileInfo(m_staged.app() + QStringLiteral("/Edit")).isExecutable());
    QVERIFY(m_staged.makeDemoTree());
    m_staged.enter();
}

void TestOpenText::cleanupTestCase()
{
    m_staged.finish();
}

void TestOpenText::openTextStartsEdit()
{
    const QString notes = m_staged.phone() + QStringLiteral("/mmc/mmca1/Documents/Notes");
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
    const QPoint row = FmTest::rowOnScreen(QStringLiteral("hello-gbk.txt"));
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

    const quint16 managerPort = VncClient::freePort();
    const quint16 editPort = VncClient::freePort();
    QVERIFY(managerPort != editPort);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The file manager's own screen comes from its arguments; Edit inherits this one.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("vnc:size=240x320:port=%1").arg(editPort));
    m_fileManager = m_staged.start(
        m_staged.app() + QStringLiteral("/filemanager"),
        {QStringLiteral("-platform"), QStringLiteral("vnc:size=240x320:port=%1").arg(managerPort)},
        env);
    QVERIFY(m_fileManager->waitForStarted());
    VncClient manager;
    // Each wait for a program also ends when the program has: a failed start fails at once.
    QTRY_VERIFY_WITH_TIMEOUT(
        manager.connectTo(managerPort) || m_fileManager->state() == QProcess::NotRunning, 10000);
    QCOMPARE(m_fileManager->state(), QProcess::Running);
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
    QVERIFY((m_editPid = m_staged.waitForProcess(QStringLiteral("Edit"), 10000)) > 0);
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(m_editPid)).symLinkTarget(),
             QFileInfo(m_staged.app()).canonicalFilePath());

    VncClient editor;
    QTRY_VERIFY_WITH_TIMEOUT(editor.connectTo(editPort) || !StagedApp::running(m_editPid), 10000);
    QVERIFY2(StagedApp::running(m_editPid), "Edit ended before its screen came up");
    QTRY_VERIFY_WITH_TIMEOUT(editor.grab().pixel(textArea) == qRgb(255, 255, 255), 10000);
    editor.tap(textArea); // below the last line: the cursor goes to the end
    editor.key(XK_eacute); // "é" is A8 A6 in GBK, one byte E9 in ISO 8859-1
    editor.tap(saveKey);
    QTRY_COMPARE_WITH_TIMEOUT(readBytes(gbk).toHex(' '), (original + "\xA8\xA6").toHex(' '), 10000);
    QCOMPARE(m_fileManager->state(), QProcess::Running);
}

TARNEL_TEST_MAIN(TestOpenText)
#include "tst_opentext.moc"
