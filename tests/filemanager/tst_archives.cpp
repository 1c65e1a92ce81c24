/*
 * Packs and unpacks real archives through Archives and checks what is left: the files, the
 * messages shown, the folders listed again and the shell commands run. The usual course is to
 * build a Fixture with its own temporary tree, queue the dialog answers in a ModalScript, call one
 * method of Archives, and then ask s.done(), which fails when a dialog was missing, extra or out
 * of turn. The script must be complete before the call, since the dialogs come up inside it. Names
 * full of shell syntax take the same way, and a file called MARK betrays that part of a name was
 * run.
 */
#include "archivemembers.h"
#include "archives.h"
#include "directoryview.h"
#include "filename.h"
#include "fmtestutil.h"
#include "fs.h"
#include "fulldisk.h"
#include "modaldriver.h"
#include "modalscript.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "phonescreen.h"
#include "phonetree.h"
#include "rar4writer.h"
#include "shell.h"
#include "tarneltest.h"
#include "testbytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// Runs a tool of the test itself (not through the code under test).
QString tool(const QString &program, const QStringList &args, const QString &cwd = QString())
{
    // The arguments go to the program as a list with no shell in between, so names with blanks or
    // quotes need no quoting. The wait has no time limit and the exit code is not looked at: a
    // tool that fails just gives whatever it printed.
    QProcess p;
    if (!cwd.isEmpty())
        p.setWorkingDirectory(cwd);
    p.start(program, args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList tarListing(const QString &archive)
{
    // One member a line, folders with a final slash. A name holding a line feed would fall into
    // two pieces here; backslashNamesPackAsThemselves() calls tar with escaped names and does
    // without this helper.
    return tool(QStringLiteral("tar"), {QStringLiteral("tzf"), archive})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The application folder gets unzip and unrar as the staging script gives them: Debian's
// unrar where it is installed, our own otherwise.
void stageArchivers(const QString &appDir)
{
    // QFile::copy() takes the permissions along, so the copies can be run from the application
    // folder.
    QFile::copy(QStringLiteral("/usr/bin/unzip"), appDir + QStringLiteral("/unzip"));
    const QString unrar = QFileInfo(QStringLiteral("/usr/bin/unrar")).isExecutable()
        ? QStringLiteral("/usr/bin/unrar")
        : QStringLiteral(TARNEL_UNRAR);
    QFile::copy(unrar, appDir + QStringLiteral("/unrar"));
}

// The command fixture plus the object under test. The base part is complete before arc is built,
// so the window and the lister are there to be handed over. The script is copied under the name x
// because one file name in packHere_data() ends in "exec=sh x": were tar to read that name as
// options, it would run x from its current folder.
struct Fixture : FmTest::CommandFixture {
    Archives arc {&window, lister()};

    Fixture()
    {
        stageArchivers(tree.appDir());
        // A script that leaves a mark wherever a name smuggles a command into tar.
        for (const QString &dir : {card, tree.appDir()})
            QFile::copy(QStringLiteral(TARNEL_MARKSCRIPT), dir + QStringLiteral("/x"));
    }

    bool marked() const
    {
        // Only the top level of these three folders is looked at. A mark left elsewhere, or deeper
        // down, goes unnoticed.
        for (const QString &dir : {card, phone, tree.appDir()})
            if (QFileInfo::exists(dir + QStringLiteral("/MARK")))
                return true;
        return false;
    }

    // pkg/readme.txt packed as name in the card, in the given kind.
    QString makeArchive(const QString &kind, const QString &name,
                        const QByteArray &contents = "inside")
    {
        // The output path is absolute while the tools run inside work, so the members are stored
        // as pkg/... and not with the path of the temporary tree.
        const QString path = card + QLatin1Char('/') + name;
        const QString work = tree.createDir(QStringLiteral("work"));
        tree.createFile(QStringLiteral("work/pkg/readme.txt"), contents);
        if (kind == QLatin1String("rar")) {
            Rar4Writer w;
            w.addDir(QStringLiteral("pkg"));
            w.addFile(QStringLiteral("pkg/readme.txt"), contents);
            w.write(path);
        } else if (kind == QLatin1String("zip")) {
            tool(QStringLiteral("zip"), {QStringLiteral("-qr"), path, QStringLiteral("pkg")}, work);
        } else {
            // Every other kind is packed by tar with gzip, whatever the name says: pack.mtf and
            // pack.bin are made here as well.
            tool(QStringLiteral("tar"), {QStringLiteral("czf"), path, QStringLiteral("pkg")}, work);
        }
        // Taking work away leaves the archive as the one source of pkg/readme.txt, so a file found
        // later must have come out of it.
        QDir(work).removeRecursively();
        return path;
    }
};

// The temporary archive in a pack's command line: the first shell word after its -czf (or
// czvf), a hidden name beside archive that ends in archive's own name.
QString packedAs(const QString &command, const QString &archive)
{
    // The pattern takes in the opening quote, so the loop below starts on the first character of
    // the word itself.
    static const QRegularExpression flag(QStringLiteral("(-czf|czvf) '"));
    const QRegularExpressionMatch m = flag.match(command);
    if (!m.hasMatch())
        return QString();
    QString word;
    // Undoes the shell's single quotes. A quote inside the word is written as '\'' and becomes one
    // character: 'it'\''s' is read back as it's. Adding 3 and the loop's own step skip all four
    // characters. A quote that does not begin this sequence ends the word.
    for (qsizetype i = m.capturedEnd(); i < command.size(); ++i) {
        if (command.at(i) != QLatin1Char('\''))
            word += command.at(i);
        else if (command.mid(i, 4) == QLatin1String("'\\''"))
            word += QLatin1Char('\''), i += 3;
        else
            break;
    }
    // For /c/a.tar.gz the folder is "/c/" and the name "a.tar.gz", so a word like
    // /c/.~tarnel-new.Ab12Cd.a.tar.gz fits. Both parts are escaped because names in these tests
    // hold characters that mean something in a pattern, and the pattern is anchored so that
    // nothing may stand before or after.
    const QString folder = archive.left(archive.lastIndexOf(QLatin1Char('/')) + 1);
    const QString name = archive.mid(folder.size());
    const QRegularExpression temp(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(folder + ".~tarnel-new.") + "[A-Za-z0-9]{6}\\."
        + QRegularExpression::escape(name)));
    // A word of another form is replaced by a fixed text. The expected command line built from it
    // then differs from the real one, and the failure shows why.
    return temp.match(word).hasMatch() ? word : QStringLiteral("<no temporary name>");
}

// The end of a pack's command line: the finished archive takes its name, or goes.
QString movedInto(const QString &temp, const QString &archive)
{
    // mv runs only when tar succeeded. When either fails, rm takes the temporary file away, and
    // the final false keeps the whole line failing although rm itself went well. With -T a folder
    // standing under the archive's name is not taken as a place to move the file into.
    return " && /bin/mv -f -T " + Shell::word(temp) + ' ' + Shell::word(archive)
        + " || { /bin/rm -f " + Shell::word(temp) + "; false; }";
}

// Whatever the shell would run of this name, were it ever taken apart, only makes a marker.
const QString nastyName = QStringLiteral("it's a $(touch MARK); touch MARK `touch MARK`\nx");

} // namespace

// Holds no fields of its own: each row builds its tree, window and script anew, so rows can be run
// alone or in a different order.
class TestArchives : public QObject {
    Q_OBJECT

private slots:
    void packHere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("extension");
        // Crossed with the five entries below this gives 15 rows. The texts are compared exactly,
        // trailing blanks included: the notice for Mpkg ends in five blanks, the other two in
        // four, and its question has no question mark.
        const struct {
            Archives::Type type;
            const char *tag, *question, *done, *ext;
        } types[] = {
            {Archives::TarGz, "tar", "Compress to TAR? ", "Compress done!    ", ".tar.gz"},
            {Archives::Mtf, "mtf", "Compress to Mtf? ", "Compress done!    ", ".mtf"},
            {Archives::Mpkg, "mpkg", "Compress to Mpkg ", "Compress done!     ", ".mpkg"},
        };
        // The last two names begin with a dash, so tar would take them for options if they reached
        // it unprotected. The blank at the end of the folder name is lost if anything on the way
        // trims it.
        const struct {
            const char *tag;
            QString name;
            bool folder;
        } entries[] = {
            {"file", "song.mp3", false},
            {"folder", "music", true},
            {"folder ending in a blank", "New Folder ", true},
            {"option-like file", "--checkpoint=1 --checkpoint-action=exec=sh x", false},
            {"option-like folder", "-x", true},
        };
        for (const auto &t : types)
            for (const auto &e : entries)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(t.tag, e.tag)))
                    << e.name << e.folder << int(t.type) << t.question << t.done << t.ext;
    }

    void packHere()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(int, type);
        QFETCH(QString, question);
        QFETCH(QString, done);
        QFETCH(QString, extension);
        Fixture f;
        if (folder)
            f.tree.createFile(QStringLiteral("mmc/mmca1/") + name + QStringLiteral("/in.txt"),
                              "in");
        else
            f.tree.createFile(QStringLiteral("mmc/mmca1/") + name, "data");
        ModalScript s;
        // The first answer accepts the question, the second closes the notice after packing.
        s.button(0).button(0);
        f.arc.packHere(f.card, name, Archives::Type(type));
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QCOMPARE(s.messages(), (QStringList {question + name + " to crrnt dir?", done}));
        const QString archive = f.card + QLatin1Char('/') + name + extension;
        QVERIFY(QFileInfo(archive).isFile());
        // The entry under its own name, nothing else.
        const QStringList expected = folder
            ? QStringList {name + QLatin1Char('/'), name + QStringLiteral("/in.txt")}
            : QStringList {name};
        QCOMPARE(tarListing(archive), expected);
        QVERIFY(!f.marked());
        // The folder is listed again exactly once, which is how the new archive gets into view.
        QCOMPARE(f.listed, QStringList {f.card});
    }

    void packHereCancelled()
    {
        Fixture f;
        f.tree.createFile(QStringLiteral("mmc/mmca1/a.txt"));
        ModalScript s;
        s.button(1);
        f.arc.packHere(f.card, QStringLiteral("a.txt"), Archives::TarGz);
        QVERIFY(s.done());
        QVERIFY(f.commands.isEmpty());
        QVERIFY(!QFileInfo::exists(f.card + QStringLiteral("/a.txt.tar.gz")));
        // The script is used up by now, so a question about ".." would be noted as a problem and
        // the second s.done() would fail. The parent entry has to be turned away without asking.
        f.arc.packHere(f.card, QStringLiteral(".."), Archives::TarGz);
        QVERIFY(s.done());
    }

    // An archive of that name already stands there: tar would overwrite it without a word.
    void packOntoExistingArchiveAsks_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("inPlace"); // packHere, or "Compress" with OK
        QTest::newRow("in place, replace") << true << true;
        QTest::newRow("in place, keep") << false << true;
        QTest::newRow("compress, replace") << true << false;
        QTest::newRow("compress, keep") << false << false;
    }

    void packOntoExistingArchiveAsks()
    {
        QFETCH(bool, replace);
        QFETCH(bool, inPlace);
        Fixture f;
        f.tree.createFile(QStringLiteral("mmc/mmca1/music/in.txt"), "in");
        const QString archive = f.card + QStringLiteral("/music.tar.gz");
        f.tree.createFile(QStringLiteral("mmc/mmca1/music.tar.gz"), "the old archive");
        ModalScript s;
        // In place, the question about the old archive comes first, followed on yes by the
        // compress question and the notice, three answers in all. "Compress" starts with the
        // picker and its own question and asks about the old archive after these, when the
        // destination is known.
        if (inPlace) {
            s.button(replace ? 0 : 1);
            if (replace)
                s.button(0).button(0);
            f.arc.packHere(f.card, QStringLiteral("music"), Archives::TarGz);
        } else {
            s.folder(f.card + QStringLiteral("/music")).button(0).button(replace ? 0 : 1);
            if (replace)
                s.button(0);
            f.arc.packFolder(Archives::TarGz);
        }
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        // The picker is not among the messages, so after the compress question the one about
        // replacing is at index 1. value() gives an empty text when too few were shown, which
        // fails the comparison instead of the access.
        const QString asked = inPlace ? s.messages().value(0) : s.messages().value(1);
        QCOMPARE(asked,
                 QStringLiteral("[music.tar.gz] already exists in ") + f.card
                     + QStringLiteral(", replace it?"));
        if (replace) {
            QCOMPARE(tarListing(archive),
                     (QStringList {QStringLiteral("music/"), QStringLiteral("music/in.txt")}));
        } else {
            // Keeping means that no command was even started; the contents are read back as well,
            // since the name alone would not tell an old archive from a new one.
            QVERIFY(f.commands.isEmpty());
            QFile old(archive);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("the old archive"));
        }
        // In place the folder is listed again whatever the answer, as after its question.
        QCOMPARE(f.listed, inPlace || replace ? QStringList {f.card} : QStringList());
    }

    // Closing a question without a button is no OK. The three-way question of tar and
    // "Compress", and the question before replacing an archive: nothing runs, nothing changes.
    void closedQuestionRunsNothing_data()
    {
        QTest::addColumn<QString>("what");
        for (const char *w : {"untar from a tap", "untar from Extract", "compress",
                              "pack here onto an archive", "compress onto an archive"})
            QTest::newRow(w) << w;
    }

    void closedQuestionRunsNothing()
    {
        QFETCH(QString, what);
        Fixture f;
        const QString folder = f.tree.createDir(QStringLiteral("mmc/mmca1/music"));
        f.tree.createFile(QStringLiteral("mmc/mmca1/music/in.txt"), "in");
        const QString tgz = f.makeArchive(QStringLiteral("tar"), QStringLiteral("p.tgz"));
        const QString archive
            = f.tree.createFile(QStringLiteral("mmc/mmca1/music.tar.gz"), "the old archive");
        // The names in the card before the call, to be compared at the end: a temporary archive
        // without a leading dot or an unpacked pkg folder would add to them.
        const QStringList before = QDir(f.card).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        ModalScript s;
        // Each branch queues answers up to the question that is closed with -1 and notes the text
        // of that question. It must then be the last message, which shows that no notice came
        // after it.
        QString question;
        if (what.startsWith(QLatin1String("untar"))) {
            s.button(-1);
            question = QStringLiteral("Extract file ") + tgz + QStringLiteral(" to currnt dir");
            // unpack() reports the tap as taken although the question was closed: its result tells
            // whether the name was an archive's, not whether anything was unpacked.
            if (what.endsWith(QLatin1String("tap")))
                QVERIFY(f.arc.unpack(tgz));
            else
                f.arc.extract(f.card, QStringLiteral("p.tgz"));
        } else if (what == QLatin1String("compress")) {
            s.folder(folder).button(-1);
            question
                = QStringLiteral("Compress to TAR [") + folder + QStringLiteral("] to crrnt dir?");
            f.arc.packFolder(Archives::TarGz);
        } else {
            const QString replace = QStringLiteral("[music.tar.gz] already exists in ") + f.card
                + QStringLiteral(", replace it?");
            if (what.startsWith(QLatin1String("pack here"))) {
                s.button(-1);
                question = replace;
                f.arc.packHere(f.card, QStringLiteral("music"), Archives::TarGz);
            } else {
                // The first question gets its OK here, so the one about replacing is reached and
                // closed in its place.
                s.folder(folder).button(0).button(-1);
                question = replace;
                f.arc.packFolder(Archives::TarGz);
            }
        }
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QCOMPARE(s.messages().last(), question);
        QVERIFY(f.commands.isEmpty());
        QCOMPARE(readBytes(archive), QByteArray("the old archive"));
        QCOMPARE(QDir(f.card).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    // A symbolic link that points nowhere, under the archive's name, is asked about too.
    void packOntoDanglingLinkAsks()
    {
        Fixture f;
        f.tree.createFile(QStringLiteral("mmc/mmca1/music/in.txt"), "in");
        const QString link = f.card + QStringLiteral("/music.mtf");
        const QString nowhere = f.tree.path(QStringLiteral("nowhere"));
        // QFileInfo::exists() follows links and gives false for this one, so a check resting on it
        // alone would let the name pass as free.
        QVERIFY(QFile::link(nowhere, link));
        ModalScript s;
        s.button(1);
        f.arc.packHere(f.card, QStringLiteral("music"), Archives::Mtf);
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QCOMPARE(s.messages(),
                 QStringList {QStringLiteral("[music.mtf] already exists in ") + f.card
                              + QStringLiteral(", replace it?")});
        QVERIFY(f.commands.isEmpty());
        // Still a link to the same place: it was neither replaced nor written through.
        QCOMPARE(QFileInfo(link).symLinkTarget(), nowhere);
    }

    // "Compress": the picker names the folder, then OK packs it beside itself and Other
    // into a second folder.
    void packFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("pickOther"); // with Other: the picker answers (or cancels)
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("question");
        const struct {
            Archives::Type type;
            const char *tag, *question, *ext;
        } types[] = {
            {Archives::TarGz, "tar", "Compress to TAR [", ".tar.gz"},
            {Archives::Mtf, "mtf", "Compress to Mtf [", ".mtf"},
            {Archives::Mpkg, "mpkg", "Compress to Mpkg [", ".mpkg"},
        };
        // Three types, three names and two buttons make 18 rows, and the two below are added by
        // hand. The buttons are numbered as the box shows them: 0 is OK, 1 Cancel and 2 Other.
        for (const auto &t : types) {
            for (const QString &name :
                 {QStringLiteral("music"), QStringLiteral("New Folder "), QStringLiteral("-x")}) {
                // Returns the address of the new row, so that each line can stream its columns
                // into *row(...). The literals among them are stored as QString, as the columns
                // ask for.
                auto row = [&](const char *how) {
                    return &QTest::newRow(
                        qPrintable(QStringLiteral("%1, '%2', %3").arg(t.tag, name, how)));
                };
                *row("OK") << name << int(t.type) << 0 << false << t.ext << t.question;
                *row("Other") << name << int(t.type) << 2 << true << t.ext << t.question;
            }
        }
        QTest::newRow("Other, picker cancelled") << "music" << 0 << 2 << false << ".tar.gz"
                                                 << "Compress to TAR [";
        QTest::newRow("Cancel") << "music" << 0 << 1 << false << ".tar.gz"
                                << "Compress to TAR [";
    }

    void packFolder()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(int, button);
        QFETCH(bool, pickOther);
        QFETCH(QString, extension);
        QFETCH(QString, question);
        Fixture f;
        const QString folder = f.tree.createDir(QStringLiteral("mmc/mmca1/") + name);
        f.tree.createFile(QStringLiteral("mmc/mmca1/") + name + QStringLiteral("/in.txt"), "in");
        const QString other = f.tree.createDir(QStringLiteral("diska/backup"));
        ModalScript s;
        // The order of the dialogs: the folder picker, the question, a second picker after Other,
        // and a notice if something was packed. A null path cancels the second picker.
        s.folder(folder).button(button);
        if (button == 2)
            s.folder(pickOther ? other : QString());
        // Packing happens after OK, or after Other with a folder chosen. The Cancel row has
        // pickOther false and so falls out here too.
        const bool runs = button == 0 || pickOther;
        if (runs)
            s.button(0);
        f.arc.packFolder(Archives::Type(type));
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QCOMPARE(s.messages().first(), question + folder + QStringLiteral("] to crrnt dir?"));
        // Index 1, because the picker was the first dialog asked for.
        QCOMPARE(ModalSeam::asked().at(1).buttons, (QStringList {"OK   ", "Cancel", "Other    "}));
        const QString beside = folder + extension;
        const QString inOther = other + QLatin1Char('/') + name + extension;
        if (!runs) {
            // Unlike an unpacking that was called off, this leaves the view alone: no folder is
            // listed again.
            QVERIFY(f.commands.isEmpty());
            QVERIFY(f.listed.isEmpty());
            QCOMPARE(s.messages().size(), 1);
            return;
        }
        QCOMPARE(s.messages().last(), QStringLiteral("Compress done! "));
        const QString archive = button == 0 ? beside : inOther;
        // The archive must not turn up in the place that was not chosen, neither as a copy nor as
        // a leftover.
        QVERIFY(!QFileInfo::exists(button == 0 ? inOther : beside));
        QCOMPARE(tarListing(archive),
                 (QStringList {name + QLatin1Char('/'), name + QStringLiteral("/in.txt")}));
        QCOMPARE(f.listed, QStringList {button == 0 ? f.card : other});
        QVERIFY(!f.marked());
    }

    // Unpacking from a tap and from "Extract ": in place, or with Other into a second
    // folder (tar only; rar and zip ask OK / Cancel).
    void unpack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("tap");
        QTest::addColumn<bool>("other");
        QTest::addColumn<QString>("question");
        // Five kinds on two routes make ten rows. The %1 in the tar questions stands for the
        // card's path, which is not known until the row has built its Fixture. The texts for rar
        // and zip name the archive without its folder.
        for (bool tap : {true, false}) {
            const char *route = tap ? "tap" : "Extract";
            auto row = [&](const char *what) {
                return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(route, what)));
            };
            *row("rar") << "rar"
                        << "Pack Of Files.rar" << tap << false
                        << "Extract RAR file      [Pack Of Files.rar] to crrent dir";
            *row("zip") << "zip"
                        << "pack.ZIP" << tap << false
                        << "Extract ZIP files     [pack.ZIP] to crrent dir";
            *row("tar.gz in place")
                << "tar"
                << "pack.tar.gz" << tap << false << "Extract file %1/pack.tar.gz to currnt dir";
            *row("tar.gz into Other")
                << "tar"
                << "pack.tar.gz" << tap << true << "Extract file %1/pack.tar.gz to currnt dir";
            *row("mtf") << "tar"
                        << "pack.mtf" << tap << false << "Extract file %1/pack.mtf to currnt dir";
        }
        // This has no row for a tap, because unpack() does not take a .bin file; see
        // tapOnlyForArchiveExtensions().
        QTest::newRow("Extract, any other extension is tar")
            << "tar"
            << "pack.bin" << false << false << "Extract file %1/pack.bin to currnt dir";
    }

    void unpack()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, tap);
        QFETCH(bool, other);
        QFETCH(QString, question);
        Fixture f;
        const QString archive = f.makeArchive(kind, name);
        const QString dest = f.tree.createDir(QStringLiteral("diska/out"));
        const bool tar = kind == QLatin1String("tar");
        ModalScript s;
        // The question is answered first, then the picker if Other was chosen, and last the
        // notice.
        s.button(other ? 2 : 0);
        if (other)
            s.folder(dest);
        s.button(0);
        if (tap)
            QVERIFY(f.arc.unpack(archive));
        else
            f.arc.extract(f.card, name);
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        // Only the tar texts hold the place marker; arg() on a text without one prints a warning.
        QCOMPARE(s.messages().first(), question.contains("%1") ? question.arg(f.card) : question);
        QCOMPARE(ModalSeam::asked().first().buttons.size(), tar ? 3 : 2);
        // The notice after rar and zip begins with the archive's name, the one after tar does not.
        QCOMPARE(s.messages().last(),
                 tar ? QStringLiteral("Extract done! ") : name + QStringLiteral("Extract done! "));
        QCOMPARE(readBytes((other ? dest : f.card) + QStringLiteral("/pkg/readme.txt")),
                 QByteArray("inside"));
        // With Other nothing may be left in the archive's own folder, not even an empty pkg.
        if (other)
            QVERIFY(!QFileInfo::exists(f.card + QStringLiteral("/pkg")));
        // Other lists the destination, then the archive's own folder comes back.
        QCOMPARE(f.listed, (other ? QStringList {dest, f.card} : QStringList {f.card}));
    }

    // An archive at the top of the tree unpacks into "/", not into an empty word (which
    // unrar and unzip would take for the current folder, or refuse).
    void unpackAtTheTop_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("destination"); // how the command line ends
        QTest::newRow("rar") << "/a.rar" << QLatin1Char(' ') + Shell::word(QStringLiteral("/"));
        QTest::newRow("zip") << "/a.zip"
                             << QStringLiteral(" -d ") + Shell::word(QStringLiteral("/"));
    }

    void unpackAtTheTop()
    {
        QFETCH(QString, archive);
        QFETCH(QString, destination);
        Fixture f;
        QStringList seen;
        // Seen, never run: nothing may unpack into the real "/".
        Shell::setRecorder([&seen](const QString &command) {
            seen << command;
            return false;
        });
        ModalScript s;
        // Both dialogs come although the commands are held back: the question, and a notice whose
        // wording does not matter here.
        s.button(0).button(0);
        QVERIFY(f.arc.unpack(archive));
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        // The unpacking comes last, after a look at the members.
        QVERIFY(!seen.isEmpty());
        // Only the end of the line is compared, as the destination is its last word; an empty word
        // in its place would not match the quoted "/".
        QVERIFY2(seen.last().endsWith(destination), qPrintable(seen.join('\n')));
        QCOMPARE(f.listed, QStringList {QStringLiteral("/")});
    }

    void tapOnlyForArchiveExtensions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("archive");
        // The text after the last dot decides, in either case of letters: A.TGZ counts and
        // a.rar.txt does not. The bare name "rar" has no dot, and the whole of it is taken as the
        // extension.
        for (const char *n : {"a.rar", "a.zip", "a.z", "a.gz", "a.bz2", "a.tar", "a.tgz", "a.mpkg",
                              "a.pkg", "a.mtf", "A.TGZ", "rar"})
            QTest::newRow(n) << n << true;
        for (const char *n : {"a.bin", "a.txt", "a.rar.txt"})
            QTest::newRow(n) << n << false;
    }

    void tapOnlyForArchiveExtensions()
    {
        QFETCH(QString, name);
        QFETCH(bool, archive);
        Fixture f;
        ModalScript s;
        s.button(1); // declined at once
        // No file of this name has been made, so the question depends on the name alone. In the
        // rows that are no archive the queued answer is left over, which is why the number of
        // questions is compared here and not s.done().
        const bool taken = f.arc.unpack(f.card + QLatin1Char('/') + name);
        QCOMPARE(taken, archive);
        QCOMPARE(ModalSeam::asked().size(), archive ? 1 : 0);
        QVERIFY(f.commands.isEmpty());
    }

    void extractOnFolderDoesNothing()
    {
        Fixture f;
        // A folder with an archive's extension: extract() has to look at what the entry is, not
        // just at its name. The script is empty, and the test wants no dialog at all.
        f.tree.createDir(QStringLiteral("mmc/mmca1/box.zip"));
        ModalScript s;
        f.arc.extract(f.card, QStringLiteral("box.zip"));
        f.arc.extract(f.card, QStringLiteral(".."));
        QVERIFY(ModalSeam::asked().isEmpty());
        QVERIFY(f.listed.isEmpty());
    }

    void otherWithCancelledPickerRunsNothing()
    {
        Fixture f;
        const QString archive = f.makeArchive(QStringLiteral("tar"), QStringLiteral("p.tgz"));
        ModalScript s;
        s.button(2).folder(QString());
        f.arc.unpack(archive);
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QCOMPARE(s.messages().size(), 1); // the question only, no notice
        QVERIFY(f.commands.isEmpty());
        // The folder is listed again even though nothing was unpacked.
        QCOMPARE(f.listed, QStringList {f.card});
    }

    void damagedArchiveReportsFailure_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        // A sound archive to be damaged below. The marker takes 7 bytes and the main header 13, so
        // the file header starts at offset 20. With its five-letter name it is 37 bytes long, and
        // the data starts at 57. Cutting at 200 leaves both headers whole and 143 of the 4000 data
        // bytes.
        const QByteArray rar = [] {
            Rar4Writer w;
            w.addFile(QStringLiteral("a.txt"), QByteArray(4000, 'a'));
            return w.bytes();
        }();
        QTest::newRow("tar.gz") << "bad.tar.gz" << QByteArray("not a gzip stream at all");
        QTest::newRow("zip") << "bad.zip" << QByteArray("PK\x03\x04 broken", 12);
        QTest::newRow("rar cut short") << "bad.rar" << rar.left(200);
        QByteArray badHeader = rar;
        // Offset 30 is the last byte of PACK_SIZE. Changing it without renewing the checksum in
        // front makes the header fail its own check.
        badHeader[30] = char(badHeader[30] ^ 0x5a); // inside the first file header
        QTest::newRow("rar with a bad header") << "bad2.rar" << badHeader;
    }

    void damagedArchiveReportsFailure()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        Fixture f;
        const QString archive = f.tree.createFile(QStringLiteral("mmc/mmca1/") + name, contents);
        ModalScript s;
        // The second answer closes the notice, which comes up for a failure just as for a success.
        s.button(0).button(0);
        f.arc.unpack(archive);
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QVERIFY2(s.messages().last().startsWith(QLatin1String("Failed: ")),
                 qPrintable(s.messages().last()));
        // The listing (asked before unpacking, for links) and the unpacking itself.
        QCOMPARE(f.commands.size(), 2);
    }

    // GNU tar turns "\\n" in a name on its command line into a line feed unless told not to:
    // a file named a\nb (a real backslash) is packed as itself, never as its neighbour.
    void backslashNamesPackAsThemselves_data()
    {
        QTest::addColumn<bool>("folderPack");
        QTest::newRow("file in place") << false;
        QTest::newRow("folder from the Compress menu") << true;
    }

    void backslashNamesPackAsThemselves()
    {
        QFETCH(bool, folderPack);
        Fixture f;
        // Four characters here, the second a real backslash, against three in twin with a real
        // line feed. Were tar to unquote the first name it would find the twin, and the pack would
        // succeed with the wrong file.
        const QString name = "a\\nb";
        const QString twin = "a\nb";
        ModalScript s;
        QString archive;
        if (folderPack) {
            f.tree.createFile("mmc/mmca1/" + name + "/own.txt", "backslash");
            f.tree.createFile("mmc/mmca1/" + twin + "/twin.txt", "line feed");
            s.folder(f.card + '/' + name).button(0).button(0);
            f.arc.packFolder(Archives::TarGz);
            archive = f.card + '/' + name + ".tar.gz";
        } else {
            f.tree.createFile("mmc/mmca1/" + name, "backslash");
            f.tree.createFile("mmc/mmca1/" + twin, "line feed");
            s.button(0).button(0);
            f.arc.packHere(f.card, name, Archives::TarGz);
            archive = f.card + '/' + name + ".tar.gz";
        }
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QVERIFY2(!s.messages().last().startsWith("Failed"), qPrintable(s.messages().last()));
        // With this quoting a backslash is printed doubled and a line feed as \n, so the two names
        // give different lines: a\\nb for the right one and a\nb for the twin. trimmed() drops the
        // line end after the last member.
        const QString listing = tool("tar", {"--quoting-style=escape", "-tzf", archive}).trimmed();
        QCOMPARE(listing, folderPack ? QString("a\\\\nb/\na\\\\nb/own.txt") : QString("a\\\\nb"));
    }

    // A pack that fails leaves no new archive, and an old one it was to replace stays whole.
    void failedPackLeavesNoArchive_data()
    {
        QTest::addColumn<bool>("oldArchive");
        QTest::newRow("no archive before") << false;
        QTest::newRow("replacing an archive") << true;
    }

    void failedPackLeavesNoArchive()
    {
        QFETCH(bool, oldArchive);
        // 256k is 262144 bytes. The file takes 150000, and its archive needs about as much again
        // because random bytes do not compress, so tar runs out of room halfway. Mounting may not
        // be possible everywhere, hence the skip. It is declared before the Fixture and so
        // outlives it.
        Tmpfs fs("size=256k");
        if (!fs.mounted())
            QSKIP(qPrintable(fs.why()));
        Fixture f;
        QFile big(fs.path() + "/big.bin");
        QVERIFY(big.open(QIODevice::WriteOnly));
        // A fixed seed gives the same bytes on each run, and with them the same point of failure.
        QRandomGenerator random(7);
        QByteArray noise(150000, 0);
        for (char &c : noise)
            c = char(random.bounded(256));
        big.write(noise);
        big.close();
        if (oldArchive) {
            QFile old(fs.path() + "/big.bin.tar.gz");
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the old archive");
        }
        ModalScript s;
        // An archive already there brings one question more, ahead of the usual two dialogs.
        if (oldArchive)
            s.button(0);
        s.button(0).button(0);
        f.arc.packHere(fs.path(), "big.bin", Archives::TarGz);
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QVERIFY2(s.messages().last().startsWith("Failed: "), qPrintable(s.messages().last()));
        // Hidden files are included because the temporary archive's name begins with a dot;
        // without them a leftover would go unseen.
        QCOMPARE(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden),
                 oldArchive ? QStringList({"big.bin", "big.bin.tar.gz"}) : QStringList {"big.bin"});
        if (oldArchive)
            QCOMPARE(readBytes(fs.path() + "/big.bin.tar.gz"), QByteArray("the old archive"));
    }

    void packingTheRootIsRefused()
    {
        Fixture f;
        ModalScript s;
        // The one button closes the refusal. The compress question does not come up, as the exact
        // list of messages below confirms.
        s.folder("/").button(0);
        f.arc.packFolder(Archives::TarGz);
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QCOMPARE(s.messages(), QStringList {"Cant compress / "});
        QVERIFY(f.commands.isEmpty());
    }

    // unzip reads *, ? and [...] in the archive's own name as a pattern; unrar reads * and ?.
    void wildcardsInArchiveNames_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("decoy"); // what the name matches as a pattern
        QTest::newRow("zip [1]") << "zip"
                                 << "photos[1].zip"
                                 << "photos1.zip";
        QTest::newRow("zip * and ?") << "zip"
                                     << "a*b?.zip"
                                     << "aXbY.zip";
        QTest::newRow("rar * and ?") << "rar"
                                     << "a*b?.rar"
                                     << "aXbY.rar";
    }

    void wildcardsInArchiveNames()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, decoy);
        Fixture f;
        // Both archives unpack to pkg/readme.txt, so its contents tell which of them was read. The
        // decoy exists so that the name, taken as a pattern, really has something to match.
        f.makeArchive(kind, decoy, "the decoy");
        const QString archive = f.makeArchive(kind, name, "the tapped one");
        ModalScript s;
        s.button(0).button(0);
        QVERIFY(f.arc.unpack(archive));
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QVERIFY2(!s.messages().last().startsWith("Failed"), qPrintable(s.messages().last()));
        QCOMPARE(readBytes(f.card + "/pkg/readme.txt"), QByteArray("the tapped one"));
        // Only the two archives and the fixture's script x may be in the card. Anything put there
        // to get round the pattern must be gone again, and hidden files and dangling links are
        // listed too so that none can hide.
        QStringList files {name, decoy, "x"};
        files.sort();
        QCOMPARE(QDir(f.card).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                 files);
    }

    // The names the link check reads from the tools are the members' exact names, whatever
    // bytes they hold.
    void listingGivesExactNames_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("tar") << int(ArchiveMembers::Tar);
        QTest::newRow("zip") << int(ArchiveMembers::Zip);
        QTest::newRow("rar") << int(ArchiveMembers::Rar);
    }

    void listingGivesExactNames()
    {
        QFETCH(int, kind);
        Fixture f;
        // Kept as bytes, because "e\xff" further down is not valid UTF-8. FileName turns each name
        // into text and back where a QString is needed.
        QList<QByteArray> names {"tab\there", "plain"};
        if (kind != ArchiveMembers::Zip)
            names << "c\nd"; // zip's listing is a line a name
        // RAR keeps names as text, not bytes, and takes "\\" for the folder separator.
        if (kind != ArchiveMembers::Rar)
            names << "a\\nb"
                  << "e\xff";
        const QString work = f.tree.createDir("work");
        const QString archive = f.card + "/names."
            + QString(kind == ArchiveMembers::Tar       ? "tar.gz"
                          : kind == ArchiveMembers::Zip ? "zip"
                                                        : "rar");
        Rar4Writer rar;
        // The arguments are bytes for the same reason as the names. With --no-unquote tar takes
        // the backslash in a\nb as it stands.
        QList<QByteArray> argv {kind == ArchiveMembers::Zip ? "zip" : "tar"};
        argv << (kind == ArchiveMembers::Zip
                     ? QList<QByteArray> {"-q", FileName::encode(archive)}
                     : QList<QByteArray> {"--no-unquote", "-C", QFile::encodeName(work), "-czf",
                                          FileName::encode(archive)});
        for (const QByteArray &n : names) {
            QFile file;
            QVERIFY(Fs::open(file, work + '/' + FileName::decode(n), QIODevice::WriteOnly));
            file.write("x");
            file.close();
            // The writer is filled for each kind, but its archive is written only for rar.
            rar.addFile(FileName::decode(n), "x");
            argv << n;
        }
        if (kind == ArchiveMembers::Rar) {
            rar.write(archive);
        } else {
            // The current folder belongs to the whole process, so it is changed just for the tool
            // and then set back. zip finds its members through it, since it is given no folder of
            // its own as tar is with -C.
            const QString cwd = QDir::currentPath();
            QDir::setCurrent(work);
            QCOMPARE(runTool(argv) == "<failed>", false);
            QDir::setCurrent(cwd);
        }
        QByteArray listing;
        QVERIFY(
            Shell::run(ArchiveMembers::listCommand(ArchiveMembers::Kind(kind), archive), &listing)
                .ok());
        QStringList expected;
        for (const QByteArray &n : names)
            expected << FileName::decode(n);
        // Looked up name by name and not compared as a list, since parse() may return more
        // readings than there are members.
        const QStringList got = ArchiveMembers::parse(ArchiveMembers::Kind(kind), listing);
        // unzip shows a control character as "^I": both readings are checked.
        for (const QString &name : expected)
            QVERIFY2(got.contains(name), qPrintable(got.join('|')));
    }

    // One archive leaves a link l -> elsewhere, a second one's l/x would go through it; or
    // the archive itself makes the link first. Nothing is written outside the folder.
    void linkOutOfTheFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>(
            "link"); // "standing": in the folder already; "made": by the archive
        QTest::addColumn<bool>("outside");
        // rar has no row with a link made by the archive, as Rar4Writer writes files and folders
        // only. That leaves three rows with a standing link, two with a made one and the harmless
        // one below.
        for (const char *kind : {"tar", "zip", "rar"}) {
            QTest::addRow("%s, a link standing in the folder", kind) << kind << "standing" << true;
            if (QString(kind) != "rar")
                QTest::addRow("%s, a link the archive makes", kind) << kind << "made" << true;
        }
        QTest::newRow("tar, a link to a folder inside") << "tar"
                                                        << "standing" << false;
    }

    void linkOutOfTheFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, link);
        QFETCH(bool, outside);
        Fixture f;
        const QString elsewhere = f.tree.createDir("elsewhere");
        // The harmless case points to a folder inside the card, so writing through the link stays
        // within the destination.
        const QString target = outside ? elsewhere : f.tree.createDir("mmc/mmca1/sub");
        const QString work = f.tree.createDir("work");
        const QString archive = f.card + "/two." + (kind == "tar" ? QString("tar.gz") : kind);
        if (link == "standing")
            QVERIFY(QFile::link(target, f.card + "/l"));
        if (kind == "rar") {
            Rar4Writer w;
            w.addFile("l/x", "through");
            w.write(archive);
        } else if (link == "standing") {
            // Here l is a true folder in the archive, holding x. The danger comes from the link of
            // the same name that already stands in the card.
            f.tree.createFile("work/l/x", "through");
            if (kind == "zip")
                tool("zip", {"-qr", archive, "l"}, work);
            else
                tool("tar", {"czf", archive, "l"}, work);
        } else {
            // The link first, then a member through it, from two folders.
            QVERIFY(QFile::link(elsewhere, work + "/l"));
            // A single folder cannot hold l both as a link and as a folder, so the members come
            // from two. The second call adds to the archive the first one made, which puts the
            // link ahead of l/x.
            const QString second = f.tree.createDir("work2");
            f.tree.createFile("work2/l/x", "through");
            if (kind == "zip") {
                // --symlinks stores the link itself; without it zip would follow the link and
                // store what it points to.
                tool("zip", {"-q", "--symlinks", archive, "l"}, work);
                tool("zip", {"-q", archive, "l/x"}, second);
            } else {
                // tar can append only to an archive that is not compressed, so gzip comes as a
                // last step of its own.
                const QString plain = f.tree.path("two.tar");
                tool("tar", {"cf", plain, "l"}, work);
                tool("tar", {"rf", plain, "l/x"}, second);
                tool("sh", {"-c", "gzip -c '" + plain + "' > '" + archive + "'"});
            }
        }
        ModalScript s;
        // The second answer closes either notice: the refusal when the link leads outside, or the
        // success when it stays inside.
        s.button(0).button(0);
        QVERIFY(f.arc.unpack(archive));
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        // The one result that matters in all rows: x must not exist behind the link.
        QVERIFY(!QFileInfo::exists(elsewhere + "/x"));
        if (outside) {
            QCOMPARE(s.messages().last(),
                     "Failed: [l/x] would be written outside " + f.card + " through a link");
            // Only the listing ran.
            QCOMPARE(f.commands.size(), 1);
        } else {
            // tar may put a folder in the link's place: either way x stays in the folder.
            QVERIFY2(!s.messages().last().startsWith("Failed"), qPrintable(s.messages().last()));
            QCOMPARE(readBytes(f.card + "/l/x"), QByteArray("through"));
        }
    }

    // Each command's exact line through the recorder, run for real with names the shell
    // must hand on untouched.
    void exactCommandLines_data()
    {
        QTest::addColumn<QString>("what");
        for (const char *w : {"unrar", "unzip", "untar here", "untar other", "pack here",
                              "pack folder here", "pack folder other"})
            QTest::newRow(w) << w;
    }

    void exactCommandLines()
    {
        QFETCH(QString, what);
        Fixture f;
        // The destination has a blank, a dollar sign and a semicolon, so its quoting is put to the
        // test along with that of the archive's name.
        const QString dest = f.tree.createDir(QStringLiteral("diska/to $x;y"));
        const QString app = f.tree.appDir();
        using Shell::word;
        ModalScript s;
        QString expected;
        QString listing;
        QString result;
        if (what == QLatin1String("unrar") || what == QLatin1String("unzip")
            || what.startsWith(QLatin1String("untar"))) {
            // Cutting two letters turns "unrar" into rar and "unzip" into zip, which serve as both
            // kind and extension. The tar archives are named .tgz.
            const QString kind = what.startsWith(QLatin1String("untar")) ? "tar" : what.mid(2);
            const QString ext = kind == QLatin1String("tar") ? "tgz" : kind;
            const QString name = nastyName + QLatin1Char('.') + ext;
            const QString archive = f.makeArchive(kind, name);
            const bool other = what == QLatin1String("untar other");
            s.button(other ? 2 : 0);
            if (other)
                s.folder(dest);
            s.button(0);
            f.arc.unpack(archive);
            // -o+ overwrites without asking and -p- asks for no password, so the command does not
            // stop to wait for input. The destination is a plain last word here, while unzip and
            // tar take it after an option.
            if (kind == QLatin1String("rar")) {
                listing = word(app + "/unrar") + " lb " + word(archive);
                expected = word(app + "/unrar") + " x -t -o+ -p- -kb " + word(archive) + ' '
                    + word(f.card);
            } else if (kind == QLatin1String("zip")) {
                listing = word(app + "/unzip") + " -Z1 " + word(archive);
                expected = word(app + "/unzip") + " -o " + word(archive) + " -d " + word(f.card);
            } else {
                // The members are listed with escaped names so that one holding a line feed stays
                // on one line. In place, the destination is the card's path with a final slash;
                // with Other it is the picked path as it stands.
                listing = "/bin/tar --quoting-style=escape -tf " + word(archive);
                expected
                    = "/bin/tar zxvf " + word(archive) + " -C " + word(other ? dest : f.card + '/');
            }
            result = (other ? dest : f.card) + "/pkg/readme.txt";
        } else if (what == QLatin1String("pack here")) {
            f.tree.createFile("mmc/mmca1/" + nastyName, "data");
            s.button(0).button(0);
            f.arc.packHere(f.card, nastyName, Archives::Mtf);
            result = f.card + '/' + nastyName + ".mtf";
            // Six characters of the temporary name change from run to run, so it is read back from
            // the command that ran. packedAs() checks its form, and the rest of the line can then
            // be compared exactly.
            const QString temp = packedAs(f.commands.value(0), result);
            expected = "/bin/tar -C " + word(f.card + '/') + " -czf " + word(temp)
                + " --no-unquote " + word(nastyName) + movedInto(temp, result);
        } else {
            const QString folder = f.tree.createDir("mmc/mmca1/" + nastyName);
            const bool other = what == QLatin1String("pack folder other");
            s.folder(folder).button(other ? 2 : 0);
            if (other)
                s.folder(dest);
            s.button(0);
            f.arc.packFolder(Archives::Mpkg);
            result = other ? dest + '/' + nastyName + ".mpkg" : folder + ".mpkg";
            const QString temp = packedAs(f.commands.value(0), result);
            // With Other tar changes to the card by its own path. In place it reaches the same
            // folder by going up from the packed one, and is called as plain tar. In both the
            // folder is named with a final slash.
            if (other)
                expected = "/bin/tar czvf " + word(temp) + " -C " + word(f.card) + " --no-unquote "
                    + word(nastyName + '/') + movedInto(temp, result);
            else
                expected = "tar -C " + word(folder + "/../") + " -czf " + word(temp)
                    + " --no-unquote " + word(nastyName + '/') + movedInto(temp, result);
        }
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        // Unpacking runs two commands, the look at the members first; packing runs a single one.
        const QStringList lines
            = listing.isEmpty() ? QStringList {expected} : QStringList {listing, expected};
        QCOMPARE(f.commands, lines);
        QVERIFY2(!s.messages().last().startsWith(QLatin1String("Failed")),
                 qPrintable(s.messages().last()));
        // The lines were also run, so the file must be where they say. This catches a line that
        // compares equal but that the shell reads differently.
        QVERIFY2(QFileInfo::exists(result), qPrintable(result));
        QVERIFY(!f.marked());
    }

    void typeExtensions()
    {
        QCOMPARE(Archives::typeExtension(1), QStringLiteral("mpkg"));
        QCOMPARE(Archives::typeExtension(2), QStringLiteral("mtf"));
        QCOMPARE(Archives::typeExtension(0), QStringLiteral("tar.gz"));
        // An unknown number falls back to the same extension as 0.
        QCOMPARE(Archives::typeExtension(7), QStringLiteral("tar.gz"));
    }

    // The archive commands from the main window: a tap, the file, item and main menus.
    void fromTheWindow_data()
    {
        // The rows for zip, rar and tgz taps expect the unpacked folder pkg, those for packing the
        // new archive. The item texts carry the menus' own trailing blanks.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("menu"); // "" for a tap on the row
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("appears"); // new row of the card after the command
        QTest::newRow("tap on zip") << "pack.zip"
                                    << ""
                                    << ""
                                    << "pkg";
        QTest::newRow("tap on rar") << "pack.rar"
                                    << ""
                                    << ""
                                    << "pkg";
        QTest::newRow("tap on tgz") << "pack.tgz"
                                    << ""
                                    << ""
                                    << "pkg";
        QTest::newRow("file menu Extract") << "pack.rar"
                                           << "file_menu"
                                           << "Extract "
                                           << "pkg";
        QTest::newRow("main menu Extract") << "pack.tgz"
                                           << "main_menu"
                                           << "Extract "
                                           << "pkg";
        QTest::newRow("file menu Tar") << "music"
                                       << "file_menu"
                                       << "*.Tar  "
                                       << "music.tar.gz";
        QTest::newRow("file menu Mtf") << "music"
                                       << "file_menu"
                                       << "*.Mtf  "
                                       << "music.mtf";
        QTest::newRow("file menu Mpkg") << "music"
                                        << "file_menu"
                                        << "*.Mpkg  "
                                        << "music.mpkg";
        QTest::newRow("item menu Comp") << "music"
                                        << "item_menu"
                                        << "Comp "
                                        << "music.tar.gz";
        QTest::newRow("Compress, Mtf") << "music"
                                       << "compress_menu"
                                       << "*.Mtf  "
                                       << "music.mtf";
    }

    void fromTheWindow()
    {
        QFETCH(QString, row);
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QString, appears);
        Fixture f;
        // The fixture's script would otherwise be one more row of the card. It has to go before
        // the window is made and reads the folder.
        QFile::remove(f.card + QStringLiteral("/x"));
        f.tree.createFile(QStringLiteral("mmc/mmca1/music/song.mp3"), "la");
        // "pack." has five characters, so mid(5) is the extension: pack.tgz gives tgz, which is
        // made by tar, while zip and rar name their kind directly.
        if (row.startsWith(QLatin1String("pack.")))
            f.makeArchive(row.mid(5) == QLatin1String("tgz") ? QStringLiteral("tar") : row.mid(5),
                          row);
        f.tree.writeSystemTxt();
        ModalScript s;
        // The Compress menu does not use the current row but asks for a folder, so its picker
        // comes before the question and the notice.
        if (menu == QLatin1String("compress_menu"))
            s.folder(f.card + QStringLiteral("/music"));
        s.button(0).button(0);
        My_Widget w;
        w.listBox()->setCurrentItem(int(w.listBox()->names().indexOf(row)));
        if (menu.isEmpty()) {
            w.itemClicked(w.listBox()->item(w.listBox()->currentItem()));
        } else {
            w.isOpen();
            QVERIFY(FmTest::choose(w, qPrintable(menu), item));
        }
        QVERIFY2(s.done(), qPrintable(s.problems().join('\n')));
        QVERIFY(!s.messages().last().startsWith(QLatin1String("Failed")));
        QCOMPARE(w.currentPath(), f.card);
        // The new name has to be in the window's own list, not just on the disk, so this also
        // covers the listing after the command.
        QVERIFY2(w.listBox()->names().contains(appears),
                 qPrintable(w.listBox()->names().join(',')));
    }

    // The real three-way box: "Other    ", then the real picker, then the real notice.
    void realThreeWayQuestion()
    {
        Fixture f;
        const QString archive
            = f.makeArchive(QStringLiteral("tar"), QStringLiteral("songs.tar.gz"));
        const QString dest = f.tree.createDir(QStringLiteral("diska/out"));
        QStringList shown;
        QStringList buttons;
        // No script is set up here, so real dialogs open. The driver has to exist before unpack()
        // is called, because that call does not return until the last dialog is closed. A failing
        // QVERIFY in an action leaves that action only, so the outcome is compared again
        // afterwards.
        ModalDriver driver({
            [&](QWidget *box) {
                shown << box->findChild<QLabel *>(QStringLiteral("ZMessageBox_text"))->text();
                for (auto *b : box->findChildren<QPushButton *>())
                    buttons << b->text();
                // The box must fit a screen of 240 by 320 even with three buttons and a long path
                // in its text.
                QVERIFY(box->width() <= 240 && box->height() <= 320);
                QVERIFY(ModalDriver::press(box, QStringLiteral("Other    ")));
            },
            [&](QWidget *picker) {
                auto *view = picker->findChild<DirectoryView *>();
                QVERIFY(view);
                // The picker is set to the destination directly and then confirmed through its
                // button, found here by object name and not by text.
                view->setDir(dest);
                QVERIFY(ModalDriver::press(picker, QStringLiteral("SelectFolder")));
            },
            [&](QWidget *notice) {
                shown << notice->findChild<QLabel *>(QStringLiteral("ZMessageBox_text"))->text();
                QVERIFY(ModalDriver::press(notice, QStringLiteral("OK   ")));
            },
        });
        f.arc.unpack(archive);
        // Three dialogs in this order: question, picker, notice. A smaller number means that one
        // did not come up.
        QCOMPARE(driver.handled(), 3);
        QCOMPARE(buttons, (QStringList {"OK   ", "Cancel", "Other    "}));
        QCOMPARE(shown,
                 (QStringList {"Extract file " + archive + " to currnt dir", "Extract done! "}));
        QCOMPARE(readBytes(dest + QStringLiteral("/pkg/readme.txt")), QByteArray("inside"));
        // The destination is listed first, then the archive's own folder, as with the scripted
        // answers in unpack().
        QCOMPARE(f.listed, (QStringList {dest, f.card}));
    }
    void screenshots()
    {
        // Runs only on demand; a normal run reports it as skipped.
        if (qEnvironmentVariableIsEmpty("TARNEL_SCREENSHOT_DIR"))
            QSKIP("set TARNEL_SCREENSHOT_DIR to take the screenshots");
        Fixture f;
        QFile::remove(f.card + QStringLiteral("/x"));
        for (const char *d : {"Music", "Pictures", "Documents"})
            f.tree.createDir(QStringLiteral("mmc/mmca1/") + QLatin1String(d));
        f.makeArchive(QStringLiteral("tar"), QStringLiteral("backup.tar.gz"));
        f.tree.writeSystemTxt();
        // With no handler set the real dialogs come up, which is what the pictures need.
        ModalSeam::clear();
        My_Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.listBox()->setCurrentItem(int(w.listBox()->names().indexOf("backup.tar.gz")));
        QString question, picker;
        // Each picture is taken while its dialog is still open, after a short wait in which it can
        // be painted. Both dialogs are then cancelled, so nothing is unpacked or packed.
        ModalDriver driver({
            [&](QWidget *box) {
                QTest::qWait(30);
                question = savePhoneScreen(QStringLiteral("question3"));
                QVERIFY(ModalDriver::press(box, QStringLiteral("Cancel")));
            },
            [&](QWidget *dialog) {
                QTest::qWait(30);
                picker = savePhoneScreen(QStringLiteral("picker"));
                QVERIFY(ModalDriver::press(dialog, QStringLiteral("Cancel")));
            },
        });
        w.itemClicked(w.listBox()->item(w.listBox()->currentItem()));
        QVERIFY(FmTest::choose(w, "compress_menu", QStringLiteral("*.Tar  ")));
        QCOMPARE(driver.handled(), 2);
        // The names are filled in by the actions, so an empty one means that its dialog was not
        // reached or its picture not saved.
        QVERIFY(!question.isEmpty() && !picker.isEmpty());
    }
};

TARNEL_TEST_MAIN(TestArchives)
#include "tst_archives.moc"
