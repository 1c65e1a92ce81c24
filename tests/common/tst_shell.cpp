/*
 * Runs real commands through Shell::run() and Shell::Job and checks what comes back: exit code,
 * first error line, captured output and files left in a temporary tree. Most checks let a tool
 * such as printf or cat write to a file, then compare its bytes, so quoting is judged by what the
 * program received. The blocking run() is tried first. The Job tests need a turning event loop,
 * because their results arrive through the finished signal. The recorder set with
 * Shell::setRecorder() is shared by both paths and outlives a single test, so it is cleared after
 * each one.
 */
#include "filename.h"
#include "phonetree.h"
#include "shell.h"
#include "tarneltest.h"
#include "testbytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <csignal>
#include <memory>

namespace {

// The name an injected command would create. The data rows spell MARK out inside their strings, so
// a change here must be made there too, or the checks for its absence prove nothing.
const QString Marker = QStringLiteral("MARK");

// A process that still runs: it exists and is no zombie waiting to be reaped.
bool alive(qint64 pid)
{
    // Signal 0 delivers nothing and only asks whether the process can be signalled. Zero and
    // negative ids are refused first, because kill() would take them as process groups.
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter follows the program name, which stands in parentheses and may itself hold
    // some, so the last one counts. In "42 (a) b) Z 1" close is 8, and the character at 10 is Z, a
    // zombie. An empty read gives -1 and counts as not alive.
    const int close = int(line.lastIndexOf(')'));
    return close > 0 && line.mid(close + 2, 1) != "Z";
}

// The process id a command wrote into file, once it is there (0 when it never comes).
qint64 pidIn(const QString &file)
{
    // 500 rounds of 10 ms give about five seconds. qWait() keeps the event loop turning, so a
    // running Job is still served meanwhile.
    for (int i = 0; i < 500; ++i) {
        const QByteArray text = readBytes(file);
        // The redirection creates the file before echo fills it. The closing newline shows that
        // the number is complete and not empty or cut short.
        if (text.endsWith('\n'))
            return text.trimmed().toLongLong();
        QTest::qWait(10);
    }
    return 0;
}

} // namespace

// Qt Test calls the private slots in this order, and repeats a test for each row of the _data slot
// named after it.
class TestShell : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void outputComesBack_data();
    void outputComesBack();
    void wordIsOneArgument_data();
    void wordIsOneArgument();
    void operand_data();
    void operand();
    void run_data();
    void run();
    void runReadsNoInput();
    void recorderSeesExactLines();
    void recorderCanLetCommandsRun();
    void backgroundCommand();
    void rawBytesReachTheTool_data();
    void rawBytesReachTheTool();
    void programLeftRunningDoesNotHold();
    void jobFinishes_data();
    void jobFinishes();
    void jobRunsWhileTheLoopGoesOn();
    void jobStopEndsItsGroup_data();
    void jobStopEndsItsGroup();
    void jobGoneEndsItsCommand();
    void jobAndRecorder();
};

// Runs after every test and data row, also when a failed check has returned early. The recorders
// capture local variables by reference, so one left in place would write to variables that no
// longer exist.
void TestShell::cleanup()
{
    Shell::setRecorder(nullptr);
}

void TestShell::wordIsOneArgument_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "photo.jpg";
    QTest::newRow("empty") << "";
    QTest::newRow("single quote") << "it's";
    QTest::newRow("only quotes") << "'''";
    // Plain quotes put around this name would give ''; touch MARK; '' and the shell would run the
    // touch. The quotes inside the name need treatment of their own.
    QTest::newRow("quote breakout") << "'; touch MARK; '";
    QTest::newRow("backslash quote") << "a\\'; touch MARK; \\'";
    QTest::newRow("double quotes") << "say \"hi\" \"; touch MARK; \"";
    QTest::newRow("blanks") << "  two  blanks  ";
    QTest::newRow("tab") << "a\tb";
    QTest::newRow("dollar") << "$HOME ${PATH} $0 $1 $$";
    QTest::newRow("semicolon") << "a; touch MARK";
    QTest::newRow("ampersand") << "a && touch MARK & touch MARK";
    QTest::newRow("pipe") << "a | touch MARK";
    QTest::newRow("redirect") << "> MARK";
    QTest::newRow("backticks") << "`touch MARK`";
    QTest::newRow("command substitution") << "$(touch MARK)";
    QTest::newRow("newline") << "first\ntouch MARK";
    QTest::newRow("carriage return") << "a\r\ntouch MARK\r";
    // word() must leave a leading dash alone: the test expects exactly these two characters back.
    // Keeping a name from being read as an option is the work of operand().
    QTest::newRow("leading dash") << "-n";
    QTest::newRow("leading double dash") << "--help";
    QTest::newRow("backslashes") << "back\\slash\\";
    QTest::newRow("glob") << "* ? [ab]";
    QTest::newRow("tilde") << "~ ~root";
    QTest::newRow("comment and bang") << "#!x !y";
    QTest::newRow("braces") << "{a,b}";
    QTest::newRow("non-ASCII") << QString::fromUtf8(
        "\xe9\x9f\xb3\xe4\xb9\x90 M\xc3\xbcller \xd0\xb0");
}

