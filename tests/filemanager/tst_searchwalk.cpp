#include "asnobody.h"
#include "deeptree.h"
#include "filename.h"
#include "filetest.h"
#include "pathparts.h"
#include "searchwalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Hits = SearchWalk::Hits;

// The walk exactly as the form's rules say it, on QDir and QFileInfo, one folder after the
// other by recursion: the order and the filter that the fast walk must reproduce. It knows
// nothing of links to folders, so its trees have none.
void referenceWalk(const QString &folder, const FileTest &test, bool hidden, Hits &hits)
{
    QDir dir(folder);
    dir.setSorting(QDir::SortFlags(0x10)); // by name, ignoring case, folders not first
    dir.setFilter(QDir::Filters(hidden ? 0x107 : 7));
    for (const QString &name : dir.entryList()) {
        if (name == "." || name == ".." || name == "diskb")
            continue;
        const QString path = folder + "/" + name;
        if (QFileInfo(path).isDir()) {
            referenceWalk(path, test, hidden, hits);
        } else if (test.matches(name)) {
            hits.names << name;
            hits.folders << folder;
        }
    }
}

// "name @ folder" for each hit, for messages that show what differs.
QStringList pairs(const Hits &h)
{
    QStringList out;
    for (qsizetype i = 0; i < h.names.size(); ++i)
        out << h.names.at(i) + " @ " + h.folders.value(i);
    return out;
}

bool makeFile(const QString &path, const QByteArray &contents = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(contents) == contents.size();
}

bool link(const QString &target, const QString &at)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) == 0;
}

} // namespace

// The search's walk on real trees: its order and filter against the rules written out with
// QDir, links and cycles, depth, names of any bytes, and stopping.
class TestSearchWalk : public QObject {
    Q_OBJECT

private slots:
    void exef_data();
    void exef();
    void fileTest_data();
    void fileTest();
    void nameTestIsQDirMatch();
    void orderAndFilter_data();
    void orderAndFilter();
    void linksEndTheWalk_data();
    void linksEndTheWalk();
    void rootsInOrderAndOnce();
    void tenThousandLevels_data();
    void tenThousandLevels();
    void namesStayPaired_data();
    void namesStayPaired();
    void unreadableFolders();
    void stopKeepsTheHitsSoFar();
};

void TestSearchWalk::exef_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::newRow("last piece") << "a.tar.GZ"
                                << "gz";
    QTest::newRow("no dot: whole name") << "README"
                                        << "readme";
    QTest::newRow("leading dot") << ".Profile"
                                 << "profile";
    QTest::newRow("trailing dots dropped") << "song.mp3.."
                                           << "mp3";
    QTest::newRow("dots only") << "..."
                               << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("empty pieces inside") << "a..b"
                                         << "b";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Фото.JPЁ") << QString::fromUtf8("jpё");
}

void TestSearchWalk::exef()
{
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QCOMPARE(FileTest::exef(name), ext);
    // The rule itself: split at ".", empty pieces dropped, the last one lower-cased.
    const QStringList pieces = name.split('.', Qt::SkipEmptyParts);
    QCOMPARE(FileTest::exef(name), pieces.isEmpty() ? QString() : pieces.last().toLower());
}

