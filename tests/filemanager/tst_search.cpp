#include "deeptree.h"
#include "f_file_8_n.h"
#include "filename.h"
#include "fmtestutil.h"
#include "fs.h"
#include "modalscript.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "pathparts.h"
#include "phonescreen.h"
#include "phonetree.h"
#include "qpopupmenu.h"
#include "search_widget.h"
#include "selecttestutil.h"
#include "settings.h"
#include "shell.h"
#include "smy_listbox.h"
#include "tarneltest.h"
#include "testbytes.h"
#include "util_cst.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace SelectTest;

namespace {

// The main window on the card, the search form its "Search  " item opens, and the results.
struct Search {
    Search() { tree.writeSystemTxt(); }

    // Opens the form from the main window's "System  " menu.
    Search_Widget *open()
    {
        if (!w) {
            w = std::make_unique<My_Widget>();
            w->show();
            if (!QTest::qWaitForWindowExposed(w.get()))
                return nullptr;
        }
        if (!FmTest::choose(*w, "system_menu", "Search  "))
            return nullptr;
        form = nullptr;
        for (Search_Widget *s : w->findChildren<Search_Widget *>())
            if (s->isVisible() && QTest::qWaitForWindowExposed(s))
                form = s;
        return form;
    }

    template<typename T> T *child(const char *name) const
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }

    // Types the name into the field, as keys.
    void typeName(const QString &text) const
    {
        ZMultiLineEdit *edit = child<ZMultiLineEdit>("Edit");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    void tick(const char *box) const { QTest::mouseClick(child<QCheckBox>(box), Qt::LeftButton); }

    // Moves the place choice to index with the Down and Up keys.
    void place(int index) const
    {
        QComboBox *cb = child<QComboBox>("CB");
        cb->setFocus();
        while (cb->currentIndex() < index)
            QTest::keyClick(cb, Qt::Key_Down);
        while (cb->currentIndex() > index)
            QTest::keyClick(cb, Qt::Key_Up);
    }

    ZPushButton *midKey() const { return form->findChild<UTIL_CST *>()->getMidBtn(); }

    // The middle soft key, then the results window once it shows.
    F_File_8_N *run()
    {
        F_File_8_N *before = form->results();
        QTest::mouseClick(midKey(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return form->results() && form->results() != before; }, 10000))
            return nullptr;
        results = form->results();
        return QTest::qWaitForWindowExposed(results) ? results : nullptr;
    }

    // "name @ folder" for each row, the folder below the phone's root.
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < results->listBox()->count(); ++i)
            out << results->listBox()->Istr(i) + " @ "
                    + results->folders().value(i).mid(tree.root().size());
        return out;
    }

    int row(const QString &name) const { return int(results->listBox()->names().indexOf(name)); }

    UTIL_PushButton *button(const QString &text) const
    {
        for (UTIL_PushButton *b : results->findChildren<UTIL_PushButton *>())
            if (b->text() == text || b->objectName() == text)
                return b;
        return nullptr;
    }

    // Chooses an item of the results window's menu from its menu button.
    bool menu(const QString &item) const { return chooseFromKey(button("menu_button"), item); }

    QString card(const QString &name = QString()) const
    {
        return tree.path("mmc/mmca1") + (name.isEmpty() ? QString() : "/" + name);
    }

    PhoneTree tree;
    std::unique_ptr<My_Widget> w;
    Search_Widget *form = nullptr;
    F_File_8_N *results = nullptr;
};

} // namespace

// The search form and the results window, driven as a user does: the main window's menu,
// keys in the name field, taps on boxes, rows and buttons; real files, real tools.
class TestSearch : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void formLayout();
    void nameFieldRefusesNineCharacters();
    void placesAndTypes_data();
    void placesAndTypes();
    void twoSearchesInARow();
    void resultsLayout();
    void openHit_data();
    void openHit();
    void tarHitUnpacksIntoItsFolder();
    void selectMode_data();
    void selectMode();
    void ticksSurviveTheModes();
    void longNamesEndInEllipsis_data();
    void longNamesEndInEllipsis();
    void batchOnHits_data();
    void batchOnHits();
    void sameNameInTwoFolders_data();
    void sameNameInTwoFolders();
    void failureNotice();
    void cancelledPickerKeepsSelectMode();
    void emptyResults();
    void backAndAgainReports();
    void stopRunningSearch();

private:
    OwnHome m_home;
};

void TestSearch::cleanup()
{
    Shell::setRecorder(nullptr);
    ModalSeam::clear();
}