void TestShell::wordIsOneArgument()
{
    QFETCH(QString, name);
    PhoneTree tree;
    // Files a glob or a brace would expand to, were the word not quoted.
    tree.writeAppFile("ab", "x");
    tree.writeAppFile("a", "x");
    const QString out = tree.path("out");
    // The full path selects the tool and not the shell's builtin. For it's the file holds four
    // characters and one NUL; had a name been split into a and b, it would hold a, NUL, b, NUL.
    const QString command = QStringLiteral("/usr/bin/printf '%s\\0' ") + Shell::word(name)
        + QStringLiteral(" > ") + Shell::word(out);
    const Shell::Result result = Shell::run(command);
    QVERIFY(result.ok());
    QCOMPARE(result.firstErrorLine, QString());
    // printf repeats its format for every argument: exactly one NUL means one argument.
    QCOMPARE(readBytes(out), name.toUtf8() + QByteArray(1, '\0'));
    // The touch in the rows names no folder, so the file would appear in whatever directory the
    // command runs in.
    QVERIFY(!QFile::exists(tree.appDir() + "/" + Marker));
    QVERIFY(!QFile::exists(tree.path(Marker)));
}

// Only a dash in first place calls for the "./" prefix. In dir/-x the name starts with d, so no
// tool takes it for an option and it stays as it is.
void TestShell::operand_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("option-like") << "-n"
                                 << "./-n";
    QTest::newRow("double dash") << "--"
                                 << "./--";
    // cat reads a lone dash as its standard input, so quoting alone would not make it open the
    // file.
    QTest::newRow("lone dash") << "-"
                               << "./-";
    QTest::newRow("long option-like") << "--version"
                                      << "./--version";
    QTest::newRow("plain") << "notes.txt"
                           << "notes.txt";
    QTest::newRow("dash inside") << "a-b"
                                 << "a-b";
    QTest::newRow("relative path") << "dir/-x"
                                   << "dir/-x";
}

void TestShell::operand()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(Shell::operand(name), expected);
    // The real tool reads the file of that name instead of taking it as an option.
    PhoneTree tree;
    tree.createDir("dir");
    tree.writeAppFile(name, "contents\n");
    // operand() is applied before word(), since it looks at the start of the bare name, which an
    // added quote would hide.
    const Shell::Result result
        = Shell::run(QStringLiteral("/bin/cat ") + Shell::word(Shell::operand(name)) + " > "
                     + Shell::word(tree.path("out")));
    QVERIFY(result.ok());
    QCOMPARE(readBytes(tree.path("out")), QByteArray("contents\n"));
}

