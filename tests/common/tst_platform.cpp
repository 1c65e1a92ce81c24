/*
 * Checks the widget layer that lets phone code run on Qt 6: key codes and key routing, soft keys,
 * popup menus, the list box, the filtered editor, message boxes, fonts, geometry and icons.
 * Simulated input goes into real windows, and small recording subclasses or signal spies show
 * where it ended up. Modal calls block the test, so whatever answers them is set up beforehand,
 * either as a timer that fires inside the dialog's event loop or as a ModalSeam handler that
 * answers in its place. The seam's state is shared between tests and is cleared after each one.
 */
#include "modalseam.h"
#include "phonescreen.h"
#include "qpopupmenu.h"
#include "qwsevent.h"
#include "res_icon_reader.h"
#include "tarneltest.h"
#include "userinput.h"
#include "util_cst.h"
#include "util_listbox.h"
#include "zbasedialog.h"
#include "zmainwidget.h"
#include "zmessagebox.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPainter>
#include <QRawFont>
#include <QSignalSpy>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One key event as qwsEvent received it. The code is the 16-bit number from qwsKeyCode(), not the
// Qt::Key value.
struct RawKey {
    int code;
    bool press;
};

// A main window that records its raw key events and swallows them when asked to.
class KeyWindow : public ZMainWidget {
public:
    // Row 0 starts as the current one, so an arrow key that gets through to the list shows up as a
    // change of currentItem(). The list and the soft-key bar get this window as their parent and
    // are deleted with it.
    KeyWindow() : ZMainWidget(QStringLiteral("Keys"), true)
    {
        list = new UTIL_ListBox(QStringLiteral("ezx_util_list"), this);
        for (int i = 0; i < 5; ++i)
            new UTIL_ListBoxItem(list, QString());
        list->setCurrentItem(0);
        setContentWidget(list);
        cst = new UTIL_CST(this, QStringLiteral("Menu "), QStringLiteral("CST_Menu"),
                           QStringLiteral("CST_Exit"));
        setCSTWidget(cst);
    }
    // Events other than keys go straight to the base class, and the cast below relies on that
    // check. The return value decides what follows: true ends the key here, false passes it on to
    // the focused widget.
    bool qwsEvent(QWSEvent *e) override
    {
        if (e->type != QWSEvent::Key)
            return ZMainWidget::qwsEvent(e);
        auto *k = static_cast<QWSKeyEvent *>(e);
        seen.append({k->simpleData.keycode, k->simpleData.is_press});
        return swallow;
    }
    QList<RawKey> seen;
    bool swallow = true;
    UTIL_ListBox *list;
    UTIL_CST *cst;
};

// Rows that count how often they are painted.
class CountingList : public UTIL_ListBox {
public:
    using UTIL_ListBox::UTIL_ListBox;
    // Row numbers in the order they were painted, added up over all paints. Tests clear it right
    // before the repaint they want to measure.
    QList<int> painted;

protected:
    // The base class paints first, so that the row number drawn afterwards stays on top of the
    // row's background.
    void paintCell(QPainter *p, int row, int column) override
    {
        UTIL_ListBox::paintCell(p, row, column);
        painted << row;
        p->drawText(32, 19, QString::number(row));
    }
};

// Presses the real button of whatever modal dialog opens next.
void pressWhenModal(const QString &buttonName)
{
    // Must be called before the dialog opens, because the modal call blocks and the timer can then
    // fire only from the dialog's own event loop. It looks again every 20 ms until there is a
    // modal widget holding a button of that name.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, buttonName] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *b = modal->findChild<QPushButton *>(buttonName)) {
            // Stopped before the click, so that a further tick cannot press a button in whatever
            // dialog comes next. deleteLater() keeps the timer alive until this slot, which is
            // running on its signal, has returned.
            timer->stop();
            timer->deleteLater();
            QTest::mouseClick(b, Qt::LeftButton);
        }
    });
    timer->start(20);
}

} // namespace

class tst_Platform : public QObject {
    Q_OBJECT
private slots:
    // Without this, the handler set by messageBoxThroughSeam() would go on answering dialogs that
    // later tests want to see for real, and the requests recorded by one test would be counted in
    // the next.
    void cleanup() { ModalSeam::clear(); }

    void keyCodes_data();
    void keyCodes();
    void keyCodesAreDistinct();
    void keysReachQwsEventAsPairs();
    void keyPairsStayWithTheirWindow();
    void softKeyKeys_data();
    void softKeyKeys();
    void unswallowedKeysGoOn();
    void menusAndDialogsKeepTheirKeys();

    void popupMenuIds();
    void popupMenuStates();

    void listPaintsOnlyVisibleRows();
    void listClick();
    void listHundredThousandRowsIsQuick();

    void editFilter_data();
    void editFilter();
    void editFilterRefusesPaste();
    void editFilterHoldsForModifiersAndInputMethod();
    void editFilterBeyondTheBasicPlane_data();
    void editFilterBeyondTheBasicPlane();
    void editPasswordEcho();
    void editEditedFlag();

    void messageBoxRealButtons();
    void messageBoxThroughSeam();
    void messageBoxShowsLongWordsWhole();
    void timerMessageCloses();

