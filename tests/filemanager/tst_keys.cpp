#include "fmtestutil.h"
#include "modalseam.h"
#include "my_listbox.h"
#include "my_widget.h"
#include "phonetree.h"
#include "qwsevent.h"
#include "settings.h"
#include "shell.h"
#include "tarneltest.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QTime>
#include <QTimer>

using namespace FmTest;

// Hardware keys, the long press and the title clock of the main window.
class TestKeys : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void boundKeys_data();
    void boundKeys();
    void realKeysArePaired();
    void itemMenuByKeys();
    void unpairedEventShiftsPairing();
    void unboundKeysAreConsumed();
    void earlierKeyWinsOnSharedCode();
    void leftAtRootStaysAtRoot();
    void longPressOpensItemMenuAtFinger();
    void shortPressIsATap();
    void longPressForgetsLastTap();
    void titleClock_data();
    void titleClock();
    void clockTicks();

private:
    void bindKeys(PhoneTree &tree, QList<QPair<QString, QString>> extra = {});
    static bool send(My_Widget &w, int code);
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
}

void TestKeys::bindKeys(PhoneTree &tree, QList<QPair<QString, QString>> extra)
{
    QList<QPair<QString, QString>> keys {
        {"Key_Up", QString::number(code(Qt::Key_Up))},
        {"Key_Down", QString::number(code(Qt::Key_Down))},
        {"Key_Left", QString::number(code(Qt::Key_Left))},
        {"Key_Right", QString::number(code(Qt::Key_Right))},
        {"Key_Enter", QString::number(code(Qt::Key_Return))},
    };
    for (const auto &e : extra)
        for (auto &k : keys)
            if (k.first == e.first)
                k.second = e.second;
    tree.writeSystemTxt(keys + extra);
}

// One raw event, as the application object hands it over.
bool TestKeys::send(My_Widget &w, int code)
{
    QWSKeyEvent e;
    e.simpleData.keycode = ushort(code);
    return w.qwsEvent(&e);
}

void TestKeys::boundKeys_data()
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
    QTest::newRow("enter opens a folder") << int(Qt::Key_Return) << "Sub"
                                          << "mmc/mmca1/Sub"
                                          << ".." << false;
    QTest::newRow("enter on dotdot") << int(Qt::Key_Return) << ".."
                                     << "mmc"
                                     << ".." << false;
    QTest::newRow("left lists the parent") << int(Qt::Key_Left) << "z.txt"
                                           << "mmc"
                                           << ".." << false;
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

void TestKeys::boundKeys()
{
    QFETCH(int, key);
    QFETCH(QString, startRow);
    QFETCH(QString, folder);
    QFETCH(QString, row);
    QFETCH(bool, menu);
    PhoneTree tree;
    tree.createDir("mmc/mmca1/Sub");
    tree.createFile("mmc/mmca1/z.txt");
    bindKeys(tree);
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.listBox()->setCurrentItem(int(w.listBox()->names().indexOf(startRow)));

    QVERIFY(send(w, code(Qt::Key(key)))); // the press acts
    QVERIFY(send(w, code(Qt::Key(key)))); // the release is swallowed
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
    bindKeys(tree);
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Through the application object: each press and its release reach qwsEvent.
    QTest::keyClick(&w, Qt::Key_Down);
    QCOMPARE(w.listBox()->currentItem(), 1);
    QTest::keyClick(w.listBox(), Qt::Key_Down);
    QCOMPARE(w.listBox()->currentItem(), 2);
    QTest::keyClick(&w, Qt::Key_Up);
    QCOMPARE(w.listBox()->currentItem(), 1);
    // The list's own key handling never sees them.
    QTest::keyClick(w.listBox(), Qt::Key_End);
    QCOMPARE(w.listBox()->currentItem(), 1);
}

void TestKeys::itemMenuByKeys()
{
    PhoneTree tree;
    const QString notes = tree.createFile("mmc/mmca1/notes.txt", "hi");
    bindKeys(tree);
    QStringList ran;
    Shell::setRecorder([&ran](const QString &c) {
        ran << c;
        return false;
    });
    My_Widget w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(&w, Qt::Key_Down);
    QCOMPARE(w.listBox()->Istr(), QString("notes.txt"));
    // Right opens the item menu; the menu takes the next keys: its release, two downs, Return.
    QTest::keyPress(&w, Qt::Key_Right);
    QPopupMenu *items = FmTest::menu(w, "item_menu");
    QTRY_VERIFY(items->isVisible());
    QTest::keyRelease(QApplication::activePopupWidget(), Qt::Key_Right);
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})
        QTest::keyClick(QApplication::activePopupWidget(), k);
    QTRY_VERIFY(!items->isVisible());
    QCOMPARE(Ini::read("TXTFile"), notes);
    QCOMPARE(ran, QStringList {Shell::word(tree.appDir() + "/Edit") + " &"});
    // The menu took Right's release, so the window's pairing is shifted by one: its next
    // press is swallowed and the release after it acts.
    QTest::keyPress(&w, Qt::Key_Up);
    QCOMPARE(w.listBox()->Istr(), QString("notes.txt"));
    QTest::keyRelease(&w, Qt::Key_Up);
    QCOMPARE(w.listBox()->Istr(), QString(".."));
}

