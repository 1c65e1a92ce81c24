#include "filename.h"
#include "filewidget_w.h"
#include "fmtestutil.h"
#include "fs.h"
#include "modalseam.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "pathparts.h"
#include "phonescreen.h"
#include "phonetree.h"
#include "shell.h"
#include "tarneltest.h"
#include "testbytes.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <csignal>
#include <ctime>
#include <sys/stat.h>
#include <utime.h>

using namespace FmTest;

namespace {

// Sets the time of last change of path (local time).
void setChanged(const QString &path, const QDateTime &when)
{
    const struct utimbuf times {
        when.toSecsSinceEpoch(), when.toSecsSinceEpoch()
    };
    QVERIFY(::utime(FileName::encode(path).constData(), &times) == 0);
}

// The states of the processes of the process group pgid that have not ended ("T" held,
// "R" running, "S" or "D" waiting), one letter each; zombies do not count.
QByteArray groupStates(qint64 pgid)
{
    QByteArray states;
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
        if (!pid.at(0).isDigit())
            continue;
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // After the name: state, parent, process group, ...
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(2).toLongLong() == pgid && fields.at(0) != "Z")
            states += fields.at(0);
    }
    return states;
}

// Holds (SIGSTOP) every process of the group, also one a shell forks meanwhile, without
// letting the event loop run. False when the group ended first.
bool holdGroup(qint64 pgid)
{
    for (int i = 0; i < 1000; ++i) {
        ::kill(-pid_t(pgid), SIGSTOP);
        const QByteArray states = groupStates(pgid);
        if (states.isEmpty())
            return false;
        if (states.count('T') == states.size())
            return true;
        ::usleep(2000);
    }
    return false;
}

// What du itself says of the only entry of folder (a glob, so that no name is converted).
QString duSizeOfOnlyEntry(const QString &folder)
{
    QProcess du;
    du.setWorkingDirectory(folder);
    du.start("/bin/sh", {"-c", "/usr/bin/du -sh -- *"});
    du.waitForFinished();
    return QString::fromUtf8(du.readAllStandardOutput()).section('\t', 0, 0);
}

} // namespace

// The file information window.
class TestFileInfo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cSize_data();
    void cSize();
    void fileText_data();
    void fileText();
    void layout();
    void folderMeasured_data();
    void folderMeasured();
    void missingEntry();
    void backStopsDu();
    void fromTheItemMenu();
    void screenshots();
};

void TestFileInfo::initTestCase()
{
    // The dates below are written in this zone.
    qputenv("TZ", "UTC");
    tzset();
}

void TestFileInfo::cleanup()
{
    Shell::setRecorder(nullptr);
    ModalSeam::clear();
}

void TestFileInfo::cSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0 B";
    QTest::newRow("1023") << qint64(1023) << "1023 B";
    QTest::newRow("1024") << qint64(1024) << "1 KB";
    QTest::newRow("1536 truncates") << qint64(1536) << "1 KB";
    QTest::newRow("1048575") << qint64(1048575) << "1023 KB";
    QTest::newRow("1048576") << qint64(1048576) << "1 MB";
    QTest::newRow("1073741823") << qint64(1073741823) << "1023 MB";
    QTest::newRow("1073741824") << qint64(1073741824) << "1 GB";
    QTest::newRow("3 GB") << qint64(3) * 1073741824 << "3 GB";
    QTest::newRow("4 GB + 1") << qint64(4) * 1073741824 + 1 << "4 GB";
    QTest::newRow("5 TB") << qint64(5) * 1099511627776 << "5120 GB";
    QTest::newRow("negative") << qint64(-1) << "-1 B";
}

void TestFileInfo::cSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FileWidget_W::cSize(bytes), text);
}

void TestFileInfo::fileText_data()
{
    QTest::addColumn<QByteArray>("name"); // bytes of the name in mmc/mmca1/sub
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("sizeText");
    QTest::newRow("two dots") << QByteArray("archive.tar.gz") << qint64(1024) << "gz"
                              << "1 KB";
    QTest::newRow("no dot") << QByteArray("README") << qint64(0) << ""
                            << "0 B";
    QTest::newRow("leading dot") << QByteArray(".profile") << qint64(1023) << "profile"
                                 << "1023 B";
    QTest::newRow("sparse 3 GB") << QByteArray("disk.img") << qint64(3) * 1073741824 << "img"
                                 << "3 GB";
    QTest::newRow("not UTF-8, shell syntax")
        << QByteArray("M\xfcller's $(touch MARK).Mp3") << qint64(2048) << "Mp3"
        << "2 KB";
}