    void phoneFont();
    void geometry();
    void iconsNeverNull_data();
    void iconsNeverNull();
    void screenshots();
};

// Latin letters and digits keep their character code. Qt's special keys move from 0x01000000 to
// 0x1000: Qt::Key_Up is 0x01000013 in Qt and is expected here as 0x1013. Enter and Return stay two
// different codes.
void tst_Platform::keyCodes_data()
{
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("code");
    QTest::newRow("enter") << int(Qt::Key_Enter) << 0x1005;
    QTest::newRow("return") << int(Qt::Key_Return) << 0x1004;
    QTest::newRow("up") << int(Qt::Key_Up) << 0x1013;
    QTest::newRow("down") << int(Qt::Key_Down) << 0x1015;
    QTest::newRow("left") << int(Qt::Key_Left) << 0x1012;
    QTest::newRow("right") << int(Qt::Key_Right) << 0x1014;
    QTest::newRow("a") << int(Qt::Key_A) << 0x41;
    QTest::newRow("5") << int(Qt::Key_5) << 0x35;
    QTest::newRow("escape") << int(Qt::Key_Escape) << 0x1000;
    QTest::newRow("shift") << int(Qt::Key_Shift) << 0x1020;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0x1017;
    QTest::newRow("kanji") << int(Qt::Key_Kanji) << 0x1121;
    // The phone's keys, which Qt 6 numbers outside the old toolkit's range.
    QTest::newRow("select") << int(Qt::Key_Select) << 0xDA00;
    QTest::newRow("context1") << int(Qt::Key_Context1) << 0xDC00;
    QTest::newRow("context2") << int(Qt::Key_Context2) << 0xDC01;
    QTest::newRow("call") << int(Qt::Key_Call) << 0xDC04;
    QTest::newRow("hangup") << int(Qt::Key_Hangup) << 0xDC05;
    QTest::newRow("camera") << int(Qt::Key_Camera) << 0xDC20;
    QTest::newRow("camera focus") << int(Qt::Key_CameraFocus) << 0xDC21;
    QTest::newRow("cancel") << int(Qt::Key_Cancel) << 0xDB01;
    QTest::newRow("open") << int(Qt::Key_Open) << 0xD921;
    QTest::newRow("a character beyond latin-1") << 0x20AC << 0x20AC;
}

// Every key Qt names has a code of its own; no key has code 0 but those without a name.
void tst_Platform::keyCodesAreDistinct()
{
    const QMetaEnum keys = QMetaEnum::fromType<Qt::Key>();
    QHash<int, int> keyOfCode; // aliases, two names of one key, have one value
    QStringList clashes;
    for (int i = 0; i < keys.keyCount(); ++i) {
        // Two names for one key give the same value here, so an alias finds its own key in the
        // hash and is not taken for a clash.
        const int qtKey = keys.value(i);
        const int code = qwsKeyCode(qtKey);
        QVERIFY(code >= 0 && code <= 0xffff);
        // These two are names in the enum without a key behind them, so they are the named values
        // for which code 0 is right.
        if (qtKey == Qt::Key_unknown || qtKey == Qt::Key_MediaLast) {
            QCOMPARE(code, 0);
            continue;
        }
        QVERIFY2(code != 0, keys.key(i));
        // Clashes are collected rather than failed on one by one, so that a single run lists every
        // pair sharing a code, in the form "first/second".
        if (keyOfCode.contains(code) && keyOfCode.value(code) != qtKey)
            clashes << QString::fromLatin1(keys.valueToKey(keyOfCode.value(code)))
                    + QLatin1Char('/') + QString::fromLatin1(keys.key(i));
        keyOfCode.insert(code, qtKey);
    }
    QCOMPARE(clashes, QStringList());
    // An unnamed key, and a character a 16-bit code cannot hold.
    QCOMPARE(qwsKeyCode(0), 0);
    QCOMPARE(qwsKeyCode(0x1F600), 0);
}

void tst_Platform::keyCodes()
{
    QFETCH(int, qtKey);
    QFETCH(int, code);
    QCOMPARE(qwsKeyCode(qtKey), code);

    // A key from the window system reaches qwsEvent with that code, unless it is a soft
    // key's, which no qwsEvent sees.
    KeyWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.list->setFocus();
    UserInput::key(Qt::Key(qtKey), &w);
    // A soft key leaves nothing in the window's record to compare, so its row ends here.
    if (softKeyOf(qtKey) != SoftKey::None) {
        QVERIFY(w.seen.isEmpty());
        return;
    }
    // One press and one release, both carrying the same code.
    QCOMPARE(w.seen.size(), 2);
    QCOMPARE(w.seen[0].code, code);
    QCOMPARE(w.seen[1].code, code);
}

// Two clicks of Down must arrive as press, release, press, release, so the events at even
// positions 0 and 2 are presses and those at 1 and 3 are releases.
void tst_Platform::keysReachQwsEventAsPairs()
{
    KeyWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(w.list, Qt::Key_Down);
    QTest::keyClick(w.list, Qt::Key_Down);
    QCOMPARE(w.seen.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(w.seen[i].code, 0x1015);
        QCOMPARE(w.seen[i].press, i % 2 == 0);
    }
    // Swallowed: the list never saw the arrows.
    QCOMPARE(w.list->currentItem(), 0);
}