// Every widget of the form where it belongs, with its text and object name, all on screen.
void TestSearch::formLayout()
{
    Search s;
    QVERIFY(s.open());
    Search_Widget *f = s.form;
    QCOMPARE(f->getTitleBarWidget()->text(), QString("Files search"));
    QVERIFY(f->findChild<QLabel *>("main_label"));

    struct Place {
        const char *name;
        const char *text;
        int x, y, w, h; // -1: the widget's own size
    };
    const Place places[] = {
        {"la", "Dir: ", 10, 35, -1, -1},       {"CB", nullptr, 60, 35, 160, 28},
        {"la", "File Name:", 10, 70, -1, -1},  {"Edit", nullptr, 10, 100, 220, 28},
        {"la", "File type:", 10, 130, -1, -1}, {"CBg", "Hidden Dir:", 90, 130, -1, -1},
        {"CBa", "Picture", 10, 160, -1, -1},   {"CBb", "Video ", 90, 160, -1, -1},
        {"CBe", "*.lin ", 170, 160, -1, -1},   {"CBc", "Audio ", 10, 190, -1, -1},
        {"CBd", "Text  ", 90, 190, -1, -1},    {"CBf", "Other ", 170, 190, -1, -1},
    };
    const QRect screen(QPoint(0, 0), f->size());
    for (const Place &p : places) {
        QWidget *found = nullptr;
        for (QWidget *c : f->findChildren<QWidget *>(p.name)) {
            const QLabel *l = qobject_cast<QLabel *>(c);
            const QCheckBox *b = qobject_cast<QCheckBox *>(c);
            const QString text = l ? l->text() : b ? b->text() : QString();
            if (!p.text || text == p.text)
                found = c;
        }
        QVERIFY2(found, p.name);
        QCOMPARE(found->pos(), QPoint(p.x, p.y));
        if (p.w > 0)
            QCOMPARE(found->size(), QSize(p.w, p.h));
        QVERIFY2(screen.contains(found->geometry()), p.name);
        if (auto *b = qobject_cast<QCheckBox *>(found))
            QVERIFY(!b->isChecked());
    }
    auto *cb = s.child<QComboBox>("CB");
    QVERIFY(!cb->isEditable());
    QCOMPARE(cb->count(), 3);
    QCOMPARE(cb->itemText(0), QString("All Dir      "));
    QCOMPARE(cb->itemText(1), QString("Phone        "));
    QCOMPARE(cb->itemText(2), QString("SD/MMC       "));
    QCOMPARE(cb->currentIndex(), 0);
    QVERIFY(s.child<ZMultiLineEdit>("Edit")->edited());
    QCOMPARE(s.child<ZMultiLineEdit>("Edit")->text(), QString());
    QCOMPARE(s.midKey()->text(), QString("Search"));
    QVERIFY(f->frameGeometry().bottom() < 320);
    savePhoneScreen("search-form");

    // The right soft key closes the form: hidden, kept until the next one is opened.
    QTest::mouseClick(f->findChild<UTIL_CST *>()->getRightBtn(), Qt::LeftButton);
    QVERIFY(!f->isVisible());
    QPointer<Search_Widget> old = f;
    QVERIFY(s.open() && s.form != old);
    QTRY_VERIFY(old.isNull());
}

void TestSearch::nameFieldRefusesNineCharacters()
{
    Search s;
    QVERIFY(s.open());
    s.typeName("a?b/c<d>e\\f:g\"h*i");
    QTest::keyClick(s.child<ZMultiLineEdit>("Edit"), Qt::Key_Return);
    QTest::keyClicks(s.child<ZMultiLineEdit>("Edit"), "j");
    QCOMPARE(s.child<ZMultiLineEdit>("Edit")->text(), QString("abcdefgh*ij"));
}

void TestSearch::placesAndTypes_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("expected");
    const QString c = "/mmc/mmca1", p = "/diska";
    QTest::newRow("All Dir: the card before the phone")
        << 0 << "" << QStringList()
        << QStringList {"b.jpg @ " + c, "Song.MP3 @ " + c + "/music", "z.txt @ " + c,
                        "a.txt @ " + p, "photo.JPG @ " + p + "/pics"};
    QTest::newRow("Phone only") << 1 << "" << QStringList()
                                << QStringList {"a.txt @ " + p, "photo.JPG @ " + p + "/pics"};
    QTest::newRow("SD/MMC only") << 2 << "" << QStringList()
                                 << QStringList {"b.jpg @ " + c, "Song.MP3 @ " + c + "/music",
                                                 "z.txt @ " + c};
    QTest::newRow("name ignores case")
        << 0 << "SONG" << QStringList() << QStringList {"Song.MP3 @ " + c + "/music"};
    QTest::newRow("wildcard") << 0 << "*.txt" << QStringList()
                              << QStringList {"z.txt @ " + c, "a.txt @ " + p};
    QTest::newRow("Picture") << 0 << "" << QStringList {"CBa"}
                             << QStringList {"b.jpg @ " + c, "photo.JPG @ " + p + "/pics"};
    QTest::newRow("Audio and Text")
        << 0 << "" << QStringList {"CBc", "CBd"}
        << QStringList {"Song.MP3 @ " + c + "/music", "z.txt @ " + c, "a.txt @ " + p};
    QTest::newRow("Other and Picture")
        << 0 << "" << QStringList {"CBf", "CBa"}
        << QStringList {"b.jpg @ " + c, "photo.JPG @ " + p + "/pics"};
    QTest::newRow("Hidden Dir") << 2 << "" << QStringList {"CBg"}
                                << QStringList {".dot.txt @ " + c,
                                                "in-hidden.txt @ " + c + "/.hdir", "b.jpg @ " + c,
                                                "Song.MP3 @ " + c + "/music", "z.txt @ " + c};
    QTest::newRow("no hits") << 0 << "nothing" << QStringList() << QStringList();
}

