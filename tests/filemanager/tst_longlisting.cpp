#include "directory.h"
#include "directoryview.h"
#include "f_file_6_n.h"
#include "fmy_listbox.h"
#include "folderreader.h"
#include "modalseam.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "phonetree.h"
#include "qwsevent.h"
#include "selecttestutil.h"
#include "settings.h"
#include "shell.h"
#include "tarneltest.h"
#include "util_cst.h"
#include "zpushbutton.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <fcntl.h>
#include <unistd.h>

// A folder that takes long to read: the window goes on, keys meant for rows never reach a
// row of the folder left behind, and leaving the folder abandons its listing.
class TestLongListing : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowAnswersWhileHugeFolderIsRead();
    void keysDuringListingNeverActOnOldRows();
    void leavingAFolderBeingReadAbandonsIt();
    void multiSelectTicksOnlyRowsOfItsListing();
    void pickerOpensAlongAPathAsFoldersArrive();
    void readTakesOverOnlyWhatStartBegan();

private:
    void bindKeys();
    void enterRow(My_Widget &w, const QString &name);

    PhoneTree m_tree;
    QString m_card, m_huge, m_small;
    QStringList m_commands;
};

// Hard links to a few files: the quickest way to a folder of 300 000 entries.
static bool makeHugeFolder(const QString &dir, int entries)
{
    const QByteArray d = QFile::encodeName(dir);
    QByteArray base;
    for (int i = 0; i < entries; ++i) {
        if (i % 60000 == 0) { // below ext4's limit of links to one file
            base = d + "/.base" + QByteArray::number(i / 60000);
            const int fd = ::open(base.constData(), O_CREAT | O_WRONLY, 0600);
            if (fd < 0)
                return false;
            ::close(fd);
        }
        const QByteArray name = d + "/entry " + QByteArray::number(i) + ".txt";
        if (::link(base.constData(), name.constData()) != 0)
            return false;
    }
    return true;
}

static int code(Qt::Key k)
{
    return qwsKeyCode(k);
}

void TestLongListing::initTestCase()
{
    m_card = m_tree.path(QStringLiteral("mmc/mmca1"));
    m_tree.createFile(QStringLiteral("mmc/mmca1/notes.txt"), "hi");
    m_small = m_tree.createDir(QStringLiteral("mmc/mmca1/small"));
    for (const char *f : {"one.jpg", "two.jpg", "three.jpg"})
        m_tree.createFile(QStringLiteral("mmc/mmca1/small/") + QLatin1String(f));
    m_huge = m_tree.createDir(QStringLiteral("mmc/mmca1/huge"));
    QVERIFY(makeHugeFolder(m_huge, 300000));
}

void TestLongListing::bindKeys()
{
    m_tree.writeSystemTxt({
        {"Key_Up", QString::number(code(Qt::Key_Up))},
        {"Key_Down", QString::number(code(Qt::Key_Down))},
        {"Key_Left", QString::number(code(Qt::Key_Left))},
        {"Key_Right", QString::number(code(Qt::Key_Right))},
        {"Key_Enter", QString::number(code(Qt::Key_Return))},
        {"File", m_card},
    });
}

void TestLongListing::init()
{
    bindKeys();
    m_commands.clear();
    // A notice or question would be a command acting on some row: answer it and count it.
    ModalSeam::setHandler([this](const ModalRequest &r) {
        m_commands << QStringLiteral("dialog: ") + r.text;
        return ModalAnswer {0, QString()};
    });
    Shell::setRecorder([this](const QString &c) {
        m_commands << c;
        return false;
    });
}

void TestLongListing::cleanup()
{
    Shell::setRecorder(nullptr);
    ModalSeam::clear();
    FolderReader::setWaitMs(50);
}

// Walks the highlight to the row of that name with the Down key and presses Enter.
void TestLongListing::enterRow(My_Widget &w, const QString &name)
{
    const int row = int(w.listBox()->names().indexOf(name));
    QVERIFY(row > 0);
    while (w.listBox()->currentItem() != row)
        QTest::keyClick(&w, Qt::Key_Down);
    QTest::keyClick(&w, Qt::Key_Return);
}