// A key pair belongs to the window its press reached: a release whose press went to a
// dialog never reaches a main window's qwsEvent, and the release of a press it took reaches
// it even while a dialog has the keys.
void tst_Platform::keyPairsStayWithTheirWindow()
{
    // The events are sent to window handles rather than to widgets, which lets the test give a
    // press to one window and its release to another, as happens when a dialog opens or closes
    // while a key is down.
    KeyWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ZBaseDialog dialog(&w, "dialog", false);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The default button reacts to the press, so the dialog is already gone when the key comes up
    // and the release goes to the main window.
    QTest::keyPress(dialog.windowHandle(), Qt::Key_Return); // closes the dialog
    QCOMPARE(accepted.size(), 1);
    QTest::keyRelease(w.windowHandle(), Qt::Key_Return); // lands in the main window
    QVERIFY(w.seen.isEmpty());

    // The opposite case: the main window takes the press, then the dialog opens and gets the
    // release. The main window must still end up with a complete pair, or its code would believe
    // Down is still held.
    QTest::keyPress(w.windowHandle(), Qt::Key_Down);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyRelease(dialog.windowHandle(), Qt::Key_Down);
    QCOMPARE(w.seen.size(), 2);
    QCOMPARE(w.seen[0].code, 0x1015);
    QVERIFY(w.seen[0].press);
    QVERIFY(!w.seen[1].press);
    QVERIFY(dialog.isVisible());

    // A press while another key is held lets go of that one first.
    w.seen.clear();
    QTest::keyPress(w.windowHandle(), Qt::Key_Down);
    QTest::keyPress(w.windowHandle(), Qt::Key_Up);
    // This release adds no event, since the press of Up already ended Down's pair. The four key
    // actions are seen as Down pressed, Down released, Up pressed, Up released.
    QTest::keyRelease(w.windowHandle(), Qt::Key_Down);
    QTest::keyRelease(w.windowHandle(), Qt::Key_Up);
    QCOMPARE(w.seen.size(), 4);
    const int codes[] = {0x1015, 0x1015, 0x1013, 0x1013};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(w.seen[i].code, codes[i]);
        QCOMPARE(w.seen[i].press, i % 2 == 0);
    }
}

void tst_Platform::softKeyKeys_data()
{
    UserInput::addSoftKeyRows();
}

// The soft-key keys press the soft keys of the window they reach, once per press (not per
// repeat), and never reach its qwsEvent. A disabled soft key leaves the key to the widget
// with the focus; a dialog's soft keys are the buttons it names.
void tst_Platform::softKeyKeys()
{
    QFETCH(int, key);
    QFETCH(int, softKey);
    // The soft key's number is used as an index: 0 is left, 1 is middle and 2 is right. The
    // buttons array below has to keep that order.
    const int button = softKey;
    KeyWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.list->setFocus();
    ZPushButton *const buttons[] = {w.cst->getLeftBtn(), w.cst->getMidBtn(), w.cst->getRightBtn()};
    QList<QSignalSpy *> spies;
    for (ZPushButton *b : buttons)
        spies << new QSignalSpy(b, &QPushButton::clicked);
    // Reads the spies afresh on each call, so that QTRY_COMPARE below can repeat it until the
    // click has arrived.
    auto counts = [&] {
        QList<int> n;
        for (QSignalSpy *s : spies)
            n << int(s->size());
        return n;
    };
    // One click on the expected button and none on the others. For the right soft key, number 2,
    // this is {0, 0, 1}.
    QList<int> once {0, 0, 0};
    once[button] = 1;

    QTest::simulateEvent(w.windowHandle(), true, key, {}, QString(), false);
    QTest::simulateEvent(w.windowHandle(), true, key, {}, QString(), true); // a repeat
    QTest::simulateEvent(w.windowHandle(), false, key, {}, QString(), false);
    QTRY_COMPARE(counts(), once);
    // The comparison above stops as soon as one click is seen. Waiting a little longer and
    // comparing again catches a second, late click caused by the repeat.
    QTest::qWait(20);
    QCOMPARE(counts(), once);
    QVERIFY(w.seen.isEmpty());

    // Disabled: the key is the focused widget's, and still no qwsEvent sees it.
    buttons[button]->setEnabled(false);
    // Notes the Qt key of each press sent to the list. It returns false, so the list still handles
    // the event as usual.
    struct Keys : QObject {
        QList<int> seen;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress)
                seen << static_cast<QKeyEvent *>(e)->key();
            return false;
        }
    } listKeys;
    w.list->installEventFilter(&listKeys);
    UserInput::key(Qt::Key(key), &w);
    QTest::qWait(20);
    QCOMPARE(counts(), once);
    QCOMPARE(listKeys.seen, QList<int> {key});
    QVERIFY(w.seen.isEmpty());
    // The list holds plain pointers and does not own the spies, so they are deleted by hand once
    // the last count has been compared.
    qDeleteAll(spies);

    // A dialog with soft keys of its own, a left and a right one; the focus is in a field.
    ZBaseDialog dialog(&w, "dialog", true);
    auto *field = new QLineEdit(&dialog);
    auto *left = new QPushButton(QStringLiteral("Left"), &dialog);
    auto *right = new QPushButton(QStringLiteral("Right"), &dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(field);
    layout->addWidget(left);
    layout->addWidget(right);
    // With the focus in a text field, the test shows that the soft key goes to its button and not
    // into the field.
    field->setFocus();
    // The dialog names no middle soft key. In the row for the middle key, number 1, both
    // comparisons below therefore expect 0 clicks.
    dialog.setSoftKeys(left, nullptr, right);
    QSignalSpy leftClicked(left, &QPushButton::clicked);
    QSignalSpy rightClicked(right, &QPushButton::clicked);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    UserInput::key(Qt::Key(key), &dialog);
    QTest::qWait(20);
    QCOMPARE(leftClicked.size(), button == 0 ? 1 : 0);
    QCOMPARE(rightClicked.size(), button == 2 ? 1 : 0);
}

