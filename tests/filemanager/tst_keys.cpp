#include "fmtestutil.h"
#include "modaldriver.h"
#include "modalseam.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "phonetree.h"
#include "qwsevent.h"
#include "settings.h"
#include "shell.h"
#include "tarneltest.h"
#include "userinput.h"
#include "util_cst.h"
#include "zpushbutton.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTime>
#include <QTimer>
#include <QWindow>

using namespace FmTest;

// Hardware keys, soft-key keys, taps, the long press and the title clock of the main window.
class TestKeys : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void shippedKeys_data();
    void shippedKeys();
    void realKeysArePaired();
    void itemMenuByKeys();
    void unpairedEventShiftsPairing();
    void keysNotSetDoNothing();
    void earlierKeyWinsOnSharedCode();
    void leftAtRootStaysAtRoot();
    void keyClosingADialogStaysThere_data();
    void keyClosingADialogStaysThere();
    void softKeyKeys_data();
    void softKeyKeys();
    void softKeyKeysCannotBeBound();
    void pageKeysWalkALongList();
    void longPressOpensItemMenuAtFinger();
    void shortPressIsATap();
    void tapThatOpensADialogIsNoLongPress();
    void longPressForgetsLastTap();
    void quickSecondTapIsATap_data();
    void quickSecondTapIsATap();
    void titleClock_data();
    void titleClock();
    void clockTicks();

private:
    static bool send(My_Widget &w, int code);
    static int rowOf(My_Widget &w, const QString &name);
    static QPoint rowPoint(My_Widget &w, int row);
};

static int code(Qt::Key k)
{
    return qwsKeyCode(k);
}

void TestKeys::init()
{
    ModalSeam::setHandler([](const ModalRequest &) { return ModalAnswer {0, QString()}; });
    Shell::setRecorder([](const QString &) { return false; });
}

void TestKeys::cleanup()
{
    ModalSeam::clear();
    Shell::setRecorder(nullptr);
    My_Widget::setClock(nullptr);
}

// One raw event, as the application object hands it over.
bool TestKeys::send(My_Widget &w, int code)
{
    QWSKeyEvent e;
    e.simpleData.keycode = ushort(code);
    return w.qwsEvent(&e);
}

int TestKeys::rowOf(My_Widget &w, const QString &name)
{
    return int(w.listBox()->names().indexOf(name));
}

// The middle of a row, in the list's viewport.
QPoint TestKeys::rowPoint(My_Widget &w, int row)
{
    const int h = w.listBox()->itemHeight();
    return QPoint(70, row * h + h / 2);
}

void TestKeys::shippedKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("startRow");
    QTest::addColumn<QString>("folder"); // listed afterwards, relative to the tree
    QTest::addColumn<QString>("row"); // current afterwards
    QTest::addColumn<bool>("menu"); // item menu open at (120, 50)
    QTest::newRow("up wraps to the last row") << int(Qt::Key_Up) << ".."
                                              << "mmc/mmca1"
                                              << "z.txt" << false;
    QTest::newRow("up") << int(Qt::Key_Up) << "z.txt"
                        << "mmc/mmca1"
                        << "Sub" << false;
    QTest::newRow("down") << int(Qt::Key_Down) << ".."
                          << "mmc/mmca1"
                          << "Sub" << false;
    QTest::newRow("down wraps to the first row") << int(Qt::Key_Down) << "z.txt"
                                                 << "mmc/mmca1"
                                                 << ".." << false;
    QTest::newRow("return opens a folder") << int(Qt::Key_Return) << "Sub"
                                           << "mmc/mmca1/Sub"
                                           << ".." << false;
    // Going up, the folder the user came from is highlighted.
    QTest::newRow("return on dotdot") << int(Qt::Key_Return) << ".."
                                      << "mmc"
                                      << "mmca1" << false;
    QTest::newRow("left lists the parent") << int(Qt::Key_Left) << "z.txt"
                                           << "mmc"
                                           << "mmca1" << false;
    QTest::newRow("right opens the item menu") << int(Qt::Key_Right) << "z.txt"
                                               << "mmc/mmca1"
                                               << "z.txt" << true;
    QTest::newRow("right on a folder") << int(Qt::Key_Right) << "Sub"
                                       << "mmc/mmca1"
                                       << "Sub" << true;
    QTest::newRow("right on dotdot does nothing") << int(Qt::Key_Right) << ".."
                                                  << "mmc/mmca1"
                                                  << ".." << false;
}

