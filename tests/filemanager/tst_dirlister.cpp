#include "asnobody.h"
#include "dirlister.h"
#include "filename.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

// The folder listing without a window: the order of QDir::entryList, reached our own way.
class TestDirLister : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameOrderAsQDir_data();
    void sameOrderAsQDir();
    void caseOnlyNamesInCodeUnitOrder();
    void spreadKeepsEveryNameByte();
    void timeOrderIgnoresTimeZone();
    void timeAndSizeOrder();
    void rowNames_data();
    void rowNames();
    void unreadableFolderGivesParentOnly();
    void readableButNotEnterable_data();
    void readableButNotEnterable();
    void sortFromTaxis_data();
    void sortFromTaxis();

private:
    QString make(const QString &name, qint64 size, qint64 secs, long usec = 0);
    QString makeDir(const QString &name, qint64 secs);
    QTemporaryDir m_tmp;
    QString m_dir;
};

static void setTime(const QString &path, qint64 secs, long usec)
{
    const timeval tv[2] = {{time_t(secs), usec}, {time_t(secs), usec}};
    QVERIFY(lutimes(QFile::encodeName(path).constData(), tv) == 0);
}

QString TestDirLister::make(const QString &name, qint64 size, qint64 secs, long usec)
{
    const QString path = m_dir + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
        qFatal("cannot create %s", qPrintable(path));
    f.close();
    setTime(path, secs, usec);
    return path;
}

QString TestDirLister::makeDir(const QString &name, qint64 secs)
{
    const QString path = m_dir + QLatin1Char('/') + name;
    QDir().mkpath(path);
    setTime(path, secs, 0);
    return path;
}

void TestDirLister::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    m_dir = m_tmp.path() + QStringLiteral("/mixed");
    QDir().mkpath(m_dir);
    const qint64 t = 1592000000; // June 2020: no clock change near any of these times
    // Equal times and sizes, so the name decides; names differing only in case.
    make(QStringLiteral("alpha.txt"), 100, t);
    make(QStringLiteral("Beta.txt"), 100, t);
    make(QStringLiteral("beta.TXT"), 100, t + 60);
    make(QStringLiteral("gamma"), 5000, t - 3600);
    make(QStringLiteral("Zeta.mp3"), 0, t + 7200);
    // The same second, 1 ms apart, and the same millisecond, a few µs apart.
    make(QStringLiteral("ms1"), 10, t + 10, 1000);
    make(QStringLiteral("ms2"), 10, t + 10, 2000);
    make(QStringLiteral("ns1"), 11, t + 10, 3001);
    make(QStringLiteral("ns2"), 11, t + 10, 3009);
    // Non-ASCII names and a "$" in a name.
    make(QStringLiteral("Ärger.txt"), 300, t + 5);
    make(QStringLiteral("ärmel.txt"), 301, t + 6);
    make(QStringLiteral("öl"), 302, t + 7);
    make(QStringLiteral("café"), 303, t + 8);
    make(QStringLiteral("a$b"), 304, t + 9);
    // Hidden entries.
    make(QStringLiteral(".hidden"), 900, t + 100);
    makeDir(QStringLiteral(".config"), t + 200);
    // Folders, one of which differs from another only in case.
    makeDir(QStringLiteral("Music"), t - 100);
    makeDir(QStringLiteral("music"), t - 50);
    makeDir(QStringLiteral("docs"), t + 300);
    makeDir(QStringLiteral("Ünterordner"), t + 400);
    // Links: to a file, to a folder, broken; and a pipe, which QDir leaves out.
    QVERIFY(QFile::link(m_dir + QStringLiteral("/gamma"), m_dir + QStringLiteral("/link-to-file")));
    QVERIFY(QFile::link(m_dir + QStringLiteral("/docs"), m_dir + QStringLiteral("/link-to-dir")));
    QVERIFY(QFile::link(m_dir + QStringLiteral("/nowhere"), m_dir + QStringLiteral("/broken")));
    QVERIFY(mkfifo(QFile::encodeName(m_dir + QStringLiteral("/pipe")).constData(), 0600) == 0);
}

