#include "filename.h"
#include "progress.h"
#include "shell.h"
#include "tarneltest.h"
#include "testbytes.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray bytes(const QString &path)
{
    return FileName::encode(path);
}

void writeFile(const QString &path, qint64 size, char fill = 'x')
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.write(QByteArray(size, fill)) == size);
}

// A tree with what tools treat each in their own way: several links of one file, a sparse
// file, names and a link target too long for a tar header, an empty folder, a FIFO.
// Returns the sizes as the tools see them.
struct Tree {
    QString path;
    qint64 eachLink = 0; // every file, once per link (cp -r)
    qint64 eachFile = 0; // every file once (tar, cp -a, mv)
};

Tree makeTree(const QString &dir)
{
    Tree t;
    t.path = dir + QStringLiteral("/t");
    const QString long100 = QString(110, QLatin1Char('n'));
    QDir().mkpath(t.path + QStringLiteral("/sub/empty"));
    QDir().mkpath(t.path + QLatin1Char('/') + long100);
    writeFile(t.path + QStringLiteral("/a"), 3000);
    writeFile(t.path + QStringLiteral("/sub/b"), 1);
    writeFile(t.path + QStringLiteral("/sub/zero"), 0);
    writeFile(t.path + QLatin1Char('/') + long100 + QStringLiteral("/c"), 700);
    ::link(bytes(t.path + "/a").constData(), bytes(t.path + "/sub/a-again").constData());
    ::symlink(QByteArray(150, 'x').constData(), bytes(t.path + "/far").constData());
    ::mkfifo(bytes(t.path + "/pipe").constData(), 0600);
    // 1 MB of which only the first 4 KB hold data.
    const int fd = ::open(bytes(t.path + "/sparse").constData(), O_WRONLY | O_CREAT, 0600);
    const QByteArray data(4096, 'd');
    ::write(fd, data.constData(), data.size());
    ::ftruncate(fd, 1 << 20);
    ::close(fd);
    t.eachFile = 3000 + 1 + 0 + 700 + (1 << 20);
    t.eachLink = t.eachFile + 3000;
    return t;
}

// What /proc says the shell read and wrote, with everything it waited for.
bool ioOf(qint64 pid, qint64 *read, qint64 *written)
{
    QFile f(QStringLiteral("/proc/%1/io").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *read = *written = -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            *read = line.mid(6).trimmed().toLongLong();
        if (line.startsWith("wchar:"))
            *written = line.mid(6).trimmed().toLongLong();
    }
    return *read >= 0 && *written >= 0;
}

// Runs command as a Job and returns, as it ends, what meter says and what the command did.
struct Ending {
    int percent = -2;
    qint64 read = -1;
    qint64 written = -1;
    bool ok = false;
};

Ending runToTheEnd(const QString &command, ProgressMeter &meter)
{
    Ending e;
    Shell::Job job;
    job.setKeepOutput(false);
    QObject::connect(&job, &Shell::Job::exited, [&] {
        e.percent = meter.sample(pid_t(job.processId()));
        ioOf(job.processId(), &e.read, &e.written);
    });
    QSignalSpy finished(&job, &Shell::Job::finished);
    if (!job.start(command) || !finished.wait(20000))
        return e;
    e.ok = finished.first().first().value<Shell::Result>().ok();
    return e;
}

QString w(const QString &path)
{
    return Shell::word(path);
}

} // namespace

class TestProgress : public QObject {
    Q_OBJECT
private slots:
    void countMatchesTheTools();
    void countStops();
    void endOfCommand_data();
    void endOfCommand();
    void endedChildrenStillCount();
    void unpackingCountsOnlyTheArchive_data();
    void unpackingCountsOnlyTheArchive();
    void withinPart();
};

