#include "filename.h"
#include "phonetree.h"
#include "shell.h"
#include "tarneltest.h"
#include "testbytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

namespace {

const QString Marker = QStringLiteral("MARK");

} // namespace

class TestShell : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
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
};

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
    const QString command = QStringLiteral("/usr/bin/printf '%s\\0' ") + Shell::word(name)
        + QStringLiteral(" > ") + Shell::word(out);
    const Shell::Result result = Shell::run(command);
    QVERIFY(result.ok());
    QCOMPARE(result.firstErrorLine, QString());
    // printf repeats its format for every argument: exactly one NUL means one argument.
    QCOMPARE(readBytes(out), name.toUtf8() + QByteArray(1, '\0'));
    QVERIFY(!QFile::exists(tree.appDir() + "/" + Marker));
    QVERIFY(!QFile::exists(tree.path(Marker)));
}

void TestShell::operand_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("option-like") << "-n"
                                 << "./-n";
    QTest::newRow("double dash") << "--"
                                 << "./--";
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
    const Shell::Result result
        = Shell::run(QStringLiteral("/bin/cat ") + Shell::word(Shell::operand(name)) + " > "
                     + Shell::word(tree.path("out")));
    QVERIFY(result.ok());
    QCOMPARE(readBytes(tree.path("out")), QByteArray("contents\n"));
}

void TestShell::run_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errorStart");

    QTest::newRow("success") << "true" << 0 << "";
    QTest::newRow("exit status") << "exit 3" << 3 << "";
    QTest::newRow("stdout is not the error line")
        << "echo out; echo err >&2; echo more >&2; exit 1" << 1 << "err";
    QTest::newRow("blank error lines skipped")
        << "printf '\\n   \\n  first line  \\nsecond\\n' >&2" << 0 << "first line";
    QTest::newRow("real cp failure")
        << "/bin/cp /nonexistent/a /nonexistent/b" << 1 << "/bin/cp: cannot stat '/nonexistent/a'";
    QTest::newRow("unknown program") << "no_such_tool_here" << 127 << "";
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
    const Shell::Result result = Shell::run("/bin/cat > " + Shell::word(tree.path("in")));
    QVERIFY(result.ok());
    QCOMPARE(readBytes(tree.path("in")), QByteArray());
    QVERIFY(clock.elapsed() < 10000);
}

void TestShell::recorderSeesExactLines()
{
    PhoneTree tree;
    QStringList seen;
    Shell::setRecorder([&seen](const QString &command) {
        seen.append(command);
        return false;
    });
    const QString target = tree.path(QString::fromUtf8("\xe9\x9f\xb3 it's"));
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
    QVERIFY(!Shell::run("/bin/mkdir " + Shell::word(folder)).ok());
    QCOMPARE(seen.size(), 1);
}

void TestShell::backgroundCommand()
{
    PhoneTree tree;
    const QString marker = tree.path(Marker);
    // The child writes to both output streams after run() has returned: with pipes that
    // closed on return it would die of SIGPIPE before making the marker.
    const QString command = "(sleep 1; echo background out; echo background err >&2; touch "
        + Shell::word(marker) + ") &  ";
    QElapsedTimer clock;
    clock.start();
    const Shell::Result result = Shell::run(command);
    const bool returnedAtOnce = !QFile::exists(marker);
    QVERIFY(result.ok());
    QCOMPARE(result.firstErrorLine, QString());
    QVERIFY2(returnedAtOnce, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
}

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
    const Shell::Result result = Shell::run("sleep 20 >/dev/null & echo $! > "
                                            + Shell::word(pidFile) + "; echo first >&2; exit 4");
    const qint64 elapsed = clock.elapsed();
    QProcess::execute("/bin/sh", {"-c", "kill $(cat " + Shell::word(pidFile) + ")"});
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
    QCOMPARE(result.exitCode, 4);
    QCOMPARE(result.firstErrorLine, QStringLiteral("first"));
}

TARNEL_TEST_MAIN(TestShell)
#include "tst_shell.moc"