// QDir leaves entries that tie in every key it compares (names differing only in case, same
// time or size) in whatever order its unstable sort ends with; ours puts them in code-unit
// order. Bring QDir's runs of such ties into that order.
static QStringList tiesSorted(const QString &dir, QStringList names, DirLister::Sort sort)
{
    auto key = [&](const QString &name) {
        const QFileInfo fi(dir + QLatin1Char('/') + name);
        const qint64 k = sort == DirLister::ByTime ? fi.lastModified().toMSecsSinceEpoch()
            : sort == DirLister::BySize            ? fi.size()
                                                   : 0;
        return std::pair {name.toLower(), k};
    };
    for (qsizetype i = 0; i < names.size();) {
        qsizetype j = i + 1;
        while (j < names.size() && key(names.at(j)) == key(names.at(i)))
            ++j;
        std::sort(names.begin() + i, names.begin() + j);
        i = j;
    }
    return names;
}

// Shares of two entries spread even the small fixture over several threads.
struct SpreadShare {
    explicit SpreadShare(bool spread) { DirLister::setSlice(spread ? 2 : 1 << 30); }
    ~SpreadShare() { DirLister::setSlice(1024); }
};

void TestDirLister::sameOrderAsQDir_data()
{
    QTest::addColumn<int>("sort");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("spread");
    for (bool spread : {false, true}) {
        for (bool hidden : {false, true}) {
            const char *h = hidden ? " with hidden" : "";
            const char *t = spread ? ", several threads" : ", one thread";
            QTest::addRow("by name%s%s", h, t) << int(DirLister::ByName) << hidden << spread;
            QTest::addRow("by time%s%s", h, t) << int(DirLister::ByTime) << hidden << spread;
            QTest::addRow("by size%s%s", h, t) << int(DirLister::BySize) << hidden << spread;
        }
    }
}

void TestDirLister::sameOrderAsQDir()
{
    QFETCH(int, sort);
    QFETCH(bool, hidden);
    QFETCH(bool, spread);
    const SpreadShare share(spread);
    const auto s = DirLister::Sort(sort);
    QDir dir(m_dir, QString(), DirLister::sortFlags(s),
             hidden ? QDir::AllEntries | QDir::Hidden : QDir::AllEntries);
    QStringList expected = dir.entryList();
    expected.removeAll(QStringLiteral("."));
    expected.removeAll(QStringLiteral(".."));

    const QStringList ours = DirLister::entryList(m_dir, s, hidden);
    QCOMPARE(ours, tiesSorted(m_dir, expected, s));
    QVERIFY(!ours.contains(QStringLiteral("pipe")));
    QVERIFY(!ours.contains(QStringLiteral("broken")));
    QVERIFY(ours.contains(QStringLiteral("link-to-dir")));
    QCOMPARE(ours.contains(QStringLiteral(".hidden")), hidden);

    // Each name comes with whether it is a folder, links followed, as QFileInfo tells.
    const DirLister::Listing listing = DirLister::entries(m_dir, s, hidden);
    QCOMPARE(listing.names, ours);
    QCOMPARE(listing.dirs.size(), ours.size());
    for (qsizetype i = 0; i < ours.size(); ++i)
        QVERIFY2(listing.dirs.at(i) == QFileInfo(m_dir + QLatin1Char('/') + ours.at(i)).isDir(),
                 qPrintable(ours.at(i)));
    // The rows of a list without the ".." row keep names and flags together.
    const DirLister::Listing rows = DirLister::rows(m_dir, s, hidden, false);
    QCOMPARE(rows.names, ours);
    QCOMPARE(rows.dirs, listing.dirs);
}

void TestDirLister::caseOnlyNamesInCodeUnitOrder()
{
    const QStringList names = DirLister::entryList(m_dir, DirLister::ByName, false);
    QVERIFY(names.indexOf(QStringLiteral("Music")) + 1 == names.indexOf(QStringLiteral("music")));
    QVERIFY(names.indexOf(QStringLiteral("Beta.txt")) + 1
            == names.indexOf(QStringLiteral("beta.TXT")));
    // Folders first: the link to a folder counts as a folder.
    QVERIFY(names.indexOf(QStringLiteral("link-to-dir")) < names.indexOf(QStringLiteral("a$b")));
}

