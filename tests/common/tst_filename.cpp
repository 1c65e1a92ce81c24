/*
 * Checks that file names which are not valid UTF-8 keep their exact bytes while the program
 * carries them as QString. The first tests take FileName alone through decode, encode and display.
 * The later ones use such names on real entries through Fs, and in system.txt through Ini. Each
 * test that touches the disk builds its own PhoneTree, so the tests share no state and can run in
 * any order.
 */
#include "filename.h"
#include "fs.h"
#include "phonetree.h"
#include "settings.h"
#include "tarneltest.h"
#include "testbytes.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates a file whose name is exactly bytes, inside folder; the test's own raw call.
bool makeRawFile(const QString &folder, const QByteArray &bytes, const QByteArray &contents)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + bytes;
    // O_EXCL makes the call fail if the name is already there, so two names meant to differ cannot
    // end up as one file unnoticed.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure, and so does -1.
    const bool ok = ::write(fd, contents.constData(), contents.size()) == contents.size();
    ::close(fd);
    return ok;
}

} // namespace

class TestFileName : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void validUtf8IsPlainText();
    void fsOnRawNames();
    void fsKinds();
    void settingsKeepRawBytes();
};

// Each row gives the bytes on disk, whether some of them are not UTF-8, and the text to show.
// Every byte that is not part of valid UTF-8 shows as one replacement character, so the four GBK
// bytes before ".mp3" give four of them.
void TestFileName::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("raw"); // holds bytes that are not UTF-8
    QTest::addColumn<QString>("shown");
    const QString r = QString(QChar::ReplacementCharacter);
    QTest::newRow("empty") << QByteArray() << false << QString();
    QTest::newRow("ascii") << QByteArray("notes.txt") << false << "notes.txt";
    QTest::newRow("utf-8") << QByteArray("M\xc3\xbcller \xe9\x9f\xb3") << false
                           << QString::fromUtf8("M\xc3\xbcller \xe9\x9f\xb3");
    QTest::newRow("emoji") << QByteArray("\xf0\x9f\x98\x80.jpg") << false
                           << QString::fromUtf8("\xf0\x9f\x98\x80.jpg");
    // These bytes are U+10080, in UTF-16 the pair D800 DC80. Code that looked at DC80 alone could
    // take it for a raw byte, so the pair has to be read as a whole.
    QTest::newRow("pair whose low half looks raw")
        << QByteArray("\xf0\x90\x82\x80") << false << QString::fromUtf8("\xf0\x90\x82\x80");
    QTest::newRow("lone ff") << QByteArray("\xff") << true << r;
    QTest::newRow("latin-1") << QByteArray("M\xfcller.txt") << true << "M" + r + "ller.txt";
    QTest::newRow("gbk") << QByteArray("\xd2\xf4\xc0\xd6.mp3") << true << r + r + r + r + ".mp3";
    // The first two bytes of a three-byte character; each counts as a raw byte of its own.
    QTest::newRow("cut sequence") << QByteArray("a\xe9\x9f") << true << "a" + r + r;
    // C0 AF is a two-byte spelling of "/", which UTF-8 forbids. It must stay two raw bytes and not
    // turn into a path separator.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << true << r + r;
    // ED B3 BF would be the lone surrogate U+DCFF, which is not valid in UTF-8, so all three bytes
    // are raw.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xb3\xbf") << true << r + r + r;
    // Would be U+110000, one past the last code point.
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << true << r + r + r + r;
    // Valid UTF-8, so not raw, although it shows the same as the lone FF above.
    QTest::newRow("replacement char itself") << QByteArray("\xef\xbf\xbd") << false << r;
    QTest::newRow("raw then utf-8")
        << QByteArray("\xff\xc3\xbc") << true << r + QString::fromUtf8("\xc3\xbc");
}

void TestFileName::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, raw);
    QFETCH(QString, shown);
    const QString name = FileName::decode(bytes);
    QCOMPARE(FileName::encode(name), bytes);
    QCOMPARE(FileName::hasRawBytes(name), raw);
    QCOMPARE(FileName::display(name), shown);
    // A path built from the name keeps its bytes too.
    QCOMPARE(FileName::encode("/card/" + name + "/x"), "/card/" + bytes + "/x");
}