// The counterpart of keysReachQwsEventAsPairs(): when qwsEvent returns false, the window still
// records the pair, and the list also gets the press and moves from row 0 to row 1.
void tst_Platform::unswallowedKeysGoOn()
{
    KeyWindow w;
    w.swallow = false;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(w.list, Qt::Key_Down);
    QCOMPARE(w.list->currentItem(), 1);
    QCOMPARE(w.seen.size(), 2);
}

void tst_Platform::menusAndDialogsKeepTheirKeys()
{
    KeyWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QPopupMenu menu(&w);
    const int first = menu.insertItem(QStringLiteral("First"));
    const int second = menu.insertItem(QStringLiteral("Second"));
    QSignalSpy activated(&menu, &QPopupMenu::activated);
    menu.popup(QPoint(20, 40));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // A menu opened with popup() starts without a current item, so the first Down selects "First"
    // and the next one "Second", which Return then activates.
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Return);
    QTRY_COMPARE(activated.size(), 1);
    QCOMPARE(activated.at(0).at(0).toInt(), second);
    QVERIFY(first != second);
    // The main window records and swallows any key that reaches its qwsEvent, so an empty record
    // means the menu's keys did not pass through it.
    QVERIFY(w.seen.isEmpty());

    // A real message box: the joystick moves between its buttons (from Cancel, where the
    // focus starts, to OK) and Enter presses one.
    QTimer::singleShot(50, [] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        // The focus moves with this key, which is why the next line asks the application again for
        // the focused widget instead of using the one found here.
        QTest::keyClick(box->focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    const int pressed = ZMessageBox::information(&w, QStringLiteral("Dialog_Exclamatory_Mark.gif"),
                                                 QStringLiteral("Sure?"), QStringLiteral("OK   "),
                                                 QStringLiteral("Cancel"));
    // The result is the position of the pressed button, so 0 stands for "OK   " and 1 would have
    // been "Cancel".
    QCOMPARE(pressed, 0);
    QVERIFY(w.seen.isEmpty());
}

// Both top menus have an entry called "One", so the ids cannot be derived from the text alone.
void tst_Platform::popupMenuIds()
{
    QPopupMenu a;
    QPopupMenu b;
    QPopupMenu sub;
    const int a1 = a.insertItem(QStringLiteral("One"));
    a.insertSeparator();
    const int a2 = a.insertItem(QStringLiteral("Sub"), &sub);
    const int s1 = sub.insertItem(QStringLiteral("Inner"));
    const int b1 = b.insertItem(QStringLiteral("One"));
    const QSet<int> ids {a1, a2, s1, b1};
    QCOMPARE(ids.size(), 4); // unique across menus
    // A separator takes up a position: "One" is at 0, the separator at 1 and "Sub" at 2. Position
    // 3 is past the end and gives -1.
    QCOMPARE(a.count(), 3);
    QCOMPARE(a.idAt(0), a1);
    QCOMPARE(a.idAt(2), a2);
    QCOMPARE(a.idAt(3), -1);

    QSignalSpy onA(&a, &QPopupMenu::activated);
    QSignalSpy onSub(&sub, &QPopupMenu::activated);
    sub.actionFor(s1)->trigger();
    QCOMPARE(onSub.size(), 1);
    QCOMPARE(onSub.at(0).at(0).toInt(), s1);
    QCOMPARE(onA.size(), 0); // the inner item belongs to the submenu only
    a.actionFor(a1)->trigger();
    QCOMPARE(onA.size(), 1);
    QCOMPARE(onA.at(0).at(0).toInt(), a1);
}

void tst_Platform::popupMenuStates()
{
    QPopupMenu m;
    const int id = m.insertItem(QStringLiteral("Fullscrn"));
    QVERIFY(m.isItemEnabled(id));
    QVERIFY(!m.isItemChecked(id));
    m.setItemEnabled(id, false);
    QVERIFY(!m.isItemEnabled(id));
    m.setItemEnabled(id, true);
    m.setItemChecked(id, true);
    QVERIFY(m.isItemChecked(id));
    // Activation leaves the check mark to the program.
    m.actionFor(id)->trigger();
    QVERIFY(m.isItemChecked(id));
    // Changing the text keeps the entry's id, which is used again for the lookup and for the
    // removal.
    m.changeItem(id, QStringLiteral("Other"));
    QCOMPARE(m.text(id), QStringLiteral("Other"));
    // An id that belongs to no entry is answered with false.
    QVERIFY(!m.isItemEnabled(12345678));
    m.removeItem(id);
    QCOMPARE(m.count(), 0);
}

void tst_Platform::listPaintsOnlyVisibleRows()
{
    CountingList list;
    list.resize(240, 240);
    for (int i = 0; i < 1000; ++i)
        new UTIL_ListBoxItem(&list, QString());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Showing the window has already painted rows, and these must not be counted. repaint() then
    // paints before it returns, so the record is complete on the next line.
    list.painted.clear();
    list.viewport()->repaint();
    // The number of rows that fit, plus one for a row cut off at the edge. With rows 24 pixels
    // high this would be 240 / 24 + 1 = 11, and the checks below allow one more, 12 out of 1000.
    const int visible = 240 / list.itemHeight() + 1;
    QVERIFY(!list.painted.isEmpty());
    QVERIFY2(list.painted.size() <= visible + 1, qPrintable(QString::number(list.painted.size())));
    QCOMPARE(list.painted.first(), 0);

    // Making a row current must also scroll it into view. The last check keeps painting near it:
    // no painted row may lie more than a screenful above row 500.
    list.setCurrentItem(500);
    list.painted.clear();
    list.viewport()->repaint();
    QVERIFY(list.painted.contains(500));
    QVERIFY(list.painted.size() <= visible + 1);
    QVERIFY(*std::min_element(list.painted.begin(), list.painted.end()) >= 500 - visible);
}

void tst_Platform::listClick()
{
    CountingList list;
    list.resize(240, 200);
    for (int i = 0; i < 20; ++i)
        new UTIL_ListBoxItem(&list, QString());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy clicked(&list, &UTIL_ListBox::clicked);
    const int h = list.itemHeight();
    // The middle of the third row: with rows 20 pixels high, y is 2 * 20 + 10 = 50, which falls in
    // row 2 when counting from 0.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(50, 2 * h + h / 2));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).value<UTIL_ListBoxItem *>(), list.item(2));
    QCOMPARE(list.currentItem(), 2);
    // Below the last row: nothing.
    list.clear();
    new UTIL_ListBoxItem(&list, QString());
    // One row is left and it ends at h, so a click at 5 * h hits empty space. The count stays at 1
    // from the earlier click.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(50, 5 * h));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(list.count(), 1);
    // Deleting an item takes it out of its list, and a list without rows has -1 as its current
    // row.
    delete list.item(0);
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.currentItem(), -1);
}