// The place choice, the name and the boxes as the user sets them, and the hits that open.
void TestSearch::placesAndTypes()
{
    QFETCH(int, place);
    QFETCH(QString, name);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, expected);
    Search s;
    for (const char *f :
         {"mmc/mmca1/z.txt", "mmc/mmca1/b.jpg", "mmc/mmca1/music/Song.MP3", "mmc/mmca1/.dot.txt",
          "mmc/mmca1/.hdir/in-hidden.txt", "mmc/mmca1/diskb/never.txt", "diska/a.txt",
          "diska/pics/photo.JPG", "diska/diskb/never.jpg"})
        s.tree.createFile(f);
    s.tree.createDir("mmc/mmca1/empty-folder");
    QVERIFY(s.open());
    s.place(place);
    s.typeName(name);
    for (const QString &b : boxes)
        s.tick(qPrintable(b));
    QVERIFY(s.run());
    QCOMPARE(s.rows(), expected);
    QCOMPARE(s.results->getTitleBarWidget()->text(), QString("Result   "));
    QCOMPARE(s.results->listBox()->currentItem(), expected.isEmpty() ? -1 : 0);
    // The form is still there, under the results, with its choices.
    QVERIFY(s.form->isVisible());
    QCOMPARE(s.child<QComboBox>("CB")->currentIndex(), place);
}

// "Again " goes back to the form as it was; the next search shows only its own hits, in a
// window of its own.
void TestSearch::twoSearchesInARow()
{
    Search s;
    s.tree.createFile("mmc/mmca1/apple.txt");
    s.tree.createFile("mmc/mmca1/banana.txt");
    s.tree.createFile("diska/apricot.txt");
    QVERIFY(s.open());
    s.typeName("ap");
    F_File_8_N *first = s.run();
    QVERIFY(first);
    QCOMPARE(s.rows(), (QStringList {"apple.txt @ /mmc/mmca1", "apricot.txt @ /diska"}));
    QSignalSpy reports(s.form, &Search_Widget::onNeedGUI);
    QTest::mouseClick(s.button("Again "), Qt::LeftButton);
    QVERIFY(!first->isVisible());
    QVERIFY(s.form->isVisible());
    QCOMPARE(s.child<ZMultiLineEdit>("Edit")->text(), QString("ap"));
    QCOMPARE(reports.count(), 0);

    QPointer<F_File_8_N> old = first;
    s.typeName("banana");
    F_File_8_N *second = s.run();
    QVERIFY(second && second != first);
    QCOMPARE(s.rows(), QStringList {"banana.txt @ /mmc/mmca1"});
    QTRY_VERIFY(old.isNull());
}

// The results fill the window between the title and the bottom row of buttons: the menu
// button, "Again " (in the select mode "OK   " in its place) and the back button.
void TestSearch::resultsLayout()
{
    Search s;
    s.tree.createFile("mmc/mmca1/a.txt");
    QVERIFY(s.open());
    F_File_8_N *r = s.run();
    QVERIFY(r);
    const int w = r->width(), h = r->height();
    QCOMPARE(r->geometry(), ZMainWidget::normalGeometry());
    QVERIFY(r->findChild<QLabel *>("main_label"));
    const QRect list = r->listBox()->geometry();
    QCOMPARE(list.top(), r->getTitleBarWidget()->geometry().bottom() + 1);
    QCOMPARE(list.left(), 0);
    QCOMPARE(list.width(), w);
    QCOMPARE(list.bottom() + 1, h - 24 + 2);
    QCOMPARE(s.button("menu_button")->geometry(), QRect(0, h - 22, 48, 22));
    QCOMPARE(s.button("Again ")->geometry(), QRect(48, h - 22, w - 96, 22));
    QCOMPARE(s.button("back_button")->geometry(), QRect(w - 48, h - 22, 48, 22));
    QVERIFY(s.menu("Copy file"));
    QCOMPARE(s.button("OK   ")->geometry(), QRect(48, h - 22, w - 96, 22));
    QVERIFY(r->frameGeometry().bottom() < 320);
}

