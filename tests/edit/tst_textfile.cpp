#include "encodingtable.h"
#include "tarneltest.h"
#include "testbytes.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Runs a block as an ordinary user when the test runs as root, so that permissions count.
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (geteuid() == 0)
            m_switched = seteuid(65534) == 0;
    }
    ~AsOrdinaryUser()
    {
        if (m_switched && seteuid(0) != 0)
            qFatal("cannot become root again");
    }

private:
    bool m_switched = false;
};

const QString Chinese = QString::fromUtf8("中文文本：你好，世界！\n第二行 second line\n");

} // namespace

class TestTextFile : public QObject {
    Q_OBJECT

private slots:
    void codecValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("mib");
        QTest::newRow("1") << "1" << 0 << "ISO 8859-1" << 4;
        QTest::newRow("2") << "2" << 1 << "Sim Chi /GBK" << 113;
        QTest::newRow("3") << "3" << 2 << "Trad Chi/Big5" << 2026;
        QTest::newRow("4") << "4" << 3 << "Unicode/UTF-8" << 106;
        QTest::newRow("5") << "5" << 4 << "Unicode/UTF-16" << 1015;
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
        QVERIFY(codec);
        QCOMPARE(codec->mibEnum(), mib);
    }

    // Each encoding reads the bytes iconv makes of a text and writes exactly them back.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("iconvName");
        QTest::addColumn<QByteArray>("writtenIconvName");
        QTest::newRow("ISO 8859-1") << "1" << QString::fromUtf8("Café déjà vu, ÿ ± ß\nzwei\n")
                                    << QByteArray("ISO-8859-1") << QByteArray("ISO-8859-1");
        QTest::newRow("GBK") << "2" << Chinese << QByteArray("GBK") << QByteArray("GBK");
        QTest::newRow("Big5") << "3" << QString::fromUtf8("繁體中文測試，臺灣。\nline 2")
                              << QByteArray("BIG5") << QByteArray("BIG5");
        QTest::newRow("UTF-8") << "4" << QString::fromUtf8("Grüße 中文 😀 ✓\n")
                               << QByteArray("UTF-8") << QByteArray("UTF-8");
        // iconv's UTF-16 is big-endian with its mark; we read it and write our own order.
        QTest::newRow("UTF-16") << "5" << QString::fromUtf8("中文 😀 abc\n") << QByteArray("UTF-16")
                                << QByteArray("UTF-16LE");
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(QByteArray, iconvName);
        QFETCH(QByteArray, writtenIconvName);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        const QByteArray bytes = iconv(text, iconvName.constData());
        QVERIFY(!bytes.isEmpty());
        writeBytes(path, bytes);

        QTextCodec *codec = EncodingTable::codec(EncodingTable::rowOfValue(value));
        TextFile::Content content;
        QVERIFY(TextFile::read(path, codec, &content));
        QCOMPARE(content.text, text);
        QVERIFY(content.lossless);

        bool lossless = false;
        const QByteArray written = TextFile::encode(content.text, codec, content.layout, &lossless);
        QVERIFY(lossless);
        QByteArray expected = iconv(text, writtenIconvName.constData());
        if (value == QLatin1String("5"))
            expected.prepend("\xFF\xFE");
        QCOMPARE(written.toHex(' '), expected.toHex(' '));
        QVERIFY(TextFile::write(path, written));
        QCOMPARE(readBytes(path), expected);
    }

    void utf16WithoutMarkReadsLittleEndian()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        writeBytes(path, iconv(QStringLiteral("plain"), "UTF-16LE"));
        TextFile::Content content;
        QVERIFY(TextFile::read(path, EncodingTable::codec(4), &content));
        QCOMPARE(content.text, QStringLiteral("plain"));
        QVERIFY(content.lossless);
    }

    // Whether writing the text read gives the file's bytes again.
    void readLossless_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("lossless");
        const QByteArray gbk = iconv(Chinese, "GBK");
        const QByteArray utf8 = Chinese.toUtf8();
        QTest::newRow("GBK as GBK") << gbk << 1 << true;
        QTest::newRow("GBK as UTF-8") << gbk << 3 << false;
        QTest::newRow("GBK cut in a character") << gbk.left(gbk.size() - 2) + "\xd6" << 1 << false;
        QTest::newRow("GBK bad second byte") << QByteArray("ab\x81\x20 cd") << 1 << false;
        QTest::newRow("UTF-8 cut in a character") << utf8.left(4) << 3 << false;
        QTest::newRow("UTF-8 as ISO 8859-1") << utf8 << 0 << true;
        QTest::newRow("Big5 bad second byte") << QByteArray("ab\x81\x20") << 2 << false;
        QTest::newRow("UTF-16 odd length") << QByteArray("\xFF\xFE\x61\x00\x62", 5) << 4 << false;
        QTest::newRow("UTF-16 big-endian")
            << QByteArray("\xFE\xFF\x00\x61\x4E\x2D", 6) << 4 << true;
    }
    void readLossless()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, row);
        QFETCH(bool, lossless);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        writeBytes(path, bytes);
        TextFile::Content content;
        QVERIFY(TextFile::read(path, EncodingTable::codec(row), &content));
        QCOMPARE(content.lossless, lossless);
    }

    void encodeLossless_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("Chinese in ISO 8859-1") << Chinese << 0 << false;
        QTest::newRow("accents in ISO 8859-1") << QString::fromUtf8("déjà") << 0 << true;
        QTest::newRow("Chinese in GBK") << Chinese << 1 << true;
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
        QVERIFY(!content.text.startsWith(QChar(0xFEFF)));
        const QString edited = QString(content.text).remove(QLatin1Char('\r'));
        QCOMPARE(TextFile::encode(edited, codec, content.layout).toHex(' '), bytes.toHex(' '));
    }

    void readFailures()
    {
        QTemporaryDir dir;
        TextFile::Content content;
        content.text = QStringLiteral("kept");
        QVERIFY(!TextFile::read(dir.filePath(QStringLiteral("missing.txt")),
                                EncodingTable::codec(1), &content));
        QVERIFY(!TextFile::read(QString(), EncodingTable::codec(1), &content));
        QVERIFY(!TextFile::read(dir.path(), EncodingTable::codec(1), &content));
        QCOMPARE(content.text, QStringLiteral("kept"));
    }

    void writeKeepsPermissionsAndLinks()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target.txt"));
        const QString link = dir.filePath(QStringLiteral("link.txt"));
        writeBytes(target, "old");
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
            | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(target, mode));
        QVERIFY(QFile::link(target, link));

        QVERIFY(TextFile::write(link, "new text"));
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
        QFile::setPermissions(path,
                              readOnlyFile ? QFile::ReadOwner | QFile::ReadOther
                                           : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther
                                      | QFile::WriteOther);
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther | (readOnlyFolder ? QFile::Permissions() : QFile::WriteOther);
        QVERIFY(QFile::setPermissions(dir.path(), open));
        bool written = true;
        {
            AsOrdinaryUser user;
            if (geteuid() == 0)
                QSKIP("cannot drop root rights to test permissions");
            written = TextFile::write(path, "new");
        }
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
        if (mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("cannot mount a tmpfs here (no mount rights in this container)");
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        const QByteArray old(20 * 1024, 'o');
        writeBytes(path, old);
        const bool written = TextFile::write(path, QByteArray(200 * 1024, 'n'));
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
        signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = TextFile::write(path, QByteArray(1024 * 1024, 'n'));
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
            writer.start(QStringLiteral(TEXT_WRITER), {path, QString::number(size)});
            QVERIFY(writer.waitForStarted());
            // Killed just after its write number 1 to 5 has ended: in the middle of the next.
            int writes = 0;
            QTRY_VERIFY_WITH_TIMEOUT((writes += writer.readAll().count('\n')) > round, 10000);
            writer.kill();
            writer.waitForFinished();
            const QByteArray now = readBytes(path);
            QCOMPARE(now.size(), size);
            QVERIFY(now == QByteArray(size, 'a') || now == QByteArray(size, 'b'));
        }
    }
};

TARNEL_TEST_MAIN(TestTextFile)
#include "tst_textfile.moc"