void TestLongListing::windowAnswersWhileHugeFolderIsRead()
{
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.listBox()->dirPath(), m_card);

    // The event loop turns every few milliseconds while the folder is read.
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer beat;
    connect(&beat, &QTimer::timeout, this, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    enterRow(w, QStringLiteral("huge"));
    const qint64 blocked = clock.elapsed(); // how long the key that opened it took
    QVERIFY(w.isReading());
    QVERIFY(w.listBox()->reading());
    QCOMPARE(w.listBox()->count(), 0);
    last = clock.elapsed();
    beat.start(5);
    // A key meant for a row is answered (dropped) at once: there is no row to act on.
    QElapsedTimer key;
    key.start();
    QTest::keyClick(&w, Qt::Key_Down);
    QVERIFY(key.elapsed() < 250);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isReading(), 60000);
    beat.stop();
    // Generous bounds for a loaded machine: the window waits about 50 ms, then goes on.
    QVERIFY2(blocked < 250, qPrintable(QString::number(blocked)));
    QVERIFY2(longest < 250, qPrintable(QString::number(longest)));

    QVERIFY(!w.listBox()->reading());
    QCOMPARE(w.listBox()->count(), 300001);
    QCOMPARE(w.listBox()->names().first(), QStringLiteral(".."));
    QCOMPARE(w.listBox()->currentItem(), 0);
    QCOMPARE(Ini::read(QStringLiteral("File")), m_huge);
    QVERIFY(m_commands.isEmpty());

    // Read again and left at once with the Left key: the parent is listed without waiting
    // for the huge folder, whose rows never arrive.
    w.qListBox(m_huge);
    QVERIFY(w.isReading());
    QElapsedTimer leaving;
    leaving.start();
    QTest::keyClick(&w, Qt::Key_Left);
    QTRY_VERIFY(!w.isReading());
    QVERIFY2(leaving.elapsed() < 1000, qPrintable(QString::number(leaving.elapsed())));
    QTest::qWait(100);
    QCOMPARE(w.listBox()->dirPath(), m_card);
    QVERIFY(w.listBox()->names().contains(QStringLiteral("huge")));
    QCOMPARE(Ini::read(QStringLiteral("File")), m_card);
}

void TestLongListing::keysDuringListingNeverActOnOldRows()
{
    FolderReader::setWaitMs(0); // every listing arrives later, through the event loop
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(!w.isReading());
    const QStringList old = w.listBox()->names();
    QCOMPARE(old, (QStringList {"..", "huge", "small", "notes.txt"}));

    // Into "small"; until its rows arrive, keys and taps aimed at the card's rows (Up to
    // "huge", Enter to open it, Down twice and Enter on "notes.txt", a tap on a row, the
    // item menu) act on nothing.
    enterRow(w, QStringLiteral("small"));
    QVERIFY(w.isReading());
    QTest::keyClick(&w, Qt::Key_Up);
    QTest::keyClick(&w, Qt::Key_Return);
    QTest::keyClick(&w, Qt::Key_Down);
    QTest::keyClick(&w, Qt::Key_Down);
    QTest::keyClick(&w, Qt::Key_Return);
    QTest::keyClick(&w, Qt::Key_Right);
    QTest::mouseClick(w.listBox()->viewport(), Qt::LeftButton, {},
                      QPoint(60, w.listBox()->itemHeight() * 3 + 5));
    QVERIFY(!QApplication::activePopupWidget());
    QTRY_VERIFY(!w.isReading());
    QCOMPARE(w.listBox()->dirPath(), m_small);
    QCOMPARE(w.listBox()->names(), (QStringList {"..", "one.jpg", "three.jpg", "two.jpg"}));
    QCOMPARE(w.listBox()->currentItem(), 0);
    QCOMPARE(Ini::read(QStringLiteral("File")), m_small);
    QVERIFY2(m_commands.isEmpty(), qPrintable(m_commands.join('\n')));

    // Once listed, keys act on the new rows.
    QTest::keyClick(&w, Qt::Key_Down);
    QCOMPARE(w.listBox()->currentItem(), 1);
    QTest::keyClick(&w, Qt::Key_Return);
    QCOMPARE(m_commands.size(), 1);
    QCOMPARE(Ini::read(QStringLiteral("ImgFile")), m_small + QStringLiteral("/one.jpg"));
}