void TestSearch::openHit_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("enter"); // the centre key instead of a tap
    QTest::addColumn<QString>("imgFile"); // ImgFile when the command ran, "" for none
    QTest::addColumn<QString>("command"); // the command run, with <card> for the card
    QTest::addColumn<QString>("notice");
    QTest::newRow("picture by tap") << "pics/My Photo.JPG" << false << "<card>/pics/My Photo.JPG"
                                    << "Img"
                                    << "";
    QTest::newRow("picture by Enter") << "pics/x.png" << true << "<card>/pics/x.png"
                                      << "Img"
                                      << "";
    QTest::newRow("script by its full path") << "games/run.lin" << false << ""
                                             << "'<card>/games/run.lin'"
                                             << "";
    QTest::newRow("no extension") << "docs/README" << false << ""
                                  << ""
                                  << "Cant open path! ";
    QTest::newRow("unknown type") << "docs/a.doc" << false << ""
                                  << ""
                                  << "Cant open path! ";
}

// A hit opens by the main window's rules with its own folder: a picture reaches Img with its
// full path under ImgFile, written before Img starts; notices carry the window's icon.
void TestSearch::openHit()
{
    QFETCH(QString, file);
    QFETCH(bool, enter);
    QFETCH(QString, imgFile);
    QFETCH(QString, command);
    QFETCH(QString, notice);
    Search s;
    // Executable, so that a script may start.
    QVERIFY(QFile::setPermissions(s.tree.createFile("mmc/mmca1/" + file),
                                  QFileDevice::Permissions(0x7755)));
    QVERIFY(s.open());
    s.typeName(file.section('/', -1));
    QVERIFY(s.run());
    QCOMPARE(s.results->listBox()->count(), 1);

    QStringList ran, imgAtStart;
    Shell::setRecorder([&](const QString &c) {
        ran << c;
        imgAtStart << Ini::read("ImgFile");
        return false;
    });
    ModalScript script;
    if (!notice.isEmpty())
        script.button(0);
    if (enter)
        QTest::keyClick(s.results->listBox(), Qt::Key_Enter);
    else
        tapRow(s.results->listBox(), 0);
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    command.replace("<card>", s.card());
    imgFile.replace("<card>", s.card());
    if (command.isEmpty()) {
        QCOMPARE(ran, QStringList());
        QCOMPARE(script.messages(), QStringList {notice});
        QCOMPARE(script.last("message")->icon, QString("Dialog_Empty_Trash.gif"));
    } else if (command == "Img") {
        QCOMPARE(ran.size(), 1);
        QVERIFY2(ran.first().contains("/Img' &"), qPrintable(ran.first()));
        QCOMPARE(imgAtStart, QStringList {imgFile});
    } else {
        QCOMPARE(ran, QStringList {command});
    }
    // Opening lists nothing and closes nothing.
    QVERIFY(s.results->isVisible());
    QCOMPARE(s.w->currentPath(), s.card());
}

// A tar hit asks the three-way question and unpacks into the hit's own folder; the notice
// carries the results window's icon.
void TestSearch::tarHitUnpacksIntoItsFolder()
{
    Search s;
    QTemporaryDir work;
    QFile inner(work.path() + "/inner.txt");
    QVERIFY(inner.open(QIODevice::WriteOnly) && inner.write("packed\n") == 7);
    inner.close();
    s.tree.createDir("mmc/mmca1/deep");
    QCOMPARE(QProcess::execute("tar",
                               {"-C", work.path(), "-czf", s.tree.path("mmc/mmca1/deep/box.tar.gz"),
                                "inner.txt"}),
             0);
    QVERIFY(QFileInfo::exists(s.tree.path("mmc/mmca1/deep/box.tar.gz")));
    QVERIFY(s.open());
    s.typeName("box");
    QVERIFY(s.run());
    ModalScript script;
    script.button(0).button(0);
    tapRow(s.results->listBox(), 0);
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    QCOMPARE(script.messages(),
             (QStringList {"Extract file " + s.card("deep/box.tar.gz") + " to currnt dir",
                           "Extract done! "}));
    QCOMPARE(script.last("message")->icon, QString("Dialog_Empty_Trash.gif"));
    QCOMPARE(readBytes(s.card("deep/inner.txt")), QByteArray("packed\n"));
    QVERIFY(!QFileInfo::exists(s.card("inner.txt")));
    QCOMPARE(s.w->currentPath(), s.card());
}

