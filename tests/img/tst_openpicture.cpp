#include "fmtestutil.h"
#include "settings.h"
#include "stagedapp.h"
#include "tarneltest.h"
#include "vncclient.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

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
    QImage screen() const;

    StagedApp m_staged;
    QString m_display;
    QProcess *m_fileManager = nullptr;
    qint64 m_imgPid = 0;
};

void TestOpenPicture::initTestCase()
{
    if (!StagedApp::hasXTools())
        QSKIP("needs Xvfb and ImageMagick's import");
    QVERIFY(m_staged.isValid());
    QVERIFY(m_staged.stageApp());
    QVERIFY(QFileInfo(m_staged.app() + "/filemanager").isExecutable());
    QVERIFY(QFileInfo(m_staged.app() + "/Img").isExecutable());
    QVERIFY(m_staged.makeDemoTree());

    m_display = m_staged.startXServer();
    QVERIFY(!m_display.isEmpty());

    m_staged.enter();
}

void TestOpenPicture::cleanupTestCase()
{
    m_staged.finish();
}

QImage TestOpenPicture::screen() const
{
    return StagedApp::xScreen(m_display);
}

void TestOpenPicture::tapOnPictureOpensImg()
{
    const QString holiday = m_staged.phone() + "/mmc/mmca1/Pictures/Holiday";
    const QString sky = holiday + "/sky.jpg";
    QVERIFY(QFile::exists(sky));
    Ini::write("File", holiday); // the file manager starts in the folder it listed last
    const QPoint at = FmTest::rowOnScreen("sky.jpg");
    QVERIFY(!at.isNull());

    // The programs' own screens: VNC for the file manager, the X server for what it starts.
    const quint16 port = VncClient::freePort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", m_display);
    m_fileManager
        = m_staged.start(m_staged.app() + "/filemanager",
                         {"-platform", QString("vnc:size=240x320:port=%1").arg(port)}, env);
    QVERIFY(m_fileManager->waitForStarted());
    // A refused connection fails at once, so the tries follow each other quickly. Each wait
    // for a program also ends when the program has: a failed start fails at once.
    VncClient viewer;
    QTRY_VERIFY_WITH_TIMEOUT(
        viewer.connectTo(port) || m_fileManager->state() == QProcess::NotRunning, 15000);
    QCOMPARE(m_fileManager->state(), QProcess::Running);
    viewer.tap(at);

    QTRY_COMPARE_WITH_TIMEOUT(Ini::read("ImgFile"), sky, 10000);
    QVERIFY((m_imgPid = m_staged.waitForProcess("Img", 10000)) > 0);
    QCOMPARE(QFileInfo(QString("/proc/%1/cwd").arg(m_imgPid)).symLinkTarget(),
             QFileInfo(m_staged.app()).canonicalFilePath());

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
    QTRY_VERIFY_WITH_TIMEOUT(shows(screen()) || !StagedApp::running(m_imgPid), 15000);
    QVERIFY2(StagedApp::running(m_imgPid), "Img ended before it showed the picture");
    QCOMPARE(m_fileManager->state(), QProcess::Running);
}

TARNEL_TEST_MAIN(TestOpenPicture)
#include "tst_openpicture.moc"
