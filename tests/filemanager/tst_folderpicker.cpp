/*
 * Checks the tree of folders and the modal dialog that lets a user choose one of them. The tree
 * cases lay out folders on disk with PhoneTree, open a view on them through the Tree helper and
 * compare the items' texts, pixmaps and expansion with what the disk held when each folder was
 * opened. The dialog cases build a ModalDriver first and then call MyDialog::getDirectory, which
 * returns only after the driver's steps have closed the dialog. Several cases change the disk or
 * the process's rights between two steps, so the order of their lines is part of what they check.
 */
#include "asnobody.h"
#include "directory.h"
#include "directoryview.h"
#include "filename.h"
#include "modaldriver.h"
#include "modalseam.h"
#include "mydialog.h"
#include "pathparts.h"
#include "phonetree.h"
#include "tarneltest.h"
#include "userinput.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidgetItemIterator>
#include <sys/stat.h>

namespace {

// Gives the names as the tree displays them, in the tree's own order, so comparing with a list
// checks the sorting as well. Only direct children are taken, and a folder that has not been
// opened yet gives an empty list.
QStringList childTexts(QTreeWidgetItem *item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// A view with the one top item "/" opened, as the picker builds it.
struct Tree {
    DirectoryView view {nullptr, "DirectoryView", true};
    // Belongs to view like every item of a tree widget, so it is not deleted here and must not be
    // used once view is gone.
    Directory *top;
    Tree()
    {
        // One column is enough for the names; the tests can still ask an item for text(1), the
        // kind of folder.
        view.setColumnCount(1);
        top = new Directory(&view, QStringLiteral("/"));
        top->setOpen(true);
    }
    // Opens the branch down to path and returns the item that setDir made current. When a piece of
    // path is missing, that is the deepest folder found and not null, so a test that depends on
    // the exact folder compares fullPath too.
    Directory *at(const QString &path)
    {
        view.setDir(path);
        return static_cast<Directory *>(view.currentItem());
    }
};

} // namespace

// Qt Test runs each private slot as a test, except cleanup and those ending in _data, which fill
// the table of rows for the slot of the same name. The class has no fields: each test builds its
// own folders and view, so none relies on what another left behind.
class TestFolderPicker : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test and each data row, so a dialog recorded by one is not
    // found by the next.
    void cleanup() { ModalSeam::clear(); }

    void pathsWithAndWithoutSlash()
    {
        PhoneTree t;
        t.createDir(QStringLiteral("mmc/mmca1/music"));
        Tree tree;
        // The top item is the one case where both forms agree. Below it, fullPath has no slash at
        // the end and fullName adds one, so the two cannot be exchanged when paths are compared.
        QCOMPARE(tree.view.fullPath(tree.top), QStringLiteral("/"));
        QCOMPARE(tree.top->fullName(), QStringLiteral("/"));

        Directory *card = tree.at(t.path(QStringLiteral("mmc/mmca1")));
        QVERIFY(card);
        QCOMPARE(card->text(0), QStringLiteral("mmca1"));
        QCOMPARE(tree.view.fullPath(card), t.path(QStringLiteral("mmc/mmca1")));
        QCOMPARE(card->fullName(), t.path(QStringLiteral("mmc/mmca1/")));
        // setDir opens the folders along the path, so the card's own folders are there.
        QVERIFY(card->isExpanded());
        QCOMPARE(childTexts(card), QStringList {QStringLiteral("music")});
    }