// An empty errorStart means that no error line is expected, except with exit code 127, where run()
// looks for the program's name in the message.
void TestShell::run_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errorStart");

    QTest::newRow("success") << "true" << 0 << "";
    QTest::newRow("exit status") << "exit 3" << 3 << "";
    QTest::newRow("stdout is not the error line")
        << "echo out; echo err >&2; echo more >&2; exit 1" << 1 << "err";
    // The first line that is not blank counts, with its leading blanks removed. The exit code
    // stays 0: text on the error stream does not make a command fail.
    QTest::newRow("blank error lines skipped")
        << "printf '\\n   \\n  first line  \\nsecond\\n' >&2" << 0 << "first line";
    QTest::newRow("real cp failure")
        << "/bin/cp /nonexistent/a /nonexistent/b" << 1 << "/bin/cp: cannot stat '/nonexistent/a'";
    QTest::newRow("unknown program") << "no_such_tool_here" << 127 << "";
    // $$ is the shell's own id, so the shell itself dies and has no exit status, which is reported
    // as -1. Had only a child been killed, the shell would have returned 128 + 9 = 137.
    QTest::newRow("killed by a signal") << "kill -9 $$" << -1 << "";
    QTest::newRow("UTF-8 error text") << QString::fromUtf8("echo '\xe9\x9f\xb3 failed' >&2; false")
                                      << 1 << QString::fromUtf8("\xe9\x9f\xb3 failed");
}

void TestShell::run()
{
    QFETCH(QString, command);
    QFETCH(int, exitCode);
    QFETCH(QString, errorStart);
    PhoneTree tree;
    const Shell::Result result = Shell::run(command);
    QVERIFY(result.started);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.ok(), exitCode == 0);
    // The empty case is compared exactly, because startsWith() with an empty string is true for
    // every line and would let an unexpected error pass.
    if (errorStart.isEmpty() && exitCode != 127)
        QCOMPARE(result.firstErrorLine, QString());
    else if (exitCode == 127)
        QVERIFY2(result.firstErrorLine.contains("no_such_tool_here"),
                 qPrintable(result.firstErrorLine));
    else
        QVERIFY2(result.firstErrorLine.startsWith(errorStart), qPrintable(result.firstErrorLine));
}

void TestShell::runReadsNoInput()
{
    // A tool that waits for an answer on its input must not hang the program.
    PhoneTree tree;
    QElapsedTimer clock;
    clock.start();
    // cat copies until its input ends, so it returns only if run() gives it an input that is
    // already at its end.
    const Shell::Result result = Shell::run("/bin/cat > " + Shell::word(tree.path("in")));
    QVERIFY(result.ok());
    QCOMPARE(readBytes(tree.path("in")), QByteArray());
    QVERIFY(clock.elapsed() < 10000);
}

void TestShell::recorderSeesExactLines()
{
    PhoneTree tree;
    QStringList seen;
    // Returning false keeps the command from running, and run() then reports a started, successful
    // command with no error line.
    Shell::setRecorder([&seen](const QString &command) {
        seen.append(command);
        return false;
    });
    const QString target = tree.path(QString::fromUtf8("\xe9\x9f\xb3 it's"));
    // The last command would fail if a shell saw it, so ok() shows that none did. The trailing
    // ampersand must reach the recorder as written.
    const QStringList commands = {
        "/bin/mkdir " + Shell::word(target),
        "/bin/cp -r " + Shell::word(tree.path("a")) + " " + Shell::word(target) + " &", "exit 1"};
    for (const QString &command : commands) {
        const Shell::Result result = Shell::run(command);
        QVERIFY(result.started);
        QVERIFY(result.ok());
        QCOMPARE(result.firstErrorLine, QString());
    }
    QCOMPARE(seen, commands);
    QVERIFY(!QFileInfo::exists(target));
}

void TestShell::recorderCanLetCommandsRun()
{
    PhoneTree tree;
    QStringList seen;
    Shell::setRecorder([&seen](const QString &command) {
        seen.append(command);
        return true;
    });
    const QString folder = tree.path(QString::fromUtf8("new \xc3\xbc"));
    const QString command = "/bin/mkdir " + Shell::word(folder);
    QVERIFY(Shell::run(command).ok());
    QCOMPARE(seen, QStringList {command});
    QVERIFY(QFileInfo(folder).isDir());
    // Without a recorder every command runs.
    Shell::setRecorder(nullptr);
    // The folder exists by now, so mkdir fails only because it really runs. The count in seen
    // stays at 1, as the removed recorder is no longer asked.
    QVERIFY(!Shell::run("/bin/mkdir " + Shell::word(folder)).ok());
    QCOMPARE(seen.size(), 1);
}

