/*
 * Checks how AppDatabase::parse() turns the lines of an application database into entries, with
 * the contents given as bytes in memory. Each data function lists named rows, and the function of
 * the same name without _data runs once for each of them. The first pair covers the rules of the
 * line format, the second how the bytes of a name become text.
 */
#include "appdatabase.h"
#include "filename.h"

#include <QTest>

// Reading the phone's application databases into the chooser's entries.
class TestAppDatabase : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void nameOf_data();
    void nameOf();
};

void TestAppDatabase::parse_data()
{
    QTest::addColumn<QByteArray>("contents");
    // A field whose key did not count stays empty: "|d|0|" is an entry with a folder and a uid
    // line but neither name nor program.
    QTest::addColumn<QStringList>("entries"); // name|place|kind|program

    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("one section") << QByteArray(
        "[abc]\nDirectory = mygame\nName = My Game\nExec = mygame.lin\nuid\n")
                                 << QStringList {"My Game|mygame|0|mygame.lin"};
    QTest::newRow("uid with a value, CR LF, no final line end")
        << QByteArray("Directory = g\r\nName = G\r\nExec = g.lin\r\nuid = 4711")
        << QStringList {"G|g|0|g.lin"};
    QTest::newRow("no uid: no kind")
        << QByteArray("Directory = p\nName = P\nExec = p.lin\n") << QStringList {"P|p||p.lin"};
    QTest::newRow("keys in any order")
        << QByteArray("Directory = z\nuid = 1\nExec = z.lin\nName = Z\n")
        << QStringList {"Z|z|0|z.lin"};
    // This row and the next pin the limit on the folder's length: 15 characters open an entry, 16
    // open none, and the Name, Exec and uid lines that follow then have no entry to go to.
    QTest::newRow("15 characters is a folder")
        << QByteArray("Directory = abcdefghijklmno\nName = N\nExec = e\nuid\n")
        << QStringList {"N|abcdefghijklmno|0|e"};
    QTest::newRow("16 characters is none")
        << QByteArray("Directory = abcdefghijklmnop\nName = N\nExec = e\nuid\n") << QStringList();
    QTest::newRow("a long folder after an open entry changes it not")
        << QByteArray("Directory = a\nName = A\nExec = a.lin\nuid\n"
                      "Directory = abcdefghijklmnopq\nName = B\nExec = b.lin\nuid\n")
        << QStringList {"A|a|0|a.lin"};
    // AllPosition closes the entry of folder a, so the Name, Exec and uid after it are dropped and
    // "|a||" remains. The next Directory line opens b as usual.
    QTest::newRow("after AllPosition nothing counts")
        << QByteArray("Directory = a\nAllPosition = 3\nName = A\nExec = a.lin\nuid\n"
                      "Directory = b\nName = B\nExec = b.lin\nuid\n")
        << QStringList {"|a||", "B|b|0|b.lin"};
    QTest::newRow("AllPosition before a long folder: nothing")
        << QByteArray("Directory = a\nName = A\nAllPosition\n"
                      "Directory = abcdefghijklmnopq\nName = B\nExec = b.lin\nuid\n")
        << QStringList {"A|a||"};
    // "Directory=x" opens nothing, so "Name=X" has no entry to go to. In the entry y, "Name=Y" is
    // no key and "Exec =y.lin" gives no program, which leaves the folder and the kind.
    QTest::newRow("= without blanks is no key")
        << QByteArray("Directory=x\nName=X\nDirectory = y\nName=Y\nExec =y.lin\nuid\n")
        << QStringList {"|y|0|"};
    QTest::newRow("an entry missing Exec, then a complete one")
        << QByteArray("Directory = first\nName = First\nuid\n"
                      "Directory = second\nName = Second\nExec = second.lin\nuid\n")
        << QStringList {"First|first|0|", "Second|second|0|second.lin"};
    QTest::newRow("an entry missing Name and uid, then a complete one")
        << QByteArray("Directory = first\nExec = first.lin\n"
                      "Directory = second\nName = Second\nExec = second.lin\nuid\n")
        << QStringList {"|first||first.lin", "Second|second|0|second.lin"};
    QTest::newRow("a key seen again keeps the first value")
        << QByteArray("Directory = a\nName = A\nExec = a.lin\nExec = other.lin\nName = B\n")
        << QStringList {"A|a||a.lin"};
    QTest::newRow("lines before any folder count for nothing")
        << QByteArray("Name = Lost\nExec = lost.lin\nuid\nDirectory = d\n") << QStringList {"|d||"};
    QTest::newRow("a key without a value")
        << QByteArray("Directory = d\nName\nExec = \nuid\n") << QStringList {"|d|0|"};
    QTest::newRow("a folder without a value")
        << QByteArray("Directory\nName = N\n") << QStringList {"N|||"};
    // The value ends at the next " = ", so "d = e" gives d and "x.lin = y" gives x.lin.
    QTest::newRow("only the first piece after the key")
        << QByteArray("Directory = d = e\nName = A = B\nExec = x.lin = y\n")
        << QStringList {"A|d||x.lin"};
    QTest::newRow("unknown keys and blank lines skipped")
        << QByteArray("\n\nVersion = 2\nDirectory = d\n\nIcon = i.png\nName = D\n \n")
        << QStringList {"D|d||"};
    QTest::newRow("keys are case-sensitive")
        << QByteArray("directory = d\nDirectory = e\nname = x\nNAME = y\n") << QStringList {"|e||"};
    // One blank after the = belongs to the separator and the second one to the value, hence " sp
    // ace". The blank at the end of "My  Game " is kept too.
    QTest::newRow("values keep their blanks and shell syntax")
        << QByteArray("Directory =  sp ace\nName = My  Game \nExec = it's $(touch MARK);.lin\n")
        << QStringList {"My  Game | sp ace||it's $(touch MARK);.lin"};
}