void TestSearch::selectMode_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<int>("op");
    QTest::newRow("copy") << "Copy file"
                          << "Cancel Copy" << 1;
    QTest::newRow("move") << "MoveFile "
                          << "Canlel Move" << 2;
    QTest::newRow("delete") << "DeleteFile "
                            << "Cancel Del" << 3;
}

// A menu item starts the select mode for its operation; any item ends it, never switching
// to another operation; a tap then only ticks.
void TestSearch::selectMode()
{
    QFETCH(QString, item);
    QFETCH(QString, cancel);
    QFETCH(int, op);
    Search s;
    s.tree.createFile("mmc/mmca1/a.jpg");
    s.tree.createFile("mmc/mmca1/b.txt");
    QVERIFY(s.open());
    QVERIFY(s.run());
    F_File_8_N *r = s.results;
    QPopupMenu *menu = r->findChild<QPopupMenu *>("result_menu");
    QCOMPARE(FmTest::texts(menu), (QStringList {"Copy file", "MoveFile ", "DeleteFile "}));
    QCheckBox *box = r->findChild<QCheckBox *>("FCheck");
    QVERIFY(!box->isVisible());
    QVERIFY(s.button("Again ")->isVisible());
    QVERIFY(!s.button("OK   ")->isVisible());
    QVERIFY(!r->listBox()->Achecked());

    QVERIFY(s.menu(item));
    QCOMPARE(r->getTitleBarWidget()->text(), item);
    QStringList texts = {"Copy file", "MoveFile ", "DeleteFile "};
    texts[op - 1] = cancel;
    QCOMPARE(FmTest::texts(menu), texts);
    QVERIFY(box->isVisible());
    QCOMPARE(box->geometry(), QRect(200, 3, 20, 20));
    QVERIFY(!s.button("Again ")->isVisible());
    QVERIFY(s.button("OK   ")->isVisible());
    QVERIFY(r->listBox()->Achecked());
    QCOMPARE(r->pendingOperation(), op);

    // A tap ticks, opens nothing.
    QStringList ran;
    Shell::setRecorder([&](const QString &c) {
        ran << c;
        return false;
    });
    tapRow(r->listBox(), 0);
    QTest::keyClick(r->listBox(), Qt::Key_Down);
    QTest::keyClick(r->listBox(), Qt::Key_Enter);
    QCOMPARE(ticks(r->listBox()), QString("xx"));
    QCOMPARE(ran, QStringList());

    // Another operation's item ends the mode instead of switching to it.
    QVERIFY(s.menu(texts[op % 3]));
    QCOMPARE(r->pendingOperation(), 0);
    QVERIFY(!r->listBox()->Achecked());
    QCOMPARE(r->getTitleBarWidget()->text(), QString("Result   "));
    QCOMPARE(FmTest::texts(menu), (QStringList {"Copy file", "MoveFile ", "DeleteFile "}));
    QVERIFY(!box->isVisible());
    QVERIFY(s.button("Again ")->isVisible());
    QVERIFY(!s.button("OK   ")->isVisible());
    // And its own cancel text ends it too.
    QVERIFY(s.menu(item));
    QVERIFY(s.menu(cancel));
    QCOMPARE(r->pendingOperation(), 0);
}

