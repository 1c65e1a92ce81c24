/*
 * Tests a folder list widget in three ways: which icon it picks for a name, which rows it makes
 * from a list of names, and which pixels a shown row has. The painting tests give the list its
 * folder with Idir, then the names with stext, show it and grab its viewport. They build the
 * expected picture themselves, from an icon or text drawn over the background colour sampled from
 * that grab, so the list's colours need not be known. Each test makes its own list and, where
 * files matter, its own PhoneTree, so no state passes between tests.
 */
#include "asnobody.h"
#include "my_listbox.h"
#include "phonetree.h"
#include "tarneltest.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

// The folder list: its rows, the icon by type and what a painted row shows.
class TestListBox : public QObject {
    Q_OBJECT

private slots:
    void fileIcon_data();
    void fileIcon();
    void folderIcon_data();
    void folderIcon();
    void rowsFromNames();
    void paintedRowShowsIconByType();
    void dotDotIsAFolderWhereTheFolderCannotBeEntered();
    void longNamesEndInEllipsis_data();
    void longNamesEndInEllipsis();
};

// QImage's comparison also looks at the pixel format, so both sides are brought to one format and
// only the pixels decide.
static QImage img(const QPixmap &pm)
{
    return pm.toImage().convertToFormat(QImage::Format_ARGB32);
}

void TestListBox::fileIcon_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("icon");
    const QString audio = "FMMS_File_Audio_S.g", game = "FMMS_File_Game_S.g",
                  image = "FMMS_File_Image_S.g", video = "FMMS_File_Video_S.g",
                  other = "FMMS_Personal_File_S.g";
    QTest::newRow("mp3 upper case") << "SONG.MP3" << audio;
    QTest::newRow("wav") << "a.wav" << audio;
    QTest::newRow("wma") << "a.Wma" << audio;
    QTest::newRow("jar") << "game.jar" << game;
    QTest::newRow("jpg") << "p.jpg" << image;
    QTest::newRow("jpeg") << "p.JPEG" << image;
    QTest::newRow("gif") << "p.gif" << image;
    QTest::newRow("png") << "p.png" << image;
    QTest::newRow("bmp") << "p.bmp" << image;
    QTest::newRow("wmv") << "v.wmv" << video;
    QTest::newRow("mp4") << "v.mp4" << video;
    QTest::newRow("3gp") << "v.3GP" << video;
    QTest::newRow("rm") << "v.rm" << video;
    QTest::newRow("rmvb any case") << "v.RmVb" << video;
    QTest::newRow("avi") << "v.avi" << video;
    QTest::newRow("dat") << "v.dat" << video;
    QTest::newRow("ram") << "v.ram" << video;
    // The remaining rows get the fallback icon: a suffix counts only at the very end and only with
    // its dot. "x.mp3.txt" holds ".mp3" but ends otherwise, and "firm" ends in "rm" without a dot.
    QTest::newRow("text") << "notes.txt" << other;
    QTest::newRow("no dot") << "README" << other;
    QTest::newRow("only the end counts") << "x.mp3.txt" << other;
    QTest::newRow("short name") << "rm" << other;
    QTest::newRow("ends in rm without dot") << "firm" << other;
}

void TestListBox::fileIcon()
{
    QFETCH(QString, name);
    QFETCH(QString, icon);
    My_ListBox list(nullptr);
    const RES_ICON_Reader reader;
    // This comparison would also pass if both icons came out empty. The check after it therefore
    // demands a difference from the fallback icon, except for names that are expected to have that
    // icon.
    QCOMPARE(img(list.Wico(name)), img(reader.getIcon(icon)));
    // The roles are told apart by their drawings.
    if (icon != QLatin1String("FMMS_Personal_File_S.g"))
        QVERIFY(img(list.Wico(name)) != img(reader.getIcon("FMMS_Personal_File_S.g")));
}