// Out of the box, with the shipped system.txt: a desktop keyboard's arrows and Return,
// pressed and released through the window system. The press acts, the release does not.
void TestKeys::shippedKeys()
{
    QFETCH(int, key);
    QFETCH(QString, startRow);
    QFETCH(QString, folder);
    QFETCH(QString, row);
    QFETCH(bool, menu);
    PhoneTree tree;
    tree.createDir("mmc/mmca1/Sub");
    tree.createFile("mmc/mmca1/z.txt");
    tree.writeSystemTxt();
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.listBox()->setCurrentItem(rowOf(w, startRow));

    QTest::keyPress(w.windowHandle(), Qt::Key(key));
    QCOMPARE(w.currentPath(), tree.path(folder));
    QCOMPARE(w.listBox()->Istr(), row);
    UserInput::release(Qt::Key(key), &w);
    QCOMPARE(w.currentPath(), tree.path(folder));
    QCOMPARE(w.listBox()->Istr(), row);
    QPopupMenu *items = FmTest::menu(w, "item_menu");
    QCOMPARE(items->isVisible(), menu);
    if (menu) {
        QCOMPARE(items->pos(), QPoint(120, 50));
        // The menu states follow the row it was opened for.
        QCOMPARE(items->isItemEnabled(id(items, "OpenText ")), row == QLatin1String("z.txt"));
        items->hide();
    }
}

void TestKeys::realKeysArePaired()
{
    PhoneTree tree;
    for (const char *f : {"a", "b", "c", "d"})
        tree.createFile(QString("mmc/mmca1/") + f);
    tree.writeSystemTxt();
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Through the application object: each press and its release reach qwsEvent, whichever
    // widget of the window has the focus.
    QTest::keyClick(&w, Qt::Key_Down);
    QCOMPARE(w.listBox()->currentItem(), 1);
    QTest::keyClick(w.listBox(), Qt::Key_Down);
    QCOMPARE(w.listBox()->currentItem(), 2);
    QTest::keyClick(&w, Qt::Key_Up);
    QCOMPARE(w.listBox()->currentItem(), 1);
    // A key held down repeats, each repeat a press of its own: with a release before each
    // repeat (X11) or without (other window systems).
    QWindow *win = w.windowHandle();
    QTest::keyPress(win, Qt::Key_Down);
    QCOMPARE(w.listBox()->currentItem(), 2);
    QTest::simulateEvent(win, false, Qt::Key_Down, {}, QString(), true);
    QTest::simulateEvent(win, true, Qt::Key_Down, {}, QString(), true);
    QCOMPARE(w.listBox()->currentItem(), 3);
    QTest::simulateEvent(win, true, Qt::Key_Down, {}, QString(), true);
    QCOMPARE(w.listBox()->currentItem(), 4);
    QTest::simulateEvent(win, true, Qt::Key_Down, {}, QString(), true);
    QCOMPARE(w.listBox()->currentItem(), 0);
    QTest::keyRelease(win, Qt::Key_Down);
    QCOMPARE(w.listBox()->currentItem(), 0);
    // Two keys pressed over each other: each press acts, no release does.
    QTest::keyPress(win, Qt::Key_Down);
    QTest::keyPress(win, Qt::Key_Down);
    QCOMPARE(w.listBox()->currentItem(), 2);
    QTest::keyPress(win, Qt::Key_Up);
    QTest::keyRelease(win, Qt::Key_Down);
    QTest::keyRelease(win, Qt::Key_Up);
    QCOMPARE(w.listBox()->currentItem(), 1);
    QTest::keyClick(win, Qt::Key_Up);
    QCOMPARE(w.listBox()->currentItem(), 0);
}