void TestSearchWalk::fileTest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<bool>("other");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hit");
    const int pic = SearchQuery::Picture, vid = SearchQuery::Video, aud = SearchQuery::Audio;
    const int txt = SearchQuery::Text, lin = SearchQuery::Lin;
    const int all = pic | vid | aud | txt | lin;

    QTest::newRow("nothing asked: any file") << "" << 0 << false << "x.bin" << true;
    QTest::newRow("name ignores case") << "READ" << 0 << false << "readme.txt" << true;
    QTest::newRow("name not contained") << "read" << 0 << false << "notes.txt" << false;
    QTest::newRow("wildcard decides without a literal *")
        << "*.mp3" << 0 << false << "song.MP3" << true;
    QTest::newRow("wildcard is anchored") << "*.mp3" << 0 << false << "song.mp3.txt" << false;
    QTest::newRow("patterns by spaces") << "*.txt *.jpg" << 0 << false << "a.jpg" << true;
    QTest::newRow("patterns by semicolons") << "x*;*.gif" << 0 << false << "b.gif" << true;
    QTest::newRow("question mark is one character") << "a?c.txt" << 0 << false << "abc.txt" << true;
    QTest::newRow("name passes, type fails") << "song" << pic << false << "song.mp3" << false;

    QTest::newRow("picture") << "" << pic << false << "a.JPEG" << true;
    QTest::newRow("picture: not audio") << "" << pic << false << "a.mp3" << false;
    QTest::newRow("no dot: jpg is a picture") << "" << pic << false << "jpg" << true;
    QTest::newRow("jp begins the picture list") << "" << pic << false << "x.jp" << true;
    QTest::newRow("video rmvb") << "" << vid << false << "m.rmvb" << true;
    QTest::newRow("audio wav") << "" << aud << false << "s.wav" << true;
    QTest::newRow("text") << "" << txt << false << "n.TXT" << true;
    QTest::newRow("lin box: jad") << "" << lin << false << "g.jad" << true;
    QTest::newRow("two boxes: the second") << "" << (pic | txt) << false << "n.txt" << true;
    QTest::newRow("two boxes: neither") << "" << (pic | txt) << false << "n.mp4" << false;

    QTest::newRow("Other alone: unlisted type") << "" << 0 << true << "x.doc" << true;
    QTest::newRow("Other alone: no listed type") << "" << 0 << true << "x.mp3" << false;
    QTest::newRow("Other alone: no extension") << "" << 0 << true << "Makefile" << true;
    QTest::newRow("Other + Picture: picture") << "" << pic << true << "p.png" << true;
    QTest::newRow("Other + Picture: other file") << "" << pic << true << "x.doc" << true;
    QTest::newRow("Other + Picture: no video") << "" << pic << true << "v.avi" << false;
    QTest::newRow("Other + Picture: no text") << "" << pic << true << "t.txt" << false;
    QTest::newRow("Other + Picture: no *.lin") << "" << pic << true << "g.jar" << false;
    QTest::newRow("Other + all five: any file") << "" << all << true << "v.avi" << true;
    QTest::newRow("Other + all five: unlisted") << "" << all << true << "x.doc" << true;
    QTest::newRow("Other with a name") << "song" << 0 << true << "song.doc" << true;
}

void TestSearchWalk::fileTest()
{
    QFETCH(QString, text);
    QFETCH(int, boxes);
    QFETCH(bool, other);
    QFETCH(QString, name);
    QFETCH(bool, hit);
    SearchQuery q;
    q.text = text;
    q.categories = boxes;
    q.other = other;
    QCOMPARE(FileTest(q).matches(name), hit);
}

// The name test is "contains, ignoring case, else QDir::match": the patterns compiled once
// must agree with QDir on every pair.
void TestSearchWalk::nameTestIsQDirMatch()
{
    const QStringList texts
        = {"",          "a",   "*.MP3",    "*.txt *.jpg", "x*;*.gif", "a?c*",    "[ab]*",
           "[!a]*.txt", "*",   "song mp3", "a  b",        "*é*",      "ÉTÉ.txt", "*.tar.gz",
           "\\*",       "*[*", " lead",    "trail ;",     "ß*",       "*.JpG;x"};
    const QStringList names
        = {"song.mp3",   "Song.MP3", "abc.txt",        "bcd.txt", "a.jpg",    "x.gif",
           "été.txt",    "ÉTÉ.TXT",  "archive.tar.gz", "readme",  "*literal", "a [b].txt",
           "ßtraße.doc", "mp3",      "song",           " lead",   "b.JPG",    "日本語.txt"};
    for (const QString &t : texts) {
        SearchQuery q;
        q.text = t;
        const FileTest test(q);
        for (const QString &n : names) {
            const bool expected = n.contains(t, Qt::CaseInsensitive) || QDir::match(t, n);
            QVERIFY2(test.nameMatches(n) == expected,
                     qPrintable(QString("text \"%1\", name \"%2\": QDir says %3")
                                    .arg(t, n, expected ? "hit" : "no hit")));
        }
    }
    // A name that is not UTF-8 is matched as shown, so its type still counts.
    SearchQuery q;
    q.text = "*.mp3";
    QVERIFY(FileTest(q).nameMatches(FileName::decode("caf\xe9.mp3")));
}

void TestSearchWalk::orderAndFilter_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("readers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("boxes");
    for (const bool hidden : {false, true}) {
        for (const int readers : {0, 1, 4}) {
            const QString tag
                = QString(hidden ? "hidden, " : "") + QString::number(readers) + " readers";
            QTest::addRow("%s: every file", qPrintable(tag)) << hidden << readers << "" << 0;
            QTest::addRow("%s: name", qPrintable(tag)) << hidden << readers << "T" << 0;
            QTest::addRow("%s: pictures", qPrintable(tag))
                << hidden << readers << "" << int(SearchQuery::Picture);
        }
    }
}

