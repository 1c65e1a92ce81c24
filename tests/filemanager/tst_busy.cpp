#include "batchrunner.h"
#include "busynotice.h"
#include "entrytransfer.h"
#include "fmtestutil.h"
#include "foreground.h"
#include "modalscript.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "noticewatch.h"
#include "phonescreen.h"
#include "phonetree.h"
#include "processes.h"
#include "selecttestutil.h"
#include "tarneltest.h"
#include "testbytes.h"
#include "zpushbutton.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTimer>
#include <unistd.h>

namespace {

// The main window on the card, with a destination folder on the phone memory.
struct Phone {
    Phone()
    {
        tree.createDir("diska/dest");
        tree.writeSystemTxt();
    }
    QString card(const QString &name = QString()) const
    {
        return tree.path("mmc/mmca1") + (name.isEmpty() ? QString() : "/" + name);
    }
    QString dest(const QString &name = QString()) const
    {
        return tree.path("diska/dest") + (name.isEmpty() ? QString() : "/" + name);
    }
    // Builds and shows the main window with row name current.
    My_Widget &window(const QString &name = QString())
    {
        w = std::make_unique<My_Widget>();
        w->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(w.get());
        if (!name.isEmpty()) {
            w->listBox()->setCurrentItem(int(w->listBox()->names().indexOf(name)));
            w->isOpen();
        }
        return *w;
    }
    PhoneTree tree;
    std::unique_ptr<My_Widget> w;
};

void pressCancel(BusyNotice *notice)
{
    QTest::mouseClick(notice->findChild<ZPushButton *>(QStringLiteral("CST_Mid")), Qt::LeftButton);
}

// Everything under folder, hidden entries included, as paths relative to it.
QStringList entriesUnder(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(folder.size() + 1);
    out.sort();
    return out;
}

bool nonDecreasing(const QList<int> &values)
{
    for (qsizetype i = 1; i < values.size(); ++i) {
        if (values.at(i) < values.at(i - 1))
            return false;
    }
    return true;
}

QString listed(const QList<int> &values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out.join(' ');
}

} // namespace

// Long commands of the file manager with the real tools: the busy notice, its bar, Cancel,
// and the window that lives on meanwhile.
class TestBusy : public QObject {
    Q_OBJECT
private slots:
    void progressToTheEnd_data();
    void progressToTheEnd();
    void stoppedCopy();
    void stoppedReplaceKeepsTheOld();
    void tidyAfterAStop_data();
    void tidyAfterAStop();
    void stoppedBatchRunsNothingMore();
    void windowLivesWhileExtraRuns();
    void closingStopsTheCommand();
    void screenshot();

private:
    SelectTest::OwnHome m_home;
};

void TestBusy::progressToTheEnd_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("copy") << "Copy ";
    QTest::newRow("pack") << "Comp ";
}

// A copy and a pack that take long show the bar, which only grows and ends at 100 %; the
// questions and the done notice are those of any copy and pack.
void TestBusy::progressToTheEnd()
{
    QFETCH(QString, item);
    Phone p;
    const bool copy = item == QLatin1String("Copy ");
    if (copy) {
        makeManyLinks(p.card("src"), 15000);
    } else {
        QDir().mkpath(p.card("src/sub"));
        makeSparseFile(p.card("src/zeros"), 96 << 20);
        p.tree.createFile("mmc/mmca1/src/sub/a.txt", "some text");
    }
    My_Widget &w = p.window("src");
    ModalScript script;
    if (copy)
        script.folder(p.dest());
    script.button(0).button(0);
    NoticeWatch watch;
    QVERIFY(FmTest::choose(w, "item_menu", item));
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    QVERIFY2(watch.shownAt > 0, "the command was over before the notice");
    QCOMPARE(watch.what, copy ? QStringLiteral("Copying [src]") : QStringLiteral("Packing [src]"));
    QVERIFY2(!watch.bar.isEmpty() && nonDecreasing(watch.bar) && watch.bar.last() == 100,
             qPrintable(listed(watch.bar)));
    QCOMPARE(script.messages().last(),
             copy ? QStringLiteral("srcCopy done     ") : QStringLiteral("Compress done!    "));
    if (copy) {
        QCOMPARE(entriesUnder(p.dest("src")), entriesUnder(p.card("src")));
        return;
    }
    QList<QByteArray> members
        = runTool({"tar", "-tzf", QFile::encodeName(p.card("src.tar.gz"))}).split('\n');
    std::sort(members.begin(), members.end());
    QCOMPARE(members, (QList<QByteArray> {"", "src/", "src/sub/", "src/sub/a.txt", "src/zeros"}));
}