void TestKeys::itemMenuByKeys()
{
    PhoneTree tree;
    const QString notes = tree.createFile("mmc/mmca1/notes.txt", "hi");
    tree.writeSystemTxt();
    QStringList ran;
    Shell::setRecorder([&ran](const QString &c) {
        ran << c;
        return false;
    });
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    UserInput::key(Qt::Key_Down, &w);
    QCOMPARE(w.listBox()->Istr(), QString("notes.txt"));
    // Right opens the item menu; its release still belongs to the window, and the menu takes
    // the next keys: two downs and Return choose "OpenText ".
    UserInput::press(Qt::Key_Right, &w);
    QPopupMenu *items = FmTest::menu(w, "item_menu");
    QTRY_VERIFY(items->isVisible());
    UserInput::release(Qt::Key_Right, &w);
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})
        UserInput::key(k, &w);
    QTRY_VERIFY(!items->isVisible());
    QCOMPARE(Ini::read("TXTFile"), notes);
    QCOMPARE(ran, QStringList {Shell::word(tree.appDir() + "/Edit") + " &"});
    // The keys the menu took never reached the window: its next press acts at once.
    UserInput::press(Qt::Key_Up, &w);
    QCOMPARE(w.listBox()->Istr(), QString(".."));
    UserInput::release(Qt::Key_Up, &w);
    QCOMPARE(w.listBox()->Istr(), QString(".."));
}

void TestKeys::unpairedEventShiftsPairing()
{
    PhoneTree tree;
    for (const char *f : {"a", "b", "c", "d"})
        tree.createFile(QString("mmc/mmca1/") + f);
    tree.writeSystemTxt();
    My_Widget w;
    const int down = code(Qt::Key_Down);
    QVERIFY(send(w, down)); // acts
    QCOMPARE(w.listBox()->currentItem(), 1);
    QVERIFY(send(w, down)); // swallowed
    QVERIFY(send(w, code(Qt::Key_Up))); // an unpaired event acts...
    QCOMPARE(w.listBox()->currentItem(), 0);
    QVERIFY(send(w, down)); // ...so this press is taken for its release
    QCOMPARE(w.listBox()->currentItem(), 0);
    QVERIFY(send(w, down));
    QCOMPARE(w.listBox()->currentItem(), 1);
}

// With every key code 0 no key does anything, an unnamed key (code 0) included; all key
// events are still consumed.
void TestKeys::keysNotSetDoNothing()
{
    PhoneTree tree;
    tree.createDir("mmc/mmca1/Sub");
    tree.createFile("mmc/mmca1/z.txt");
    QList<QPair<QString, QString>> zeros;
    for (const char *k : {"Key_Up", "Key_Down", "Key_Left", "Key_Right", "Key_Enter"})
        zeros.append({QString::fromLatin1(k), QStringLiteral("0")});
    tree.writeSystemTxt(zeros);
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.listBox()->setCurrentItem(2);
    for (Qt::Key k :
         {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Return, Qt::Key_A}) {
        QTest::keyClick(w.windowHandle(), k);
        QCOMPARE(w.listBox()->currentItem(), 2);
    }
    // Keys Qt has no name for.
    for (int k : {0, int(Qt::Key_unknown)}) {
        QTest::simulateEvent(w.windowHandle(), true, k, {}, QString(), false);
        QTest::simulateEvent(w.windowHandle(), false, k, {}, QString(), false);
        QCOMPARE(w.listBox()->currentItem(), 2);
    }
    QVERIFY(send(w, 0));
    QVERIFY(send(w, 0));
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
    QCOMPARE(w.listBox()->currentItem(), 2);
    QVERIFY(!FmTest::menu(w, "item_menu")->isVisible());
    // Other platform events go to the base class.
    QWSEvent focus(QWSEvent::Focus);
    QCOMPARE(w.qwsEvent(&focus), w.ZMainWidget::qwsEvent(&focus));
}

