/*
 * Checks which pictures a path given to PictureFolder leads to, in what order, and which of them
 * is current. Qt Test runs a slot ending in _data first and then its namesake once for each row,
 * so rows are independent cases. Except for the pure name check, each test builds its own
 * PhoneTree, fills it, and only then constructs the PictureFolder from a path in it. The files get
 * "x" as content, so a listing that matches rests on names and file kind, not on image data.
 */
#include "phonetree.h"
#include "picturefolder.h"
#include "tarneltest.h"

#include <QDir>
#include <sys/stat.h>

class TestPictureFolder : public QObject {
    Q_OBJECT
private slots:
    void pictureName_data();
    void pictureName();
    void fileInItsFolder();
    void dollarNameStaysWhole();
    void hiddenEntriesLeftOut();
    void folderPath_data();
    void folderPath();
    void emptyPathListsCurrentDirectory();
    void nothingFound_data();
    void nothingFound();
};

// The whole extension after the last dot decides, in any case: "a.jpe" fails although it begins
// like jpeg, "a.png.txt" counts as txt, and "apng" has no dot. No files are created, so a name
// passes or fails by its text alone.
void TestPictureFolder::pictureName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("picture");
    QTest::newRow("png") << "a.png" << true;
    QTest::newRow("bmp") << "a.bmp" << true;
    QTest::newRow("jpg") << "a.jpg" << true;
    QTest::newRow("JPG capitals") << "HOLIDAY.JPG" << true;
    QTest::newRow("gif") << "a.Gif" << true;
    QTest::newRow("jpeg") << "a.JPEG" << true;
    QTest::newRow("bare extension") << ".png" << true;
    QTest::newRow("path") << "/mmc/mmca1/x.png" << true;
    QTest::newRow("text") << "c.txt" << false;
    QTest::newRow("jpe") << "a.jpe" << false;
    QTest::newRow("png in the middle") << "a.png.txt" << false;
    QTest::newRow("no dot") << "apng" << false;
    QTest::newRow("tiff") << "a.tiff" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPictureFolder::pictureName()
{
    QFETCH(QString, name);
    QFETCH(bool, picture);
    QCOMPARE(PictureFolder::isPictureName(name), picture);
}

void TestPictureFolder::fileInItsFolder()
{
    PhoneTree t;
    for (const char *name : {"a.jpg", "B.GIF", "b.png", "c.txt", "d.jpeg"})
        t.createFile(QStringLiteral("mmc/mmca1/pics/") + name, "x");
    const PictureFolder f(t.path("mmc/mmca1/pics/b.png"));
    // The order ignores case: by character code B.GIF would come before a.jpg. Counting from 0,
    // a.jpg is 0, B.GIF is 1 and the requested b.png is 2.
    QCOMPARE(f.pictures(), QStringList({"a.jpg", "B.GIF", "b.png", "d.jpeg"}));
    QCOMPARE(f.current(), 2);
    QCOMPARE(f.folder(), t.path("mmc/mmca1/pics/"));
    QVERIFY(f.folder().endsWith('/'));
}

void TestPictureFolder::dollarNameStaysWhole()
{
    PhoneTree t;
    t.createFile("mmc/mmca1/a$b.png", "x");
    t.createFile("mmc/mmca1/$c$.jpg", "x");
    t.createFile("mmc/mmca1/d.jpg", "x");
    const PictureFolder f(t.path("mmc/mmca1/d.jpg"));
    // The dollar sign counts in the sorting and comes before letters; were it skipped, "$c$.jpg"
    // would sort as c, after "a$b.png".
    QCOMPARE(f.pictures(), QStringList({"$c$.jpg", "a$b.png", "d.jpg"}));
    QCOMPARE(f.current(), 2);
}

// Hidden pictures are left out, but for the one asked for, which is in its place by name.
void TestPictureFolder::hiddenEntriesLeftOut()
{
    PhoneTree t;
    t.createFile("mmc/mmca1/.hidden.png", "x");
    t.createFile("mmc/mmca1/.asked.png", "x");
    t.createFile("mmc/mmca1/seen.png", "x");
    const PictureFolder f(t.path("mmc/mmca1/seen.png"));
    QCOMPARE(f.pictures(), QStringList({"seen.png"}));
    QCOMPARE(f.current(), 0);
    const PictureFolder asked(t.path("mmc/mmca1/.asked.png"));
    QCOMPARE(asked.pictures(), QStringList({".asked.png", "seen.png"}));
    QCOMPARE(asked.current(), 0);
    const PictureFolder folder(t.path("mmc/mmca1"));
    QCOMPARE(folder.pictures(), QStringList({"seen.png"}));
}

void TestPictureFolder::folderPath_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("with closing slash") << "mmc/mmca1/pics/";
    QTest::newRow("without closing slash") << "mmc/mmca1/pics";
}

// A folder is listed whole. holiday.png is a folder and fifo.jpg a FIFO: no pictures,
// whatever their names.
void TestPictureFolder::folderPath()
{
    QFETCH(QString, relative);
    PhoneTree t;
    t.createFile("mmc/mmca1/pics/z.PNG", "x");
    t.createFile("mmc/mmca1/pics/m.bmp", "x");
    t.createFile("mmc/mmca1/pics/notes.txt", "x");
    t.createDir("mmc/mmca1/pics/holiday.png");
    // The FIFO needs its folder to exist, so it is made after the files above; 0 is mkfifo's
    // success.
    QCOMPARE(mkfifo(QFile::encodeName(t.path("mmc/mmca1/pics/fifo.jpg")).constData(), 0600), 0);
    const PictureFolder f(t.path(relative));
    QCOMPARE(f.pictures(), QStringList({"m.bmp", "z.PNG"}));
    // A folder path asks for no particular picture, so the first one is current.
    QCOMPARE(f.current(), 0);
    QCOMPARE(f.folder(), t.path("mmc/mmca1/pics/"));
}

void TestPictureFolder::emptyPathListsCurrentDirectory()
{
    PhoneTree t;
    t.writeAppFile("shot.jpg", "x");
    // Braces are needed: with parentheses this line would declare a function instead of an object.
    const PictureFolder f {QString()};
    QCOMPARE(f.pictures(), QStringList({"shot.jpg"}));
    QCOMPARE(f.folder(), QString());
    // The folder stays empty, so folder plus name is a bare relative name that resolves against
    // the current directory.
    QVERIFY(QFile::exists(f.folder() + f.pictures().first()));
}

void TestPictureFolder::nothingFound_data()
{
    QTest::addColumn<QString>("relative");
    // other.png lies in the same folder, so a missing picture must not fall back to listing its
    // neighbours.
    QTest::newRow("missing picture") << "mmc/mmca1/gone.jpg";
    QTest::newRow("folder without pictures") << "mmc/mmca1/texts";
    QTest::newRow("file that is no picture") << "mmc/mmca1/texts/read.txt";
}

void TestPictureFolder::nothingFound()
{
    QFETCH(QString, relative);
    PhoneTree t;
    t.createFile("mmc/mmca1/texts/read.txt", "x");
    t.createFile("mmc/mmca1/other.png", "x");
    const PictureFolder f(t.path(relative));
    QVERIFY(f.pictures().isEmpty());
}

TARNEL_TEST_MAIN(TestPictureFolder)
#include "tst_picturefolder.moc"