void tst_Platform::listHundredThousandRowsIsQuick()
{
    CountingList list;
    list.resize(240, 260);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QElapsedTimer t;
    t.start();
    // The list is already visible when it is filled, so any work done for the window on each added
    // row counts towards the measured time.
    list.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        new UTIL_ListBoxItem(&list, QString());
    list.setCurrentItem(0);
    list.viewport()->repaint();
    const qint64 fill = t.elapsed();
    t.restart();
    list.setCurrentItem(99999);
    list.viewport()->repaint();
    const qint64 jump = t.elapsed();
    QCOMPARE(list.count(), 100000);
    // Shows that the jump really scrolled to the end and painted the last row, so that the short
    // time is not that of a list which did nothing.
    QVERIFY(list.painted.contains(99999));
    // Generous bounds: they catch per-row widgets or painting every row, not noise.
    QVERIFY2(fill < 1000, qPrintable(QString::number(fill)));
    QVERIFY2(jump < 200, qPrintable(QString::number(jump)));
    t.restart();
    list.clear();
    QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
}

void tst_Platform::editFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << "abc 1"
                           << "abc 1";
    QTest::newRow("refused") << "a?b/c<d>e\\f:g\"h*i"
                             << "abcdefghi";
    QTest::newRow("blanks kept") << "  x  "
                                 << "  x  ";
    QTest::newRow("non-ascii") << QString::fromUtf8("文件é") << QString::fromUtf8("文件é");
}

void tst_Platform::editFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    ZMultiLineEdit edit;
    // The expression describes a single allowed character: anything but a line break, a carriage
    // return and the eight signs listed. The four backslashes in the source come down to one
    // literal backslash in the pattern.
    edit.setFilter(QRegularExpression(QStringLiteral("[^\\n\\r?/<>\\\\:\"*]")), true);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // QTest::keyClicks takes Latin-1 only; other letters arrive as the platform sends them.
    for (QChar c : typed) {
        // Qt numbers letter keys by their capitals, so "a" is sent with key code 0x41 and the text
        // "a". Characters beyond ASCII get key code 0 and are carried by the text alone.
        QKeyEvent press(QEvent::KeyPress, c.unicode() < 128 ? QChar(c).toUpper().unicode() : 0,
                        Qt::NoModifier, QString(c));
        QApplication::sendEvent(&edit, &press);
    }
    // Return must leave the text as it is, since the filter refuses line breaks.
    QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(edit.text(), kept);
}