void TestLongListing::leavingAFolderBeingReadAbandonsIt()
{
    FolderReader::setWaitMs(0);
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(!w.isReading());

    // Into "small", then at once back up with Left: only the card's listing arrives.
    enterRow(w, QStringLiteral("small"));
    QVERIFY(w.isReading());
    QTest::keyClick(&w, Qt::Key_Left);
    QTRY_VERIFY(!w.isReading());
    QTest::qWait(50); // time for an abandoned listing to arrive, were it not dropped
    QCOMPARE(w.listBox()->dirPath(), m_card);
    QVERIFY(w.listBox()->names().contains(QStringLiteral("notes.txt")));
    QCOMPARE(Ini::read(QStringLiteral("File")), m_card);

    // A folder chosen from the menu while another is read replaces it the same way.
    w.qListBox(m_small);
    w.qListBox(m_huge);
    w.qListBox(m_card);
    QTRY_VERIFY(!w.isReading());
    QTest::qWait(50);
    QCOMPARE(w.listBox()->dirPath(), m_card);
    QCOMPARE(w.listBox()->count(), 4);
}

// The multi-select window lists the same way: Enter and the menu before its rows arrive
// tick nothing, and a window closed while its folder is read goes without waiting for it.
void TestLongListing::multiSelectTicksOnlyRowsOfItsListing()
{
    F_File_6_N win(nullptr, QStringLiteral("Copy file"), m_huge, 1);
    QSignalSpy reported(&win, &F_File_6_N::onNeedGUI);
    QVERIFY(win.isReading());
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    QVERIFY(win.listBox()->reading());
    QTest::keyClick(win.listBox(), Qt::Key_Return);
    QVERIFY(SelectTest::chooseFromKey(win.findChild<UTIL_CST *>()->getLeftBtn(),
                                      QStringLiteral(" Sel 1 ")));
    QVERIFY2(win.isReading(), "the folder was read before the menu was used");
    QTRY_VERIFY_WITH_TIMEOUT(!win.isReading(), 60000);
    QVERIFY(!win.listBox()->reading());
    QCOMPARE(win.listBox()->count(), 300000);
    QVERIFY(!SelectTest::ticks(win).contains(QLatin1Char('x')));
    QCOMPARE(win.listBox()->currentItem(), 0);
    QTest::keyClick(win.listBox(), Qt::Key_Return);
    QTest::mouseClick(win.findChild<UTIL_CST *>()->getMidBtn(), Qt::LeftButton);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.first().first().toStringList(),
             QStringList {m_huge + QStringLiteral("/entry 0.txt")});

    QElapsedTimer closing;
    closing.start();
    {
        F_File_6_N again(nullptr, QStringLiteral("Copy file"), m_huge, 1);
        QVERIFY(again.isReading());
    }
    QVERIFY2(closing.elapsed() < 1000, qPrintable(QString::number(closing.elapsed())));
}

