/*
 * Runs real shell commands through Foreground over a shown window, and checks what the user sees
 * and which processes are left. run() returns only when the command has ended, but events are
 * handled meanwhile, so the tests act from timers or from the NoticeWatch callback and judge the
 * outcome afterwards. Notices answers and records the messages that a stopped wait shows.
 * commandProcesses() is read while a command runs and again after it, to prove that the tools were
 * there and are gone.
 */
#include "busynotice.h"
#include "filename.h"
#include "foreground.h"
#include "modalseam.h"
#include "noticewatch.h"
#include "pathparts.h"
#include "processes.h"
#include "settings.h"
#include "tarneltest.h"
#include "userinput.h"
#include "zpushbutton.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray bytes(const QString &path)
{
    return FileName::encode(path);
}

QString w(const QString &path)
{
    return Shell::word(path);
}

// The notices that the waits show in the end, answered with their only button.
struct Notices {
    // The handler answers at once, so no message waits for a user who is not there. Create this
    // before the Foreground it listens to, because a wait shows its message only when it is over.
    Notices()
    {
        ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, QString()}; });
    }
    ~Notices() { ModalSeam::clear(); }
    QStringList texts() const
    {
        QStringList out;
        for (const ModalRequest &r : ModalSeam::asked())
            out << r.text;
        return out;
    }
};

// Finds a key by its object name; the result is null when the notice has no such child.
ZPushButton *softKey(BusyNotice *notice, const char *name)
{
    return notice->findChild<ZPushButton *>(QString::fromLatin1(name));
}

// The processes of this test once a command runs: the shell this test started and those it
// started in turn.
QList<ProcessInfo> commandProcesses()
{
    return descendantsOf(::getpid());
}

QStringList names(const QList<ProcessInfo> &processes)
{
    QStringList out;
    for (const ProcessInfo &p : processes)
        out << QString::fromLocal8Bit(p.comm);
    return out;
}

} // namespace

class TestForeground : public QObject {
    Q_OBJECT
private slots:
    void init();
    void noticeOnlyWhenSlow_data();
    void noticeOnlyWhenSlow();
    void cancelStopsEverything_data();
    void cancelStopsEverything();
    void stopEscalatesToKill();
    void inputReachesOnlyTheNotice();
    void windowsLiveOn();
    void endingProgramStopsCommand();
    void noticeFitsTheScreen();

private:
    QWidget *m_window = nullptr;
};

// Qt Test calls this before every test function and every data row. Deleting the old window also
// deletes its child widgets, so no focus or leftover widget reaches the next test.
void TestForeground::init()
{
    delete m_window;
    m_window = new QWidget;
    m_window->setGeometry(0, 0, 240, 320);
    m_window->show();
    // A window that is not yet on the screen may get neither focus nor paint events, which later
    // tests rely on.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

// The notice delay lies between the 50 ms and the one-second command, so only the last row may
// show a notice. "exit 3" checks that a failure's exit code comes through unchanged.
void TestForeground::noticeOnlyWhenSlow_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("shows");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("at once") << "true" << false << 0;
    QTest::newRow("failing at once") << "exit 3" << false << 3;
    QTest::newRow("50 ms") << "sleep 0.05" << false << 0;
    QTest::newRow("a second") << "sleep 1" << true << 0;
}

void TestForeground::noticeOnlyWhenSlow()
{
    QFETCH(QString, command);
    QFETCH(bool, shows);
    QFETCH(int, exitCode);
    Notices notices;
    NoticeWatch watch;
    const Shell::Result r
        = Foreground::run(m_window, command, {CN("Running"), QStringLiteral("job")});
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY(!r.stopped);
    if (shows) {
        // Timers do not fire to the millisecond, so the notice may come up to 20 ms before the
        // delay and less than 250 ms after it.
        QVERIFY2(watch.shownAt >= Foreground::NoticeDelayMs - 20
                     && watch.shownAt < Foreground::NoticeDelayMs + 250,
                 qPrintable(QString::number(watch.shownAt)));
    } else {
        // The watch keeps -1 as long as no notice has appeared.
        QCOMPARE(watch.shownAt, qint64(-1));
    }
    // Gone with the command; the caller reports, not the wait.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(notices.texts().isEmpty());
}

// Each row pairs a tool with one way to cancel, so that taps and keys are both covered. The
// expected programs must be among those seen, but others may run too, such as the shell. Packing
// expects tar and the gzip it starts, which shows that the stop reaches the children of a tool.
void TestForeground::cancelStopsEverything_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("how"); // how the user cancels
    QTest::addColumn<QStringList>("expected"); // programs that must have been running
    QTest::newRow("cp, Cancel tapped") << "cp"
                                       << "cancel" << QStringList {"cp"};
    QTest::newRow("cp, right soft key tapped") << "cp"
                                               << "tap right" << QStringList {"cp"};
    QTest::newRow("tar packing, Context2") << "pack"
                                           << "right" << QStringList {"tar", "gzip"};
    QTest::newRow("tar unpacking, Escape") << "untar"
                                           << "escape" << QStringList {"tar"};
    QTest::newRow("unzip, Select") << "unzip"
                                   << "select" << QStringList {"unzip"};
}