// Ticks stay in the rows across the modes; "FCheck" ticks and unticks every row; the back
// button in the select mode only leaves it.
void TestSearch::ticksSurviveTheModes()
{
    Search s;
    for (const char *f :
         {"mmc/mmca1/a.txt", "mmc/mmca1/b.txt", "mmc/mmca1/c.txt", "mmc/mmca1/d.txt"})
        s.tree.createFile(f);
    QVERIFY(s.open());
    QVERIFY(s.run());
    F_File_8_N *r = s.results;
    QVERIFY(s.menu("Copy file"));
    tapRow(r->listBox(), 0);
    tapRow(r->listBox(), 2);
    savePhoneScreen("search-results-select");
    QSignalSpy reports(r, &F_File_8_N::onNeedGUI);
    QTest::mouseClick(s.button("back_button"), Qt::LeftButton);
    QVERIFY(r->isVisible());
    QCOMPARE(reports.count(), 0);
    QCOMPARE(r->pendingOperation(), 0);
    QVERIFY(s.menu("DeleteFile "));
    QCOMPARE(ticks(r->listBox()), QString("x.x."));

    QCheckBox *box = r->findChild<QCheckBox *>("FCheck");
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(ticks(r->listBox()), QString("xxxx"));
    tapRow(r->listBox(), 1);
    QCOMPARE(ticks(r->listBox()), QString("x.xx"));
    QVERIFY(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(ticks(r->listBox()), QString("...."));
}

void TestSearch::longNamesEndInEllipsis_data()
{
    QTest::addColumn<bool>("selectMode");
    QTest::addColumn<int>("x"); // where the name begins
    QTest::newRow("normal mode") << false << 32;
    QTest::newRow("select mode") << true << 60;
}

// A hit's name too long for its row shows its start and "…", inside the row, in both modes.
void TestSearch::longNamesEndInEllipsis()
{
    QFETCH(bool, selectMode);
    QFETCH(int, x);
    const QString name = "A very long file name that cannot fit on the phone screen.txt";
    SMy_ListBox list(nullptr);
    list.resize(240, 200);
    list.stext({name});
    list.Bchecked(selectMode);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const int width = list.viewport()->width();
    const QRect text(x - 2, 0, width - x + 2, list.itemHeight());
    auto drawn = [&](const QString &s) {
        QImage row(shot.size(), QImage::Format_ARGB32);
        row.fill(shot.pixel(width - 1, 1));
        QPainter p(&row);
        p.setFont(list.font());
        p.setPen(list.palette().color(QPalette::Text));
        p.drawText(x, 19, s);
        p.end();
        return row.copy(text);
    };
    const QImage shown = shot.copy(text);
    QString found;
    for (qsizetype n = name.size() - 1; n > 0 && found.isNull(); --n)
        if (drawn(name.left(n) + QChar(0x2026)) == shown)
            found = name.left(n) + QChar(0x2026);
    QVERIFY2(!found.isNull(), "the row shows no start of the name with an ellipsis");
    QVERIFY(QFontMetrics(list.font()).horizontalAdvance(found) <= width - x);
}

void TestSearch::batchOnHits_data()
{
    QTest::addColumn<int>("op");
    QTest::newRow("copy") << 1;
    QTest::newRow("move") << 2;
    QTest::newRow("delete") << 3;
}

// Ticked hits from several folders, with names that hold "$", quotes, line breaks and shell
// commands: one command each with its own folder, checked on disk; then the notice, both
// windows close and the main window lists the copy's folder or its own again.
void TestSearch::batchOnHits()
{
    QFETCH(int, op);
    Search s;
    const QStringList hits = {"a$b/x$y.txt", "it's/q\"uote's.txt", "new\nline/line\nbreak.txt",
                              "$(touch MARK1)/`touch MARK2`.txt", "plain/-rf.txt"};
    for (const QString &h : hits)
        s.tree.createFile("mmc/mmca1/" + h, h.toUtf8());
    s.tree.createFile("mmc/mmca1/plain/keep.txt", "keep");
    // A folder and a file whose names are not UTF-8: the command gets their bytes.
    const QByteArray rawFolder = QFile::encodeName(s.card()) + "/raw\xff";
    QCOMPARE(::mkdir(rawFolder.constData(), 0755), 0);
    ::close(::open((rawFolder + "/caf\xe9.txt").constData(), O_WRONLY | O_CREAT, 0644));
    const QString rawName = FileName::decode("caf\xe9.txt");
    const QString rawHit = PathParts::join(FileName::decode(rawFolder), rawName);
    QVERIFY(Fs::isFile(rawHit));
    s.tree.createDir("diska/dest");
    const QString dest = s.tree.path("diska/dest");
    QVERIFY(s.open());
    s.place(2);
    s.typeName("*.txt");
    QVERIFY(s.run());
    F_File_8_N *r = s.results;
    QCOMPARE(r->listBox()->count(), hits.size() + 2);
    QVERIFY(s.menu(op == 1 ? "Copy file" : op == 2 ? "MoveFile " : "DeleteFile "));
    const QStringList ticked = QStringList(hits) << rawName;
    for (const QString &h : ticked) {
        const int row = s.row(h.section('/', -1));
        QVERIFY(row >= 0);
        r->listBox()->setTopItem(row);
        tapRow(r->listBox(), row);
    }
    QSignalSpy reports(s.form, &Search_Widget::onNeedGUI);
    ModalScript script;
    if (op != 3)
        script.folder(dest);
    script.button(0);
    QTest::mouseClick(s.button("OK   "), Qt::LeftButton);
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    QCOMPARE(script.messages(), QStringList {"success!   "});
    QCOMPARE(script.last("message")->icon, QString("Dialog_Empty_Trash.gif"));

    for (const QString &h : hits) {
        const QString name = h.section('/', -1);
        QCOMPARE(readBytes(dest + "/" + name), op == 3 ? QByteArray("<missing>") : h.toUtf8());
        QCOMPARE(QFileInfo::exists(s.card(h)), op == 1);
    }
    QCOMPARE(Fs::isFile(PathParts::join(dest, rawName)), op != 3);
    QCOMPARE(Fs::isFile(rawHit), op == 1);
    QCOMPARE(readBytes(s.card("plain/keep.txt")), QByteArray("keep"));
    QCOMPARE(markers(s.tree.root()) + markers(s.tree.appDir()), QStringList());
    QVERIFY(!r->isVisible());
    QVERIFY(!s.form->isVisible());
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.first().first().toString(), op == 1 ? dest : QString());
    QCOMPARE(s.w->currentPath(), op == 1 ? dest : s.card());
}