void tst_Platform::editFilterRefusesPaste()
{
    ZMultiLineEdit edit;
    edit.setFilter(QRegularExpression(QStringLiteral("[^\\n\\r?/<>\\\\:\"*]")), true);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QApplication::clipboard()->setText(QStringLiteral("a/b\nc*d"));
    // Pasted text is filtered character by character and not refused as a whole: "/", the line
    // break and "*" go, and "abcd" stays.
    edit.paste();
    QCOMPARE(edit.text(), QStringLiteral("abcd"));
}

void tst_Platform::editFilterHoldsForModifiersAndInputMethod()
{
    ZMultiLineEdit edit;
    edit.setFilter(QRegularExpression(QStringLiteral("[^\\n\\r?/<>\\\\:\"*]")), true);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QTest::keyClick(&edit, Qt::Key_A);
    QTest::keyClick(&edit, Qt::Key_Slash, Qt::AltModifier);
    // Ctrl and Alt together are how Windows reports AltGr, a combination that types characters.
    // The star it carries has to meet the filter like any other.
    QKeyEvent altGrStar(QEvent::KeyPress, Qt::Key_Asterisk, Qt::ControlModifier | Qt::AltModifier,
                        QStringLiteral("*"));
    QApplication::sendEvent(&edit, &altGrStar);
    QInputMethodEvent commit;
    // The input method delivers its text in one piece and not as keys. Both slashes are dropped
    // from "b/../c", and with the "a" typed before it the result is "ab..c".
    commit.setCommitString(QStringLiteral("b/../c"));
    QApplication::sendEvent(&edit, &commit);
    QCOMPARE(edit.text(), QStringLiteral("ab..c"));
}

void tst_Platform::editFilterBeyondTheBasicPlane_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("kept");
    const QString names = QStringLiteral("[^\\n\\r?/<>\\\\:\"*]");
    const QString kept = QStringLiteral("a\U0001F600b\U0001F3B5");
    // Three ways of entering the text and two filters give six rows, so each way in is tried both
    // with a filter that lets the emoji pass and with one that refuses them.
    for (const char *way : {"typed", "pasted", "committed"}) {
        QTest::newRow((QByteArray(way) + " into a name").constData()) << way << names << kept;
        // A filter that refuses such a character refuses it whole, not half of it.
        QTest::newRow((QByteArray(way) + " against letters only").constData())
            << way << QStringLiteral("[a-z]") << QStringLiteral("ab");
    }
}

// An emoji is one character of two code units: it passes the filter whole.
void tst_Platform::editFilterBeyondTheBasicPlane()
{
    QFETCH(QString, way);
    QFETCH(QString, filter);
    QFETCH(QString, kept);
    const QString text = QStringLiteral("a\U0001F600b/\U0001F3B5");
    ZMultiLineEdit edit;
    edit.setFilter(QRegularExpression(filter), true);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    if (way == QLatin1String("typed")) {
        // A key sends its whole character, both code units.
        for (qsizetype i = 0; i < text.size();) {
            // A high surrogate is the first half of a pair, so two code units are taken together.
            // The seven units of the text are sent as pieces starting at 0, 1, 3, 4 and 5, the
            // ones at 1 and 5 being the emoji.
            const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
            QTest::simulateEvent(edit.windowHandle(), true, 0, {}, text.mid(i, n), false);
            QTest::simulateEvent(edit.windowHandle(), false, 0, {}, text.mid(i, n), false);
            i += n;
        }
    } else if (way == QLatin1String("pasted")) {
        QApplication::clipboard()->setText(text);
        edit.paste();
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(&edit, &commit);
    }
    QCOMPARE(edit.text(), kept);
}

// In password mode the editor has two texts: text() gives what was entered, toPlainText() what is
// on display. Both must keep the same length through typing, deleting and input method text.
void tst_Platform::editPasswordEcho()
{
    ZMultiLineEdit edit;
    edit.setEchoMode(ZMultiLineEdit::Password);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QTest::keyClicks(&edit, QStringLiteral("s3cret"));
    QCOMPARE(edit.text(), QStringLiteral("s3cret"));
    QVERIFY(!edit.toPlainText().contains(QLatin1Char('s')));
    QCOMPARE(edit.toPlainText().size(), 6);
    // Backspace has to remove the last real character together with its dot, otherwise the two
    // texts would drift apart.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QStringLiteral("s3cre"));
    // Text from the input method is hidden the same way.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("xyz"));
    QApplication::sendEvent(&edit, &commit);
    QCOMPARE(edit.text(), QStringLiteral("s3crexyz"));
    // Five characters were left after Backspace and three came from the input method, so eight
    // dots are shown.
    QCOMPARE(edit.toPlainText(), QString(8, QChar(0x2022)));
}