void TestShell::backgroundCommand()
{
    PhoneTree tree;
    const QString marker = tree.path(Marker);
    // The child writes to both output streams after run() has returned: with pipes that
    // closed on return it would die of SIGPIPE before making the marker. However it ends,
    // its status is written down, so that a child that died fails the test at once.
    const QString status = tree.path("status");
    // The inner subshell does the work and the outer one writes down its status. Success leaves 0,
    // while death by SIGPIPE would leave 128 + 13 = 141.
    const QString command = "( (sleep 1; echo background out; echo background err >&2; touch "
        + Shell::word(marker) + "); echo $? > " + Shell::word(status) + ") &  ";
    QElapsedTimer clock;
    clock.start();
    const Shell::Result result = Shell::run(command);
    // Looked up before any other check, while the child should still be in its one-second sleep. A
    // marker already there would mean that run() had waited for it.
    const bool returnedAtOnce = !QFile::exists(marker);
    QVERIFY(result.ok());
    QCOMPARE(result.firstErrorLine, QString());
    QVERIFY2(returnedAtOnce, qPrintable(QString::number(clock.elapsed())));
    // The status is written after the marker, so once its newline is there the marker can be
    // checked without another wait.
    QTRY_VERIFY_WITH_TIMEOUT(readBytes(status).endsWith('\n'), 10000);
    QCOMPARE(readBytes(status), QByteArray("0\n"));
    QVERIFY(QFile::exists(marker));
}

// None of these names is valid UTF-8. An ordinary conversion to QString would put replacement
// characters in place of the odd bytes, and the file's real name would be lost.
void TestShell::rawBytesReachTheTool_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lone ff") << QByteArray("\xff");
    QTest::newRow("latin-1") << QByteArray("M\xfcller's.txt");
    QTest::newRow("gbk") << QByteArray("\xd2\xf4\xc0\xd6.mp3");
    QTest::newRow("raw beside utf-8") << QByteArray("a\xff\xc3\xbc$(touch MARK)");
}

void TestShell::rawBytesReachTheTool()
{
    // A name that is not UTF-8 reaches the tool as the folder holds it, as one word.
    QFETCH(QByteArray, bytes);
    PhoneTree tree;
    const QString out = tree.path("out");
    // The bytes make a round trip: decode() carries them in a QString, word() quotes that, and
    // run() must hand the original bytes to the shell.
    const Shell::Result result
        = Shell::run(QStringLiteral("/usr/bin/printf '%s\\0' ")
                     + Shell::word(FileName::decode(bytes)) + " > " + Shell::word(out));
    QVERIFY(result.ok());
    QCOMPARE(readBytes(out), bytes + QByteArray(1, '\0'));
    QVERIFY(!QFile::exists(tree.appDir() + "/" + Marker));
}

void TestShell::programLeftRunningDoesNotHold()
{
    // A command that leaves a program running behind it still returns when the shell ends,
    // with its own error line, though that program keeps the error stream open.
    PhoneTree tree;
    QElapsedTimer clock;
    clock.start();
    const QString pidFile = tree.path("pid");
    // Only the standard output of sleep is redirected. It inherits the error stream, so reading
    // that stream to its end would take 20 seconds.
    const Shell::Result result = Shell::run("sleep 20 >/dev/null & echo $! > "
                                            + Shell::word(pidFile) + "; echo first >&2; exit 4");
    const qint64 elapsed = clock.elapsed();
    // The leftover sleep is ended before the checks, since a failed one returns at once and would
    // leave it running. The time was taken earlier, so this step does not count.
    QProcess::execute("/bin/sh", {"-c", "kill $(cat " + Shell::word(pidFile) + ")"});
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
    QCOMPARE(result.exitCode, 4);
    QCOMPARE(result.firstErrorLine, QStringLiteral("first"));
}