// The text of a file's window, byte for byte.
void TestFileInfo::fileText()
{
    QFETCH(QByteArray, name);
    QFETCH(qint64, size);
    QFETCH(QString, type);
    QFETCH(QString, sizeText);
    PhoneTree tree;
    const QString folder = tree.createDir("mmc/mmca1/sub");
    const QString path = PathParts::join(folder, FileName::decode(name));
    QFile f;
    QVERIFY(Fs::open(f, path, QIODevice::WriteOnly));
    QVERIFY(f.resize(size));
    f.close();
    setChanged(path, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC));
    QStringList ran;
    Shell::setRecorder([&](const QString &c) {
        ran << c;
        return false;
    });
    FileWidget_W w(nullptr, path);
    QCOMPARE(w.text(),
             "Title: \nType: " + type + "\n\nDir:  " + folder + "\n\nSize: " + sizeText
                 + "\n\nChange:\n\nThu Mar 4 05:06:07 2021\n\n");
    QVERIFY(!w.measuring());
    QVERIFY(ran.isEmpty());
    // The name field shows the name; kept bytes are shown as U+FFFD.
    auto *field = w.findChild<ZMultiLineEdit *>("Edit");
    QVERIFY(field);
    QCOMPARE(field->text(), FileName::display(FileName::decode(name)));
    QVERIFY(!QFile::exists(tree.appDir() + "/MARK"));
}

void TestFileInfo::layout()
{
    PhoneTree tree;
    const QString path = tree.createFile("mmc/mmca1/notes.txt", "hello");
    FileWidget_W w(nullptr, path);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.getTitleBarWidget()->text(), QString("File info"));
    QCOMPARE(w.getContentWidget(), w.findChild<QLabel *>("Nlabel"));
    QVERIFY(w.geometry().bottom() < 320 && w.geometry().right() < 240);

    // The name stands right of "Title: " on the label's first line, and cannot be edited.
    auto *field = w.findChild<ZMultiLineEdit *>("Edit");
    QCOMPARE(field->pos(), QPoint(w.width() / 4 - 10, UTIL_PushButton::defaultHeight() + 4));
    QVERIFY(field->geometry().right() < w.width());
    field->setFocus();
    QTest::keyClicks(field, "xyz");
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QString("notes.txt"));
    auto *label = w.findChild<QLabel *>("Nlabel");
    const QPoint textStart = label->mapTo(&w, label->contentsRect().topLeft());
    QCOMPARE(textStart, QPoint(2, 30));
    QVERIFY(label->fontMetrics().horizontalAdvance("Title: ") <= field->x() - textStart.x());
    QVERIFY(field->geometry().bottom() < textStart.y() + label->fontMetrics().lineSpacing());

    // Three buttons along the bottom; Back closes the window.
    const int h = UTIL_PushButton::defaultHeight(), bw = UTIL_PushButton::defaultWidth();
    const QList<UTIL_PushButton *> buttons = w.findChildren<UTIL_PushButton *>();
    QCOMPARE(buttons.size(), 3);
    QList<QRect> rects;
    for (auto *b : buttons)
        rects << b->geometry();
    const int y = w.height() - h + 3;
    QCOMPARE(rects,
             (QList<QRect> {QRect(0, y, bw, h - 2), QRect(bw, y, w.width() - 2 * bw, h - 2),
                            QRect(w.width() - bw, y, bw, h - 2)}));
    QPointer<FileWidget_W> alive(&w);
    QTest::mouseClick(buttons.at(0), Qt::LeftButton);
    QVERIFY(w.isVisible()); // the menu button does nothing
    QTest::mouseClick(w.findChild<UTIL_PushButton *>("back"), Qt::LeftButton);
    QVERIFY(!w.isVisible());
}

void TestFileInfo::folderMeasured_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Music";
    QTest::newRow("blanks, quotes and ;") << "it's a \"b\"; touch MARK; 'c' $(touch MARK)";
    QTest::newRow("not UTF-8") << FileName::decode("caf\xe9 \xff");
}

// A folder is measured by du alone, through its output: the application folder (with a
// Temp.txt of the user's own) is left as it was.
void TestFileInfo::folderMeasured()
{
    QFETCH(QString, name);
    PhoneTree tree;
    const QString parent = tree.createDir("mmc/mmca1/sub");
    const QString folder = PathParts::join(parent, name);
    QVERIFY(::mkdir(FileName::encode(folder).constData(), 0700) == 0);
    QFile f;
    QVERIFY(Fs::open(f, PathParts::join(folder, "data"), QIODevice::WriteOnly));
    QVERIFY(f.write(QByteArray(300 * 1024, 'x')) == 300 * 1024);
    f.close();
    setChanged(folder, QDateTime(QDate(2020, 12, 31), QTime(23, 59, 1), Qt::UTC));
    tree.writeAppFile("Temp.txt", "the user's own notes\n");
    const QStringList appBefore = QDir(tree.appDir()).entryList(QDir::AllEntries | QDir::Hidden);

    QStringList ran;
    Shell::setRecorder([&](const QString &c) {
        ran << c;
        return true;
    });
    FileWidget_W w(nullptr, folder);
    const auto text = [&](const QString &size) {
        return "Title: \nType :Directory\nDir:  " + parent + "\n\nSize: " + size
            + "\n\nChange:\n\nThu Dec 31 23:59:01 2020\n\n";
    };
    // The window is there at once; du reports later.
    QCOMPARE(w.text(), text(QString::fromUtf8("\u2026")));
    QVERIFY(w.measuring());
    QTRY_VERIFY(!w.measuring());
    const QString expected = duSizeOfOnlyEntry(parent);
    QVERIFY(expected.endsWith('K'));
    QCOMPARE(w.text(), text(expected));
    QCOMPARE(ran, QStringList {"/usr/bin/du -sh " + Shell::word(folder)});
    QCOMPARE(tree.readAppFile("Temp.txt"), QByteArray("the user's own notes\n"));
    QCOMPARE(QDir(tree.appDir()).entryList(QDir::AllEntries | QDir::Hidden), appBefore);
    QVERIFY(!QFile::exists(tree.appDir() + "/MARK"));
    QVERIFY(!QFile::exists(parent + "/MARK"));
}