void TestAppDatabase::parse()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, entries);
    QStringList got;
    // Joined to one string in the column's order, so a single comparison covers the number of
    // entries, their order and all four fields.
    for (const OpenWithEntry &e : AppDatabase::parse(contents))
        got << e.name + "|" + e.place + "|" + e.kind + "|" + e.program;
    QCOMPARE(got, entries);
}

void TestAppDatabase::nameOf_data()
{
    QTest::addColumn<QByteArray>("stored"); // the bytes of the Name value in the file
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QByteArray("My Game") << "My Game";
    // The letter ú is c3 ba in UTF-8. Taking these two bytes for Latin-1 characters and encoding
    // them again gives c3 83 c2 ba, and the parser has to undo that second round.
    QTest::newRow("UTF-8 encoded twice")
        << QByteArray("M\xc3\x83\xc2\xbasica") << QString::fromUtf8("M\xc3\xbasica");
    QTest::newRow("Chinese encoded twice")
        << QByteArray("\xc3\xa9\xc2\x9f\xc2\xb3\xc3\xa4\xc2\xb9\xc2\x90")
        << QString::fromUtf8("\xe9\x9f\xb3\xe4\xb9\x90");
    // Undoing a second round here would leave the lone byte fa, which is not valid UTF-8, so the
    // name must stay as first decoded.
    QTest::newRow("plain UTF-8 stays")
        << QByteArray("M\xc3\xbasica") << QString::fromUtf8("M\xc3\xbasica");
    // These characters lie above U+00FF and so cannot be single bytes of an earlier encoding.
    QTest::newRow("plain Chinese stays")
        << QByteArray("\xe9\x9f\xb3\xe4\xb9\x90") << QString::fromUtf8("\xe9\x9f\xb3\xe4\xb9\x90");
}

void TestAppDatabase::nameOf()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    // The Directory line is needed: a Name counts only once an entry is open.
    const auto entries = AppDatabase::parse("Directory = d\nName = " + stored + "\n");
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().name, shown);
}

QTEST_GUILESS_MAIN(TestAppDatabase)
#include "tst_appdatabase.moc"