// Cancel stops cp and all it started, says so instead of the done notice, leaves no half
// copy, and lists the folder again.
void TestBusy::stoppedCopy()
{
    Phone p;
    makeManyLinks(p.card("src"), 30000);
    My_Widget &w = p.window("src");
    ModalScript script;
    script.folder(p.dest()).button(0).button(0);
    QList<ProcessInfo> seen;
    NoticeWatch watch([&](BusyNotice *notice) {
        // Something new in the listed folder: the list shows it once it is listed again.
        p.tree.createFile("mmc/mmca1/arrived.txt");
        QTimer::singleShot(100, notice, [&, notice] {
            seen = descendantsOf(::getpid());
            pressCancel(notice);
        });
    });
    QVERIFY(FmTest::choose(w, "item_menu", "Copy "));
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    QVERIFY(watch.shownAt > 0);
    QCOMPARE(script.messages(),
             (QStringList {"Set      srcCopy  " + p.dest() + "file?", "Copying [src] stopped"}));
    QVERIFY(!seen.isEmpty());
    QVERIFY2(running(seen).isEmpty(), qPrintable(running(seen).join(", ")));
    QCOMPARE(entriesUnder(p.dest()), QStringList());
    QVERIFY(w.listBox()->names().contains(QStringLiteral("arrived.txt")));
    QCOMPARE(entriesUnder(p.card("src")).size(), 30001);
}

// Stopping a copy that was to replace an entry of that name leaves the old entry as it was.
void TestBusy::stoppedReplaceKeepsTheOld()
{
    Phone p;
    makeManyLinks(p.card("src"), 30000);
    p.tree.createFile("diska/dest/src/old.txt", "old");
    My_Widget &w = p.window("src");
    ModalScript script;
    script.folder(p.dest()).button(0).button(0).button(0);
    NoticeWatch watch([](BusyNotice *notice) {
        QTimer::singleShot(100, notice, [notice] { pressCancel(notice); });
    });
    QVERIFY(FmTest::choose(w, "item_menu", "Copy "));
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    QCOMPARE(script.messages().last(), QStringLiteral("Copying [src] stopped"));
    QCOMPARE(entriesUnder(p.dest()), (QStringList {"src", "src/old.txt"}));
    QCOMPARE(readBytes(p.dest("src/old.txt")), QByteArray("old"));
}

void TestBusy::tidyAfterAStop_data()
{
    // Where a replacement stood when it was stopped, and what must be there afterwards.
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("state"); // entries standing in dest: t target, o old, n new
    QTest::addColumn<QString>("expected"); // what target holds afterwards
    QTest::newRow("copy, new half built") << false << "tn"
                                          << "old";
    QTest::newRow("copy, old stepped aside") << false << "on"
                                             << "old";
    QTest::newRow("copy, new swapped in") << false << "to"
                                          << "new";
    QTest::newRow("copy, done") << false << "t"
                                << "new";
    QTest::newRow("move, old stepped aside") << true << "o"
                                             << "old";
    QTest::newRow("move, new swapped in") << true << "to"
                                          << "new";
}