void TestFileName::validUtf8IsPlainText()
{
    // A raw byte and the UTF-8 spelling of its replacement character stay two names.
    const QString raw = FileName::decode("a\xff");
    const QString look = FileName::decode("a\xef\xbf\xbd");
    QVERIFY(raw != look);
    // Display is not reversible: both names show as "a" and a replacement character, so a shown
    // name cannot be used to find the file.
    QCOMPARE(FileName::display(raw), FileName::display(look));
    QCOMPARE(look, QString::fromUtf8("a\xef\xbf\xbd"));
}

void TestFileName::fsOnRawNames()
{
    PhoneTree tree;
    const QString card = tree.createDir("mmc/mmca1");
    QVERIFY(makeRawFile(card, "a\xff", "raw"));
    // The contents differ from those of the raw name, so reading a file back tells which of the
    // two was opened.
    QVERIFY(makeRawFile(card, "a\xef\xbf\xbd", "look-alike"));
    const QString raw = card + "/" + FileName::decode("a\xff");
    const QString look = card + "/" + FileName::decode("a\xef\xbf\xbd");
    QCOMPARE(Fs::kind(raw), Fs::Kind::File);
    QVERIFY(Fs::exists(raw));
    QCOMPARE(Fs::size(raw), 3);
    QVERIFY(Fs::lastModified(raw).isValid());
    QVERIFY(!Fs::sameEntry(raw, look));
    QFile file;
    QVERIFY(Fs::open(file, raw, QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("raw"));
    file.close();
    QVERIFY(Fs::open(file, look, QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("look-alike"));
}

void TestFileName::fsKinds()
{
    PhoneTree tree;
    const QString dir = tree.createDir("mmc/mmca1/d");
    const QString file = tree.createFile("mmc/mmca1/f", "12345");
    QVERIFY(QFile::link(dir, tree.path("mmc/mmca1/dirlink")));
    // The target "gone" is never created, so this link leads nowhere.
    QVERIFY(QFile::link(tree.path("mmc/mmca1/gone"), tree.path("mmc/mmca1/dangling")));
    QVERIFY(::mkfifo(QFile::encodeName(tree.path("mmc/mmca1/fifo")).constData(), 0644) == 0);

    QCOMPARE(Fs::kind(dir), Fs::Kind::Dir);
    QCOMPARE(Fs::kind(file), Fs::Kind::File);
    // kind() follows links: a link to a folder is a folder, and the dangling one below is Missing
    // even though exists() finds it.
    QCOMPARE(Fs::kind(tree.path("mmc/mmca1/dirlink")), Fs::Kind::Dir);
    QCOMPARE(Fs::kind(tree.path("mmc/mmca1/fifo")), Fs::Kind::Other);
    QCOMPARE(Fs::kind(tree.path("mmc/mmca1/dangling")), Fs::Kind::Missing);
    QCOMPARE(Fs::kind(QString()), Fs::Kind::Missing);
    // A dangling link is still an entry: a command writing that name would replace it.
    QVERIFY(Fs::exists(tree.path("mmc/mmca1/dangling")));
    QVERIFY(Fs::isSymLink(tree.path("mmc/mmca1/dangling")));
    QVERIFY(!Fs::exists(tree.path("mmc/mmca1/gone")));
    QVERIFY(Fs::sameEntry(dir, tree.path("mmc/mmca1/dirlink")));
    QVERIFY(Fs::sameEntry(dir, tree.path("mmc/mmca1/d/../d")));
    QVERIFY(!Fs::sameEntry(dir, file));
    QCOMPARE(Fs::size(file), 5);
    // A missing file gives -1, which keeps it apart from an empty one with size 0.
    QCOMPARE(Fs::size(tree.path("mmc/mmca1/gone")), -1);
    QVERIFY(!Fs::lastModified(tree.path("mmc/mmca1/gone")).isValid());
}

void TestFileName::settingsKeepRawBytes()
{
    // A path handed over through system.txt reaches the other program byte for byte.
    PhoneTree tree;
    tree.writeSystemTxt();
    const QString path = tree.path("mmc/mmca1/") + FileName::decode("M\xfcller\xff.txt");
    Ini::write(QStringLiteral("TXTFile"), path);
    QCOMPARE(Ini::read(QStringLiteral("TXTFile")), path);
    // Compares the bytes of the file itself, since reading back through Ini would not notice a
    // change that write and read both make. The line is the key, two colons, the value and CR LF.
    QVERIFY(readBytes(tree.appDir() + "/system.txt")
                .contains("TXTFile::" + QFile::encodeName(tree.path("mmc/mmca1/"))
                          + "M\xfcller\xff.txt\r\n"));
}

TARNEL_TEST_MAIN(TestFileName)
#include "tst_filename.moc"
