#include "my_listbox.h"
#include "my_widget.h"
#include "settings.h"
#include "tarneltest.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <memory>

// End to end: in a staged application folder, a tap on a picture of the demo tree in the
// file manager's window starts the real Img program through the shell, and Img shows that
// picture on its screen. Img runs on an X server of the phone's size, whose screen the test
// reads back.
class TestOpenPicture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tapOnPictureOpensImg();

private:
    bool runScript(const QString &script, const QStringList &args);
    QImage screen() const;
    qint64 imgProcess() const;

    QTemporaryDir m_tmp;
    QString m_app;
    QString m_phone;
    QString m_oldCwd;
    QProcess m_xserver;
    QString m_display;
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
    QVERIFY(QFileInfo(m_app + "/Img").isExecutable());
    QVERIFY(runScript("make-demo-tree", {m_phone}));

    m_xserver.start("Xvfb", {"-displayfd", "1", "-screen", "0", "240x320x24", "-nolisten", "tcp"});
    QVERIFY(m_xserver.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_xserver.canReadLine(), 10000);
    m_display = ":" + QString::fromLatin1(m_xserver.readLine()).trimmed();

    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_app);
    qputenv("TARNEL_ROOT", QFile::encodeName(m_phone));
    // This process stays offscreen; the programs it starts go to the X server.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", m_display.toLatin1());
}

void TestOpenPicture::cleanupTestCase()
{
    if (m_imgPid > 0)
        ::kill(pid_t(m_imgPid), SIGTERM);
    if (m_xserver.state() != QProcess::NotRunning) {
        m_xserver.terminate();
        m_xserver.waitForFinished(5000);
    }
    if (!m_oldCwd.isEmpty())
        QDir::setCurrent(m_oldCwd);
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

QImage TestOpenPicture::screen() const
{
    QProcess import;
    import.start("import", {"-display", m_display, "-window", "root", "png:-"});
    if (!import.waitForFinished(10000))
        return QImage();
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

// The Img started from our staged folder: the only process running that file.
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
    Ini::write("File", holiday);

    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.currentPath(), holiday);
    My_ListBox *list = w.listBox();
    const int row = int(list->names().indexOf("sky.jpg"));
    QVERIFY(row >= 0);
    list->setTopItem(row);
    const int y = (row - list->topItem()) * list->itemHeight() + list->itemHeight() / 2;
    qDebug() << "DBG" << list->names() << list->viewport()->mapToGlobal(QPoint(60, y)) << w.geometry() << list->itemHeight();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(60, y));

    QCOMPARE(Ini::read("ImgFile"), sky);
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
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT(shows(shot = screen()), 15000);
    QVERIFY(imgProcess() == m_imgPid);
}

TARNEL_TEST_MAIN(TestOpenPicture)
#include "tst_openpicture.moc"