void TestListBox::folderIcon_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("card");
    QTest::newRow("mmc") << "mmc" << true;
    QTest::newRow("mmca1") << "mmca1" << true;
    // Folder names are matched whole and by case, unlike file suffixes: "MMC" and "mmca2" get the
    // plain folder icon.
    QTest::newRow("MMC upper case") << "MMC" << false;
    QTest::newRow("other") << "Music" << false;
    QTest::newRow("mmca2") << "mmca2" << false;
}

void TestListBox::folderIcon()
{
    QFETCH(QString, name);
    QFETCH(bool, card);
    My_ListBox list(nullptr);
    const RES_ICON_Reader reader;
    QCOMPARE(img(list.Dico(name)),
             img(reader.getIcon(card ? "FMMS_Personal_MMC_SD.g" : "FMMS_Personal_Folder_S.g")));
}

void TestListBox::rowsFromNames()
{
    My_ListBox list(nullptr);
    QCOMPARE(list.Istr(), QString());
    // Five names go in and the last is empty, so four rows come out and "$" is row 2.
    list.stext({"..", "a$b", "$", "plain", ""});
    // Every name is one row, "$" and all; empty names give no row.
    QCOMPARE(list.count(), 4);
    QCOMPARE(list.names(), (QStringList {"..", "a$b", "$", "plain"}));
    list.setCurrentItem(1);
    QCOMPARE(list.Istr(), QString("a$b"));
    auto *row = dynamic_cast<My_ListBoxItem *>(list.item(2));
    QVERIFY(row);
    QVERIFY(!row->ticked());
    // The item's own text() is empty even for a named row; the name is read through names() or
    // Istr().
    QCOMPARE(row->text(), QString());

    // A second stext replaces the rows instead of adding to them, and row 1, chosen above, does
    // not stay current.
    list.stext({"one"});
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.currentItem(), -1);
    QCOMPARE(list.Istr(), QString());
}

void TestListBox::paintedRowShowsIconByType()
{
    PhoneTree tree;
    tree.createDir("mmc/mmca1/mmc");
    tree.createDir("mmc/mmca1/Music.mp3"); // a folder: the folder icon, whatever the name
    tree.createFile("mmc/mmca1/song.mp3");
    My_ListBox list(nullptr);
    list.resize(240, 200);
    list.Idir(tree.path("mmc/mmca1"));
    list.stext({"mmc", "Music.mp3", "song.mp3"});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const RES_ICON_Reader reader;
    const QString expected[]
        = {"FMMS_Personal_MMC_SD.g", "FMMS_Personal_Folder_S.g", "FMMS_File_Audio_S.g"};
    for (int row = 0; row < 3; ++row) {
        // Rows are stacked from the top of the unscrolled viewport, so a row starts at its index
        // times the row height.
        const int y = row * list.itemHeight();
        // The icon drawn at (5, 0) of the row over the row's own background.
        QImage want(16, 16, QImage::Format_ARGB32);
        // The sampled pixel at x 1 lies left of the icon, which starts at x 5. Transparent parts
        // of the icon let this colour through, so the expected icon needs the same ground.
        want.fill(shot.pixel(1, y + 1));
        // The temporary painter ends with this statement, so the image is complete before it is
        // compared.
        QPainter(&want).drawPixmap(0, 0, reader.getIcon(expected[row]));
        QCOMPARE(shot.copy(5, y, 16, 16), want);
        // Some text is drawn right of the icon.
        bool ink = false;
        for (int x = 32; x < 90 && !ink; ++x)
            for (int yy = y + 4; yy < y + 20 && !ink; ++yy)
                ink = shot.pixel(x, yy) != shot.pixel(1, y + 1);
        QVERIFY2(ink, qPrintable(QString("no text in row %1").arg(row)));
    }
}