void TestShell::jobFinishes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("errorLine");
    QTest::newRow("output kept") << "printf '1.5M\\t/x y\\n'" << 0 << QByteArray("1.5M\t/x y\n")
                                 << "";
    QTest::newRow("exit status and error line")
        << "echo out; echo '  bad thing  ' >&2; exit 3" << 3 << QByteArray("out\n") << "bad thing";
    // The whole line is compared here, so this row depends on how the system's /bin/sh words the
    // message.
    QTest::newRow("unknown program")
        << "no_such_tool_here" << 127 << QByteArray() << "/bin/sh: 1: no_such_tool_here: not found";
    QTest::newRow("killed by a signal") << "kill -9 $$" << -1 << QByteArray() << "";
    QTest::newRow("reads no input") << "/bin/cat" << 0 << QByteArray() << "";
    // A Linux pipe holds 64 KiB by default, so the job must read while the command runs. Otherwise
    // tr would block on a full pipe and never finish.
    QByteArray big(300000, 'x');
    QTest::newRow("more output than a pipe holds")
        << "/usr/bin/head -c 300000 /dev/zero | /usr/bin/tr '\\0' x" << 0 << big << "";
    QTest::newRow("raw bytes of a name") << QStringLiteral("/usr/bin/printf '%s' ")
            + Shell::word(FileName::decode("a\xff\xc3\xbc'b"))
                                         << 0 << QByteArray("a\xff\xc3\xbc'b") << "";
}

void TestShell::jobFinishes()
{
    QFETCH(QString, command);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QString, errorLine);
    PhoneTree tree;
    Shell::Job job;
    // The spy is connected before start(), so no finished signal can be missed.
    QSignalSpy spy(&job, &Shell::Job::finished);
    QVERIFY(job.start(command));
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.size(), 1);
    const auto result = spy.first().first().value<Shell::Result>();
    QVERIFY(result.started);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.firstErrorLine, errorLine);
    QCOMPARE(job.output(), output);
    QVERIFY(!job.isRunning());
    QCOMPARE(job.processId(), 0);
}

void TestShell::jobRunsWhileTheLoopGoesOn()
{
    PhoneTree tree;
    Shell::Job job;
    QSignalSpy spy(&job, &Shell::Job::finished);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(job.start("sleep 1; echo late"));
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    // A job holds one command at a time: while this one runs, a further start() returns false and
    // leaves it undisturbed.
    QVERIFY(job.isRunning());
    QVERIFY(alive(job.processId()));
    // A second command waits for the first one to end.
    QVERIFY(!job.start("true"));
    // A 50 ms timer fires about 20 times during the one-second sleep. Asking for only 5 leaves
    // room for a busy machine, yet a start() or job that blocked the loop would fall short.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    QVERIFY(spy.wait(10000));
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QCOMPARE(job.output(), QByteArray("late\n"));
    QCOMPARE(spy.first().first().value<Shell::Result>().exitCode, 0);
    // The job can run again.
    QVERIFY(job.start("echo again"));
    QVERIFY(spy.wait(10000));
    // The output of the first run is replaced, not added to.
    QCOMPARE(job.output(), QByteArray("again\n"));
}

void TestShell::jobStopEndsItsGroup_data()
{
    QTest::addColumn<QString>("prefix"); // what the command does before it waits
    QTest::addColumn<bool>("suspend"); // the test stops the command first (SIGSTOP)
    QTest::addColumn<bool>("needsKill"); // only SIGKILL after the grace ends it
    QTest::newRow("obeys SIGTERM") << "" << false << false;
    // A stopped process does not act on SIGTERM until it is continued, so stop() needs more than
    // that signal to end this one within the grace time.
    QTest::newRow("suspended") << "" << true << false;
    // An ignored signal stays ignored in the programs a shell starts, so both sleeps outlast
    // SIGTERM along with the shell.
    QTest::newRow("ignores SIGTERM") << "trap '' TERM; " << false << true;
}

void TestShell::jobStopEndsItsGroup()
{
    QFETCH(QString, prefix);
    QFETCH(bool, suspend);
    QFETCH(bool, needsKill);
    PhoneTree tree;
    const QString pidFile = tree.path("pid");
    Shell::Job job;
    QSignalSpy spy(&job, &Shell::Job::finished);
    // A program of its own in the background and one the shell waits for.
    QVERIFY(job.start(prefix + "sleep 30 & echo $! > " + Shell::word(pidFile) + "; sleep 30"));
    // The id is written after the prefix has run, so waiting for it also makes sure that the trap
    // is set before stop() is called.
    const qint64 background = pidIn(pidFile);
    const qint64 shell = job.processId();
    QVERIFY(alive(background));
    // A negative id addresses a whole process group. This works only if the job's shell leads a
    // group of its own, with its process id as the group id.
    if (suspend)
        QCOMPARE(::kill(-pid_t(shell), SIGSTOP), 0);
    QElapsedTimer clock;
    clock.start();
    job.stop();
    QVERIFY(spy.wait(10000));
    const qint64 took = clock.elapsed();
    QCOMPARE(spy.first().first().value<Shell::Result>().exitCode, -1);
    // The background sleep is a child of the shell, not of this program, so its end is polled for.
    // The shell has been waited for by the time finished arrives and is checked once.
    QTRY_VERIFY_WITH_TIMEOUT(!alive(background), 5000);
    QVERIFY(!alive(shell));
    // Only a group that ignores SIGTERM may use up the grace time. The 50 ms allow for a timer
    // that fires slightly early.
    if (needsKill)
        QVERIFY2(took >= Shell::Job::GraceMs - 50, qPrintable(QString::number(took)));
    else
        QVERIFY2(took < Shell::Job::GraceMs, qPrintable(QString::number(took)));
}

