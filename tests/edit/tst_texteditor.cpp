#include "filebrowser.h"
#include "filedialog.h"
#include "filename.h"
#include "fs.h"
#include "fulldisk.h"
#include "modaldriver.h"
#include "modalseam.h"
#include "phonescreen.h"
#include "phonetree.h"
#include "qpopupmenu.h"
#include "settings.h"
#include "tarneltest.h"
#include "testbytes.h"
#include "texteditor.h"
#include "userinput.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTextCodec>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Chinese = QString::fromUtf8("中文文本：你好，世界！\n第二行 second line\n");
const QString ChangesQuestion = QStringLiteral("FileHas Change.Save changes?");
const QString ReplaceQuestion = QStringLiteral("FileExist.Replace?    ");
const QString LossQuestion = QStringLiteral("Some chars will be lost in this code.Save anyway?");

// Types text as key presses, also characters beyond Latin-1 (as an input method sends them).
void type(QWidget *widget, const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClicks(widget, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Answers the dialogs through the seam: timed notices go by at once, the other dialogs
// take the scripted answers in order. Unscripted ones count as closed.
void script(QList<ModalAnswer> answers = {})
{
    auto queue = std::make_shared<QList<ModalAnswer>>(std::move(answers));
    ModalSeam::setHandler([queue](const ModalRequest &request) {
        if (request.kind == QLatin1String("timer"))
            return ModalAnswer {0, {}};
        if (queue->isEmpty()) {
            qWarning("unscripted %s: %s", qPrintable(request.kind), qPrintable(request.text));
            return ModalAnswer {-1, QString()};
        }
        return queue->takeFirst();
    });
}

ModalAnswer button(int index)
{
    return {index, {}};
}

ModalAnswer chooseFile(const QString &path)
{
    return {0, path};
}

// What was shown, as "kind: text".
QStringList asked()
{
    QStringList shown;
    for (const ModalRequest &r : ModalSeam::asked())
        shown << r.kind + QStringLiteral(": ") + r.text;
    return shown;
}

QString timer(const QString &text)
{
    return QStringLiteral("timer: ") + text;
}

QString message(const QString &text)
{
    return QStringLiteral("message: ") + text;
}

// The editor of one test and its parts, found as a user sees them.
struct Editor {
    explicit Editor(bool show = true)
        : window(new TextEditor(true)),
          edit(window->findChild<ZMultiLineEdit *>(QStringLiteral("edit"))),
          mainMenu(window->findChild<QPopupMenu *>(QStringLiteral("mainMenu"))),
          codeMenu(window->findChild<QPopupMenu *>(QStringLiteral("codeMenu"))),
          saveKey(window->findChild<ZPushButton *>(QStringLiteral("CST_Mid")))
    {
        if (show) {
            window->show();
            if (!QTest::qWaitForWindowExposed(window))
                qWarning("editor not exposed");
        }
    }
    ~Editor() { delete window; }

    static int idOf(QPopupMenu *menu, const QString &text)
    {
        for (int i = 0; i < menu->count(); ++i) {
            if (menu->text(menu->idAt(i)) == text)
                return menu->idAt(i);
        }
        return -1;
    }
    void choose(const QString &text)
    {
        QPopupMenu *menu = idOf(mainMenu, text) >= 0 ? mainMenu : codeMenu;
        const int id = idOf(menu, text);
        QVERIFY2(id >= 0, qPrintable(text));
        menu->actionFor(id)->trigger();
    }
    bool checked(const QString &text) const
    {
        QPopupMenu *menu = idOf(mainMenu, text) >= 0 ? mainMenu : codeMenu;
        return menu->isItemChecked(idOf(menu, text));
    }
    QStringList checkedCodes() const
    {
        QStringList on;
        for (int i = 0; i < codeMenu->count(); ++i) {
            if (codeMenu->isItemChecked(codeMenu->idAt(i)))
                on << codeMenu->text(codeMenu->idAt(i));
        }
        return on;
    }
    QString text() const { return edit->toPlainText(); }
    void typeAtEnd(const QString &typed)
    {
        edit->moveCursor(QTextCursor::End);
        type(edit, typed);
    }

    TextEditor *window;
    ZMultiLineEdit *edit;
    QPopupMenu *mainMenu;
    QPopupMenu *codeMenu;
    ZPushButton *saveKey;
};

// A phone tree whose system.txt hands Edit the file "diska/text.txt" with these bytes.
struct Fixture {
    Fixture(const QByteArray &bytes, QList<QPair<QString, QString>> values = {})
    {
        file = tree.createFile(QStringLiteral("diska/text.txt"), bytes);
        values.prepend({QStringLiteral("TXTFile"), file});
        tree.writeSystemTxt(values);
    }
    QString setting(const QString &key) const
    {
        for (const QByteArray &line : tree.readAppFile(QStringLiteral("system.txt")).split('\n')) {
            const QString text = QString::fromUtf8(line).trimmed();
            if (text.startsWith(key + QStringLiteral("::")))
                return text.mid(key.size() + 2);
        }
        return QStringLiteral("<none>");
    }

    PhoneTree tree;
    QString file;
};

// Runs a block as an ordinary user when the test runs as root, so that permissions count:
// the phone tree and system.txt are opened to others meanwhile, the file given is not.
class AsOrdinaryUser {
public:
    AsOrdinaryUser(const PhoneTree &tree, const QString &privateFile)
    {
        if (geteuid() != 0)
            return;
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther;
        for (const QString &dir : {QFileInfo(tree.appDir()).path(), tree.appDir(), tree.root(),
                                   QFileInfo(privateFile).path()})
            QFile::setPermissions(dir, open);
        QFile::setPermissions(tree.appDir() + QStringLiteral("/system.txt"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QFile::setPermissions(privateFile, QFile::ReadOwner | QFile::WriteOwner);
        // The group too: root's group would otherwise grant what the file's group is given.
        m_switched = setegid(65534) == 0 && seteuid(65534) == 0;
    }
    ~AsOrdinaryUser()
    {
        if (m_switched && (seteuid(0) != 0 || setegid(0) != 0))
            qFatal("cannot become root again");
    }
    bool switched() const { return m_switched; }

private:
    bool m_switched = false;
};

} // namespace

class TestTextEditor : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ModalSeam::clear(); }

    void menusAndWindow()
    {
        Fixture f(iconv(Chinese, "GBK"));
        script();
        Editor e;
        QStringList texts;
        for (int i = 0; i < e.mainMenu->count(); ++i)
            texts << e.mainMenu->text(e.mainMenu->idAt(i));
        QCOMPARE(texts,
                 QStringList({"About   ", "", "Code  ", "", "Word wrap ", "Save file", "Save as  ",
                              "Fullscreen"}));
        texts.clear();
        for (int i = 0; i < e.codeMenu->count(); ++i)
            texts << e.codeMenu->text(e.codeMenu->idAt(i));
        QCOMPARE(texts,
                 QStringList({"ISO 8859-1", "Sim Chi /GBK", "Trad Chi/Big5", "Unicode/UTF-8",
                              "Unicode/UTF-16"}));
        QCOMPARE(e.saveKey->text(), QStringLiteral("Save"));
        QCOMPARE(e.window->geometry(), QRect(0, 33, 240, 287));
        QVERIFY(!e.checked(QStringLiteral("Fullscreen")));
        // The text fills the window above the soft keys.
        QCOMPARE(e.edit->width(), 240);
        QVERIFY(e.edit->height() >= 287 - 30);
        QCOMPARE(e.text(), Chinese);
        QCOMPARE(e.edit->textCursor().position(), 0);
        QVERIFY(asked().isEmpty());
    }

    void softKeyKeys_data() { UserInput::addSoftKeyRows(); }

    // The soft-key keys, typed while the text has the focus: the left one opens the menu,
    // the middle one saves, the right one closes the editor. The text does not change.
    void softKeyKeys()
    {
        QFETCH(int, key);
        QFETCH(int, softKey);
        const QString does = QStringList {"menu", "save", "close"}.at(softKey);
        Fixture f("one\n");
        script();
        Editor e;
        e.edit->setFocus();
        e.edit->moveCursor(QTextCursor::End);
        if (does == QLatin1String("save")) {
            UserInput::key(Qt::Key_Z, e.window);
            QCOMPARE(e.text(), QStringLiteral("one\nz"));
        }
        UserInput::key(Qt::Key(key), e.window);
        if (does == QLatin1String("menu")) {
            QTRY_VERIFY(e.mainMenu->isVisible());
            UserInput::key(Qt::Key_Escape, e.window);
            QTRY_VERIFY(!e.mainMenu->isVisible());
            QVERIFY(e.window->isVisible());
        } else if (does == QLatin1String("save")) {
            QTRY_COMPARE(asked(), QStringList {timer("Save success ")});
            QCOMPARE(readBytes(f.file), QByteArray("one\nz"));
        } else {
            QTRY_VERIFY(!e.window->isVisible());
        }
        QCOMPARE(e.text(),
                 does == QLatin1String("save") ? QStringLiteral("one\nz")
                                               : QStringLiteral("one\n"));
    }

    void startEncoding_data()
    {
        QTest::addColumn<QString>("codec"); // "<none>": no Codec line at all
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("mib");
        const QString traditional = QString::fromUtf8("繁體中文測試");
        QTest::newRow("3 is Big5")
            << "3" << iconv(traditional, "BIG5") << traditional << "Trad Chi/Big5" << 2026;
        QTest::newRow("9 is GBK") << "9" << iconv(Chinese, "GBK") << Chinese << "Sim Chi /GBK"
                                  << 113;
        QTest::newRow("empty is GBK")
            << "" << iconv(Chinese, "GBK") << Chinese << "Sim Chi /GBK" << 113;
        QTest::newRow("missing is GBK")
            << "<none>" << iconv(Chinese, "GBK") << Chinese << "Sim Chi /GBK" << 113;
        QTest::newRow("1 is ISO 8859-1")
            << "1" << QByteArray("caf\xe9") << QString::fromUtf8("café") << "ISO 8859-1" << 4;
    }
    void startEncoding()
    {
        QFETCH(QString, codec);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, item);
        QFETCH(int, mib);
        Fixture f(bytes, {{QStringLiteral("Codec"), codec}});
        if (codec == QLatin1String("<none>")) {
            QByteArray lines = f.tree.readAppFile(QStringLiteral("system.txt"));
            lines.replace("Codec::<none>\r\n", "");
            f.tree.writeAppFile(QStringLiteral("system.txt"), lines);
        }
        script();
        Editor e;
        QCOMPARE(e.text(), text);
        QCOMPARE(e.checkedCodes(), QStringList({item}));
        QCOMPARE(F_codec->mibEnum(), mib);
        QCOMPARE(f.setting(QStringLiteral("Codec")), codec); // reading stores nothing
    }

    // Each encoding: the text iconv wrote is shown, and an edit is saved in that encoding.
    void encodingRoundTrip_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("readName");
        QTest::addColumn<QByteArray>("writtenName");
        QTest::addColumn<QByteArray>("mark");
        QTest::newRow("ISO 8859-1")
            << "1" << QString::fromUtf8("Déjà vu\nÿ ± ß\n") << QByteArray("ISO-8859-1")
            << QByteArray("ISO-8859-1") << QByteArray();
        QTest::newRow("GBK") << "2" << Chinese << QByteArray("GBK") << QByteArray("GBK")
                             << QByteArray();
        QTest::newRow("Big5") << "3" << QString::fromUtf8("繁體中文\n臺灣\n") << QByteArray("BIG5")
                              << QByteArray("BIG5") << QByteArray();
        QTest::newRow("UTF-8") << "4" << QString::fromUtf8("Grüße 中文 😀\n") << QByteArray("UTF-8")
                               << QByteArray("UTF-8") << QByteArray();
        // A UTF-16 file keeps its byte order and its mark or its lack of one.
        QTest::newRow("UTF-16 big-endian")
            << "5" << QString::fromUtf8("中文 😀 abc\n") << QByteArray("UTF-16BE")
            << QByteArray("UTF-16BE") << QByteArray("\xFE\xFF");
        QTest::newRow("UTF-16 little-endian")
            << "5" << QString::fromUtf8("中文 😀 abc\n") << QByteArray("UTF-16LE")
            << QByteArray("UTF-16LE") << QByteArray("\xFF\xFE");
        QTest::newRow("UTF-16 without mark")
            << "5" << QString::fromUtf8("中文 😀 abc\n") << QByteArray("UTF-16LE")
            << QByteArray("UTF-16LE") << QByteArray();
    }
    void encodingRoundTrip()
    {
        QFETCH(QString, codec);
        QFETCH(QString, text);
        QFETCH(QByteArray, readName);
        QFETCH(QByteArray, writtenName);
        QFETCH(QByteArray, mark);
        Fixture f(mark + iconv(text, readName.constData()), {{QStringLiteral("Codec"), codec}});
        script();
        Editor e;
        QCOMPARE(e.text(), text);
        QVERIFY(!e.edit->edited());
        const QString typed
            = codec == QLatin1String("1") ? QStringLiteral("é!") : QString::fromUtf8("中!");
        e.typeAtEnd(typed);
        QVERIFY(e.edit->edited());
        QTest::mouseClick(e.saveKey, Qt::LeftButton);
        QCOMPARE(readBytes(f.file).toHex(' '),
                 (mark + iconv(text + typed, writtenName.constData())).toHex(' '));
        QVERIFY(!e.edit->edited());
        QCOMPARE(asked(), QStringList({timer(QStringLiteral("Save success "))}));
        QCOMPARE(ModalSeam::asked().last().icon, QStringLiteral("Dialog_Complete.gif"));
    }

    // A CR LF file keeps its line ends, and a UTF-8 file its byte-order mark.
    void layoutKept_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("GBK, CR LF") << "2" << iconv(QString::fromUtf8("一\r\n二\r\n"), "GBK")
                                    << iconv(QString::fromUtf8("X一\r\n二\r\n"), "GBK");
        QTest::newRow("UTF-8 mark")
            << "4" << QByteArray("\xEF\xBB\xBFone\ntwo") << QByteArray("\xEF\xBB\xBFXone\ntwo");
    }
    void layoutKept()
    {
        QFETCH(QString, codec);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        Fixture f(bytes, {{QStringLiteral("Codec"), codec}});
        script();
        Editor e;
        QTest::keyClicks(e.edit, QStringLiteral("X"));
        e.choose(QStringLiteral("Save file"));
        QCOMPARE(readBytes(f.file).toHex(' '), expected.toHex(' '));
    }

    // The changed mark: clear after a read, set by typing, clear after a save; closing then
    // asks nothing.
    void changedMark()
    {
        Fixture f(iconv(Chinese, "GBK"));
        script();
        Editor e;
        QVERIFY(!e.edit->edited());
        QTest::keyClicks(e.edit, QStringLiteral("a"));
        QVERIFY(e.edit->edited());
        e.choose(QStringLiteral("Save file"));
        QVERIFY(!e.edit->edited());
        QCOMPARE(readBytes(f.file), iconv(QStringLiteral("a") + Chinese, "GBK"));
        QVERIFY(e.window->close());
        QCOMPARE(asked(), QStringList({timer(QStringLiteral("Save success "))}));
    }

    void closeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        QTest::newRow("Save") << 0 << true << true;
        QTest::newRow("Discard") << 1 << true << false;
        QTest::newRow("Cancel") << 2 << false << false;
        QTest::newRow("closed box") << -1 << false << false;
    }
    void closeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        const QByteArray old = iconv(Chinese, "GBK");
        Fixture f(old);
        script({button(answer)});
        Editor e;
        QTest::keyClicks(e.edit, QStringLiteral("b"));
        QCOMPARE(e.window->close(), closed);
        QCOMPARE(e.window->isVisible(), !closed);
        QCOMPARE(readBytes(f.file), written ? iconv(QStringLiteral("b") + Chinese, "GBK") : old);
        const ModalRequest &question = ModalSeam::asked().first();
        QCOMPARE(question.text, ChangesQuestion);
        QCOMPARE(question.icon, QStringLiteral("Dialog_Waiting.gif"));
        QCOMPARE(question.buttons, QStringList({"Save", "Discard", "Cancel"}));
        // One press of the centre key keeps the text.
        QCOMPARE(question.defaultButton, 2);
    }

    // Closing a text that has no file yet: "Save", then Back in the save dialog. Nothing was
    // saved, so the window stays with the text; the next close asks again.
    void cancelledSaveDialogKeepsTheWindow()
    {
        PhoneTree tree;
        tree.writeSystemTxt({{QStringLiteral("TXTFile"), QString()}});
        script({button(0), chooseFile(QString()), button(2)});
        Editor e;
        QTest::keyClicks(e.edit, QStringLiteral("draft"));
        QVERIFY(!e.window->close());
        QVERIFY(e.window->isVisible());
        QCOMPARE(e.text(), QStringLiteral("draft"));
        QVERIFY(e.edit->edited());
        QVERIFY(!e.window->close());
        QCOMPARE(asked(),
                 QStringList({timer(QStringLiteral("Fail to open ")), message(ChangesQuestion),
                              QStringLiteral("savefile: Save"), message(ChangesQuestion)}));
    }

    // A file that exists but was not read is replaced by "Save file" only after the replace
    // question; Cancel leaves it as it is.
    void unreadFileIsNotReplacedBlindly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("dangling link") << "link";
        QTest::newRow("unreadable") << "unreadable";
    }
    void unreadFileIsNotReplacedBlindly()
    {
        QFETCH(QString, kind);
        PhoneTree tree;
        const QString path = tree.path("diska/text.txt");
        if (kind == QLatin1String("fifo"))
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(tree.path("diska/gone.txt"), path));
        else
            tree.createFile(QStringLiteral("diska/text.txt"), "secret");
        tree.writeSystemTxt({{QStringLiteral("TXTFile"), path}});
        script({button(1)});
        std::unique_ptr<Editor> e;
        if (kind == QLatin1String("unreadable")) {
            // The owner may read it; the user running Edit may not.
            AsOrdinaryUser user(tree, path);
            if (geteuid() == 0)
                QSKIP("cannot drop root rights to make a file unreadable");
            e = std::make_unique<Editor>();
        } else {
            e = std::make_unique<Editor>();
        }
        QCOMPARE(asked(), QStringList({timer(QStringLiteral("Fail to open "))}));
        type(e->edit, QStringLiteral("typed"));
        e->choose(QStringLiteral("Save file"));
        QCOMPARE(asked().mid(1), QStringList({message(ReplaceQuestion)}));
        QCOMPARE(ModalSeam::asked().at(1).defaultButton, 1);
        QCOMPARE(Fs::kind(path),
                 kind == QLatin1String("fifo")       ? Fs::Kind::Other
                     : kind == QLatin1String("link") ? Fs::Kind::Missing
                                                     : Fs::Kind::File);
        if (kind == QLatin1String("unreadable"))
            QCOMPARE(readBytes(path), QByteArray("secret"));
        QVERIFY(e->edit->edited());
    }

    // TXTFile naming anything but a regular file gives "Fail to open " at once: neither a
    // wait for a FIFO's writer nor a read without end. Should Edit hang, the alarm ends it.
    void onlyRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("device") << "device";
        QTest::newRow("folder") << "folder";
    }
    void onlyRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        PhoneTree tree;
        QString path = tree.path("diska/named.txt");
        if (kind == QLatin1String("fifo"))
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else
            tree.createDir(QStringLiteral("diska/named.txt"));
        tree.writeSystemTxt({{QStringLiteral("TXTFile"), path}});
        script();
        alarm(20);
        Editor e;
        alarm(0);
        QCOMPARE(asked(), QStringList({timer(QStringLiteral("Fail to open "))}));
        QCOMPARE(e.text(), QString());
        QVERIFY(!e.edit->edited());
    }

    // A UTF-16 file read as GBK, then the encoding is switched to UTF-16.
    void encodingChange_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("answer"); // -2: no question expected
        QTest::addColumn<bool>("reread");
        QTest::newRow("unchanged") << false << -2 << true;
        QTest::newRow("changed, Cancel") << true << 2 << false;
        QTest::newRow("changed, Discard") << true << 1 << true;
    }
    void encodingChange()
    {
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(bool, reread);
        const QByteArray utf16 = QByteArray("\xFF\xFE") + iconv(Chinese, "UTF-16LE");
        Fixture f(utf16, {{QStringLiteral("Codec"), QStringLiteral("2")}});
        script(answer == -2 ? QList<ModalAnswer>() : QList<ModalAnswer> {button(answer)});
        Editor e;
        const QString garbled = e.text();
        QVERIFY(garbled != Chinese);
        if (changed)
            QTest::keyClicks(e.edit, QStringLiteral("c"));
        const QString before = e.text();
        e.choose(QStringLiteral("Unicode/UTF-16"));
        QCOMPARE(e.text(), reread ? Chinese : before);
        QCOMPARE(f.setting(QStringLiteral("Codec")), QStringLiteral("5"));
        QCOMPARE(e.checkedCodes(), QStringList({"Unicode/UTF-16"}));
        QCOMPARE(F_codec->mibEnum(), 1015);
        QCOMPARE(asked(), answer == -2 ? QStringList() : QStringList({message(ChangesQuestion)}));
        QCOMPARE(readBytes(f.file), utf16);
        QCOMPARE(e.edit->edited(), !reread);
    }

    // "Save" to the question writes the text in the new encoding, then reads it back.
    void encodingChangeSaves()
    {
        Fixture f(iconv(Chinese, "GBK"), {{QStringLiteral("Codec"), QStringLiteral("2")}});
        script({button(0)});
        Editor e;
        e.typeAtEnd(QStringLiteral("!"));
        e.choose(QStringLiteral("Unicode/UTF-8"));
        QCOMPARE(readBytes(f.file), (Chinese + QStringLiteral("!")).toUtf8());
        QCOMPARE(e.text(), Chinese + QStringLiteral("!"));
        QVERIFY(!e.edit->edited());
        QCOMPARE(asked(),
                 QStringList({message(ChangesQuestion), timer(QStringLiteral("Save success "))}));
    }

    void startWordWrap_data()
    {
        QTest::addColumn<QString>("newline");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("0") << "0" << false;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("other") << "x" << true;
    }
    void startWordWrap()
    {
        QFETCH(QString, newline);
        QFETCH(bool, wraps);
        Fixture f("text", {{QStringLiteral("newline"), newline}});
        script();
        Editor e;
        QCOMPARE(e.edit->wordWrap(), wraps ? 1 : 0);
        QCOMPARE(e.checked(QStringLiteral("Word wrap ")), wraps);
    }

    // Word wrap changes only the wrapping: typing not yet saved stays, still marked.
    void wordWrapToggle_data()
    {
        QTest::addColumn<QString>("newline");
        QTest::addColumn<QString>("stored");
        QTest::newRow("0 to 1") << "0"
                                << "1";
        QTest::newRow("1 to 0") << "1"
                                << "0";
        QTest::newRow("empty to 0") << ""
                                    << "0";
    }
    void wordWrapToggle()
    {
        QFETCH(QString, newline);
        QFETCH(QString, stored);
        const QByteArray old = iconv(Chinese, "GBK");
        Fixture f(old, {{QStringLiteral("newline"), newline}});
        script();
        Editor e;
        QTest::keyClicks(e.edit, QStringLiteral("unsaved "));
        e.choose(QStringLiteral("Word wrap "));
        QCOMPARE(e.text(), QStringLiteral("unsaved ") + Chinese);
        QVERIFY(e.edit->edited());
        QCOMPARE(f.setting(QStringLiteral("newline")), stored);
        const bool wraps = stored == QLatin1String("1");
        QCOMPARE(e.edit->wordWrap(), wraps ? 1 : 0);
        QCOMPARE(e.checked(QStringLiteral("Word wrap ")), wraps);
        QVERIFY(asked().isEmpty());
        QCOMPARE(readBytes(f.file), old);
        // Undo still takes back what was typed, and only that.
        while (e.edit->document()->isUndoAvailable())
            e.edit->undo();
        QCOMPARE(e.text(), Chinese);
    }

    void missingFileAtStart()
    {
        PhoneTree tree;
        tree.writeSystemTxt({{QStringLiteral("TXTFile"), QString()}});
        script({chooseFile(tree.path("mmc/mmca1/new.txt")), chooseFile(QString())});
        Editor e;
        QCOMPARE(asked(), QStringList({timer(QStringLiteral("Fail to open "))}));
        QCOMPARE(ModalSeam::asked().first().icon, QStringLiteral("Dialog_Error.gif"));
        QCOMPARE(e.text(), QString());
        type(e.edit, QString::fromUtf8("新"));
        e.choose(QStringLiteral("Save file"));
        QCOMPARE(ModalSeam::asked().at(1).kind, QStringLiteral("savefile"));
        QCOMPARE(ModalSeam::asked().at(1).initial, canonical(tree.path("diska")));
        QCOMPARE(readBytes(tree.path("mmc/mmca1/new.txt")), iconv(QString::fromUtf8("新"), "GBK"));
        // The next dialog starts in the folder of the last accepted one.
        e.choose(QStringLiteral("Save as  "));
        QCOMPARE(ModalSeam::asked().last().kind, QStringLiteral("savefile"));
        QCOMPARE(ModalSeam::asked().last().initial, canonical(tree.path("mmc/mmca1")));
    }

    void cancelledDialogWritesNothing()
    {
        PhoneTree tree;
        tree.writeSystemTxt({{QStringLiteral("TXTFile"), QString()}});
        script({chooseFile(QString())});
        Editor e;
        QTest::keyClicks(e.edit, QStringLiteral("x"));
        QTest::mouseClick(e.saveKey, Qt::LeftButton);
        QVERIFY(e.edit->edited());
        QCOMPARE(QDir(tree.path("diska")).entryList(QDir::Files), QStringList());
    }

    // Saving without an edit gives back the bytes read, in every encoding and layout, without
    // a question: also where Qt's plain text would turn no-break spaces into blanks (UTF-8
    // read as ISO 8859-1 holds 0xA0 in "你" and "à").
    void unchangedTextSavesTheSameBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("codec");
        QTest::newRow("UTF-8 read as ISO 8859-1")
            << QString::fromUtf8("你好 voilà\n").toUtf8() << QStringLiteral("1");
        QTest::newRow("no-break space in UTF-8") << QByteArray("a\xc2\xa0"
                                                               "b\n")
                                                 << QStringLiteral("4");
        QTest::newRow("no-break space in ISO 8859-1") << QByteArray("a\xa0"
                                                                    "b\n")
                                                      << QStringLiteral("1");
        QTest::newRow("GBK CR LF")
            << iconv(QString::fromUtf8("一\r\n二\r\n"), "GBK") << QStringLiteral("2");
        QTest::newRow("GBK 0x80") << QByteArray("a\x80z") << QStringLiteral("2");
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBFone\ntwo") << QStringLiteral("4");
        QTest::newRow("UTF-16 without mark")
            << iconv(QStringLiteral("no mark\n"), "UTF-16LE") << QStringLiteral("5");
        QTest::newRow("UTF-16 big-endian")
            << QByteArray("\xFE\xFF") + iconv(QStringLiteral("big\n"), "UTF-16BE")
            << QStringLiteral("5");
        QTest::newRow("UTF-16 empty") << QByteArray() << QStringLiteral("5");
        QTest::newRow("line separator")
            << QString::fromUtf8("a\u2028b\n").toUtf8() << QStringLiteral("4");
    }
    void unchangedTextSavesTheSameBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, codec);
        Fixture f(bytes, {{QStringLiteral("Codec"), codec}});
        script();
        Editor e;
        e.choose(QStringLiteral("Save file"));
        QCOMPARE(readBytes(f.file).toHex(' '), bytes.toHex(' '));
        QCOMPARE(asked(), QStringList({timer(QStringLiteral("Save success "))}));
    }

    // Bytes the text field cannot give back, even unchanged, are written only after the
    // question: Cancel keeps the file, "Save" writes what the field shows.
    void differingBytesAsk_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QByteArray>("shown"); // written after "Save", UTF-8 here
        const auto utf8 = [](const char *s) { return QString::fromUtf8(s).toUtf8(); };
        QTest::newRow("U+2029") << utf8("a\u2029b") << "4" << QByteArray("a\nb");
        QTest::newRow("U+FDD0") << utf8("a\uFDD0b") << "4" << QByteArray("a\nb");
        QTest::newRow("U+FDD1") << utf8("a\uFDD1b") << "4" << QByteArray("a\nb");
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb\r\n") << "4"
                                  << QByteArray("a\r\n\r\nb\r\n");
        QTest::newRow("lone CR") << QByteArray("a\rb\n") << "4" << QByteArray("a\nb\n");
        QTest::newRow("LF and CR LF") << QByteArray("a\nb\r\n") << "4" << QByteArray("a\nb\n");
        QTest::newRow("Big5 duplicate code")
            << QByteArray("\xa2\xcc") << "3" << QByteArray("\xa4\x51");
    }
    void differingBytesAsk()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, codec);
        QFETCH(QByteArray, shown);
        Fixture f(bytes, {{QStringLiteral("Codec"), codec}});
        script({button(1), button(0)});
        Editor e;
        e.choose(QStringLiteral("Save file"));
        QCOMPARE(asked(), QStringList({message(LossQuestion)}));
        QCOMPARE(ModalSeam::asked().first().buttons, QStringList({"Save", "Cancel"}));
        QCOMPARE(ModalSeam::asked().first().defaultButton, 1);
        QCOMPARE(readBytes(f.file).toHex(' '), bytes.toHex(' '));
        e.choose(QStringLiteral("Save file"));
        QCOMPARE(asked().mid(1), QStringList({message(LossQuestion), timer("Save success ")}));
        QCOMPARE(readBytes(f.file).toHex(' '), shown.toHex(' '));
    }

    // Closing, "Save", a name that exists, then Cancel at the replace question: nothing was
    // saved, so the window stays open with the text.
    void closeKeepsTextWhenReplaceIsCancelled()
    {
        PhoneTree tree;
        tree.writeSystemTxt({{QStringLiteral("TXTFile"), QString()}});
        const QString other = tree.createFile(QStringLiteral("diska/other.txt"), "other");
        script({button(0), chooseFile(other), button(1)});
        Editor e;
        QTest::keyClicks(e.edit, QStringLiteral("draft"));
        QVERIFY(!e.window->close());
        QVERIFY(e.window->isVisible());
        QCOMPARE(e.edit->text(), QStringLiteral("draft"));
        QCOMPARE(readBytes(other), QByteArray("other"));
        QCOMPARE(asked(),
                 QStringList({timer(QStringLiteral("Fail to open ")), message(ChangesQuestion),
                              QStringLiteral("savefile: Save"), message(ReplaceQuestion)}));
    }

    // "Save as  " onto an existing file asks; Cancel keeps the new name all the same.
    void saveAsExisting_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("Replace") << 0 << true;
        QTest::newRow("Cancel") << 1 << false;
    }
    void saveAsExisting()
    {
        QFETCH(int, answer);
        QFETCH(bool, written);
        Fixture f(iconv(Chinese, "GBK"));
        const QString other = f.tree.createFile(QStringLiteral("diska/other.txt"), "other");
        script({chooseFile(other), button(answer)});
        Editor e;
        QTest::keyClicks(e.edit, QStringLiteral("1"));
        e.choose(QStringLiteral("Save as  "));
        QCOMPARE(asked().mid(0, 2),
                 QStringList({QStringLiteral("savefile: Save"), message(ReplaceQuestion)}));
        QCOMPARE(ModalSeam::asked().at(1).buttons, QStringList({"Replace", "Cancel"}));
        const QByteArray edited = iconv(QStringLiteral("1") + Chinese, "GBK");
        QCOMPARE(readBytes(other), written ? edited : QByteArray("other"));
        QCOMPARE(readBytes(f.file), iconv(Chinese, "GBK"));
        QCOMPARE(e.edit->edited(), !written);
        // The name is the new one either way. "Save file" writes there without asking once
        // the file was replaced; a file the user refused to replace is asked about again.
        ModalSeam::clear();
        script({button(0)});
        QTest::keyClicks(e.edit, QStringLiteral("2"));
        e.choose(QStringLiteral("Save file"));
        const QStringList saved {timer(QStringLiteral("Save success "))};
        QCOMPARE(asked(), written ? saved : QStringList {message(ReplaceQuestion)} + saved);
        QCOMPARE(readBytes(other), iconv(QStringLiteral("12") + Chinese, "GBK"));
    }

    // TXTFile naming a file whose name is not UTF-8: Edit reads and writes that very file,
    // not the one the locale makes of the name. "Save as  " onto it through the real dialog
    // (its row shows U+FFFD) replaces it too, after the question.
    void namesAreBytes()
    {
        PhoneTree tree;
        const QString decoy = tree.createFile(
            QStringLiteral("diska/a") + QChar(0xFFFD) + QStringLiteral(".txt"), "decoy");
        const QString raw = FileName::decode(QFile::encodeName(tree.path("diska")) + "/a\xff.txt");
        // The temporary folder cannot remove a name that is not UTF-8 by itself.
        const auto removeRaw = qScopeGuard([raw] { ::unlink(FileName::encode(raw).constData()); });
        FILE *f = std::fopen(FileName::encode(raw).constData(), "wb");
        QVERIFY(f);
        std::fputs("raw", f);
        std::fclose(f);
        tree.writeSystemTxt({{QStringLiteral("Codec"), QStringLiteral("4")}});
        QVERIFY(Ini::write(QStringLiteral("TXTFile"), raw));
        script();
        {
            Editor e;
            QCOMPARE(e.text(), QStringLiteral("raw"));
            e.typeAtEnd(QStringLiteral("!"));
            e.choose(QStringLiteral("Save file"));
            QCOMPARE(asked(), QStringList({timer(QStringLiteral("Save success "))}));
        }
        QCOMPARE(readBytes(decoy), QByteArray("decoy"));
        QFile written;
        QVERIFY(Fs::open(written, raw, QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("raw!"));
    }

    // A name highlighted in the save dialog is saved over as it is, blanks and all: not the
    // file its name would be with the blanks folded.
    void highlightedNameIsSavedOver()
    {
        Fixture f("text");
        const QString blanks = f.tree.createFile(QStringLiteral("diska/my  notes.txt"), "two");
        const QString folded = f.tree.createFile(QStringLiteral("diska/my notes.txt"), "one");
        Editor e;
        e.typeAtEnd(QStringLiteral("!"));
        ModalDriver driver({
            [](QWidget *modal) {
                auto *browser = modal->findChild<FileBrowser *>(QStringLiteral("browser"));
                QVERIFY(browser);
                const QList<QListWidgetItem *> found
                    = browser->findItems(QStringLiteral("my  notes.txt"), Qt::MatchExactly);
                QCOMPARE(found.size(), 1);
                browser->setCurrentItem(found.first());
                QTest::mouseClick(modal->findChild<ZPushButton *>(QStringLiteral("CST_Mid")),
                                  Qt::LeftButton);
            },
            ModalDriver::press(QStringLiteral("Replace")),
            [](QWidget *) {}, // "Save success " closes by itself
        });
        e.choose(QStringLiteral("Save as  "));
        QCOMPARE(driver.handled(), 3);
        QCOMPARE(readBytes(blanks), QByteArray("text!"));
        QCOMPARE(readBytes(folded), QByteArray("one"));
    }

    void fullScreenCycle()
    {
        Fixture f("text", {{QStringLiteral("Twindow"), QStringLiteral("1")}});
        script();
        Editor e;
        QCOMPARE(e.window->geometry(), QRect(0, 33, 240, 287));
        e.choose(QStringLiteral("Fullscreen"));
        QCOMPARE(e.window->geometry(), QRect(0, 33, 240, 287));
        QVERIFY(!e.checked(QStringLiteral("Fullscreen")));
        QCOMPARE(f.setting(QStringLiteral("Twindow")), QStringLiteral("0"));
        e.choose(QStringLiteral("Fullscreen"));
        QCOMPARE(e.window->geometry(), QRect(0, 0, 240, 320));
        QVERIFY(e.checked(QStringLiteral("Fullscreen")));
        QCOMPARE(f.setting(QStringLiteral("Twindow")), QStringLiteral("1"));
        QTRY_VERIFY(e.edit->height() >= 320 - 30);
        e.choose(QStringLiteral("Fullscreen"));
        QCOMPARE(e.window->geometry(), QRect(0, 33, 240, 287));
        QTRY_VERIFY(e.edit->height() < 290);
    }

    // Text that the encoding cannot hold is written only after a question.
    void losingCharactersAsks_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer"); // -2: no question expected
        QTest::addColumn<QByteArray>("result"); // "<old>": unchanged
        QTest::newRow("Chinese in ISO 8859-1, Cancel")
            << "1" << QByteArray("plain") << QString::fromUtf8("中") << 1 << QByteArray("<old>");
        QTest::newRow("Chinese in ISO 8859-1, Save")
            << "1" << QByteArray("plain") << QString::fromUtf8("中") << 0 << QByteArray("?plain");
        QTest::newRow("GBK file read as UTF-8, Cancel")
            << "4" << iconv(Chinese, "GBK") << QString() << 1 << QByteArray("<old>");
        QTest::newRow("GBK file read as UTF-8, closed box")
            << "4" << iconv(Chinese, "GBK") << QString() << -1 << QByteArray("<old>");
        QTest::newRow("UTF-8 file read as GBK, Cancel")
            << "2" << Chinese.toUtf8() << QString() << 1 << QByteArray("<old>");
        // Bytes that GBK reads as other characters but writes back the same need no question.
        QTest::newRow("UTF-8 file read as GBK that writes back the same")
            << "2" << QString::fromUtf8("中文文本测试：你好，世界！abc").toUtf8() << QString() << -2
            << QByteArray("<old>");
        QTest::newRow("GBK cut in a character, Cancel")
            << "2" << QByteArray("ab\xd6") << QString() << 1 << QByteArray("<old>");
    }
    void losingCharactersAsks()
    {
        QFETCH(QString, codec);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(QByteArray, result);
        Fixture f(bytes, {{QStringLiteral("Codec"), codec}});
        script(answer == -2 ? QList<ModalAnswer>() : QList<ModalAnswer> {button(answer)});
        Editor e;
        type(e.edit, typed);
        e.choose(QStringLiteral("Save file"));
        const bool written = answer == 0 || answer == -2;
        QStringList expected;
        if (answer != -2)
            expected << message(LossQuestion);
        if (written)
            expected << timer(QStringLiteral("Save success "));
        QCOMPARE(asked(), expected);
        QCOMPARE(readBytes(f.file).toHex(' '), (result == "<old>" ? bytes : result).toHex(' '));
        QCOMPARE(e.edit->edited(), !written && !typed.isEmpty());
        if (answer != -2)
            QCOMPARE(ModalSeam::asked().first().buttons, QStringList({"Save", "Cancel"}));
    }

    // A write that fails half-way: the old file stays, the text stays marked, closing asks,
    // and "Save" to that question keeps the window open rather than drop the text.
    void failedWriteKeepsEverything()
    {
        const QByteArray old = iconv(Chinese, "GBK");
        Fixture f(old);
        const QString other = f.tree.createFile(QStringLiteral("diska/other.txt"), "other");
        script({button(0), button(0), button(0), chooseFile(other), button(1)});
        Editor e;
        QTest::keyClicks(e.edit, QStringLiteral("x"));
        e.edit->insertPlainText(
            (QString(1023, QLatin1Char('y')) + QLatin1Char('\n')).repeated(100));
        {
            FileSizeLimit limit(32 * 1024);
            e.choose(QStringLiteral("Save file"));
            QCOMPARE(readBytes(f.file), old);
            QVERIFY(e.edit->edited());
            QCOMPARE(asked(), QStringList({message(QStringLiteral("Cant read file"))}));
            QCOMPARE(ModalSeam::asked().first().icon, QStringLiteral("Dialog_Error.gif"));
            QCOMPARE(ModalSeam::asked().first().buttons, QStringList({"Close"}));

            QVERIFY(!e.window->close()); // "Save", which fails again
            QVERIFY(e.window->isVisible());
            QCOMPARE(
                asked().mid(1),
                QStringList({message(ChangesQuestion), message(QStringLiteral("Cant read file"))}));
            QCOMPARE(readBytes(f.file), old);
        }
        // After the failed "Save file", "Save as  " onto another file still asks first.
        e.choose(QStringLiteral("Save as  "));
        QCOMPARE(asked().mid(3),
                 QStringList({QStringLiteral("savefile: Save"), message(ReplaceQuestion)}));
        QCOMPARE(readBytes(other), QByteArray("other"));
    }

    // A full card: the write fails whatever the file's size, even when the new text is only
    // a few bytes longer; the file keeps its bytes, the text stays marked, and the failure is
    // reported instead of "Save success ".
    void fullCardKeepsTheFile_data()
    {
        QTest::addColumn<bool>("tmpfs"); // else: a file-size limit just above the old size
        QTest::addColumn<int>("size");
        for (const int size : {10, 16 * 1024, 20 * 1024}) {
            QTest::addRow("full tmpfs, %d bytes", size) << true << size;
            QTest::addRow("size limit, %d bytes", size) << false << size;
        }
    }
    void fullCardKeepsTheFile()
    {
        QFETCH(bool, tmpfs);
        QFETCH(int, size);
        Tmpfs card(QStringLiteral("size=256k"));
        if (tmpfs && !card.mounted())
            QSKIP(qPrintable(card.why()));
        PhoneTree tree;
        QByteArray old;
        for (int i = 0; old.size() < size; ++i)
            old += "line " + QByteArray::number(i) + "\n";
        old.truncate(size);
        const QString path = tmpfs ? card.path() + QStringLiteral("/notes.txt")
                                   : tree.createFile(QStringLiteral("diska/notes.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        file.close();
        tree.writeSystemTxt({{QStringLiteral("TXTFile"), path}, {QStringLiteral("Codec"), "4"}});
        script({button(0)});
        Editor e;
        e.typeAtEnd(QStringLiteral("a few more bytes"));
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (tmpfs)
                card.fill();
            else
                limit = std::make_unique<FileSizeLimit>(rlim_t(size + 4));
            e.choose(QStringLiteral("Save file"));
        }
        QCOMPARE(asked(), QStringList({message(QStringLiteral("Cant read file"))}));
        QVERIFY(readBytes(path) == old);
        QVERIFY(e.edit->edited());
        if (tmpfs)
            QVERIFY(card.removeFiller());
        e.choose(QStringLiteral("Save file"));
        QCOMPARE(readBytes(path), old + "a few more bytes");
    }

    // A failed "Save" to the question of an encoding change does not drop the text.
    void failedWriteBeforeRereadKeepsText()
    {
        const QByteArray old = iconv(Chinese, "GBK");
        Fixture f(old);
        script({button(0), button(0)});
        Editor e;
        e.edit->insertPlainText(
            (QString(1023, QLatin1Char('z')) + QLatin1Char('\n')).repeated(100));
        const QString text = e.text();
        FileSizeLimit limit(32 * 1024);
        e.choose(QStringLiteral("Unicode/UTF-8"));
        QCOMPARE(
            asked(),
            QStringList({message(ChangesQuestion), message(QStringLiteral("Cant read file"))}));
        QCOMPARE(e.text(), text);
        QVERIFY(e.edit->edited());
        QCOMPARE(readBytes(f.file), old);
    }

    void saveOnStartFileAsksNothing()
    {
        Fixture f(iconv(Chinese, "GBK"));
        script();
        Editor e;
        QTest::keyClicks(e.edit, QStringLiteral("s"));
        e.choose(QStringLiteral("Save file"));
        QCOMPARE(asked(), QStringList({timer(QStringLiteral("Save success "))}));
        QVERIFY(e.window->close());
        QCOMPARE(asked().size(), 1);
    }

    // A long text is shown at once and arrives meanwhile; typing while it arrives stays typed,
    // undo takes back the typing and never the text read, and a save before the rest has
    // arrived writes the file whole.
    void longTextArrivesInSlices()
    {
        QString text;
        for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
            text += QStringLiteral("line %1 ").arg(i) + Chinese;
        const QByteArray bytes = iconv(text, "GBK");
        Fixture f(bytes);
        script();
        {
            Editor e;
            QSignalSpy loaded(e.window, &TextEditor::textLoaded);
            QVERIFY(e.text().size() < text.size());
            QVERIFY(text.startsWith(e.text()));
            QTest::keyClicks(e.edit, QStringLiteral("T"));
            QTRY_COMPARE(loaded.size(), 1);
            QCOMPARE(e.text(), QStringLiteral("T") + text);
            QVERIFY(e.edit->edited());
            QVERIFY(e.edit->document()->isUndoRedoEnabled());
            QTest::keyClicks(e.edit, QStringLiteral("U"));
            QVERIFY(e.edit->document()->isUndoAvailable());
            while (e.edit->document()->isUndoAvailable())
                e.edit->undo();
            QCOMPARE(e.text(), QStringLiteral("T") + text);
        }
        // Saving before the rest has arrived.
        Editor e;
        QVERIFY(e.text().size() < text.size());
        e.choose(QStringLiteral("Save file"));
        QCOMPARE(readBytes(f.file).size(), bytes.size());
        QVERIFY(readBytes(f.file) == bytes);
        QCOMPARE(e.text(), text);
        QCOMPARE(asked(), QStringList({timer(QStringLiteral("Save success "))}));
    }

    // Lines share the field's paragraphs; each line break is still a line break to the keys
    // and in the file: Backspace at a line's start joins it to the line before, Return splits.
    void linesBehaveAsLines()
    {
        QByteArray bytes;
        for (int i = 0; i < 3000; ++i)
            bytes += "line " + QByteArray::number(i) + "\n";
        Fixture f(bytes, {{QStringLiteral("Codec"), QStringLiteral("4")}});
        script();
        Editor e;
        QTRY_VERIFY(e.text().size() == bytes.size());
        QCOMPARE(e.text().toUtf8(), bytes);
        QTextCursor at(e.edit->document());
        at.setPosition(int(bytes.indexOf("line 2\n")));
        e.edit->setTextCursor(at);
        QTest::keyClick(e.edit, Qt::Key_Backspace);
        for (int down = 0; down < 5; ++down)
            QTest::keyClick(e.edit, Qt::Key_Down);
        QTest::keyClick(e.edit, Qt::Key_End);
        QTest::keyClick(e.edit, Qt::Key_Return);
        QTest::keyClicks(e.edit, QStringLiteral("new"));
        e.choose(QStringLiteral("Save file"));
        QByteArray expected = bytes;
        expected.replace("line 1\nline 2\n", "line 1line 2\n");
        expected.replace("line 7\n", "line 7\nnew\n");
        QCOMPARE(readBytes(f.file), expected);
        QCOMPARE(asked(), QStringList({timer(QStringLiteral("Save success "))}));
    }

    // A file's own line separators (U+2028) stay what they are, wherever in the file.
    void ownLineSeparatorsKept_data()
    {
        QTest::addColumn<qsizetype>("at");
        QTest::newRow("in the first part") << qsizetype(10);
        QTest::newRow("after many slices") << qsizetype(2 * 1024 * 1024);
    }
    void ownLineSeparatorsKept()
    {
        QFETCH(qsizetype, at);
        QByteArray bytes;
        while (bytes.size() < at + 1000)
            bytes += "some words on a line\n";
        bytes.insert(at, QString(QChar::LineSeparator).toUtf8());
        Fixture f(bytes, {{QStringLiteral("Codec"), QStringLiteral("4")}});
        script();
        Editor e;
        QTRY_COMPARE(e.text().size(), QString::fromUtf8(bytes).size());
        QTest::keyClicks(e.edit, QStringLiteral("X"));
        e.choose(QStringLiteral("Save file"));
        QCOMPARE(asked(), QStringList({timer(QStringLiteral("Save success "))}));
        QVERIFY(readBytes(f.file) == "X" + bytes);
    }

    // Typing began before a line separator of the file arrived: it becomes a line break,
    // and saving asks before the file loses it.
    void ownLineSeparatorAfterTypingAsks()
    {
        QByteArray bytes;
        while (bytes.size() < 2 * 1024 * 1024)
            bytes += "some words on a line\n";
        bytes += QString(QChar::LineSeparator).toUtf8() + "end\n";
        Fixture f(bytes, {{QStringLiteral("Codec"), QStringLiteral("4")}});
        script({button(1)});
        Editor e;
        QTest::keyClicks(e.edit, QStringLiteral("X"));
        e.choose(QStringLiteral("Save file"));
        QCOMPARE(asked(), QStringList({message(LossQuestion)}));
        QVERIFY(readBytes(f.file) == bytes);
        QVERIFY(e.edit->edited());
    }

    // The real dialogs: the question, the save dialog and the timed notice, each run for real.
    void realDialogs()
    {
        PhoneTree tree;
        tree.writeSystemTxt({{QStringLiteral("TXTFile"), QString()}});
        const QString existing = tree.createFile(QStringLiteral("diska/exists.txt"), "old");
        ModalDriver start({[](QWidget *) {}}); // the timed "Fail to open " goes by itself
        QElapsedTimer clock;
        clock.start();
        Editor e;
        QCOMPARE(start.handled(), 1);
        QVERIFY(clock.elapsed() >= 900);
        type(e.edit, QString::fromUtf8("真"));

        ModalDriver driver({
            [](QWidget *modal) {
                auto *dialog = qobject_cast<FileDialog *>(modal);
                QVERIFY(dialog);
                auto *name = dialog->findChild<ZMultiLineEdit *>(QStringLiteral("nameEdit"));
                QTest::keyClicks(name, QStringLiteral("exists.txt"));
                QTest::mouseClick(dialog->findChild<ZPushButton *>(QStringLiteral("CST_Mid")),
                                  Qt::LeftButton);
            },
            ModalDriver::press(QStringLiteral("Replace")),
            [](QWidget *) {}, // "Save success " closes by itself
        });
        e.choose(QStringLiteral("Save as  "));
        QCOMPARE(driver.handled(), 3);
        QCOMPARE(driver.shownTexts,
                 QStringList({ReplaceQuestion, QStringLiteral("Save success ")}));
        QCOMPARE(readBytes(existing), iconv(QString::fromUtf8("真"), "GBK"));
        QVERIFY(!e.edit->edited());
    }

    // The editor with a Chinese text on the phone screen (saved when TARNEL_SCREENSHOT_DIR
    // is set), and its menu opened from the left soft key.
    void screenshot()
    {
        const QString text = QString::fromUtf8(
            "静夜思\n李白\n\n床前明月光，疑是地上霜。\n举头望明月，低头思故乡。\n\n"
            "这是一个很长的句子，用来看看编辑器在二百四十像素宽的屏幕上怎样自动换行。\n"
            "Mixed text: GBK 编码, line two.\n");
        Fixture f(iconv(text, "GBK"));
        script();
        Editor e;
        QCOMPARE(e.text(), text);
        QVERIFY(QRect(0, 0, 240, 320).contains(e.window->geometry()));
        const QImage screen = grabPhoneScreen();
        QCOMPARE(screen.size(), QSize(240, 320));
        // Something was drawn in the text area, not only the background.
        QVERIFY(screen.copy(QRect(0, 40, 240, 60)).convertToFormat(QImage::Format_Mono)
                != screen.copy(QRect(0, 260, 240, 20)).convertToFormat(QImage::Format_Mono));
        savePhoneScreen(QStringLiteral("edit-chinese"));

        ZPushButton *menuKey = e.window->findChild<ZPushButton *>(QStringLiteral("CST_Left"));
        e.mainMenu->popup(menuKey->mapToGlobal(QPoint(0, 0))
                          - QPoint(0, e.mainMenu->sizeHint().height()));
        QTRY_VERIFY(e.mainMenu->isVisible());
        QVERIFY(QRect(0, 0, 240, 320).contains(e.mainMenu->geometry()));
        savePhoneScreen(QStringLiteral("edit-menu"));
        e.mainMenu->hide();
    }
};

TARNEL_TEST_MAIN(TestTextEditor)
#include "tst_texteditor.moc"