void TestKeys::earlierKeyWinsOnSharedCode()
{
    PhoneTree tree;
    for (const char *f : {"a", "b"})
        tree.createFile(QString("mmc/mmca1/") + f);
    const QString shared = QString::number(code(Qt::Key_F5));
    tree.writeSystemTxt({{"Key_Down", shared}, {"Key_Up", shared}, {"Key_Left", shared}});
    My_Widget w;
    send(w, code(Qt::Key_F5));
    QCOMPARE(w.listBox()->currentItem(), 2); // Up, from row 0 to the last row
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
}

void TestKeys::leftAtRootStaysAtRoot()
{
    PhoneTree tree;
    tree.writeSystemTxt({{"File", "/"}});
    My_Widget w;
    QCOMPARE(w.currentPath(), QString("/"));
    send(w, code(Qt::Key_Left));
    QCOMPARE(w.currentPath(), QString("/"));
    QCOMPARE(Ini::read("File"), QString("/"));
    QVERIFY(!w.listBox()->names().contains(".."));
}

void TestKeys::keyClosingADialogStaysThere_data()
{
    QTest::addColumn<QList<int>>("keys"); // open a dialog from a soft key's menu
    QTest::addColumn<QString>("row"); // current when the keys start
    QTest::addColumn<int>("dialogs"); // how many come up, each closed with Return
    QTest::newRow("about") << QList<int> {Qt::Key_F1, Qt::Key_Down} << "Sub" << 1;
    // The name prompt, then the done notice; the new folder is highlighted.
    QTest::newRow("new folder") << QList<int> {Qt::Key_F2, Qt::Key_Down} << ".." << 2;
    // The question, which Return answers, then the done notice if it was OK.
    QTest::newRow("delete") << QList<int> {Qt::Key_F2, Qt::Key_Up} << "Sub" << 2;
}

// Return on a dialog closes it and does nothing else: its release, which reaches the main
// window once the dialog has gone, does not open the highlighted folder, and the window's
// next press acts at once.
void TestKeys::keyClosingADialogStaysThere()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, row);
    QFETCH(int, dialogs);
    ModalSeam::clear();
    Shell::setRecorder(nullptr);
    PhoneTree tree;
    tree.createDir("mmc/mmca1/Sub");
    tree.createDir("mmc/mmca1/Sub/Inner");
    tree.createFile("mmc/mmca1/z.txt");
    tree.writeSystemTxt();
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    while (w.listBox()->Istr() != row)
        UserInput::key(Qt::Key_Down, &w);

    // Each dialog first gets the release of the Return that opened it, then a press of
    // Return, which closes it; that press's release comes after the dialog has gone.
    QList<ModalDriver::Action> actions;
    for (int i = 0; i < dialogs; ++i)
        actions << [](QWidget *dialog) {
            QTest::keyRelease(dialog->windowHandle(), Qt::Key_Return);
            QTest::keyPress(dialog->windowHandle(), Qt::Key_Return);
        };
    // Should a key still reach the window, whatever dialog it opens is closed.
    for (int i = 0; i < 3; ++i)
        actions << [](QWidget *dialog) { dialog->close(); };
    ModalDriver driver(actions);
    for (int k : keys)
        UserInput::key(Qt::Key(k), &w);
    QPopupMenu *menu = qobject_cast<QPopupMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    UserInput::press(Qt::Key_Return, &w); // chooses the item; the dialogs run meanwhile
    QTRY_VERIFY(!QApplication::activeModalWidget() && !QApplication::activePopupWidget());
    QVERIFY(driver.handled() >= 1);
    const QString listed = w.currentPath();
    const QString highlighted = w.listBox()->Istr();
    UserInput::release(Qt::Key_Return, &w);
    QCOMPARE(w.currentPath(), listed);
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
    QCOMPARE(w.listBox()->Istr(), highlighted);

    const int before = w.listBox()->currentItem();
    UserInput::press(Qt::Key_Down, &w);
    QCOMPARE(w.listBox()->currentItem(), (before + 1) % w.listBox()->count());
    UserInput::release(Qt::Key_Down, &w);
    QCOMPARE(w.listBox()->currentItem(), (before + 1) % w.listBox()->count());
}

void TestKeys::softKeyKeys_data()
{
    UserInput::addSoftKeyRows();
}