// Names are made into strings on the helper threads: each keeps its bytes and its slot,
// and an entry the status query refuses (a broken link) leaves no gap or shifted name.
void TestDirLister::spreadKeepsEveryNameByte()
{
    QTemporaryDir tmp;
    const QByteArray dir = QFile::encodeName(tmp.path());
    QList<QByteArray> expected;
    for (int i = 0; i < 40; ++i) {
        QByteArray name = QByteArray::number(100 + i) + (i % 3 ? "\xff\xfe" : "-ok");
        if (i % 7 == 0) {
            QVERIFY(symlink("nowhere", (dir + '/' + name + "-broken").constData()) == 0);
        }
        const int fd = ::open((dir + '/' + name).constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        QVERIFY(::ftruncate(fd, 1000 - i) == 0);
        ::close(fd);
        expected.append(name);
    }
    for (bool spread : {false, true}) {
        const SpreadShare share(spread);
        for (auto sort : {DirLister::ByName, DirLister::BySize}) {
            const DirLister::Listing got = DirLister::entries(FileName::decode(dir), sort, false);
            QList<QByteArray> bytes;
            for (const QString &n : got.names)
                bytes.append(FileName::encode(n));
            // By size the names come largest first, which is the order they were made in.
            QCOMPARE(bytes, expected);
            QCOMPARE(got.dirs, QList<bool>(expected.size(), false));
        }
    }
}

void TestDirLister::timeOrderIgnoresTimeZone()
{
    const QByteArray old = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    qunsetenv("TZ");
    tzset();
    const QStringList unset = DirLister::entryList(m_dir, DirLister::ByTime, true);
    for (const char *zone : {"UTC", "America/New_York", "Asia/Kathmandu", "Europe/Berlin"}) {
        qputenv("TZ", zone);
        tzset();
        QCOMPARE(DirLister::entryList(m_dir, DirLister::ByTime, true), unset);
    }
    if (had)
        qputenv("TZ", old);
    else
        qunsetenv("TZ");
    tzset();
}

void TestDirLister::timeAndSizeOrder()
{
    const QStringList byTime = DirLister::entryList(m_dir, DirLister::ByTime, false);
    // Newest first; the same millisecond falls back to the name.
    QVERIFY(byTime.indexOf(QStringLiteral("Zeta.mp3")) < byTime.indexOf(QStringLiteral("ms2")));
    QVERIFY(byTime.indexOf(QStringLiteral("ms2")) < byTime.indexOf(QStringLiteral("ms1")));
    QVERIFY(byTime.indexOf(QStringLiteral("ns1")) + 1 == byTime.indexOf(QStringLiteral("ns2")));
    QVERIFY(byTime.indexOf(QStringLiteral("alpha.txt")) < byTime.indexOf(QStringLiteral("gamma")));

    const QStringList bySize = DirLister::entryList(m_dir, DirLister::BySize, false);
    // Largest first; a link counts with the size of its target.
    QVERIFY(bySize.indexOf(QStringLiteral("gamma")) + 1
            == bySize.indexOf(QStringLiteral("link-to-file")));
    QCOMPARE(bySize.last(), QStringLiteral("Zeta.mp3"));
}

void TestDirLister::rowNames_data()
{
    QTest::addColumn<QString>("folder"); // relative to the temporary folder; "/" is the root
    QTest::addColumn<int>("sort");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("dotdot first by size")
        << "rows" << int(DirLister::BySize) << QStringList {"..", "Diskb", "big", "small"};
    QTest::newRow("dotdot first by name")
        << "rows" << int(DirLister::ByName) << QStringList {"..", "Diskb", "big", "small"};
    QTest::newRow("dotdot first by time")
        << "rows" << int(DirLister::ByTime) << QStringList {"..", "Diskb", "small", "big"};
}

void TestDirLister::rowNames()
{
    QFETCH(QString, folder);
    QFETCH(int, sort);
    QFETCH(QStringList, expected);
    const QString dir = m_tmp.path() + QLatin1Char('/') + folder;
    QDir().mkpath(dir + QStringLiteral("/diskb"));
    QDir().mkpath(dir + QStringLiteral("/Diskb"));
    for (auto [name, size, secs] : {std::tuple {"big", 9000, 100}, {"small", 1, 200}}) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(size));
        f.close();
        setTime(f.fileName(), secs, 0);
    }
    QCOMPARE(DirLister::rowNames(dir, DirLister::Sort(sort), false), expected);
    // Dropping "diskb" keeps each remaining flag with its name; ".." is a folder.
    const DirLister::Listing rows = DirLister::rows(dir, DirLister::Sort(sort), false);
    QCOMPARE(rows.names, expected);
    for (qsizetype i = 0; i < rows.names.size(); ++i)
        QCOMPARE(rows.dirs.at(i), rows.names.at(i) == "Diskb" || rows.names.at(i) == "..");

    const QStringList root = DirLister::rowNames(QStringLiteral("/"), DirLister::ByName, false);
    QVERIFY(!root.isEmpty());
    QVERIFY(!root.contains(QStringLiteral("..")));
}