// Cancel ends the tool and all it started, says so, and the wait runs nothing more.
void TestForeground::cancelStopsEverything()
{
    QFETCH(QString, tool);
    QFETCH(QString, how);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString d = dir.path();
    QString command;
    QString name;
    if (tool == QLatin1String("cp")) {
        // The number of entries keeps cp busy until the notice has come up and been cancelled.
        makeManyLinks(d + QStringLiteral("/src"), 30000);
        command = QStringLiteral("/bin/cp -r ") + w(d + "/src") + QLatin1Char(' ') + w(d + "/dst");
        name = QStringLiteral("src");
    } else if (tool == QLatin1String("pack")) {
        // 2 GiB that take up hardly any disk space but still have to be read and compressed. The
        // shift is done in qint64 because 2 << 30 overflows an int.
        makeSparseFile(d + "/huge", qint64(2) << 30);
        command = QStringLiteral("/bin/tar -C ") + w(d + "/") + QStringLiteral(" -czf ")
            + w(d + "/huge.tar.gz") + QStringLiteral(" huge");
        name = QStringLiteral("huge");
    } else {
        // An archive that never comes: the tool waits for it until stopped.
        const QString fifo = d + (tool == QLatin1String("unzip") ? "/a.zip" : "/a.tar.gz");
        QVERIFY(::mkfifo(bytes(fifo).constData(), 0600) == 0);
        QDir().mkpath(d + QStringLiteral("/out"));
        command = tool == QLatin1String("unzip")
            ? QStringLiteral("unzip -o ") + w(fifo) + QStringLiteral(" -d ") + w(d + "/out")
            : QStringLiteral("/bin/tar zxvf ") + w(fifo) + QStringLiteral(" -C ") + w(d + "/out");
        name = PathParts::last(fifo);
    }

    Notices notices;
    QList<ProcessInfo> seen;
    QElapsedTimer stopping;
    // The callback fills seen and stopping by reference, so both are declared before the watch.
    // With the notice as its context, the timer below is dropped if the notice goes away first.
    NoticeWatch watch([&](BusyNotice *notice) {
        // Give the tools a moment to start what they start.
        QTimer::singleShot(150, notice, [&, notice] {
            // Taken before the cancel; afterwards there would be nothing left to list.
            seen = commandProcesses();
            stopping.start();
            if (how == QLatin1String("cancel") || how == QLatin1String("tap right")) {
                ZPushButton *key
                    = softKey(notice, how == QLatin1String("cancel") ? "CST_Mid" : "CST_Right");
                UserInput::tap(key, key->rect().center());
            } else {
                UserInput::key(how == QLatin1String("escape")      ? Qt::Key_Escape
                                   : how == QLatin1String("right") ? Qt::Key_Context2
                                                                   : Qt::Key_Select);
            }
        });
    });
    const QString marker = d + QStringLiteral("/MARK");
    {
        // The inner block ends the wait before the message is checked: it is shown when the
        // Foreground is destroyed, not when run() returns.
        Foreground wait(m_window);
        const Shell::Result r = wait.run(command, {CN("Working on"), name});
        QVERIFY(r.stopped);
        QVERIFY(!r.ok());
        QVERIFY(wait.stopped());
        // An invalid clock means that the cancel was never sent, so the command must have ended by
        // itself.
        QVERIFY2(stopping.isValid() && stopping.elapsed() < Shell::Job::GraceMs + 500,
                 qPrintable(QString::number(stopping.elapsed())));
        for (const QString &program : expected)
            QVERIFY2(names(seen).contains(program), qPrintable(names(seen).join(' ')));
        // A process whose parent has died no longer counts as a descendant of this test. The
        // processes seen earlier are therefore checked one by one, besides asking for the
        // descendants again.
        QVERIFY2(running(seen).isEmpty(), qPrintable(running(seen).join(", ")));
        QVERIFY(commandProcesses().isEmpty());
        // The next command of this wait never starts.
        const Shell::Result next = wait.run(QStringLiteral("touch ") + w(marker), {});
        // A stopped wait stays stopped: the result says so, and that the command was not even
        // started.
        QVERIFY(next.stopped && !next.started);
        QVERIFY(notices.texts().isEmpty()); // told once the wait is over
    }
    QVERIFY(!QFile::exists(marker));
    // For cp this reads "Working on [src] stopped", and it is the only message.
    QCOMPARE(notices.texts(), QStringList {CN("Working on [") + name + CN("] stopped")});
}