// Folders among files and interleaved by name, mixed case, non-ASCII, hidden entries and
// folders, "diskb" at every depth, links to files, a broken link and a pipe: the walk gives
// exactly the hits, in exactly the order, of the rules written with QDir.
void TestSearchWalk::orderAndFilter()
{
    QFETCH(bool, hidden);
    QFETCH(int, readers);
    QFETCH(QString, text);
    QFETCH(int, boxes);
    QTemporaryDir tmp;
    const QString card = tmp.path() + "/card";
    const QStringList files = {"B.txt",
                               "a.jpg",
                               "Zeta.png",
                               "_under.txt",
                               "10.txt",
                               "9.txt",
                               "Ärger.txt",
                               "zz.mp3",
                               QString::fromUtf8("Ünïcødé 文件.jpg"),
                               ".hidden.jpg",
                               "alpha/inner.txt",
                               "alpha/Beta/deep.jpg",
                               "alpha/Beta/.dot/in-hidden.txt",
                               "alpha/diskb",
                               "alpha/diskb.txt",
                               "Mid/a.jpg",
                               "Mid/z.txt",
                               "Mid/diskb/never.jpg",
                               "diskb/never.txt",
                               ".hdir/secret.jpg",
                               ".hdir/sub/deeper.txt",
                               "empty-sibling.txt",
                               "x/y/z/w/bottom.jpg"};
    for (const QString &f : files)
        QVERIFY(makeFile(card + "/" + f, f.toUtf8()));
    QVERIFY(QDir().mkpath(card + "/empty"));
    QVERIFY(link(card + "/a.jpg", card + "/link-to-file.jpg"));
    QVERIFY(link(card + "/missing", card + "/broken.jpg"));
    QCOMPARE(::mkfifo(QFile::encodeName(card + "/pipe.jpg").constData(), 0644), 0);

    SearchQuery q;
    q.text = text;
    q.categories = boxes;
    q.hidden = hidden;
    Hits expected;
    referenceWalk(card, FileTest(q), hidden, expected);
    QVERIFY(expected.names.size() >= 5);
    const Hits got = SearchWalk(q, readers).run({card});
    QCOMPARE(pairs(got), pairs(expected));
}

void TestSearchWalk::linksEndTheWalk_data()
{
    QTest::addColumn<int>("readers");
    QTest::newRow("one thread") << 0;
    QTest::newRow("four readers") << 4;
}

// A cycle of folder links, a link back to the card, a link to the folder itself and a link
// to a folder walked later: the walk ends and reports each file once.
void TestSearchWalk::linksEndTheWalk()
{
    QFETCH(int, readers);
    QTemporaryDir tmp;
    const QString card = tmp.path() + "/card";
    QVERIFY(makeFile(card + "/a/one.txt"));
    QVERIFY(makeFile(card + "/b/two.txt"));
    QVERIFY(makeFile(card + "/c/three.txt"));
    QVERIFY(makeFile(card + "/c/sub/four.txt"));
    QVERIFY(link("../b", card + "/a/toB")); // walked first through the link
    QVERIFY(link("../a", card + "/b/toA")); // closes the cycle a -> b -> a
    QVERIFY(link("..", card + "/b/up")); // back to the card
    QVERIFY(link(".", card + "/c/self"));
    QVERIFY(link(card, card + "/c/sub/card")); // the card by its full path
    QVERIFY(link("../c/sub", card + "/a/zz-sub")); // a folder walked again later

    const Hits got = SearchWalk(SearchQuery(), readers).run({card});
    QCOMPARE(pairs(got),
             (QStringList {"one.txt @ " + card + "/a", "two.txt @ " + card + "/a/toB",
                           "four.txt @ " + card + "/a/zz-sub", "three.txt @ " + card + "/c"}));
}

// "All Dir      " searches the card, then the phone: hits in that order, and a place that
// is the other one by a link, or missing, adds nothing.
void TestSearchWalk::rootsInOrderAndOnce()
{
    QTemporaryDir tmp;
    const QString card = tmp.path() + "/card", phone = tmp.path() + "/phone";
    QVERIFY(makeFile(card + "/z-card.txt"));
    QVERIFY(makeFile(phone + "/a-phone.txt"));
    QVERIFY(link(card, tmp.path() + "/card-again"));
    for (const int readers : {0, 3}) {
        const SearchWalk walk(SearchQuery(), readers);
        QCOMPARE(pairs(walk.run({card, phone})),
                 (QStringList {"z-card.txt @ " + card, "a-phone.txt @ " + phone}));
        QCOMPARE(pairs(walk.run({phone, card, tmp.path() + "/card-again", tmp.path() + "/none"})),
                 (QStringList {"a-phone.txt @ " + phone, "z-card.txt @ " + card}));
    }
}

void TestSearchWalk::tenThousandLevels_data()
{
    QTest::addColumn<int>("readers");
    QTest::newRow("one thread") << 0;
    QTest::newRow("three readers") << 3;
}