void TestSearch::sameNameInTwoFolders_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("answer"); // to the replace question: 0 OK, 1 Cancel
    QTest::addColumn<QByteArray>("landed");
    QTest::newRow("copy, replace") << 1 << 0 << QByteArray("from b");
    QTest::newRow("copy, keep the first") << 1 << 1 << QByteArray("from a");
    QTest::newRow("move, replace") << 2 << 0 << QByteArray("from b");
    QTest::newRow("move, keep the first") << 2 << 1 << QByteArray("from a");
}

// Two hits of one name in different folders: each is taken from its own folder, and the
// second asks before it replaces the first; Cancel skips only that one.
void TestSearch::sameNameInTwoFolders()
{
    QFETCH(int, op);
    QFETCH(int, answer);
    QFETCH(QByteArray, landed);
    Search s;
    s.tree.createFile("mmc/mmca1/a/dup.txt", "from a");
    s.tree.createFile("mmc/mmca1/b/dup.txt", "from b");
    s.tree.createDir("diska/dest");
    const QString dest = s.tree.path("diska/dest");
    QVERIFY(s.open());
    s.place(2);
    QVERIFY(s.run());
    QCOMPARE(s.rows(), (QStringList {"dup.txt @ /mmc/mmca1/a", "dup.txt @ /mmc/mmca1/b"}));
    QVERIFY(s.menu(op == 1 ? "Copy file" : "MoveFile "));
    QTest::mouseClick(s.results->findChild<QCheckBox *>("FCheck"), Qt::LeftButton);
    ModalScript script;
    script.folder(dest).button(answer).button(0);
    QTest::mouseClick(s.button("OK   "), Qt::LeftButton);
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    QCOMPARE(
        script.messages(),
        (QStringList {"[dup.txt] already exists in " + dest + ", replace it?", "success!   "}));
    QCOMPARE(readBytes(dest + "/dup.txt"), landed);
    QCOMPARE(QFileInfo::exists(s.card("a/dup.txt")), op == 1);
    // The second stays where it was when it was not to replace the first.
    QCOMPARE(QFileInfo::exists(s.card("b/dup.txt")), op == 1 || answer == 1);
    QCOMPARE(QDir(dest).entryList(QDir::Files).size(), 1);
}

// A hit that is gone by the time of the command is no "success!   ": the notice counts the
// failures and names the first; the rest is done.
void TestSearch::failureNotice()
{
    Search s;
    s.tree.createFile("mmc/mmca1/a/one.txt", "one");
    s.tree.createFile("mmc/mmca1/b/two.txt", "two");
    s.tree.createFile("mmc/mmca1/c/three.txt", "three");
    s.tree.createDir("diska/dest");
    QVERIFY(s.open());
    s.place(2);
    QVERIFY(s.run());
    QVERIFY(s.menu("Copy file"));
    QTest::mouseClick(s.results->findChild<QCheckBox *>("FCheck"), Qt::LeftButton);
    QVERIFY(QFile::remove(s.card("a/one.txt")));
    QVERIFY(QFile::remove(s.card("c/three.txt")));
    ModalScript script;
    script.folder(s.tree.path("diska/dest")).button(0);
    QTest::mouseClick(s.button("OK   "), Qt::LeftButton);
    QVERIFY2(script.done(), qPrintable(script.problems().join('\n')));
    QCOMPARE(script.messages().size(), 1);
    const QString notice = script.messages().first();
    QVERIFY2(notice.startsWith("Failed: 2 of 3: ") && notice.contains("one.txt"),
             qPrintable(notice));
    QCOMPARE(readBytes(s.tree.path("diska/dest/two.txt")), QByteArray("two"));
}

// A cancelled picker runs nothing and leaves the window in its select mode.
void TestSearch::cancelledPickerKeepsSelectMode()
{
    Search s;
    s.tree.createFile("mmc/mmca1/a.txt", "a");
    QVERIFY(s.open());
    QVERIFY(s.run());
    QVERIFY(s.menu("MoveFile "));
    tapRow(s.results->listBox(), 0);
    QSignalSpy reports(s.results, &F_File_8_N::onNeedGUI);
    ModalScript script;
    script.folder(QString());
    QTest::mouseClick(s.button("OK   "), Qt::LeftButton);
    QVERIFY(script.done());
    QCOMPARE(script.messages(), QStringList());
    QVERIFY(s.results->isVisible());
    QCOMPARE(s.results->pendingOperation(), 2);
    QCOMPARE(ticks(s.results->listBox()), QString("x"));
    QCOMPARE(readBytes(s.card("a.txt")), QByteArray("a"));
    QCOMPARE(reports.count(), 0);
}