// A tool that takes no notice of SIGTERM is killed after the grace.
void TestForeground::stopEscalatesToKill()
{
    Notices notices;
    NoticeWatch watch(
        [](BusyNotice *notice) { QTest::mouseClick(softKey(notice, "CST_Mid"), Qt::LeftButton); });
    QElapsedTimer clock;
    clock.start();
    // An ignored signal stays ignored in the programs a shell starts, so sleep does not react to
    // SIGTERM either. With "true" at the end, sleep is not the last command, so the shell stays as
    // its parent and both have to be killed.
    const Shell::Result r
        = Foreground::run(m_window, QStringLiteral("trap '' TERM; sleep 30; true"),
                          {CN("Running"), QStringLiteral("stubborn")});
    QVERIFY(r.stopped);
    // Time for the notice to appear, the full grace and 800 ms to spare. That is checked against a
    // command that would otherwise sleep for 30 seconds.
    QVERIFY2(clock.elapsed() < Foreground::NoticeDelayMs + Shell::Job::GraceMs + 800,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(commandProcesses().isEmpty());
    QCOMPARE(notices.texts(), QStringList {CN("Running [stubborn] stopped")});
}

// While a command runs, keys and taps reach no window but the notice; a key pressed then
// does not act once the command has ended either.
void TestForeground::inputReachesOnlyTheNotice()
{
    auto *edit = new QLineEdit(m_window);
    edit->setGeometry(10, 10, 200, 30);
    edit->show();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // Shows that typing works before the command starts; otherwise the unchanged text later on
    // would prove nothing.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_A);
    QCOMPARE(edit->text(), QStringLiteral("a"));

    int clicks = 0;
    auto *button = new ZPushButton(QStringLiteral("go"), m_window);
    button->setGeometry(10, 50, 80, 30);
    button->show();
    connect(button, &QPushButton::clicked, this, [&] { ++clicks; });

    QTimer early; // before the notice: the keys as the window system brings them, and taps
    early.setSingleShot(true);
    connect(&early, &QTimer::timeout, this, [&] {
        // Keys go in by two routes, through the window and straight to the widget, and so do the
        // clicks below. Blocking just one route would let "b" or "c" into the field.
        QTest::keyClick(m_window->windowHandle(), Qt::Key_B);
        QTest::keyClick(edit, Qt::Key_C); // sent to the widget itself
        QTest::keyPress(m_window->windowHandle(), Qt::Key_D); // released after the command
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {},
                          button->geometry().center());
    });
    early.start(100);
    bool noticeHadFocus = false;
    NoticeWatch watch([&](BusyNotice *notice) {
        noticeHadFocus = QApplication::activeModalWidget() == notice;
        QTest::keyClick(m_window->windowHandle(), Qt::Key_E); // behind the modal notice
        QTest::mouseClick(button, Qt::LeftButton);
    });
    // Long enough for the notice to appear, so that both the early timer and the watch callback
    // get their turn.
    const Shell::Result r
        = Foreground::run(m_window, QStringLiteral("sleep 0.7"), {CN("Waiting"), {}});
    QVERIFY(r.ok());
    QVERIFY(watch.shownAt > 0);
    QVERIFY(noticeHadFocus);
    // The press came during the command and only the release comes after it; "d" must not be typed
    // late.
    QTest::keyRelease(m_window->windowHandle(), Qt::Key_D);
    // Of a to e only the "a" typed beforehand is there, and none of the three clicks has counted.
    QCOMPARE(edit->text(), QStringLiteral("a"));
    QCOMPARE(clicks, 0);
    // Input flows again.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_F);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(edit->text(), QStringLiteral("af"));
    QCOMPARE(clicks, 1);
    delete edit;
    // The click handler refers to the local counter, so the button must not outlive this function.
    delete button;
}

// The event loop goes on while a command runs: timers fire and windows repaint.
void TestForeground::windowsLiveOn()
{
    class Canvas : public QWidget {
    public:
        using QWidget::QWidget;
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            ++paints;
            QPainter(this).fillRect(rect(), Qt::gray);
        }
    };
    auto *canvas = new Canvas(m_window);
    canvas->setGeometry(0, 0, 240, 100);
    canvas->show();
    QTRY_VERIFY(canvas->paints > 0);
    int ticks = 0;
    int paintsWhileRunning = 0;
    QTimer clock;
    connect(&clock, &QTimer::timeout, this, [&] {
        // Ticks outside a run say nothing about the wait, so they are not counted.
        if (!Foreground::running())
            return;
        ++ticks;
        // Read before update() asks for the next repaint, so it holds only the paints that the
        // running wait has let through.
        paintsWhileRunning = canvas->paints;
        canvas->update();
    });
    clock.start(20);
    const int before = canvas->paints;
    const Shell::Result r
        = Foreground::run(m_window, QStringLiteral("sleep 0.5"), {CN("Waiting"), {}});
    QVERIFY(r.ok());
    // In half a second a 20 ms timer can fire about 25 times; asking for 10 leaves room for a slow
    // machine.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QVERIFY2(paintsWhileRunning >= before + 5,
             qPrintable(QString::number(paintsWhileRunning - before)));
    delete canvas;
}