void TestDirLister::unreadableFolderGivesParentOnly()
{
    QCOMPARE(
        DirLister::rowNames(m_tmp.path() + QStringLiteral("/missing"), DirLister::ByName, true),
        QStringList {".."});
    QVERIFY(DirLister::entryList(m_tmp.path() + QStringLiteral("/missing"), DirLister::ByTime, true)
                .isEmpty());
}

void TestDirLister::readableButNotEnterable_data()
{
    sameOrderAsQDir_data();
}

// A folder that may be read but not entered (r-- for the user): its names and their types
// are known, nothing else. QDir lists its folders and files in every sort order and leaves
// out what it cannot tell from a broken link; so does ours, with no time or size to compare,
// in the order by name (QDir's order of such ties is its unstable sort's).
void TestDirLister::readableButNotEnterable()
{
    QFETCH(int, sort);
    QFETCH(bool, hidden);
    const auto s = DirLister::Sort(sort);
    AsNobody::openUp(m_tmp.path());
    QVERIFY(QFile::setPermissions(
        m_dir, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QStringList expected, ours, byName;
    bool entered = true;
    {
        AsNobody nobody;
        if (nobody.ok()) {
            entered = QFileInfo::exists(m_dir + QStringLiteral("/gamma"));
            QDir dir(m_dir, QString(), DirLister::sortFlags(s),
                     hidden ? QDir::AllEntries | QDir::Hidden : QDir::AllEntries);
            expected = dir.entryList();
            ours = DirLister::entryList(m_dir, s, hidden);
            byName = DirLister::entryList(m_dir, DirLister::ByName, hidden);
        }
    }
    QVERIFY(QFile::setPermissions(
        m_dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    if (entered)
        QSKIP("cannot drop root's rights here");
    expected.removeAll(QStringLiteral("."));
    expected.removeAll(QStringLiteral(".."));
    QVERIFY(expected.contains(QStringLiteral("gamma")));
    QVERIFY(expected.contains(QStringLiteral("Music")));
    QCOMPARE(ours, byName);
    expected.sort();
    ours.sort();
    QCOMPARE(ours, expected);
}

void TestDirLister::sortFromTaxis_data()
{
    QTest::addColumn<QString>("taxis");
    QTest::addColumn<int>("sort");
    QTest::newRow("0") << "0" << int(DirLister::ByName);
    QTest::newRow("1") << "1" << int(DirLister::ByTime);
    QTest::newRow("2") << "2" << int(DirLister::BySize);
    QTest::newRow("7") << "7" << int(DirLister::ByName);
    QTest::newRow("empty") << "" << int(DirLister::ByName);
}

void TestDirLister::sortFromTaxis()
{
    QFETCH(QString, taxis);
    QFETCH(int, sort);
    QCOMPARE(int(DirLister::sortFromTaxis(taxis)), sort);
    QCOMPARE(int(DirLister::sortOf(DirLister::sortFlags(DirLister::Sort(sort)))), sort);
}

QTEST_GUILESS_MAIN(TestDirLister)
#include "tst_dirlister.moc"