// Whenever a replacement is stopped, the folder holds the old entry or the new one, whole,
// under its name, and no temporary one.
void TestBusy::tidyAfterAStop()
{
    QFETCH(bool, move);
    QFETCH(QString, state);
    QFETCH(QString, expected);
    Phone p;
    p.tree.createFile("mmc/mmca1/x", "new");
    p.tree.createFile("diska/dest/x", "old");
    const EntryTransfer t(move ? EntryTransfer::Move : EntryTransfer::Copy, p.card("x"), p.dest());
    QVERIFY(t.replaces());
    // The command names its temporaries: the words after "-T" that are not the target.
    const QString command = t.command();
    QString old;
    QString fresh;
    for (const QString &part : command.split(QLatin1Char('\''))) {
        if (part.contains(QLatin1String(".~tarnel-old.")))
            old = part;
        if (part.contains(QLatin1String(".~tarnel-new.")))
            fresh = part;
    }
    QVERIFY(!old.isEmpty());
    QVERIFY(move || !fresh.isEmpty());
    // Stand where the command was stopped: the old entry stepped aside, the new one built
    // or swapped in.
    const QString target = p.dest("x");
    if (state.contains('o'))
        QVERIFY(QFile::rename(target, old));
    if (state.contains('n'))
        QVERIFY(QFile::copy(p.card("x"), fresh));
    const bool swappedIn = state == QLatin1String("to") || state == QLatin1String("t");
    if (swappedIn && !state.contains('o'))
        QVERIFY(QFile::remove(target));
    if (swappedIn)
        QVERIFY(move ? QFile::rename(p.card("x"), target) : QFile::copy(p.card("x"), target));
    QVERIFY(Shell::run(t.tidyCommand()).ok());
    QCOMPARE(readBytes(target), expected.toUtf8());
    QCOMPARE(entriesUnder(p.dest()), QStringList {"x"});
    // A moved entry is either still at its source or at the target, never lost.
    if (move)
        QCOMPARE(QFile::exists(p.card("x")), expected == QLatin1String("old"));
}

// A batch counts the entries on its bar; stopped in its first entry, it runs none of the rest
// and shows no "success!   ".
void TestBusy::stoppedBatchRunsNothingMore()
{
    Phone p;
    makeManyLinks(p.card("big"), 30000);
    p.tree.createFile("mmc/mmca1/a.txt", "a");
    p.tree.createFile("mmc/mmca1/b.txt", "b");
    QWidget window;
    window.setGeometry(0, 0, 240, 320);
    window.show();
    ModalScript script;
    script.button(0);
    int barWhenStopped = -1;
    NoticeWatch watch([&](BusyNotice *notice) {
        QTimer::singleShot(100, notice, [&, notice] {
            barWhenStopped = notice->percent();
            pressCancel(notice);
        });
    });
    const BatchRunner::Outcome out = BatchRunner(&window).run(
        {p.card("big"), p.card("a.txt"), p.card("b.txt")}, BatchRunner::Copy, p.dest());
    QVERIFY(out.stopped);
    QVERIFY(!out.ok());
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    QCOMPARE(script.messages(), QStringList {"Copying [big] stopped"});
    QCOMPARE(watch.what, QStringLiteral("Copying [big]"));
    // The first of three entries: its part of the bar at most.
    QVERIFY2(barWhenStopped >= 0 && barWhenStopped <= 33,
             qPrintable(QString::number(barWhenStopped)));
    QCOMPARE(entriesUnder(p.dest()), QStringList());
    QVERIFY(QFile::exists(p.card("a.txt")) && QFile::exists(p.card("b.txt")));

    // Not stopped, the same batch shows the notice of any batch.
    ModalScript done;
    done.button(0);
    QVERIFY(BatchRunner(&window)
                .run({p.card("a.txt"), p.card("b.txt")}, BatchRunner::Move, p.dest())
                .ok());
    QCOMPARE(done.messages(), QStringList {"success!   "});
}