// Destroying a running job must end its whole group too. Both ids are fetched first, as the job
// cannot be asked afterwards. The shell must be gone when the destructor returns, while the
// background program gets a moment.
void TestShell::jobGoneEndsItsCommand()
{
    PhoneTree tree;
    const QString pidFile = tree.path("pid");
    auto job = std::make_unique<Shell::Job>();
    QVERIFY(job->start("sleep 30 & echo $! > " + Shell::word(pidFile) + "; sleep 30"));
    const qint64 background = pidIn(pidFile);
    const qint64 shell = job->processId();
    job.reset();
    QVERIFY(!alive(shell));
    QTRY_VERIFY_WITH_TIMEOUT(!alive(background), 5000);
}

void TestShell::jobAndRecorder()
{
    PhoneTree tree;
    QStringList seen;
    // Captured by reference, so changing it later switches the installed recorder from holding
    // commands back to letting them run.
    bool runIt = false;
    Shell::setRecorder([&](const QString &command) {
        seen << command;
        return runIt;
    });
    const QString marker = tree.path(Marker);
    const QString command = "echo made; touch " + Shell::word(marker);
    Shell::Job job;
    QSignalSpy spy(&job, &Shell::Job::finished);
    // Not run: it finishes later, as a success with no output.
    QVERIFY(job.start(command));
    // Even with nothing to run, finished must not be emitted from inside start(). The job counts
    // as running until the event loop delivers the result, just as with a real command.
    QCOMPARE(spy.size(), 0);
    QVERIFY(job.isRunning());
    QVERIFY(spy.wait(5000));
    QVERIFY(spy.first().first().value<Shell::Result>().ok());
    QCOMPARE(job.output(), QByteArray());
    QVERIFY(!QFile::exists(marker));
    // Let run.
    runIt = true;
    QVERIFY(job.start(command));
    QVERIFY(spy.wait(5000));
    QCOMPARE(job.output(), QByteArray("made\n"));
    QVERIFY(QFile::exists(marker));
    // The recorder is asked once for each start(), whether or not the command then runs.
    QCOMPARE(seen, (QStringList {command, command}));
}

// The octal \377 makes printf emit the single byte ff, which must come back unconverted. The large
// row writes to both streams and ends with 3, so output must be complete for a failing command
// too.
void TestShell::outputComesBack_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("bytes that are not UTF-8") << "printf 'a\\377\\n'" << QByteArray("a\xff\n") << 0;
    // More than a pipe holds, between lines on the error stream.
    QTest::newRow("much output")
        << "echo one >&2; head -c 300000 /dev/zero | tr '\\0' o; echo two >&2; exit 3"
        << QByteArray(300000, 'o') << 3;
    QTest::newRow("nothing") << "true" << QByteArray() << 0;
}

void TestShell::outputComesBack()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, output);
    QFETCH(int, exitCode);
    // Filled beforehand to show that run() replaces the contents, above all in the row where the
    // command prints nothing.
    QByteArray got = "stale";
    const Shell::Result result = Shell::run(command, &got);
    QCOMPARE(result.exitCode, exitCode);
    // Sizes are compared first, so output that was cut short is reported as two numbers.
    QCOMPARE(got.size(), output.size());
    QCOMPARE(got, output);
}

TARNEL_TEST_MAIN(TestShell)
#include "tst_shell.moc"