void TestProgress::countMatchesTheTools()
{
    QTemporaryDir dir;
    const Tree t = makeTree(dir.path());

    // tar's stream of the tree (uncompressed), byte for byte, as the packing total holds it.
    const Progress pack = Progress::packing(t.path, QStringLiteral("t"));
    const SizeTotals packed = countSize(pack);
    const QByteArray stream = runTool({"tar", "-C", bytes(dir.path()), "-cf", "-", "t"});
    QVERIFY(stream != "<failed>");
    QCOMPARE(packed.tarStream, qint64(stream.size()));
    QCOMPARE(packed.bytes, t.eachFile);

    // cp -r writes a file once per link, and skips the holes of a sparse one.
    const SizeTotals copied = countSize(Progress::copying(t.path));
    QCOMPARE(copied.bytes, t.eachLink - (1 << 20) + 4096);
    // cp -a, like mv into another file system, writes a file of several links once.
    Progress once = Progress::copying(t.path);
    once.eachFileOnce = true;
    QCOMPARE(countSize(once).bytes, t.eachFile - (1 << 20) + 4096);

    // What the tools write, measured: the totals are exactly theirs.
    for (const auto &[options, total] :
         {std::pair {"-r", copied.bytes}, {"-a", countSize(once).bytes}}) {
        ProgressMeter none {Progress()};
        const QString dest = dir.path() + QStringLiteral("/copy") + QLatin1String(options);
        const Ending e
            = runToTheEnd(QStringLiteral("/bin/cp ") + QLatin1String(options) + QLatin1Char(' ')
                              + w(t.path) + QLatin1Char(' ') + w(dest),
                          none);
        QVERIFY(e.ok);
        QCOMPARE(e.written, total);
    }
}

void TestProgress::countStops()
{
    QTemporaryDir dir;
    const Tree t = makeTree(dir.path());
    const std::atomic<bool> stop {true};
    // Stopped before it began: the entry itself, nothing of what it holds.
    const SizeTotals stopped = countSize(Progress::copying(t.path), &stop);
    QCOMPARE(stopped.entries, qint64(1));
    QCOMPARE(stopped.bytes, qint64(0));
    QVERIFY(countSize(Progress::copying(t.path)).entries > 10);
    // Nothing there: nothing counted.
    QCOMPARE(countSize(Progress::copying(dir.path() + QStringLiteral("/none"))).entries, qint64(0));
}

void TestProgress::endOfCommand_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("copy") << "copy";
    QTest::newRow("copy replacing") << "replace";
    QTest::newRow("pack") << "pack";
}

// Once the command has ended, the bar stands at 100 %: what it did matches the total.
void TestProgress::endOfCommand()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const Tree t = makeTree(dir.path());
    const QString dest = dir.path() + QStringLiteral("/dest");
    QDir().mkpath(dest + QStringLiteral("/t"));
    Progress progress = Progress::copying(t.path);
    QString command = QStringLiteral("/bin/cp -r ") + w(t.path) + QLatin1Char(' ') + w(dest);
    if (kind == QLatin1String("replace")) {
        // As a copy over an entry of the same name: built aside, then swapped in.
        command = QStringLiteral("/bin/cp -r ") + w(t.path) + QLatin1Char(' ') + w(dest + "/.new")
            + QStringLiteral(" && /bin/mv -T ") + w(dest + "/t") + QLatin1Char(' ')
            + w(dest + "/.old") + QStringLiteral(" && /bin/mv -T ") + w(dest + "/.new")
            + QLatin1Char(' ') + w(dest + "/t") + QStringLiteral(" && /bin/rm -r -f ")
            + w(dest + "/.old");
    } else if (kind == QLatin1String("pack")) {
        progress = Progress::packing(t.path, QStringLiteral("t"));
        command = QStringLiteral("/bin/tar -C ") + w(dir.path() + QLatin1Char('/'))
            + QStringLiteral(" -czf ") + w(dest + "/t.tar.gz") + QStringLiteral(" t");
    }
    ProgressMeter meter(progress);
    meter.start();
    QTRY_VERIFY(meter.knowsTotal());
    const Ending e = runToTheEnd(command, meter);
    QVERIFY(e.ok);
    QCOMPARE(e.percent, 100);
    if (kind == QLatin1String("pack")) {
        // tar reads the files and gzip tar's stream; the loader's and the user database's
        // few reads come on top.
        QVERIFY2(meter.done() >= meter.total() && meter.done() < meter.total() + 65536,
                 qPrintable(QStringLiteral("%1 of %2").arg(meter.done()).arg(meter.total())));
    } else {
        QCOMPARE(meter.done(), meter.total());
    }
}