// The fixed soft-key keys press the soft keys: the left one opens the main menu, the middle
// one the file menu, the right one ends the program. The list does not move.
void TestKeys::softKeyKeys()
{
    QFETCH(int, key);
    QFETCH(int, softKey);
    PhoneTree tree;
    tree.createFile("mmc/mmca1/a.txt");
    tree.writeSystemTxt();
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *cst = w.findChild<UTIL_CST *>();
    QVERIFY(cst);
    // The right soft key would end the event loops of the whole test: only its press counts.
    QVERIFY(QObject::disconnect(cst->getRightBtn(), nullptr, qApp, nullptr));
    QSignalSpy quit(cst->getRightBtn(), &QPushButton::clicked);
    QPopupMenu *const menus[] = {FmTest::menu(w, "main_menu"), FmTest::menu(w, "file_menu")};

    UserInput::key(Qt::Key(key), &w);
    if (softKey < 2) {
        QTRY_VERIFY(menus[softKey]->isVisible());
        QVERIFY(!menus[1 - softKey]->isVisible());
        // The menu opens above its soft key, on the screen.
        QVERIFY(menus[softKey]->geometry().bottom() <= cst->mapToGlobal(QPoint(0, 0)).y());
        QVERIFY(menus[softKey]->geometry().top() >= 0);
        // It takes the keys now: Escape closes it.
        UserInput::key(Qt::Key_Escape, &w);
        QTRY_VERIFY(!menus[softKey]->isVisible());
    } else {
        QTRY_COMPARE(quit.size(), 1);
    }
    QCOMPARE(quit.size(), softKey == 2 ? 1 : 0);
    QCOMPARE(w.listBox()->currentItem(), 0);
}

