#include "settings.h"
#include "stagedapp.h"
#include "tarneltest.h"
#include "vncclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

// The real file manager, staged, on the two screens a desktop gives it: Qt's VNC platform
// (what scripts/run uses without a display) and an X server. Both show the phone's 240×320
// layout alike, pixel for pixel but for the minute of the clock. With TARNEL_SCREENSHOT_DIR
// set, both screens are saved there.
class TestScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameLayoutOnVncAndX11_data();
    void sameLayoutOnVncAndX11();

private:
    QImage x11Screen() const;

    StagedApp m_staged;
    QString m_display;
};

void TestScreens::initTestCase()
{
    if (!StagedApp::hasXTools())
        QSKIP("needs Xvfb and ImageMagick's import");
    QVERIFY(m_staged.isValid());
    QVERIFY(m_staged.stageApp());
    QVERIFY(m_staged.makeDemoTree());
    m_display = m_staged.startXServer();
    QVERIFY(!m_display.isEmpty());
    m_staged.enter();
}

void TestScreens::cleanupTestCase()
{
    m_staged.finish();
}

QImage TestScreens::x11Screen() const
{
    return StagedApp::xScreen(m_display).convertToFormat(QImage::Format_RGB32);
}

namespace {

// Pixels that differ clearly, outside the clock at the title's right end.
int differingPixels(const QImage &a, const QImage &b, QImage *marked)
{
    const QRect clock(180, 0, 60, 60);
    int n = 0;
    *marked = a.copy();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (clock.contains(x, y))
                continue;
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue())
                > 60) {
                ++n;
                marked->setPixelColor(x, y, Qt::magenta);
            }
        }
    return n;
}

// Shown: the title bar and the list are drawn, not a black screen.
bool drawn(const QImage &s)
{
    const QColor title = s.pixelColor(2, 40);
    return s.size() == QSize(240, 320) && s.pixelColor(230, 150).lightness() > 150
        && title.blue() > title.red() + 40;
}

} // namespace

void TestScreens::sameLayoutOnVncAndX11_data()
{
    QTest::addColumn<QString>("folder"); // under the demo tree
    QTest::addColumn<QString>("shot"); // the screenshots' name
    QTest::newRow("the card") << "mmc/mmca1"
                              << "filemanager";
    // A Chinese file name, drawn with the CJK font on both.
    QTest::newRow("chinese names") << "mmc/mmca1/Documents/Notes"
                                   << "chinese-names";
}

void TestScreens::sameLayoutOnVncAndX11()
{
    QFETCH(QString, folder);
    QFETCH(QString, shot);
    Ini::write("File", m_staged.phone() + "/" + folder);

    const quint16 port = VncClient::freePort();
    QProcess *vnc = m_staged.start(m_staged.app() + "/filemanager",
                                   {"-platform", QString("vnc:size=240x320:port=%1").arg(port)});
    QVERIFY(vnc->waitForStarted());
    VncClient viewer;
    // The wait also ends when the file manager has: a failed start fails at once.
    QTRY_VERIFY_WITH_TIMEOUT(viewer.connectTo(port) || vnc->state() == QProcess::NotRunning, 15000);
    QCOMPARE(vnc->state(), QProcess::Running);
    QImage onVnc;
    QTRY_VERIFY_WITH_TIMEOUT(drawn(onVnc = viewer.grab().convertToFormat(QImage::Format_RGB32)),
                             15000);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", m_display);
    QProcess *x11 = m_staged.start(m_staged.app() + "/filemanager", {}, env);
    QVERIFY(x11->waitForStarted());
    QImage onX11;
    QTRY_VERIFY_WITH_TIMEOUT(drawn(onX11 = x11Screen()), 15000);
    // Either may still be painting: look again until both screens agree, or time runs out.
    QImage marked;
    int differing = -1;
    auto compare = [&] {
        onVnc = viewer.grab().convertToFormat(QImage::Format_RGB32);
        onX11 = x11Screen();
        differing = differingPixels(onVnc, onX11, &marked);
        return differing == 0;
    };
    QElapsedTimer clock;
    clock.start();
    while (!compare() && clock.elapsed() < 10000)
        QTest::qWait(100);
    if (differing != 0)
        marked.save(QDir::tempPath() + "/" + shot + "-differences.png");
    QVERIFY2(differing == 0, qPrintable(QString("%1 pixels differ").arg(differing)));
    const QString dir = qEnvironmentVariable("TARNEL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QVERIFY(onVnc.save(dir + "/" + shot + "-vnc.png"));
        QVERIFY(onX11.save(dir + "/" + shot + "-x11.png"));
    }

    vnc->terminate();
    x11->terminate();
    QVERIFY(vnc->waitForFinished(5000));
    QVERIFY(x11->waitForFinished(5000));
}

TARNEL_TEST_MAIN(TestScreens)
#include "tst_screens.moc"