// 10 000 nested folders, paths of 20 000 bytes: no stack overflow, no failed open, and the
// deepest subtree comes before the file beside it.
void TestSearchWalk::tenThousandLevels()
{
    QFETCH(int, readers);
    const DeepTree tree(10000, {{5000, "middle.txt"}, {10000, "bottom.txt"}});
    QVERIFY(tree.isValid());
    const Hits got = SearchWalk(SearchQuery(), readers).run({tree.base()});
    QCOMPARE(got.names, (QStringList {"bottom.txt", "middle.txt"}));
    QCOMPARE(got.folders.size(), 2);
    QVERIFY(got.folders.at(0) == tree.folder(10000));
    QVERIFY(got.folders.at(1) == tree.folder(5000));
}

void TestSearchWalk::namesStayPaired_data()
{
    QTest::addColumn<int>("readers");
    QTest::newRow("one thread") << 0;
    QTest::newRow("two readers") << 2;
}

// Names and folders holding "$", quotes, line breaks and bytes that are not UTF-8: each hit
// names its own folder, and folder + "/" + name is the file's exact path.
void TestSearchWalk::namesStayPaired()
{
    QFETCH(int, readers);
    QTemporaryDir tmp;
    const QByteArray card = QFile::encodeName(tmp.path()) + "/card";
    QVERIFY(::mkdir(card.constData(), 0755) == 0);
    const QList<QByteArray> paths = {"/a$b/x$y.txt",
                                     "/a$b/$.txt",
                                     "/it's/q\"u'ote.txt",
                                     "/new\nline/line\nbreak",
                                     "/raw\xff\xfe/caf\xe9.txt",
                                     "/raw\xff\xfe/plain.txt",
                                     "/$/$$"};
    for (const QByteArray &p : paths) {
        const QByteArray full = card + p;
        QVERIFY(::mkdir(full.left(full.lastIndexOf('/')).constData(), 0755) == 0
                || errno == EEXIST);
        const int fd = ::open(full.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    const Hits got = SearchWalk(SearchQuery(), readers).run({FileName::decode(card)});
    QCOMPARE(got.names.size(), paths.size());
    QCOMPARE(got.folders.size(), paths.size());
    QSet<QByteArray> found;
    for (qsizetype i = 0; i < got.names.size(); ++i)
        found.insert(FileName::encode(PathParts::join(got.folders.at(i), got.names.at(i))));
    QSet<QByteArray> expected;
    for (const QByteArray &p : paths)
        expected.insert(card + p);
    QCOMPARE(found, expected);
}

// A folder that cannot be read adds nothing; the rest of the walk goes on.
void TestSearchWalk::unreadableFolders()
{
    QTemporaryDir tmp;
    AsNobody::openUp(tmp.path());
    const QString card = tmp.path() + "/card";
    QVERIFY(makeFile(card + "/a/one.txt"));
    QVERIFY(makeFile(card + "/b-closed/secret.txt"));
    QVERIFY(makeFile(card + "/c/three.txt"));
    QVERIFY(QFile::setPermissions(card + "/b-closed", QFileDevice::Permissions()));
    Hits got;
    {
        AsNobody nobody;
        QVERIFY(nobody.ok());
        got = SearchWalk(SearchQuery(), 2).run({card});
    }
    QFile::setPermissions(card + "/b-closed", QFileDevice::Permissions(0x7700));
    QCOMPARE(pairs(got), (QStringList {"one.txt @ " + card + "/a", "three.txt @ " + card + "/c"}));
}

// Stopped half way, the walk returns what it found so far: the beginning of the full list.
void TestSearchWalk::stopKeepsTheHitsSoFar()
{
    QMap<int, QByteArray> files;
    for (int level = 1; level <= 3000; ++level)
        files[level] = "a.txt"; // before "d": the hits come as the folders are read
    const DeepTree tree(3000, files);
    QVERIFY(tree.isValid());
    const Hits full = SearchWalk(SearchQuery(), 2).run({tree.base()});
    QCOMPARE(full.names.size(), 3000);

    std::atomic<bool> stop {true};
    QCOMPARE(SearchWalk(SearchQuery(), 2).run({tree.base()}, &stop).names.size(), 0);

    stop = false;
    SearchWalk::Progress progress;
    std::thread stopper([&] {
        while (progress.hits.load() < 5)
            std::this_thread::yield();
        stop = true;
    });
    const Hits part = SearchWalk(SearchQuery(), 2).run({tree.base()}, &stop, &progress);
    stopper.join();
    QVERIFY(part.names.size() >= 5);
    QVERIFY2(part.names.size() < full.names.size(), "the walk did not stop");
    QCOMPARE(part.folders, full.folders.mid(0, part.folders.size()));
    QCOMPARE(progress.hits.load(), part.names.size());
}

QTEST_GUILESS_MAIN(TestSearchWalk)
#include "tst_searchwalk.moc"