// Bound as navigation keys (by hand), the soft-key keys still press the soft keys and never
// reach the window's key bindings.
void TestKeys::softKeyKeysCannotBeBound()
{
    PhoneTree tree;
    tree.createFile("mmc/mmca1/a.txt");
    tree.writeSystemTxt({{"Key_Down", QString::number(code(Qt::Key_F1))},
                         {"Key_Up", QString::number(code(Qt::Key_Select))}});
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    UserInput::key(Qt::Key_F1, &w);
    QTRY_VERIFY(FmTest::menu(w, "main_menu")->isVisible());
    QCOMPARE(w.listBox()->currentItem(), 0);
    UserInput::key(Qt::Key_Escape, &w);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    UserInput::key(Qt::Key_Select, &w);
    QTRY_VERIFY(FmTest::menu(w, "file_menu")->isVisible());
    QCOMPARE(w.listBox()->currentItem(), 0);
    UserInput::key(Qt::Key_Escape, &w);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

// Page Down and Page Up move a screen at a time, Home and End to the ends.
void TestKeys::pageKeysWalkALongList()
{
    PhoneTree tree;
    for (int i = 0; i < 60; ++i)
        tree.createFile(QString("mmc/mmca1/f%1").arg(i, 2, 10, QLatin1Char('0')));
    tree.writeSystemTxt();
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    My_ListBox *list = w.listBox();
    const int last = list->count() - 1;
    auto inView = [list](int row) {
        const int top = row * list->itemHeight() - list->verticalScrollBar()->value();
        return top >= 0 && top + list->itemHeight() <= list->viewport()->height();
    };

    UserInput::key(Qt::Key_PageDown, &w);
    const int first = list->currentItem();
    // The first page: the row at the bottom of the screen, which did not scroll.
    QVERIFY(first > 3);
    QCOMPARE(list->topItem(), 0);
    QVERIFY(inView(first));
    QVERIFY(!inView(first + 1));
    // The next: the screen moves on, the row the last page ended at still at its top.
    UserInput::key(Qt::Key_PageDown, &w);
    QCOMPARE(list->currentItem(), 2 * first);
    QVERIFY(list->topItem() > 0);
    QVERIFY(inView(first));
    QVERIFY(inView(2 * first));
    QVERIFY(FmTest::enabled(w, "file_menu", "Rename")); // the row is examined, as by Up/Down

    UserInput::key(Qt::Key_End, &w);
    QCOMPARE(list->currentItem(), last);
    QVERIFY(inView(last));
    UserInput::key(Qt::Key_PageDown, &w); // no further, and no wrapping
    QCOMPARE(list->currentItem(), last);
    UserInput::key(Qt::Key_PageUp, &w);
    QCOMPARE(list->currentItem(), last - first);
    QVERIFY(inView(last - first));
    UserInput::key(Qt::Key_Home, &w);
    QCOMPARE(list->currentItem(), 0);
    QCOMPARE(list->topItem(), 0);
    UserInput::key(Qt::Key_PageUp, &w);
    QCOMPARE(list->currentItem(), 0);
    // Up from the first row still wraps: the paging keys leave the arrows as they were.
    UserInput::key(Qt::Key_Up, &w);
    QCOMPARE(list->currentItem(), last);
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
}

void TestKeys::longPressOpensItemMenuAtFinger()
{
    PhoneTree tree;
    tree.createFile("mmc/mmca1/a.txt");
    tree.writeSystemTxt();
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget *vp = w.listBox()->viewport();
    const QPoint at = rowPoint(w, 1);
    const QPoint finger = vp->mapToGlobal(at);
    QCursor::setPos(finger);
    auto *timer = w.findChild<QTimer *>("press_timer");
    QPopupMenu *items = FmTest::menu(w, "item_menu");

    QElapsedTimer clock;
    clock.start();
    UserInput::touch(vp, at);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(items->isVisible(), 5000);
    QVERIFY2(clock.elapsed() >= 1500, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!timer->isActive());
    QCOMPARE(w.itemMenuPos(), QCursor::pos());
    QCOMPARE(items->pos(), QCursor::pos());
    QCOMPARE(w.listBox()->Istr(), QString("a.txt"));
    QVERIFY(items->isItemEnabled(id(items, "OpenText "))); // examined before showing
    items->hide();
    UserInput::lift(vp, at);
}

void TestKeys::shortPressIsATap()
{
    PhoneTree tree;
    tree.createDir("mmc/mmca1/Sub");
    tree.writeSystemTxt();
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget *vp = w.listBox()->viewport();
    const QPoint at = rowPoint(w, 1);
    auto *timer = w.findChild<QTimer *>("press_timer");
    UserInput::touch(vp, at);
    QVERIFY(timer->isActive());
    UserInput::lift(vp, at);
    QVERIFY(!timer->isActive()); // stopped: no menu will come
    QVERIFY(TN < 15);
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1/Sub"));
    QVERIFY(!FmTest::menu(w, "item_menu")->isVisible());
}

// A tap on a file of no known type shows "Cant open path! ". The finger is up: while the
// notice waits for its button, longer than a long press takes, no item menu comes over it.
void TestKeys::tapThatOpensADialogIsNoLongPress()
{
    ModalSeam::clear();
    PhoneTree tree;
    tree.createFile("mmc/mmca1/a.unknown");
    tree.writeSystemTxt();
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *timer = w.findChild<QTimer *>("press_timer");
    QPopupMenu *items = FmTest::menu(w, "item_menu");
    bool timerStopped = false;
    bool menuStayedAway = false;
    ModalDriver driver({[&](QWidget *box) {
        timerStopped = !timer->isActive();
        QTest::qWait(1800);
        menuStayedAway = !items->isVisible() && QApplication::activeModalWidget() == box;
        ModalDriver::press(box, QStringLiteral("OK   "));
    }});
    UserInput::tap(w.listBox()->viewport(), rowPoint(w, 1));
    QVERIFY(driver.finished());
    QCOMPARE(driver.shownTexts, QStringList {"Cant open path! "});
    QVERIFY(timerStopped);
    QVERIFY(menuStayedAway);
    QVERIFY(!items->isVisible());
}

void TestKeys::longPressForgetsLastTap()
{
    PhoneTree tree;
    tree.createDir("mmc/mmca1/Sub");
    tree.writeSystemTxt({{"click", "1"}});
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget *vp = w.listBox()->viewport();
    const QPoint at = rowPoint(w, 1);
    UserInput::tap(vp, at); // first tap on Sub
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
    // A long press; the finger is lifted over the item menu, which is then closed.
    QPopupMenu *items = FmTest::menu(w, "item_menu");
    QCursor::setPos(vp->mapToGlobal(at));
    UserInput::touch(vp, at);
    QTRY_VERIFY_WITH_TIMEOUT(items->isVisible(), 5000);
    UserInput::lift(vp, at);
    UserInput::key(Qt::Key_Escape, &w);
    QTRY_VERIFY(!items->isVisible());
    // What was tapped before the long press is forgotten: the next tap is a first tap.
    UserInput::tap(vp, at);
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
    UserInput::tap(vp, at);
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1/Sub"));
}

void TestKeys::quickSecondTapIsATap_data()
{
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("start"); // listed first, relative to the tree
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("folder"); // listed after the double tap
    QTest::newRow("two taps open a folder") << "1"
                                            << "mmc/mmca1"
                                            << "Sub"
                                            << "mmc/mmca1/Sub";
    QTest::newRow("two taps for files: a folder opens on each") << "2"
                                                                << "mmc/mmca1"
                                                                << "Sub"
                                                                << "mmc/mmca1/Sub/Inner";
    QTest::newRow("dotdot twice goes up twice") << "0"
                                                << "mmc/mmca1/Sub"
                                                << ".."
                                                << "mmc";
}

// Two quick taps are a real double click for the window system; the second is a tap too.
void TestKeys::quickSecondTapIsATap()
{
    QFETCH(QString, click);
    QFETCH(QString, start);
    QFETCH(QString, row);
    QFETCH(QString, folder);
    PhoneTree tree;
    tree.createDir("mmc/mmca1/Sub/Inner");
    tree.writeSystemTxt({{"click", click}, {"File", tree.path(start)}});
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    int doubleClicks = 0;
    struct Counter : QObject {
        int *n;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonDblClick)
                ++*n;
            return false;
        }
    } counter;
    counter.n = &doubleClicks;
    w.listBox()->viewport()->installEventFilter(&counter);
    UserInput::doubleTap(w.listBox()->viewport(), rowPoint(w, rowOf(w, row)));
    QCOMPARE(doubleClicks, 1);
    QCOMPARE(w.currentPath(), tree.path(folder));
}