void tst_Platform::editEditedFlag()
{
    ZMultiLineEdit edit(nullptr, true, 10);
    edit.setText(QStringLiteral("line one\nline two"));
    // Clears the flag after the text has been filled in, so that a set flag further down can come
    // only from the key press.
    edit.setEdited(false);
    QVERIFY(!edit.edited());
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QTest::keyClick(&edit, Qt::Key_Return); // a multi-line editor takes new lines
    QVERIFY(edit.edited());
    // One line break was in the text from the start and Return added the second.
    QCOMPARE(edit.text().count(QLatin1Char('\n')), 2);
    edit.setWordWrap(0);
    QCOMPARE(edit.wordWrap(), 0);
    edit.setWordWrap(1);
    QCOMPARE(edit.lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

void tst_Platform::messageBoxRealButtons()
{
    // Each dialog needs its own call beforehand, as the helper stops after one click. The number
    // in the button's name is also the result expected from information().
    pressWhenModal(QStringLiteral("ZMessageBox_button1"));
    QCOMPARE(ZMessageBox::information(nullptr, QStringLiteral("Dialog_Empty_Trash.gif"),
                                      QStringLiteral("Delete?"), QStringLiteral("OK   "),
                                      QStringLiteral("Cancel")),
             1);
    pressWhenModal(QStringLiteral("ZMessageBox_button0"));
    QCOMPARE(ZMessageBox::information(nullptr, QStringLiteral("Dialog_Empty_Trash.gif"),
                                      QStringLiteral("Done"), QStringLiteral("OK   ")),
             0);
    // Null texts give no button; the recorded request lists only real ones.
    const ModalRequest last = ModalSeam::asked().last();
    QCOMPARE(last.buttons, QStringList {QStringLiteral("OK   ")});
    QCOMPARE(last.icon, QStringLiteral("Dialog_Empty_Trash.gif"));
}

void tst_Platform::messageBoxThroughSeam()
{
    // The handler picks the last button. With three buttons that is 3 - 1 = 2, and the call
    // returns without a dialog being shown, so no timer is needed to press anything.
    ModalSeam::setHandler([](const ModalRequest &r) {
        return ModalAnswer {r.buttons.size() - 1, QString()};
    });
    QCOMPARE(ZMessageBox::information(nullptr, QStringLiteral("Dialog_Exclamatory_Mark.gif"),
                                      QStringLiteral("Three?"), QStringLiteral("A"),
                                      QStringLiteral("B"), QStringLiteral("C")),
             2);
    QCOMPARE(ModalSeam::asked().size(), 1);
    QCOMPARE(ModalSeam::asked().first().text, QStringLiteral("Three?"));
    QCOMPARE(ModalSeam::asked().first().kind, QStringLiteral("message"));
}

void tst_Platform::messageBoxShowsLongWordsWhole()
{
    // A name wider than the box is broken inside the word rather than cut off at the edge.
    const QString word(60, QLatin1Char('x'));
    const QString text = QStringLiteral("Failed: cp: cannot stat '") + word + QStringLiteral("'");
    // The box exists only while information() blocks, so the timer's function measures it and
    // leaves the results in these variables. Their starting values make sure that a function which
    // never ran fails the check on inside.
    int textHeight = 0;
    int needed = 0;
    bool inside = false;
    QTimer::singleShot(50, [&] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        auto *label = box->findChild<QLabel *>(QStringLiteral("ZMessageBox_text"));
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        textHeight = label->height();
        const QFontMetrics fm = label->fontMetrics();
        const int wordWidth = fm.horizontalAdvance(word);
        // The word alone takes this many full lines, plus the line of "Failed: ...".
        needed = (wordWidth / label->width() + 1) * fm.lineSpacing();
        // Two conditions together: the label lies within the box, and the box lies within the
        // phone's screen of 240 by 320.
        inside = QRect(QPoint(0, 0), box->size()).contains(label->geometry())
            && QRect(0, 0, 240, 320).contains(box->geometry());
        savePhoneScreen(QStringLiteral("messagebox-long"));
        box->findChild<QPushButton *>(QStringLiteral("ZMessageBox_button0"))->click();
    });
    ZMessageBox::information(nullptr, QStringLiteral("Dialog_Exclamatory_Mark.gif"), text,
                             QStringLiteral("OK   "));
    QVERIFY(inside);
    QVERIFY2(textHeight >= needed,
             qPrintable(QStringLiteral("%1 < %2").arg(textHeight).arg(needed)));
}

void tst_Platform::timerMessageCloses()
{
    QElapsedTimer t;
    t.start();
    // Nothing presses a button here, so the message has to close by itself. The call returns only
    // after that, which is why the elapsed time can be checked right behind it.
    ZMessageBox::timerMessage(nullptr, QStringLiteral("Dialog_Waiting.gif"),
                              QStringLiteral("Saving"), 1, 1);
    QVERIFY(t.elapsed() >= 900);
    QVERIFY(t.elapsed() < 5000);
    QVERIFY(!QApplication::activeModalWidget());
}

// One font in pixels, whatever the platform's dots per inch; Chinese characters, which it
// has no glyphs for, come from the CJK font, not as boxes.
void tst_Platform::phoneFont()
{
    const QFont font = QApplication::font();
    // QFont::pixelSize() is -1 for a font set in points, so this also proves that the size was
    // given in pixels. QFontInfo below reports the font really found, which may differ from the
    // one asked for.
    QCOMPARE(font.pixelSize(), 12);
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(QFontInfo(font).pixelSize(), 12);

    const QString text = QStringLiteral("File \u4E2D\u6587 \u7E41\u9AD4");
    QTextLayout layout(text, font);
    // Glyph runs exist only once the text has been laid out. A run uses a single font, so text
    // that mixes scripts comes back as several runs, each naming the font that supplied its
    // glyphs.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes())
            QVERIFY2(glyph != 0, qPrintable(run.rawFont().familyName())); // 0: no glyph, a box
        families << run.rawFont().familyName();
    }
    // The same font can supply several runs. Removing repeats and sorting makes the comparison
    // independent of how the text was split up.
    families.removeDuplicates();
    families.sort();
    QCOMPARE(families, (QStringList {"DejaVu Sans", "WenQuanYi Micro Hei"}));
}