void TestFileInfo::missingEntry()
{
    // Neither file nor folder: measured as a folder; du finds nothing, no date.
    PhoneTree tree;
    const QString path = tree.path("mmc/mmca1/gone");
    FileWidget_W w(nullptr, path);
    QTRY_VERIFY(!w.measuring());
    QCOMPARE(w.text(),
             "Title: \nType :Directory\nDir:  " + tree.path("mmc/mmca1")
                 + "\n\nSize: \n\nChange:\n\n\n\n");
}

// Back while du still measures closes the window at once and ends du.
void TestFileInfo::backStopsDu()
{
    PhoneTree tree;
    const QString folder = tree.createDir("mmc/mmca1/big");
    for (int i = 0; i < 200; ++i)
        tree.createFile(QString("mmc/mmca1/big/f%1").arg(i));
    // du is held (SIGSTOP) right after it starts, as if it had a full memory card to walk;
    // a run that ended before it could be held is tried again.
    QPointer<FileWidget_W> w;
    qint64 pgid = 0;
    for (int attempt = 0; attempt < 20 && !pgid; ++attempt) {
        delete w;
        w = new FileWidget_W(nullptr, folder);
        auto *job = w->findChild<Shell::Job *>();
        QVERIFY(job && job->processId() > 0);
        if (holdGroup(job->processId()))
            pgid = job->processId();
    }
    QVERIFY2(pgid, "du always ended before it could be held");
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::qWait(100);
    QVERIFY(w->measuring());
    QVERIFY(w->text().contains(QString::fromUtf8("Size: \u2026\n")));
    QVERIFY(!groupStates(pgid).isEmpty());

    QTest::mouseClick(w->findChild<UTIL_PushButton *>("back"), Qt::LeftButton);
    QVERIFY(!w || !w->isVisible());
    // du ends, and the closed window is freed.
    QTRY_COMPARE_WITH_TIMEOUT(groupStates(pgid), QByteArray(), 5000);
    QTRY_VERIFY(w.isNull());
}

void TestFileInfo::fromTheItemMenu()
{
    PhoneTree tree;
    const QString path = tree.createFile("mmc/mmca1/song.mp3", QByteArray(5000, 'x'));
    tree.writeSystemTxt();
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.listBox()->setCurrentItem(int(w.listBox()->names().indexOf("song.mp3")));
    QVERIFY(choose(w, "item_menu", "Info "));
    auto *info = w.findChild<FileWidget_W *>();
    QVERIFY(info);
    QTRY_VERIFY(info->isVisible());
    QVERIFY(info->text().startsWith("Title: \nType: mp3\n\nDir:  " + tree.path("mmc/mmca1")
                                    + "\n\nSize: 4 KB\n"));
    QCOMPARE(info->findChild<ZMultiLineEdit *>("Edit")->text(), QString("song.mp3"));
}

void TestFileInfo::screenshots()
{
    if (qEnvironmentVariableIsEmpty("TARNEL_SCREENSHOT_DIR"))
        QSKIP("set TARNEL_SCREENSHOT_DIR to take the screenshots");
    PhoneTree tree;
    tree.createFile("mmc/mmca1/Music/Holiday mix/01 Summer of '69.mp3", QByteArray(4300000, 'x'));
    tree.createFile("mmc/mmca1/Music/Holiday mix/02 Walking on sunshine.mp3",
                    QByteArray(3100000, 'x'));
    tree.writeSystemTxt({{"File", tree.path("mmc/mmca1/Music")}});
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (const auto &[folder, row, shot] :
         {std::tuple {"mmc/mmca1/Music/Holiday mix", "01 Summer of '69.mp3", "fileinfo-file"},
          std::tuple {"mmc/mmca1/Music", "Holiday mix", "fileinfo-folder"}}) {
        w.qListBox(tree.path(folder));
        w.listBox()->setCurrentItem(int(w.listBox()->names().indexOf(row)));
        QVERIFY(choose(w, "item_menu", "Info "));
        auto *info = w.findChild<FileWidget_W *>();
        QVERIFY(QTest::qWaitForWindowExposed(info));
        QTRY_VERIFY(!info->measuring());
        QVERIFY(!savePhoneScreen(shot).isEmpty());
        QTest::mouseClick(info->findChild<UTIL_PushButton *>("back"), Qt::LeftButton);
        QTRY_VERIFY(!w.findChild<FileWidget_W *>());
    }
}

TARNEL_TEST_MAIN(TestFileInfo)
#include "tst_fileinfo.moc"