void TestKeys::titleClock_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("tail");
    QTest::newRow("9:05") << QTime(9, 5) << " 9: 5";
    QTest::newRow("0:00") << QTime(0, 0) << " 0: 0";
    QTest::newRow("23:59") << QTime(23, 59) << "23:59";
    QTest::newRow("12:07") << QTime(12, 7) << "12: 7";
}

void TestKeys::titleClock()
{
    QFETCH(QTime, time);
    QFETCH(QString, tail);
    QCOMPARE(My_Widget::titleText(time), "Tarnel Files Management   " + tail);
}

// The title shows the time when the window is built and each minute after; here the clock
// reads fixed times and its timer is sped up.
void TestKeys::clockTicks()
{
    PhoneTree tree;
    tree.writeSystemTxt();
    QTime time(9, 5);
    My_Widget::setClock([&time] { return time; });
    My_Widget w;
    QLabel *title = w.getTitleBarWidget();
    QCOMPARE(title->text(), QString("Tarnel Files Management    9: 5"));
    auto *clock = w.findChild<QTimer *>("clock_timer");
    QVERIFY(clock->isActive());
    QCOMPARE(clock->interval(), 60000);
    QVERIFY(!clock->isSingleShot());
    time = QTime(23, 59);
    QCOMPARE(title->text(), QString("Tarnel Files Management    9: 5")); // until the tick
    clock->setInterval(10);
    QTRY_COMPARE(title->text(), QString("Tarnel Files Management   23:59"));
    time = QTime(0, 0);
    QTRY_COMPARE(title->text(), QString("Tarnel Files Management    0: 0"));
}

TARNEL_TEST_MAIN(TestKeys)
#include "tst_keys.moc"