void TestKeys::unpairedEventShiftsPairing()
{
    PhoneTree tree;
    for (const char *f : {"a", "b", "c", "d"})
        tree.createFile(QString("mmc/mmca1/") + f);
    bindKeys(tree);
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

void TestKeys::unboundKeysAreConsumed()
{
    PhoneTree tree;
    tree.createDir("mmc/mmca1/Sub");
    tree.createFile("mmc/mmca1/z.txt");
    tree.writeSystemTxt(); // every key code 0
    My_Widget w;
    w.show();
    w.listBox()->setCurrentItem(2);
    for (Qt::Key k :
         {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Return, Qt::Key_A}) {
        QVERIFY(send(w, code(k)));
        QVERIFY(send(w, code(k)));
    }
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
    bindKeys(tree, {{"Key_Down", shared}, {"Key_Up", shared}, {"Key_Left", shared}});
    My_Widget w;
    send(w, code(Qt::Key_F5));
    QCOMPARE(w.listBox()->currentItem(), 2); // Up, from row 0 to the last row
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
}

void TestKeys::leftAtRootStaysAtRoot()
{
    PhoneTree tree;
    bindKeys(tree, {{"File", "/"}});
    My_Widget w;
    QCOMPARE(w.currentPath(), QString("/"));
    send(w, code(Qt::Key_Left));
    QCOMPARE(w.currentPath(), QString("/"));
    QCOMPARE(Ini::read("File"), QString("/"));
    QVERIFY(!w.listBox()->names().contains(".."));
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
    const QPoint at(70, w.listBox()->itemHeight() + 5); // row 1
    const QPoint finger = vp->mapToGlobal(at);
    QCursor::setPos(finger);
    auto *timer = w.findChild<QTimer *>("press_timer");
    QPopupMenu *items = FmTest::menu(w, "item_menu");

    QElapsedTimer clock;
    clock.start();
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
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
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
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
    const QPoint at(70, w.listBox()->itemHeight() + 5);
    auto *timer = w.findChild<QTimer *>("press_timer");
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    QVERIFY(timer->isActive());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
    QVERIFY(!timer->isActive()); // stopped: no menu will come
    QVERIFY(TN < 15);
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1/Sub"));
    QVERIFY(!FmTest::menu(w, "item_menu")->isVisible());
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
    const QPoint at(70, w.listBox()->itemHeight() + 5);
    QTest::mouseClick(vp, Qt::LeftButton, {}, at); // first tap on Sub
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
    // A long press; the item menu is cancelled.
    QPopupMenu *items = FmTest::menu(w, "item_menu");
    QCursor::setPos(vp->mapToGlobal(at));
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    QTRY_VERIFY_WITH_TIMEOUT(items->isVisible(), 5000);
    items->hide();
    // What was tapped before the long press is forgotten: the next tap is a first tap.
    w.itemClicked(w.listBox()->item(1));
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1"));
    w.itemClicked(w.listBox()->item(1));
    QCOMPARE(w.currentPath(), tree.path("mmc/mmca1/Sub"));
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

void TestKeys::clockTicks()
{
    PhoneTree tree;
    tree.writeSystemTxt();
    const QTime before = QTime::currentTime();
    My_Widget w;
    const QString title = w.getTitleBarWidget()->text();
    QVERIFY(title == My_Widget::titleText(before)
            || title == My_Widget::titleText(QTime::currentTime()));
    auto *clock = w.findChild<QTimer *>("clock_timer");
    QVERIFY(clock->isActive());
    QCOMPARE(clock->interval(), 60000);
    // Each tick of the clock timer rewrites the title; here the timer is sped up.
    w.getTitleBarWidget()->setText("stale");
    clock->setInterval(10);
    QTRY_VERIFY(w.getTitleBarWidget()->text().startsWith("Tarnel Files Management   "));
    QVERIFY(w.getTitleBarWidget()->text().endsWith(QString::asprintf(
                "%2d:%2d", QTime::currentTime().hour(), QTime::currentTime().minute()))
            || QTime::currentTime().second() == 0);
}

TARNEL_TEST_MAIN(TestKeys)
#include "tst_keys.moc"