// An extra that runs a while: its notice appears, the clock goes on, the list repaints, and
// keys meant for the list are not acted on, neither now nor after.
void TestBusy::windowLivesWhileExtraRuns()
{
    Phone p;
    p.tree.createFile("mmc/mmca1/a.txt");
    p.tree.createFile("mmc/mmca1/b.txt");
    FmTest::makeProgram(p.tree.appDir() + "/nap", "#!/bin/sh\nsleep 1\n");
    p.tree.writeAppFile("software.txt", "Nap::nap\n");
    My_Widget &w = p.window();
    const int row = w.listBox()->currentItem();
    auto *clock = w.findChild<QTimer *>(QStringLiteral("clock_timer"));
    clock->setInterval(50);
    QSignalSpy ticks(clock, &QTimer::timeout);
    int ticksWhileRunning = 0;
    int paints = 0;
    struct PaintCount : QObject {
        int *count;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && Foreground::running())
                ++*count;
            return false;
        }
    } counter;
    counter.count = &paints;
    w.listBox()->viewport()->installEventFilter(&counter);
    QTimer poke;
    connect(&poke, &QTimer::timeout, this, [&] {
        if (!Foreground::running())
            return;
        ticksWhileRunning = int(ticks.size());
        w.listBox()->viewport()->update();
        QTest::keyClick(w.windowHandle(), Qt::Key_Down);
    });
    poke.start(100);
    ModalScript script;
    script.button(0).button(0);
    NoticeWatch watch;
    QVERIFY(FmTest::choose(w, "extras_menu", "Nap"));
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    QCOMPARE(script.messages(), (QStringList {"You want  [Nap ", "[Nap]All done!  "}));
    QCOMPARE(watch.what, QStringLiteral("Running [Nap]"));
    QVERIFY2(ticksWhileRunning >= 8, qPrintable(QString::number(ticksWhileRunning)));
    QVERIFY2(paints >= 5, qPrintable(QString::number(paints)));
    QCOMPARE(w.listBox()->currentItem(), row);
}

// Closing the main window while a command runs stops the command, without a word more.
void TestBusy::closingStopsTheCommand()
{
    Phone p;
    FmTest::makeProgram(p.tree.appDir() + "/long", "#!/bin/sh\nsleep 30\n");
    p.tree.writeAppFile("software.txt", "Long::long\n");
    My_Widget &w = p.window();
    ModalScript script;
    script.button(0);
    QList<ProcessInfo> seen;
    QElapsedTimer clock;
    NoticeWatch watch([&](BusyNotice *) {
        seen = descendantsOf(::getpid());
        clock.start();
        w.close();
    });
    QVERIFY(FmTest::choose(w, "extras_menu", "Long"));
    QVERIFY(clock.isValid() && clock.elapsed() < Shell::Job::GraceMs + 300);
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    QCOMPARE(script.messages(), QStringList {"You want  [Long "});
    QVERIFY(!w.isVisible());
    QVERIFY(!seen.isEmpty());
    QVERIFY2(running(seen).isEmpty(), qPrintable(running(seen).join(", ")));
}

void TestBusy::screenshot()
{
    if (qEnvironmentVariableIsEmpty("TARNEL_SCREENSHOT_DIR"))
        QSKIP("set TARNEL_SCREENSHOT_DIR to take the screenshot");
    Phone p;
    makeManyLinks(p.card("Camera photos"), 40000);
    My_Widget &w = p.window("Camera photos");
    ModalScript script;
    script.folder(p.dest()).button(0).button(0);
    QString saved;
    NoticeWatch watch([&](BusyNotice *notice) {
        auto *bar = notice->findChild<QProgressBar *>();
        auto *elapsed = notice->findChild<QLabel *>(QStringLiteral("BusyNotice_elapsed"));
        // Once a second has gone by, with the bar well under way.
        connect(bar, &QProgressBar::valueChanged, notice, [&, bar, elapsed](int v) {
            if (saved.isEmpty() && v >= 20 && bar->isVisible()
                && elapsed->text() != QLatin1String("0:00"))
                saved = savePhoneScreen("busy-copy");
        });
    });
    QVERIFY(FmTest::choose(w, "item_menu", "Copy "));
    QVERIFY(!saved.isEmpty());
}

TARNEL_TEST_MAIN(TestBusy)
#include "tst_busy.moc"