// When the program's event loop ends while a command runs, the command ends with it, at
// once and without a word, and nothing more starts until the loop has returned.
void TestForeground::endingProgramStopsCommand()
{
    // The timers below run only once exec() has started. The first starts a command from inside
    // the program's loop, and the second ends that loop while the command is still running.
    Notices notices;
    QTemporaryDir dir;
    const QString marker = dir.path() + QStringLiteral("/MARK");
    Shell::Result first;
    Shell::Result second;
    QList<ProcessInfo> seen;
    // Stays -1 if the first command never returned, which the check below catches.
    qint64 stoppedAfter = -1;
    QElapsedTimer clock;
    QTimer::singleShot(0, this, [&] {
        clock.start();
        first = Foreground::run(m_window, QStringLiteral("sleep 30"), {CN("Waiting"), {}});
        stoppedAfter = clock.elapsed();
        // What the caller would run next, while the program ends.
        second
            = Foreground::run(m_window, QStringLiteral("touch ") + w(marker), {CN("Waiting"), {}});
    });
    QTimer::singleShot(500, this, [&] {
        seen = commandProcesses();
        // The wait is inside exec() at this moment, so this has to end both the wait and the
        // program's own loop.
        QCoreApplication::exit(5);
    });
    // The exit code must come through the interrupted wait unchanged.
    QCOMPARE(QCoreApplication::exec(), 5);
    QVERIFY(first.stopped);
    // The clock starts with the command, so it includes the roughly 500 ms before the exit. What
    // is left for stopping sleep is less than the grace.
    QVERIFY2(stoppedAfter >= 0 && stoppedAfter < 500 + Shell::Job::GraceMs,
             qPrintable(QString::number(stoppedAfter)));
    QVERIFY(names(seen).contains(QStringLiteral("sleep")));
    QVERIFY(running(seen).isEmpty());
    QVERIFY(second.stopped && !second.started);
    QVERIFY(!QFile::exists(marker));
    // Unlike a cancel by the user, this stop is not announced.
    QVERIFY(notices.texts().isEmpty());
    // Once the loop has returned, commands run again.
    QVERIFY(Foreground::run(m_window, QStringLiteral("touch ") + w(marker), {}).ok());
    QVERIFY(QFile::exists(marker));
}

// Uses a BusyNotice by itself, with no command behind it, so that its name, time and percentage
// can be set to awkward values.
void TestForeground::noticeFitsTheScreen()
{
    BusyNotice notice(m_window);
    notice.setLine(CN("Copying"), QString(200, QLatin1Char('n')) + QStringLiteral(".jpg"));
    // 3723 seconds are 3600 + 120 + 3, shown as 1:02:03. Below one hour the hours are left out:
    // 725 seconds are 12:05.
    notice.setElapsed(3723000);
    notice.setPercent(42);
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    QVERIFY(QRect(0, 0, 240, 320).contains(notice.frameGeometry()));
    QCOMPARE(notice.width(), BusyNotice::Width);
    QCOMPARE(notice.findChild<QLabel *>(QStringLiteral("BusyNotice_elapsed"))->text(),
             QStringLiteral("1:02:03"));
    QCOMPARE(BusyNotice::elapsedText(7000), QStringLiteral("0:07"));
    QCOMPARE(BusyNotice::elapsedText(725000), QStringLiteral("12:05"));
    // A long name is shortened in its middle; it keeps its start and its extension.
    const QString shown = notice.findChild<QLabel *>(QStringLiteral("BusyNotice_name"))->text();
    // U+2026 is the ellipsis that stands for the part cut out. The brackets belong to the label
    // and must survive the shortening.
    QVERIFY2(shown.startsWith(QStringLiteral("[nnn")) && shown.endsWith(QStringLiteral(".jpg]"))
                 && shown.contains(QChar(0x2026)),
             qPrintable(shown));
    for (QLabel *label : notice.findChildren<QLabel *>())
        QVERIFY(notice.rect().contains(label->geometry()));
    QCOMPARE(notice.percent(), 42);
    notice.setPercent(-1);
    // -1 is handed back as it was set, not raised to 0.
    QCOMPARE(notice.percent(), -1);
}

TARNEL_TEST_MAIN(TestForeground)
#include "tst_foreground.moc"