    void listsFoldersOnlyByNameIgnoringCase()
    {
        PhoneTree t;
        for (const char *d : {"b", "A", "c", ".hidden", "New Folder "})
            t.createDir(QStringLiteral("mmc/mmca1/") + QLatin1String(d));
        t.createFile(QStringLiteral("mmc/mmca1/file.txt"), "x");
        // The link points to a folder, yet it is missing from the expected list: links are left
        // out just as plain files are, while hidden folders stay in.
        QVERIFY(QFile::link(t.path(QStringLiteral("mmc/mmca1/b")),
                            t.path(QStringLiteral("mmc/mmca1/linkToB"))));
        Tree tree;
        Directory *card = tree.at(t.path(QStringLiteral("mmc/mmca1")));
        QVERIFY(card);
        // "New Folder " in last place shows that case is ignored: sorted by character code, the
        // capital N would come before "b".
        QCOMPARE(childTexts(card), (QStringList {".hidden", "A", "b", "c", "New Folder "}));
        Directory *first = static_cast<Directory *>(card->child(0));
        QCOMPARE(first->text(1), QStringLiteral("Directory"));
        QCOMPARE(first->pixmap(0), folderClosed);
        // This folder, ".hidden", is empty and still has the mark, because the content of a folder
        // is not known until it is opened.
        QCOMPARE(first->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        // The blank at the end of the name has to survive in the path, or the path would mean
        // another folder.
        QCOMPARE(tree.view.fullPath(card->child(4)),
                 t.path(QStringLiteral("mmc/mmca1/New Folder ")));
    }

    // "d\xff" is not UTF-8 and shows as "d\uFFFD", as its twin "d\xef\xbf\xbd" does: each is
    // listed, opened and returned as the folder holds it.
    void namesThatAreBytes()
    {
        PhoneTree t;
        const QString card = t.path(QStringLiteral("mmc/mmca1"));
        const QString raw = card + QLatin1Char('/') + FileName::decode("d\xff");
        const QString utf8 = card + QLatin1Char('/') + FileName::decode("d\xef\xbf\xbd");
        for (const auto &[folder, inside] :
             {std::pair {raw, "in-raw"}, std::pair {utf8, "in-utf8"}}) {
            // The system call gets the encoded bytes directly, so the disk holds exactly "d\xff"
            // and its twin as two separate folders.
            QCOMPARE(::mkdir(FileName::encode(folder).constData(), 0755), 0);
            QCOMPARE(::mkdir(FileName::encode(folder + "/" + inside).constData(), 0755), 0);
        }
        Tree tree;
        Directory *top = tree.at(card);
        QVERIFY(top);
        QCOMPARE(top->childCount(), 2);
        // The casts matter: QTreeWidgetItem::text is not virtual and returns the displayed text,
        // which is the same for both items. Directory's own text(0) keeps them apart.
        QVERIFY(static_cast<Directory *>(top->child(0))->text(0)
                != static_cast<Directory *>(top->child(1))->text(0));
        // Either order is accepted, since the two look alike when displayed; each pass finds out
        // first which of them it has.
        for (int i = 0; i < 2; ++i) {
            Directory *d = static_cast<Directory *>(top->child(i));
            const bool isRaw = d->text(0) == PathParts::last(raw);
            QVERIFY(isRaw || d->text(0) == PathParts::last(utf8));
            QCOMPARE(d->data(0, Qt::DisplayRole).toString(), QString::fromUtf8("d\uFFFD"));
            QCOMPARE(tree.view.fullPath(d), isRaw ? raw : utf8);
            QCOMPARE(d->text(1), QStringLiteral("Directory"));
            d->setOpen(true);
            QCOMPARE(childTexts(d), QStringList {isRaw ? "in-raw" : "in-utf8"});
        }

        // The driver must exist before getDirectory is called, because that call blocks until the
        // dialog closes. The step then selects the folder whose name is not UTF-8, and the result
        // must equal raw, not the twin that looks the same.
        ModalDriver driver({[&](QWidget *dialog) {
            auto *view = dialog->findChild<DirectoryView *>(QStringLiteral("DirectoryView"));
            QVERIFY(view);
            view->setDir(raw);
            QVERIFY(ModalDriver::press(dialog, QStringLiteral("SelectFolder")));
        }});
        QCOMPARE(MyDialog::getDirectory(), raw);
    }

    void readsEachFolderOnceWhenFirstOpened()
    {
        PhoneTree t;
        t.createDir(QStringLiteral("mmc/mmca1/a/one"));
        Tree tree;
        Directory *card = tree.at(t.path(QStringLiteral("mmc/mmca1")));
        auto *a = static_cast<Directory *>(card->child(0));
        QCOMPARE(a->childCount(), 0); // not read before it is opened
        QCOMPARE(a->pixmap(0), folderClosed);

        a->setOpen(true);
        QCOMPARE(childTexts(a), QStringList {QStringLiteral("one")});
        QCOMPARE(a->pixmap(0), folderOpen);
        // Made after "a" was read. Closing and opening "a" again must not read the disk a second
        // time, so "two" stays out of the list below.
        t.createDir(QStringLiteral("mmc/mmca1/a/two"));
        a->setOpen(false);
        QCOMPARE(a->pixmap(0), folderClosed);
        QVERIFY(!a->isExpanded());
        a->setOpen(true);
        QCOMPARE(childTexts(a), QStringList {QStringLiteral("one")});

        // The user's click on the mark goes the same way as setOpen.
        auto *one = static_cast<Directory *>(a->child(0));
        // Made after "one" was listed but before it is opened, so it is found: the content is read
        // at the first opening and not when the item is made.
        t.createDir(QStringLiteral("mmc/mmca1/a/one/deep"));
        tree.view.expandItem(one);
        QCOMPARE(childTexts(one), QStringList {QStringLiteral("deep")});
        QCOMPARE(one->pixmap(0), folderOpen);
        tree.view.collapseItem(one);
        QCOMPARE(one->pixmap(0), folderClosed);
    }

    void unreadableFolderIsLocked()
    {
        PhoneTree t;
        const QString locked = t.createDir(QStringLiteral("mmc/mmca1/locked"));
        t.createDir(QStringLiteral("mmc/mmca1/locked/inside"));
        t.createDir(QStringLiteral("mmc/mmca1/open"));
        AsNobody::openUp(QFileInfo(t.root()).absolutePath());
        // Takes away all permissions. This comes after "inside" was made and before the rights are
        // dropped, and it has no effect on root, who can read the folder anyway; hence AsNobody
        // below.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));

        // Declared after t, so it is destroyed first, and t goes away only after that.
        AsNobody nobody;
        if (!nobody.ok())
            QSKIP("cannot drop root's rights here");
        Tree tree;
        Directory *card = tree.at(t.path(QStringLiteral("mmc/mmca1")));
        QVERIFY(card);
        QCOMPARE(childTexts(card), (QStringList {"locked", "open"}));
        auto *lockedItem = static_cast<Directory *>(card->child(0));
        QVERIFY(!lockedItem->isReadable());
        QCOMPARE(lockedItem->pixmap(0), folderLocked);
        QCOMPARE(lockedItem->text(1), QStringLiteral("Unreadable Directory"));
        QCOMPARE(lockedItem->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

        // Opened by a click on its mark: nothing is listed and the mark goes away.
        tree.view.expandItem(lockedItem);
        // "inside" exists on disk, so the count of 0 comes from the missing permission and not
        // from an empty folder.
        QCOMPARE(lockedItem->childCount(), 0);
        QVERIFY(!lockedItem->isExpanded());
        QCOMPARE(lockedItem->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
        QCOMPARE(lockedItem->pixmap(0), folderLocked);
        // setDir closes every item; the lock stays.
        tree.view.setDir(QStringLiteral("/"));
        QCOMPARE(lockedItem->pixmap(0), folderLocked);
        QCOMPARE(static_cast<Directory *>(card->child(1))->pixmap(0), folderClosed);
    }

    // Whether a folder can be read is asked when its item is shown, not when it is made: a
    // folder locked after its parent was opened but before the row is painted shows the lock.
    void readabilityLearnedWhenShown()
    {
        PhoneTree t;
        const QString later = t.createDir(QStringLiteral("mmc/mmca1/later"));
        t.createDir(QStringLiteral("mmc/mmca1/open"));
        AsNobody::openUp(QFileInfo(t.root()).absolutePath());

        Tree tree;
        Directory *card = nullptr;
        {
            // The block ends this object before the permissions are changed below. Within it the
            // card is opened while "later" can still be read, so a lock seen afterwards cannot
            // come from the listing.
            AsNobody nobody;
            if (!nobody.ok())
                QSKIP("cannot drop root's rights here");
            card = tree.at(t.path(QStringLiteral("mmc/mmca1")));
        }
        QVERIFY(card);
        QCOMPARE(childTexts(card), (QStringList {"later", "open"}));
        QVERIFY(QFile::setPermissions(later, QFileDevice::Permissions()));

        AsNobody nobody;
        tree.view.resize(220, 240);
        tree.view.show();
        // repaint() paints at once instead of queueing an update, so the row has been shown when
        // its pixmap is read.
        tree.view.viewport()->repaint();
        auto *laterItem = static_cast<Directory *>(card->child(0));
        const QPixmap shown = laterItem->data(0, Qt::DecorationRole).value<QPixmap>();
        // QPixmap has no comparison operator; equal cache keys mean that both are the same
        // picture.
        QCOMPARE(shown.cacheKey(), folderLocked->cacheKey());
        QCOMPARE(laterItem->text(1), QStringLiteral("Unreadable Directory"));
        QCOMPARE(static_cast<Directory *>(card->child(1))->pixmap(0), folderClosed);
    }

    void setDirClosesOthersAndStopsAtMissingPiece()
    {
        PhoneTree t;
        t.createDir(QStringLiteral("mmc/mmca1/x/y"));
        t.createDir(QStringLiteral("diska/p"));
        t.createDir(QStringLiteral("zz")); // a folder beside diska, named like a missing piece
        Tree tree;
        Directory *y = tree.at(t.path(QStringLiteral("mmc/mmca1/x/y")));
        QVERIFY(y);
        QCOMPARE(tree.view.fullPath(y), t.path(QStringLiteral("mmc/mmca1/x/y")));
        Directory *p = tree.at(t.path(QStringLiteral("diska/p")));
        QVERIFY(p);
        // Going to diska/p has closed x, which the first call had opened. The top item stays open
        // because it lies on both paths.
        QVERIFY(!static_cast<Directory *>(y->parent())->isExpanded());
        QVERIFY(tree.top->isExpanded());

        // A piece that is not there: the deepest folder found is current, never a folder of
        // that name elsewhere in the tree.
        for (const char *missing : {"diska/nothing", "diska/zz"}) {
            // With "diska/zz" the search gets as far as diska and finds no zz inside it. The zz
            // beside diska must not be taken, so both rows end at diska.
            tree.view.setDir(t.path(QString::fromLatin1(missing)));
            QCOMPARE(tree.view.fullPath(tree.view.currentItem()), t.path(QStringLiteral("diska")));
        }
        tree.view.setDir(QStringLiteral("/"));
        QCOMPARE(tree.view.currentItem(), tree.top);
    }

    // Return and a double click on a folder, as a user gives them, report it.
    void folderSelectedOnReturnAndDoubleClick()
    {
        PhoneTree t;
        Tree tree;
        Directory *card = tree.at(t.path(QStringLiteral("mmc/mmca1")));
        QStringList got;
        connect(&tree.view, &DirectoryView::folderSelected, this,
                [&](const QString &p) { got << p; });
        tree.view.resize(220, 200);
        tree.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree.view));
        tree.view.setFocus();
        UserInput::key(Qt::Key_Return, &tree.view);
        // The signal carries the path with a slash at the end, as fullName does. The list holds
        // one entry now and two after the double click, so each action must report exactly once.
        QCOMPARE(got, QStringList(1, t.path(QStringLiteral("mmc/mmca1/"))));
        // The tap goes to a point in the viewport, so the row has to be scrolled into sight before
        // its rectangle is asked for.
        tree.view.scrollToItem(card);
        UserInput::doubleTap(tree.view.viewport(), tree.view.visualItemRect(card).center());
        QCOMPARE(got, QStringList(2, t.path(QStringLiteral("mmc/mmca1/"))));
    }

    void dialogStartsAtTheListedFolder_data()
    {
        QTest::addColumn<QString>("start"); // relative to the phone root; "" starts at "/"
        QTest::addColumn<QList<int>>("keys"); // a user's keys in the dialog
        QTest::addColumn<QString>("expected"); // relative to the phone root; null: none
        const QList<int> select {Qt::Key_F1}; // the left soft key: "SelectFolder"
        QTest::newRow("the listed folder") << "mmc/mmca1" << select << "mmc/mmca1";
        QTest::newRow("the top item") << "" << select << "/";
        QTest::newRow("down to a folder inside")
            << "mmc/mmca1" << QList<int> {Qt::Key_Down, Qt::Key_Context1} << "mmc/mmca1/music";
        // Left closes the open folder, and then goes to its parent.
        QTest::newRow("up to the parent")
            << "mmc/mmca1/music" << QList<int> {Qt::Key_Left, Qt::Key_Left, Qt::Key_F1}
            << "mmc/mmca1";
        // Return and the centre key choose nothing: the dialog stays until a soft key.
        QTest::newRow("return stays")
            << "mmc/mmca1" << QList<int> {Qt::Key_Return, Qt::Key_Select, Qt::Key_F1}
            << "mmc/mmca1";
        // Down moves the highlight to "music" first, so the null result shows that cancelling also
        // drops a folder already highlighted.
        QTest::newRow("cancel by the right soft key")
            << "mmc/mmca1" << QList<int> {Qt::Key_Down, Qt::Key_F3} << QString();
        QTest::newRow("cancel by Escape")
            << "mmc/mmca1" << QList<int> {Qt::Key_Escape} << QString();
    }

    // The real dialog, driven with a user's keys: it opens with the listed folder's branch
    // expanded and that folder highlighted.
    void dialogStartsAtTheListedFolder()
    {
        QFETCH(QString, start);
        QFETCH(QList<int>, keys);
        QFETCH(QString, expected);
        PhoneTree t;
        t.createDir(QStringLiteral("mmc/mmca1/music"));
        t.createDir(QStringLiteral("diska/other"));
        const QString startPath = start.isEmpty() ? QStringLiteral("/") : t.path(start);
        // Filled in while the dialog is open and checked after it has closed. A QVERIFY that fails
        // inside the lambda leaves only the lambda, and the keys that close the dialog would not
        // be sent.
        bool startedRight = false;
        QString branchState;
        QSize size;
        ModalDriver driver({[&](QWidget *dialog) {
            auto *view = dialog->findChild<DirectoryView *>(QStringLiteral("DirectoryView"));
            QVERIFY(view);
            size = dialog->size();
            QTreeWidgetItem *current = view->currentItem();
            startedRight = current && view->fullPath(current) == startPath
                && view->header()->isHidden() && view->indentation() == 10
                && view->visualItemRect(current).intersects(view->viewport()->rect());
            // Open: the current item and every folder above it; closed: every other.
            for (QTreeWidgetItemIterator it(view); *it; ++it) {
                // Walks from the current item up to the top and looks for *it. Starting at
                // mmc/mmca1, the folders "/" to mmca1 count as on the branch and "music" does not.
                // Each item in the wrong state adds its path to branchState, so a failure names
                // the folders.
                bool onBranch = false;
                for (QTreeWidgetItem *up = current; up && !onBranch; up = up->parent())
                    onBranch = up == *it;
                if ((*it)->isExpanded() != onBranch)
                    branchState += view->fullPath(*it) + QLatin1Char(' ');
            }
            // The tree has the keys.
            QTRY_COMPARE(QApplication::focusWidget(), view);
            // Keys left over once the dialog has closed are not sent, so a dialog that closes too
            // early does not pass its keys on to something else.
            for (int k : keys)
                if (QApplication::activeModalWidget() == dialog)
                    UserInput::key(Qt::Key(k), dialog);
        }});
        const QString got = MyDialog::getDirectory(startPath);
        QVERIFY(driver.finished());
        QVERIFY(startedRight);
        QCOMPARE(branchState, QString());
        QCOMPARE(size, QSize(220, 240));
        // Tested with isNull because QString compares a null and an empty string as equal, and
        // only null means that nothing was chosen.
        if (expected.isNull())
            QVERIFY(got.isNull());
        else
            QCOMPARE(got, expected == QLatin1String("/") ? expected : t.path(expected));
        QCOMPARE(ModalSeam::asked().last().kind, QStringLiteral("folder"));
        QCOMPARE(ModalSeam::asked().last().initial, startPath);
    }

    // The picker's own buttons, tapped.
    void dialogButtonsTapped_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("SelectFolder") << "SelectFolder" << true;
        QTest::newRow("Cancel") << "Cancel" << false;
    }