// A tool that has ended (waited for by its shell) still counts while the command goes on.
void TestProgress::endedChildrenStillCount()
{
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/big");
    writeFile(source, 100000);
    const QString out = dir.path() + QStringLiteral("/half");
    ProgressMeter meter(Progress::copying(source));
    meter.start();
    QTRY_VERIFY(meter.knowsTotal());
    Shell::Job job;
    QVERIFY(job.start(QStringLiteral("head -c 50000 ") + w(source) + QStringLiteral(" > ") + w(out)
                      + QStringLiteral("; exec sleep 30")));
    QTRY_COMPARE(QFileInfo(out).size(), qint64(50000));
    QTRY_COMPARE(meter.sample(pid_t(job.processId())), 50);
    QSignalSpy finished(&job, &Shell::Job::finished);
    job.stop();
    QVERIFY(finished.wait(5000));
    // Never less than before, also once the processes are gone.
    QCOMPARE(meter.sample(pid_t(job.processId())), -1);
    QCOMPARE(meter.done(), qint64(50000));
}

void TestProgress::unpackingCountsOnlyTheArchive_data()
{
    QTest::addColumn<QString>("tool");
    QTest::newRow("tar") << "tar";
    QTest::newRow("unzip") << "unzip";
}

// tar reads what gzip unpacks from a pipe, many times the archive's size: only the reads of
// the process that holds the archive count, so the bar never runs ahead of the archive.
void TestProgress::unpackingCountsOnlyTheArchive()
{
    QFETCH(QString, tool);
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/t"));
    for (int i = 0; i < 8; ++i) {
        QByteArray text;
        for (int line = 0; text.size() < (1 << 20); ++line)
            text += QByteArray::number(line * 7919 % 100003) + " words of a text file\n";
        QFile f(dir.path() + QStringLiteral("/t/f%1").arg(i));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
    }
    const bool zip = tool == QLatin1String("unzip");
    const QString archive
        = dir.path() + (zip ? QStringLiteral("/t.zip") : QStringLiteral("/t.tgz"));
    const QByteArray made = zip
        ? runTool({"sh", "-c", "cd " + bytes(w(dir.path())) + " && zip -qr t.zip t"})
        : runTool({"tar", "-C", bytes(dir.path()), "-czf", bytes(archive), "t"});
    QVERIFY(made != "<failed>");
    const QString out = dir.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    const QString command = zip
        ? QStringLiteral("unzip -o ") + w(archive) + QStringLiteral(" -d ") + w(out)
        : QStringLiteral("/bin/tar zxvf ") + w(archive) + QStringLiteral(" -C ") + w(out);

    ProgressMeter meter(Progress::unpacking(archive));
    meter.start();
    QVERIFY(meter.knowsTotal());
    QCOMPARE(meter.total(), QFileInfo(archive).size());
    Shell::Job job;
    job.setKeepOutput(false);
    QSignalSpy finished(&job, &Shell::Job::finished);
    QVERIFY(job.start(command));
    int samples = 0;
    while (finished.isEmpty()) {
        meter.sample(pid_t(job.processId()));
        ++samples;
        QTest::qWait(1);
    }
    QVERIFY(finished.first().first().value<Shell::Result>().ok());
    QVERIFY2(meter.done() <= meter.total() + 65536,
             qPrintable(QStringLiteral("%1 read of %2").arg(meter.done()).arg(meter.total())));
    QVERIFY2(samples > 0, "the command ended before a look");
}

void TestProgress::withinPart()
{
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/f");
    writeFile(source, 1000);
    ProgressMeter meter(Progress::copying(source).within(50, 100));
    meter.start();
    QTRY_VERIFY(meter.knowsTotal());
    const Ending e = runToTheEnd(QStringLiteral("/bin/cp ") + w(source) + QLatin1Char(' ')
                                     + w(dir.path() + QStringLiteral("/g")),
                                 meter);
    QCOMPARE(e.percent, 100);
    // Before anything is written, the bar stands at the start of its part.
    ProgressMeter fresh(Progress::copying(source).within(50, 100));
    fresh.start();
    QTRY_VERIFY(fresh.knowsTotal());
    Shell::Job job;
    QVERIFY(job.start(QStringLiteral("exec sleep 30")));
    QCOMPARE(fresh.sample(pid_t(job.processId())), 50);
}

TARNEL_TEST_MAIN(TestProgress)
#include "tst_progress.moc"