// The folder picker reads a folder that takes long the same way: the item says it is being
// read, setDir goes on down the path when the subfolders arrive, and a new setDir abandons
// the walk under way.
void TestLongListing::pickerOpensAlongAPathAsFoldersArrive()
{
    DirectoryView view(nullptr, "DirectoryView", true);
    view.setColumnCount(1);
    auto *top = new Directory(&view, QStringLiteral("/"));
    top->setOpen(true);
    view.resize(220, 240);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    FolderReader::setWaitMs(0); // every folder arrives later, through the event loop
    view.setDir(m_small);
    QVERIFY(view.isReading());
    QTreeWidgetItem *reading = view.currentItem();
    QVERIFY(reading);
    QVERIFY(reading->data(0, Qt::DisplayRole).toString().contains(FolderReader::readingText()));
    QTRY_VERIFY(!view.isReading());
    QVERIFY(view.currentItem());
    QCOMPARE(view.fullPath(view.currentItem()), m_small);
    QVERIFY(!reading->data(0, Qt::DisplayRole).toString().contains(FolderReader::readingText()));

    // To the huge folder, never opened yet, then at once back to the top: its listing is
    // dropped and it stays closed.
    view.setDir(m_huge);
    QVERIFY(view.isReading());
    QTreeWidgetItem *left = view.currentItem();
    view.setDir(QStringLiteral("/"));
    QVERIFY(!view.isReading());
    QTest::qWait(50); // time for the abandoned folders to arrive, were they not dropped
    QCOMPARE(view.currentItem(), top);
    QCOMPARE(view.fullPath(left), m_huge);
    QVERIFY(!left->isExpanded());
    QVERIFY(!left->data(0, Qt::DisplayRole).toString().contains(FolderReader::readingText()));
}

// A window begins reading its start folder before it builds itself: the first listing of
// that folder takes the reading over instead of reading again. Nothing else is taken over:
// not another folder, not a listing that an earlier read() began (it may be older than the
// folder now is), and a started listing never arrives by itself.
void TestLongListing::readTakesOverOnlyWhatStartBegan()
{
    const auto listing = [](const QString &name) {
        DirLister::Listing l;
        l.names << name;
        l.dirs << false;
        return l;
    };
    std::atomic<int> runs {0};
    const auto job = [&](const QString &name) {
        return [&runs, listing, name](const std::atomic<bool> &) {
            ++runs;
            return listing(name);
        };
    };

    FolderReader reader;
    QSignalSpy ready(&reader, &FolderReader::ready);
    // Taken over, even when it ended while the events went on meanwhile.
    reader.start(QStringLiteral("k"), job(QStringLiteral("started")));
    QTest::qWait(50);
    QVERIFY(ready.isEmpty());
    QVERIFY(reader.read(job(QStringLiteral("again")), QStringLiteral("k")));
    QCOMPARE(reader.takeResult().names, QStringList {QStringLiteral("started")});
    QCOMPARE(runs.load(), 1);

    // Another key: what was started is stopped and dropped.
    std::atomic<bool> stopped {false};
    reader.start(QStringLiteral("k"), [&stopped](const std::atomic<bool> &stop) {
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopped = true;
        return DirLister::Listing {};
    });
    QVERIFY(reader.read(job(QStringLiteral("other")), QStringLiteral("j")));
    QVERIFY(stopped);
    QCOMPARE(reader.takeResult().names, QStringList {QStringLiteral("other")});

    // A started listing that a read() took over but did not wait out arrives later.
    FolderReader::setWaitMs(1);
    std::atomic<bool> slowDone {false};
    reader.start(QStringLiteral("k"), [&](const std::atomic<bool> &) {
        while (!slowDone)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return listing(QStringLiteral("slow"));
    });
    QVERIFY(!reader.read(job(QStringLiteral("unused")), QStringLiteral("k")));
    slowDone = true;
    QTRY_COMPARE(ready.size(), 1);
    QCOMPARE(ready.takeFirst().at(0).value<DirLister::Listing>().names,
             QStringList {QStringLiteral("slow")});

    // A read() that went on without its caller is not taken over by the next one.
    std::atomic<bool> release {false};
    QVERIFY(!reader.read(
        [&](const std::atomic<bool> &) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return listing(QStringLiteral("old"));
        },
        QStringLiteral("k")));
    release = true;
    FolderReader::setWaitMs(50);
    runs = 0;
    QVERIFY(reader.read(job(QStringLiteral("new")), QStringLiteral("k")));
    QCOMPARE(runs.load(), 1);
    QCOMPARE(reader.takeResult().names, QStringList {QStringLiteral("new")});
    QTest::qWait(20);
    QVERIFY(ready.isEmpty());
}

TARNEL_TEST_MAIN(TestLongListing)
#include "tst_longlisting.moc"