void tst_Platform::geometry()
{
    KeyWindow w;
    QCOMPARE(w.geometry(), ZMainWidget::normalGeometry());
    const int h = UTIL_PushButton::defaultHeight();
    // The top and the height always add up to the screen's bottom edge: (h + 9) + (311 - h) = 320.
    // With a button height of 30 the window would start at 39 and be 281 high.
    QCOMPARE(ZMainWidget::normalGeometry(), QRect(0, h + 9, 240, 311 - h));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Title on top, soft keys at the bottom, the content between; all inside the window.
    QLabel *title = w.getTitleBarWidget();
    QVERIFY(title->isVisible());
    QCOMPARE(title->geometry().top(), 0);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, so a
    // bar touching the window's lower edge ends at height() - 1.
    QCOMPARE(w.cst->geometry().bottom(), w.height() - 1);
    QVERIFY(w.list->geometry().top() >= title->geometry().bottom());
    QVERIFY(w.list->geometry().bottom() < w.cst->geometry().top());
    QVERIFY(w.cst->getMidBtn()->geometry().right() < w.cst->getRightBtn()->geometry().left());
    QCOMPARE(w.cst->getMidBtn()->text(), QStringLiteral("Menu "));
    w.setGeometry(ZMainWidget::fullScreenGeometry());
    QCOMPARE(w.geometry(), QRect(0, 0, 240, 320));
}

void tst_Platform::iconsNeverNull_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::newRow("exclamation") << "Dialog_Exclamatory_Mark.gif" << 32;
    QTest::newRow("trash") << "Dialog_Empty_Trash.gif" << 32;
    QTest::newRow("menu") << "CST_Menu" << 20;
    // A name without a picture still has to give a usable icon, here 32 pixels wide like the
    // dialog icons, so that callers need not test for null.
    QTest::newRow("unknown") << "No_Such_Icon.gif" << 32;
}

void tst_Platform::iconsNeverNull()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    RES_ICON_Reader reader;
    const QPixmap pm = reader.getIcon(name);
    QVERIFY(!pm.isNull());
    QCOMPARE(pm.width(), size);
}

void tst_Platform::screenshots()
{
    KeyWindow w;
    w.getTitleBarWidget()->setText(QStringLiteral("Tarnel Files Management   9: 5"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The picture has the phone's size even though the window itself covers only the part below
    // the strip at the top.
    const QImage screen = grabPhoneScreen();
    QCOMPARE(screen.size(), QSize(240, 320));
    savePhoneScreen(QStringLiteral("mainwidget"));

    QPopupMenu menu(&w);
    menu.insertItem(QStringLiteral("About    "));
    menu.insertSeparator();
    menu.insertItem(QStringLiteral(" Copy  "));
    // One disabled and one checked entry are included so that the saved picture shows both states
    // next to ordinary ones.
    const int disabled = menu.insertItem(QStringLiteral(" Move  "));
    menu.setItemEnabled(disabled, false);
    const int checked = menu.insertItem(QStringLiteral("Fullscrn"));
    menu.setItemChecked(checked, true);
    menu.popup(QPoint(0, 150));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // Opened at y = 150, the menu still has to end within the screen's 320 rows.
    QVERIFY(menu.geometry().bottom() < 320);
    savePhoneScreen(QStringLiteral("popupmenu"));
    // The menu is closed before the message box opens, which keeps it out of the next picture.
    menu.hide();

    bool fits = false;
    QTimer::singleShot(100, [&fits] {
        QWidget *box = QApplication::activeModalWidget();
        fits = box && QRect(0, 0, 240, 320).contains(box->geometry());
        savePhoneScreen(QStringLiteral("messagebox"));
        // Pressing the button ends the blocking call below. It comes last because the box has to
        // be on the screen while it is measured and saved.
        box->findChild<QPushButton *>(QStringLiteral("ZMessageBox_button0"))->click();
    });
    ZMessageBox::information(&w, QStringLiteral("Dialog_Exclamatory_Mark.gif"),
                             QStringLiteral("Copy 'photo.jpg' to '/mmc/mmca1/backup'?"),
                             QStringLiteral("OK   "), QStringLiteral("Cancel"));
    QVERIFY(fits);
}

// The test class is declared in a source file and not in a header, so the code moc generates for
// its Q_OBJECT has to be included at the end, after the class is known.
TARNEL_TEST_MAIN(tst_Platform)
#include "tst_platform.moc"