    void dialogButtonsTapped()
    {
        QFETCH(QString, button);
        QFETCH(bool, chosen);
        PhoneTree t;
        ModalDriver driver({ModalDriver::press(button)});
        // No key moves the highlight before the tap, so SelectFolder has to return the folder the
        // dialog started at.
        const QString got = MyDialog::getDirectory(t.path(QStringLiteral("diska")));
        QVERIFY(driver.finished());
        QCOMPARE(got.isNull(), !chosen);
        if (chosen)
            QCOMPARE(got, t.path(QStringLiteral("diska")));
    }

    // A folder name too long for the tree is cut with "…" (the tree's own eliding), never
    // pushed beyond a side-scrolled edge.
    void longNamesAreElided()
    {
        PhoneTree t;
        const QString longName(80, QLatin1Char('w'));
        t.createDir(QStringLiteral("mmc/mmca1/") + longName);
        Tree tree;
        tree.view.resize(220, 200);
        tree.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree.view));
        Directory *item = tree.at(t.path(QStringLiteral("mmc/mmca1/") + longName));
        QVERIFY(item);
        // The tree puts off part of its layout to the event loop; the scroll bar's range is right
        // only after that has run.
        QCoreApplication::processEvents();
        // A maximum of 0 means there is nothing to scroll sideways to, even with a name of 80
        // letters in a view 220 pixels wide.
        QCOMPARE(tree.view.horizontalScrollBar()->maximum(), 0);
        QVERIFY(tree.view.visualItemRect(item).right() < tree.view.viewport()->width());
        QCOMPARE(tree.view.textElideMode(), Qt::ElideRight);
    }

    void opensTenThousandFoldersAtOnce()
    {
        PhoneTree t;
        const QString many = t.createDir(QStringLiteral("mmc/mmca1/many"));
        // The number is padded to five digits, so 9999 gives "d09999" and the order by name is
        // also the order by number. That is why child 9999 can be compared with a fixed name
        // below.
        for (int i = 0; i < 10000; ++i)
            QVERIFY(QDir().mkdir(many + QStringLiteral("/d%1").arg(i, 5, 10, QLatin1Char('0'))));
        Tree tree;
        tree.view.resize(220, 200);
        tree.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree.view));
        // Opens the card but not "many", which is therefore still unread when the clock starts.
        Directory *item = tree.at(t.path(QStringLiteral("mmc/mmca1")));
        auto *manyItem = static_cast<Directory *>(item->child(0));
        tree.view.setCurrentItem(manyItem);

        QElapsedTimer clock;
        // Started after the folders are made and the window is up, so only the tree's own work is
        // measured. The clock is not restarted: shown includes read, and end includes both.
        clock.start();
        tree.view.expandItem(manyItem);
        const qint64 read = clock.elapsed();
        tree.view.repaint();
        QCoreApplication::processEvents();
        const qint64 shown = clock.elapsed();
        QCOMPARE(manyItem->childCount(), 10000);
        QCOMPARE(manyItem->child(9999)->text(0), QStringLiteral("d09999"));
        // Jumping to the last row checks that it can be reached and drawn. The time for this is
        // only printed; the limit below applies to shown.
        tree.view.setCurrentItem(manyItem->child(9999));
        tree.view.scrollToItem(manyItem->child(9999));
        tree.view.repaint();
        const qint64 end = clock.elapsed();
        QVERIFY(tree.view.visualItemRect(manyItem->child(9999))
                    .intersects(tree.view.viewport()->rect()));
        qInfo("10000 folders: read %lld ms, shown %lld ms, at the last one %lld ms", read, shown,
              end);
        // A pause of a few tenths of a second is visible; a tree built item by item with a
        // repaint each takes seconds.
        QVERIFY2(shown < 400, qPrintable(QStringLiteral("%1 ms").arg(shown)));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included after
// it; Qt Test finds the slots through that output.
TARNEL_TEST_MAIN(TestFolderPicker)
#include "tst_folderpicker.moc"