// A search without hits opens an empty list whose buttons still work: OK in the delete mode
// runs nothing, shows the notice, closes and reports "".
void TestSearch::emptyResults()
{
    Search s;
    s.tree.createFile("mmc/mmca1/a.txt");
    QVERIFY(s.open());
    s.typeName("nothing-like-it");
    QVERIFY(s.run());
    QCOMPARE(s.results->listBox()->count(), 0);
    QStringList ran;
    Shell::setRecorder([&](const QString &c) {
        ran << c;
        return true;
    });
    QTest::keyClick(s.results->listBox(), Qt::Key_Enter);
    QVERIFY(s.menu("DeleteFile "));
    QSignalSpy reports(s.form, &Search_Widget::onNeedGUI);
    ModalScript script;
    script.button(0);
    QTest::mouseClick(s.button("OK   "), Qt::LeftButton);
    QVERIFY(script.done());
    QCOMPARE(script.messages(), QStringList {"success!   "});
    QCOMPARE(ran, QStringList());
    QCOMPARE(reports.count(), 1);
    QVERIFY(!s.results->isVisible() && !s.form->isVisible());
}

// The back button in the normal mode closes the results and the form and has the main
// window list its folder again: a file that appeared meanwhile shows.
void TestSearch::backAndAgainReports()
{
    Search s;
    for (const char *f : {"mmc/mmca1/a.txt", "mmc/mmca1/music/Song.mp3", "mmc/mmca1/video/clip.3gp",
                          "diska/pics/photo.jpg", "diska/games/chess.jar"})
        s.tree.createFile(f);
    QVERIFY(s.open());
    QVERIFY(s.run());
    QCoreApplication::processEvents(); // the list's scroll bar settles on its posted events
    savePhoneScreen("search-results");
    s.tree.createFile("mmc/mmca1/new.txt");
    QVERIFY(!s.w->listBox()->names().contains("new.txt"));
    QSignalSpy reports(s.form, &Search_Widget::onNeedGUI);
    QTest::mouseClick(s.button("back_button"), Qt::LeftButton);
    QVERIFY(!s.results->isVisible());
    QVERIFY(!s.form->isVisible());
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.first().first().toString(), QString());
    QCOMPARE(s.w->currentPath(), s.card());
    QVERIFY(s.w->listBox()->names().contains("new.txt"));
}

// A long search shows how far it got while the window keeps answering; a key stops it and
// the results show the hits found so far, in order.
void TestSearch::stopRunningSearch()
{
    const int levels = 30000;
    const DeepTree deep(levels, {{1, "a.txt"}, {2, "a.txt"}, {3, "a.txt"}, {levels, "a.txt"}});
    QVERIFY(deep.isValid());
    Search s;
    QVERIFY(QDir(s.card()).removeRecursively());
    QVERIFY(QFile::link(deep.base(), s.card()));
    QVERIFY(s.open());
    s.place(2);
    QTest::mouseClick(s.midKey(), Qt::LeftButton);
    QVERIFY(s.form->searching());
    QCOMPARE(s.midKey()->text(), QString("Stop  "));
    QLabel *progress = s.form->findChild<QLabel *>("progress");
    QVERIFY(progress->isVisible());
    QVERIFY(!s.child<QCheckBox>("CBa")->isEnabled());
    // The count grows while the walk goes on.
    QTRY_VERIFY(!progress->text().contains("folders: 0\n") || !s.form->searching());
    QVERIFY2(s.form->searching(), "the walk ended before it could be stopped");
    savePhoneScreen("search-running");
    QTest::keyClick(s.form, Qt::Key_Escape);
    QTRY_VERIFY(s.form->results() && s.form->results()->isVisible());
    s.results = s.form->results();
    // The card is a link to the deep tree: the hits are under the card's path.
    QCOMPARE(s.rows(),
             (QStringList {"a.txt @ /mmc/mmca1/d", "a.txt @ /mmc/mmca1/d/d",
                           "a.txt @ /mmc/mmca1/d/d/d"}));
    QVERIFY(!s.form->searching());
    QCOMPARE(s.midKey()->text(), QString("Search"));
    QVERIFY(!progress->isVisible());
    QVERIFY(s.child<QCheckBox>("CBa")->isEnabled());
}

TARNEL_TEST_MAIN(TestSearch)
#include "tst_search.moc"