// A folder that can be read but not entered: nothing in it can be looked at, ".." neither;
// the parent is a folder all the same.
void TestListBox::dotDotIsAFolderWhereTheFolderCannotBeEntered()
{
    PhoneTree tree;
    const QString shut = tree.createDir("mmc/mmca1/shut");
    tree.createDir("mmc/mmca1/shut/inner");
    AsNobody::openUp(QFileInfo(tree.root()).absolutePath());
    // Read without execute permission lets the names be listed but nothing inside be examined.
    // This is set before the rights are dropped.
    QVERIFY(QFile::setPermissions(
        shut, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Root can enter a folder whatever its mode, so the test means something only without root's
    // rights. Declared after the tree, this object is destroyed before it.
    AsNobody nobody;
    if (!nobody.ok())
        QSKIP("cannot drop root's rights here");
    My_ListBox list(nullptr);
    list.resize(240, 200);
    list.Idir(shut);
    list.stext({"..", "inner"});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage want(16, 16, QImage::Format_ARGB32);
    want.fill(shot.pixel(1, 1));
    QPainter(&want).drawPixmap(0, 0, RES_ICON_Reader().getIcon("FMMS_Personal_Folder_S.g"));
    // Only row 0, "..", is compared; the icon of "inner" is left open.
    QCOMPARE(shot.copy(5, 0, 16, 16), want);
}

void TestListBox::longNamesEndInEllipsis_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short") << "notes.txt" << false;
    QTest::newRow("long") << "A very long file name that cannot fit on the phone screen.txt"
                          << true;
    QTest::newRow("one long word") << QString(60, QLatin1Char('W')) << true;
    // Two characters repeated twelve times plus ".txt" make 28 characters, but 76 bytes in UTF-8.
    QTest::newRow("long chinese") << QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87").repeated(12)
            + ".txt" << true;
}

// What a row shows is the name, or, when it does not fit, its start followed by "…", all
// inside the row: never a name cut off at the list's edge.
void TestListBox::longNamesEndInEllipsis()
{
    QFETCH(QString, name);
    QFETCH(bool, cut);
    PhoneTree tree;
    tree.createFile("mmc/mmca1/" + name);
    My_ListBox list(nullptr);
    list.resize(240, 200);
    list.Idir(tree.path("mmc/mmca1"));
    list.stext({name});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const int width = list.viewport()->width();
    // The icon covers x 5 to 20, so a strip from x 28 leaves it out and keeps a small margin
    // before the text at 32.
    const QRect text(28, 0, width - 28, list.itemHeight());
    const QImage shown = shot.copy(text);

    // The row's text drawn as a row draws it: from x 32 on the baseline 19.
    auto drawn = [&](const QString &s) {
        // The image has the size of the grab, so text too long for it is clipped at the same edge.
        QImage row(shot.size(), QImage::Format_ARGB32);
        row.fill(shot.pixel(1, 1));
        QPainter p(&row);
        p.setFont(list.font());
        p.setPen(list.palette().color(QPalette::Text));
        p.drawText(32, 19, s);
        p.end();
        return row.copy(text);
    };
    QString found;
    if (drawn(name) == shown)
        found = name;
    // Starts are tried from the longest down, at least one character long, until one matches; a
    // null string means none has yet. For "notes.txt" the first would be "notes.tx…".
    for (qsizetype n = name.size() - 1; n > 0 && found.isNull(); --n)
        if (drawn(name.left(n) + QChar(0x2026)) == shown)
            found = name.left(n) + QChar(0x2026);
    QVERIFY2(!found.isNull(), "the row shows neither the name nor its start and an ellipsis");
    // A long name merely clipped at the edge would match as the whole name above, and fail here
    // for want of the ellipsis.
    QCOMPARE(found.endsWith(QChar(0x2026)), cut);
    QVERIFY(QFontMetrics(list.font()).horizontalAdvance(found) <= width - 32);
}

TARNEL_TEST_MAIN(TestListBox)
#include "tst_listbox.moc"
