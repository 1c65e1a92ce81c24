/*
 * Checks how text files are decoded, encoded and saved in the five encodings of the table, from a
 * file's bytes to the bytes written back. Most tests put known bytes in a temporary folder, read
 * them through a codec picked by table row, and encode the text again with the layout that reading
 * found; the layout carries what the text leaves out, such as line-break kind, byte order and
 * mark. The later tests turn to the file system: paths that must not be read, names that are not
 * UTF-8, and saves that are refused, run out of room or are killed. Those compare both the file's
 * contents and, in most cases, the folder's list of names, so a leftover temporary file shows up.
 */
#include "asnobody.h"
#include "encodingtable.h"
#include "filename.h"
#include "tarneltest.h"
#include "testbytes.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextCodec>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A failed check here returns from this helper alone: the running test is marked as failed, but
// its function goes on after the call.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Hidden names are listed too, so a temporary file whose name starts with a dot is also seen. QDir
// sorts by name by default, which lets callers compare with a fixed list.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Its last two characters are ASCII; the row "GBK cut in a character" relies on that when it
// removes two bytes from the end.
const QString Chinese = QString::fromUtf8("中文文本：你好，世界！\n第二行 second line\n");

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds.
// Columns are fetched by name and type, so both must agree between the two slots.
class TestTextFile : public QObject {
    Q_OBJECT

private slots:
    void codecValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("mib");
        // The last column is the IANA number of the character set, as QTextCodec::mibEnum() gives
        // it. It identifies the codec without depending on which of its alias names is reported. A
        // known value is one more than its row.
        QTest::newRow("1") << "1" << 0 << "ISO 8859-1" << 4;
        QTest::newRow("2") << "2" << 1 << "Sim Chi /GBK" << 113;
        QTest::newRow("3") << "3" << 2 << "Trad Chi/Big5" << 2026;
        QTest::newRow("4") << "4" << 3 << "Unicode/UTF-8" << 106;
        QTest::newRow("5") << "5" << 4 << "Unicode/UTF-16" << 1015;
        // Values outside "1" to "5" select row 1, GBK. The value is matched as it stands: " 3"
        // with its leading blank is not taken for "3" and gives row 1 too.
        QTest::newRow("9") << "9" << 1 << "Sim Chi /GBK" << 113;
        QTest::newRow("empty") << "" << 1 << "Sim Chi /GBK" << 113;
        QTest::newRow("blank 3") << " 3" << 1 << "Sim Chi /GBK" << 113;
    }
    void codecValues()
    {
        QFETCH(QString, value);
        QFETCH(int, row);
        QFETCH(QString, item);
        QFETCH(int, mib);
        QCOMPARE(EncodingTable::rowOfValue(value), row);
        QCOMPARE(QString::fromLatin1(EncodingTable::at(row).itemText), item);
        QTextCodec *codec = EncodingTable::codec(row);
        // Must come before the next check, which dereferences the pointer.
        QVERIFY(codec);
        QCOMPARE(codec->mibEnum(), mib);
    }

    // Each encoding reads the bytes iconv makes of a text and writes exactly them back.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Each character here is at most U+00FF, so it fits in one byte; ÿ is 0xFF, the highest.
        const QString latin = QString::fromUtf8("Café déjà vu, ÿ ± ß\nzwei\n");
        QTest::newRow("ISO 8859-1") << "1" << latin << iconv(latin, "ISO-8859-1");
        QTest::newRow("GBK") << "2" << Chinese << iconv(Chinese, "GBK");
        const QString traditional = QString::fromUtf8("繁體中文測試，臺灣。\nline 2");
        QTest::newRow("Big5") << "3" << traditional << iconv(traditional, "BIG5");
        // The emoji lies above U+FFFF: four bytes in UTF-8, and a surrogate pair in the QString.
        const QString mixed = QString::fromUtf8("Grüße 中文 😀 ✓\n");
        QTest::newRow("UTF-8") << "4" << mixed << iconv(mixed, "UTF-8");
        const QString wide = QString::fromUtf8("中文 😀 abc\n");
        // A UTF-16 file keeps its byte order and its mark, or its lack of one.
        QTest::newRow("UTF-16 little-endian, mark")
            << "5" << wide << QByteArray("\xFF\xFE") + iconv(wide, "UTF-16LE");
        // The encoding name states the byte order, so iconv adds no mark and the test puts it in
        // front by hand.
        QTest::newRow("UTF-16 big-endian, mark")
            << "5" << wide << QByteArray("\xFE\xFF") + iconv(wide, "UTF-16BE");
        // With no mark to tell the order, the bytes must be read as little-endian, and no mark may
        // be added on writing.
        QTest::newRow("UTF-16 without mark") << "5" << wide << iconv(wide, "UTF-16LE");
        // An empty file must stay empty: writing a mark into it would already change it.
        QTest::newRow("UTF-16 empty") << "5" << QString() << QByteArray();
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        writeBytes(path, bytes);

        QTextCodec *codec = EncodingTable::codec(EncodingTable::rowOfValue(value));
        TextFile::Content content;
        QVERIFY(TextFile::read(path, codec, &content));
        QCOMPARE(content.text, text);
        QVERIFY(content.lossless);

        // Starts as the wrong answer, so an encode() that never sets it fails the check.
        bool lossless = false;
        const QByteArray written = TextFile::encode(content.text, codec, content.layout, &lossless);
        QVERIFY(lossless);
        // Compared as hex so that a failure shows the differing bytes in readable form.
        QCOMPARE(written.toHex(' '), bytes.toHex(' '));
        // An edit at the end is written in the same way.
        const QByteArray edited
            = TextFile::encode(content.text + QStringLiteral("!"), codec, content.layout);
        // The old bytes must be an exact prefix. A mark added or dropped, or another byte order,
        // would change them even though the edit only adds a character at the end.
        QVERIFY(edited.startsWith(bytes));
        QVERIFY(edited.size() > bytes.size());
    }

    // Whether the text read gives the file's bytes again is a fact about bytes: exactly when
    // it does not, encoding the text read (as the editor holds it, every line break a line
    // feed) in the layout read gives other bytes.
    void exactness_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("exact");
        const QByteArray gbk = iconv(Chinese, "GBK");
        const QByteArray utf8 = Chinese.toUtf8();
        QTest::newRow("GBK as GBK") << gbk << 1 << true;
        // The escape ends at z, which is no hex digit, so this is three bytes: a, 0x80, z.
        QTest::newRow("GBK 0x80") << QByteArray("a\x80z") << 1 << true;
        QTest::newRow("GBK as UTF-8") << gbk << 3 << false;
        // The last two bytes, "e" and the line feed, are replaced by 0xd6, which opens a two-byte
        // character that never gets its second byte.
        QTest::newRow("GBK cut in a character") << gbk.left(gbk.size() - 2) + "\xd6" << 1 << false;
        // 0x81 opens a two-byte character, but 0x20 is below 0x40, the lowest second byte GBK has.
        QTest::newRow("GBK bad second byte") << QByteArray("ab\x81\x20 cd") << 1 << false;
        // The first character takes three bytes, so four bytes leave one stray lead byte of the
        // second.
        QTest::newRow("UTF-8 cut in a character") << utf8.left(4) << 3 << false;
        // ISO 8859-1 gives each byte a character of its own, so even text in the wrong encoding
        // comes back unchanged. Exact therefore does not mean that the encoding was the right one.
        QTest::newRow("UTF-8 as ISO 8859-1") << utf8 << 0 << true;
        // 0xA0 has to stay U+00A0; turned into a plain space it would be written as 0x20.
        QTest::newRow("ISO 8859-1 no-break space") << QByteArray("a\xa0z\n") << 0 << true;
        QTest::newRow("Big5 bad second byte") << QByteArray("ab\x81\x20") << 2 << false;
        // Big5 has two codes for some characters; the second reads back as the first.
        QTest::newRow("Big5 duplicate code") << QByteArray("\xa2\xcc") << 2 << false;
        // The layout has one flag for the mark, so the second mark must stay in the text to be
        // written again.
        QTest::newRow("UTF-8 two marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << 3 << true;
        QTest::newRow("UTF-8 mark only") << QByteArray("\xEF\xBB\xBF") << 3 << true;
        QTest::newRow("UTF-8 cut mark") << QByteArray("\xEF\xBB") << 3 << false;
        // The length is given because the bytes contain zeros, at which a QByteArray made from a
        // plain literal would end. The fifth byte is half a UTF-16 unit.
        QTest::newRow("UTF-16 odd length") << QByteArray("\xFF\xFE\x61\x00\x62", 5) << 4 << false;
        QTest::newRow("UTF-16 one byte") << QByteArray("\x61", 1) << 4 << false;
        QTest::newRow("UTF-16 mark only") << QByteArray("\xFE\xFF") << 4 << true;
        QTest::newRow("UTF-16 big-endian")
            << QByteArray("\xFE\xFF\x00\x61\x4E\x2D", 6) << 4 << true;
        QTest::newRow("UTF-16 two marks") << QByteArray("\xFF\xFE\xFF\xFE\x61\x00", 6) << 4 << true;
        // The codec keeps a surrogate without its pair, in and out.
        QTest::newRow("UTF-16 lone surrogate")
            << QByteArray("\xFF\xFE\x61\x00\x00\xD8\x62\x00", 8) << 4 << true;
        // Line breaks: one kind in the whole file comes back; any other is a line feed.
        QTest::newRow("LF") << QByteArray("a\nb\n") << 3 << true;
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << 3 << true;
        // The ten bytes are the mark and then o, CR, LF and k, two bytes each.
        QTest::newRow("CR LF, UTF-16") << QByteArray("\xFF\xFEo\0\r\0\n\0k\0", 10) << 4 << true;
        // The first CR has no LF of its own and becomes a line feed, so the text has two breaks
        // after a. Written with CR LF that makes 8 bytes against the file's 7.
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb\r\n") << 3 << false;
        QTest::newRow("lone CR") << QByteArray("a\rb") << 3 << false;
        QTest::newRow("CR at the end") << QByteArray("a\r\nb\r") << 3 << false;
        // One flag cannot describe two kinds of break. The text has two line feeds: written as LF
        // it gives 5 bytes, as CR LF 7, while the file has 6.
        QTest::newRow("LF, then CR LF") << QByteArray("a\nb\r\nc") << 3 << false;
        QTest::newRow("CR LF, then LF") << QByteArray("a\r\nb\nc") << 3 << false;
        QTest::newRow("CR before the first LF") << QByteArray("a\rb\nc") << 3 << false;
        // Characters the text field takes as paragraph breaks.
        QTest::newRow("U+2029") << QString::fromUtf8("a\u2029b").toUtf8() << 3 << false;
        QTest::newRow("U+FDD0") << QString::fromUtf8("a\uFDD0b").toUtf8() << 3 << false;
        QTest::newRow("U+FDD1") << QString::fromUtf8("a\uFDD1b").toUtf8() << 3 << false;
        QTest::newRow("U+2028 is text") << QString::fromUtf8("a\u2028b").toUtf8() << 3 << true;
        QTest::newRow("empty GBK") << QByteArray() << 1 << true;
    }
    void exactness()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, row);
        QFETCH(bool, exact);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        writeBytes(path, bytes);
        QTextCodec *codec = EncodingTable::codec(row);
        TextFile::Content content;
        // Reading succeeds even where the result is not exact; the loss is reported in the
        // content, not as a failure.
        QVERIFY(TextFile::read(path, codec, &content));
        QCOMPARE(content.lossless, exact);
        QVERIFY(!content.text.contains(QLatin1Char('\r')));
        const QByteArray again = TextFile::encode(content.text, codec, content.layout);
        // The flag set while reading is checked against an actual encoding, so it can err neither
        // way: a false "exact" and a false "lossy" both fail.
        QCOMPARE(again == bytes, exact);
    }

    // Read in pieces of any size, a file gives the same text, layout and answer as whole:
    // a CR LF, a surrogate pair, a multi-byte character or a mark cut between two pieces.
    void piecesGiveTheSameResult_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("row");
        QTest::newRow("UTF-8, CR LF, emoji")
            << QString::fromUtf8("\uFEFFa😀\r\n中\r\nb\r\n").toUtf8() << 3;
        QTest::newRow("UTF-8, CR CR LF") << QByteArray("a\r\r\nb") << 3;
        QTest::newRow("UTF-16 big-endian, CR LF")
            << QByteArray("\xFE\xFF") + iconv(QString::fromUtf8("a😀\r\nb\r\n"), "UTF-16BE") << 4;
        QTest::newRow("UTF-16 without mark") << iconv(QString::fromUtf8("😀\n中"), "UTF-16LE") << 4;
        QTest::newRow("GBK") << iconv(Chinese, "GBK") << 1;
        // The lead byte could still be completed by a further piece, so that it is cut is known
        // only at finish().
        QTest::newRow("GBK cut") << QByteArray("ab\xd6") << 1;
        QTest::newRow("Big5") << iconv(QString::fromUtf8("繁體\r\n中文"), "BIG5") << 2;
    }
    void piecesGiveTheSameResult()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, row);
        QTextCodec *codec = EncodingTable::codec(row);
        // The result of one single feed is the reference for the pieces below.
        TextFile::Reader whole(codec);
        QString text = whole.feed(bytes);
        text += whole.finish();
        // Size 1 cuts inside each multi-byte character and each CR LF; larger sizes move the cuts.
        // With size 2, "a\r\r\nb" arrives as "a\r", "\r\n" and "b", so the CR that ends the first
        // piece can be judged only when the second arrives.
        for (qsizetype piece = 1; piece <= 5; ++piece) {
            TextFile::Reader reader(codec);
            QString got;
            for (qsizetype at = 0; at < bytes.size(); at += piece)
                got += reader.feed(
                    QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
            // finish() can return text too, so its result is part of the whole. It comes before
            // exact() and layout() are asked, since the end of the input can still change the
            // answer.
            got += reader.finish();
            QCOMPARE(got, text);
            QCOMPARE(reader.exact(), whole.exact());
            QCOMPARE(reader.layout().crlf, whole.layout().crlf);
            QCOMPARE(reader.layout().utf8Bom, whole.layout().utf8Bom);
            QCOMPARE(reader.layout().utf16BigEndian, whole.layout().utf16BigEndian);
            QCOMPARE(reader.layout().utf16Mark, whole.layout().utf16Mark);
        }
        // Written in pieces, the text gives the bytes it gives whole.
        TextFile::Writer writer(codec, whole.layout());
        // Counts UTF-16 units, not bytes, and the last piece may be shorter. Where the layout has
        // a mark, it must come out once, not once per append. qMin needs the type spelled out
        // because 3 is an int and the rest is qsizetype.
        for (qsizetype at = 0; at < text.size(); at += 3)
            writer.append(QStringView(text).sliced(at, qMin<qsizetype>(3, text.size() - at)));
        QCOMPARE(writer.take().toHex(' '),
                 TextFile::encode(text, codec, whole.layout()).toHex(' '));
    }

    void encodeLossless_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("Chinese in ISO 8859-1") << Chinese << 0 << false;
        QTest::newRow("accents in ISO 8859-1") << QString::fromUtf8("déjà") << 0 << true;
        QTest::newRow("Chinese in GBK") << Chinese << 1 << true;
        // a and b have GBK codes and the emoji has none; one such character is enough to make the
        // result lossy.
        QTest::newRow("emoji in GBK") << QString::fromUtf8("a😀b") << 1 << false;
        QTest::newRow("simplified in Big5") << QString::fromUtf8("这个") << 2 << false;
        QTest::newRow("emoji in UTF-8") << QString::fromUtf8("a😀b") << 3 << true;
        QTest::newRow("emoji in UTF-16") << QString::fromUtf8("a😀b") << 4 << true;
    }
    void encodeLossless()
    {
        QFETCH(QString, text);
        QFETCH(int, row);
        QFETCH(bool, lossless);
        // Starts as the opposite of what is expected, so the check also fails if encode() leaves
        // it untouched.
        bool result = !lossless;
        TextFile::encode(text, EncodingTable::codec(row), {}, &result);
        QCOMPARE(result, lossless);
    }

    // Line ends and a UTF-8 mark survive a read and a write of the edited text, which holds
    // plain line feeds.
    void layoutKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("crlf");
        QTest::addColumn<bool>("bom");
        QTest::newRow("CR LF, GBK")
            << iconv(QStringLiteral("one\r\n二\r\n"), "GBK") << 1 << true << false;
        QTest::newRow("LF, GBK") << iconv(QStringLiteral("one\n二\n"), "GBK") << 1 << false
                                 << false;
        QTest::newRow("UTF-8 mark, CR LF")
            << QByteArray("\xEF\xBB\xBFone\r\ntwo") << 3 << true << true;
        QTest::newRow("UTF-16 CR LF")
            << QByteArray("\xFF\xFEo\0\r\0\n\0k\0", 10) << 4 << true << false;
    }
    void layoutKept()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, row);
        QFETCH(bool, crlf);
        QFETCH(bool, bom);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        writeBytes(path, bytes);
        TextFile::Content content;
        QTextCodec *codec = EncodingTable::codec(row);
        QVERIFY(TextFile::read(path, codec, &content));
        QCOMPARE(content.layout.crlf, crlf);
        QCOMPARE(content.layout.utf8Bom, bom);
        // The mark belongs to the layout alone. Left in the text as well, it would be written
        // twice.
        QVERIFY(!content.text.startsWith(QChar(0xFEFF)));
        const QString edited = QString(content.text).remove(QLatin1Char('\r'));
        QCOMPARE(TextFile::encode(edited, codec, content.layout).toHex(' '), bytes.toHex(' '));
    }

    // Only a regular file is read: a FIFO would wait for a writer and a device would not
    // end. Should one be read, the alarm ends the test.
    void readFailures()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo.txt"));
        // Nothing ever opens the FIFO for writing, so a plain blocking open for reading would
        // never return.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        TextFile::Content content;
        // A marker: failed reads must leave the caller's content as it was, which is checked after
        // the loop.
        content.text = QStringLiteral("kept");
        alarm(20);
        for (const QString &path : {dir.filePath(QStringLiteral("missing.txt")), QString(),
                                    dir.path(), fifo, QStringLiteral("/dev/zero")}) {
            QVERIFY2(!TextFile::read(path, EncodingTable::codec(1), &content), qPrintable(path));
        }
        // The alarm counts for the whole process and would otherwise end a later test.
        alarm(0);
        QCOMPARE(content.text, QStringLiteral("kept"));
    }

    // A name that is not UTF-8 is read by its bytes, not by the name the locale makes of it
    // (which is another file here).
    void readsByBytes()
    {
        // Made before the guard below, so it is destroyed after it: the raw name is gone by the
        // time the folder is removed.
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        // The decoy: U+FFFD is what a UTF-8 decoder puts in place of the byte 0xff. If the name
        // were converted that way, this file would be read and the text would be "wrong".
        writeBytes(dir.filePath(QString::fromUtf8("a\uFFFD.txt")), "wrong");
        const QByteArray rawPath = folder + "/a\xff.txt";
        // The temporary folder cannot remove a name that is not UTF-8 by itself.
        const auto removeRaw = qScopeGuard([rawPath] { ::unlink(rawPath.constData()); });
        // fopen() takes the name as bytes, so no conversion to QString can alter it.
        FILE *f = fopen(rawPath.constData(), "wb");
        QVERIFY(f);
        fputs("raw", f);
        fclose(f);
        TextFile::Content content;
        QVERIFY(TextFile::read(FileName::decode(rawPath), EncodingTable::codec(3), &content));
        QCOMPARE(content.text, QStringLiteral("raw"));
    }

    void writeKeepsPermissionsAndLinks()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target.txt"));
        const QString link = dir.filePath(QStringLiteral("link.txt"));
        writeBytes(target, "old");
        // QFile::permissions() reports the owner's rights a second time as the current user's, so
        // both sets are needed for the comparison to hold. The mode is 0640, which a newly created
        // file would not normally get.
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
            | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(target, mode));
        QVERIFY(QFile::link(target, link));

        QVERIFY(TextFile::write(link, "new text"));
        // Renaming a new file onto the link's own path would replace the link with a regular file
        // and leave the target old.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readBytes(target), QByteArray("new text"));
        QCOMPARE(QFile::permissions(target), mode);
        QCOMPARE(entries(dir.path()), QStringList({"link.txt", "target.txt"}));
    }

    // Renaming over a file needs only the folder: the file's own protection must still hold.
    void writeRefusedWithoutPermission_data()
    {
        QTest::addColumn<bool>("readOnlyFile");
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("read-only file") << true << false;
        QTest::newRow("read-only folder") << false << true;
    }
    void writeRefusedWithoutPermission()
    {
        QFETCH(bool, readOnlyFile);
        QFETCH(bool, readOnlyFolder);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        writeBytes(path, "old contents");
        // The file belongs to the user running the test, so the user switched to below is judged
        // by the "other" bits. The read-only file is 0404 in a 0707 folder; in the other row the
        // file is 0606 and the folder 0705.
        QFile::setPermissions(path,
                              readOnlyFile ? QFile::ReadOwner | QFile::ReadOther
                                           : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                      | QFile::WriteOther);
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther | (readOnlyFolder ? QFile::Permissions() : QFile::WriteOther);
        QVERIFY(QFile::setPermissions(dir.path(), open));
        // Starts as true, so the check below passes only if write() really returned false.
        bool written = true;
        {
            // Root is not held back by permission bits, so the write has to run as another user.
            // The block bounds the life of this object, and the restoring and checking come after
            // it.
            AsNobody user;
            if (!user.ok())
                QSKIP("cannot drop root's rights here");
            // Each row refuses for the one reason it names.
            QCOMPARE(QFileInfo(path).isWritable(), !readOnlyFile);
            QCOMPARE(QFileInfo(dir.path()).isWritable(), !readOnlyFolder);
            written = TextFile::write(path, "new");
        }
        // Done before the checks, since a failed one returns at once and would leave the folder
        // with the test's permissions.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!written);
        QCOMPARE(readBytes(path), QByteArray("old contents"));
        QCOMPARE(entries(dir.path()), QStringList({"t.txt"}));
    }

    // A full file system: the write fails and leaves the old file and no temporary behind.
    void fullDiskKeepsOldFile()
    {
        if (geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root; the full-disk case is not tested here");
        QTemporaryDir dir;
        const QByteArray mountPoint = QFile::encodeName(dir.path());
        // The 64 KiB hold the old 20 KiB but not the new 200 KiB, so the write must run out of
        // room part of the way.
        if (mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("cannot mount a tmpfs here (no mount rights in this container)");
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        const QByteArray old(20 * 1024, 'o');
        writeBytes(path, old);
        const bool written = TextFile::write(path, QByteArray(200 * 1024, 'n'));
        // Contents and names are collected while the tmpfs is mounted, as they vanish with it. The
        // checks wait until after umount(), because a failed check returns at once and would leave
        // it mounted.
        const QByteArray after = readBytes(path);
        const QStringList left = entries(dir.path());
        umount(mountPoint.constData());
        QVERIFY(!written);
        QCOMPARE(after, old);
        QCOMPARE(left, QStringList({"t.txt"}));
    }

    // A write that fails half-way (here: over the file-size limit) keeps the old file.
    void failedHalfWayKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        const QByteArray old(10 * 1024, 'o');
        writeBytes(path, old);
        // By default this signal ends the process when the limit is passed. Ignored, it lets the
        // write call fail with an error that TextFile::write() can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // Lowers the soft limit alone; with the hard limit untouched, even an ordinary user may
        // raise it again. 64 KiB lies between the old 10 KiB and the new 1 MiB.
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = TextFile::write(path, QByteArray(1024 * 1024, 'n'));
        // The limit holds for the whole process, so it is lifted before a failing check can
        // return.
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(!written);
        QCOMPARE(readBytes(path), old);
        QCOMPARE(entries(dir.path()), QStringList({"t.txt"}));
    }

    // A writer killed at any moment leaves the file whole: the old or the new contents.
    void killedWriterLeavesWholeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        const qsizetype size = 4 * 1024 * 1024;
        writeBytes(path, QByteArray(size, 'a'));
        for (int round = 0; round < 5; ++round) {
            QProcess writer;
            // TEXT_WRITER is a string literal set by the build. The helper program gets the path
            // and the size, and prints a line as each write ends.
            writer.start(QStringLiteral(TEXT_WRITER), {path, QString::number(size)});
            QVERIFY(writer.waitForStarted());
            // Killed just after its write number 1 to 5 has ended: in the middle of the next.
            int writes = 0;
            // The condition is evaluated again and again. readAll() hands out just the new output,
            // so the count is summed: round 0 waits for one line, round 4 for five.
            QTRY_VERIFY_WITH_TIMEOUT((writes += writer.readAll().count('\n')) > round, 10000);
            writer.kill();
            // The process must be gone before the file is read, or a write still under way could
            // change it.
            writer.waitForFinished();
            const QByteArray now = readBytes(path);
            QCOMPARE(now.size(), size);
            // The file is not reset between rounds, so from the second on it may already hold b. A
            // mixture, or a shorter file, means a write was visible half done. The folder is not
            // listed here, as a killed process cannot remove its temporary file.
            QVERIFY(now == QByteArray(size, 'a') || now == QByteArray(size, 'b'));
        }
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file and
// not in a header.
TARNEL_TEST_MAIN(TestTextFile)
#include "tst_textfile.moc"
