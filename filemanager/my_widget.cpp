/*
 * Runs the file manager's main window: it lists one folder, follows taps, keys and menu choices,
 * and hands work on files to helper classes. Taps, keys and relistings meet in qListBox, which
 * lists a folder and passes any other path to shell. A listing ends in showListing, either at once
 * or when the folder reader signals ready, so a step that needs the rows may have to wait in
 * m_afterListing. m_dir holds the folder, filter and sort order that the next listing uses, and
 * isOpen fits the menu items to the current row.
 */
#include "my_widget.h"

#include "archives.h"
#include "batchrunner.h"
#include "dirlister.h"
#include "f_dialog.h"
#include "f_file_6_n.h"
#include "f_login.h"
#include "filecommands.h"
#include "filename.h"
#include "filewidget_w.h"
#include "folderreader.h"
#include "foreground.h"
#include "fs.h"
#include "launcher.h"
#include "my_listbox.h"
#include "my_widget_f4.h"
#include "mydialog.h"
#include "notices.h"
#include "openbytype.h"
#include "pathparts.h"
#include "places.h"
#include "qpopupmenu.h"
#include "qwsevent.h"
#include "search_widget.h"
#include "settings.h"
#include "setupwidget.h"
#include "shell.h"
#include "util_cst.h"
#include "zapplication.h"
#include "zpushbutton.h"

#include <QCursor>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// The file and archive commands list folders through the window's own listing.
std::function<void(const QString &)> listerOf(My_Widget *w)
{
    // The lambda holds the plain window pointer, so it must not be called once the window is gone.
    return [w](const QString &path) { w->qListBox(path); };
}

// The file commands also name the entry to highlight: the new or renamed one.
FileCommands::Lister highlightingListerOf(My_Widget *w)
{
    return [w](const QString &folder, const QString &name) { w->listHighlighting(folder, name); };
}

std::function<QTime()> &titleClock()
{
    // One clock for all windows, created on first use. An empty function stands for the wall
    // clock, which is why now() tests it before calling it.
    static std::function<QTime()> c;
    return c;
}

QTime now()
{
    return titleClock() ? titleClock()() : QTime::currentTime();
}

// The folder a listing of target shows: clean and absolute; the parent of the root is the
// root (cleanPath keeps ".." above it: "/..").
QString listedFolder(const QString &target)
{
    QString abs = QDir::cleanPath(QDir(target).absolutePath());
    // Each round drops one leading "/..": "/../../a" becomes "/../a", then "/a". A bare "/.." is
    // three characters long and becomes "/", since mid(3) would leave an empty path.
    while (abs == QLatin1String("/..") || abs.startsWith(QLatin1String("/../")))
        abs = abs.size() == 3 ? QStringLiteral("/") : abs.mid(3);
    return abs;
}

// What a listing reads, and the key under which one already under way is taken over.
FolderReader::Job listingJob(const QString &abs, DirLister::Sort sort, bool hidden)
{
    // The values are captured by copy because the job may run on another thread after the caller
    // has returned. The stop flag is handed on to the listing so that an abandoned one can be told
    // to end.
    return [abs, sort, hidden](const std::atomic<bool> &stop) {
        return DirLister::rows(abs, sort, hidden, true, &stop);
    };
}

QString listingKey(const QString &abs, DirLister::Sort sort, bool hidden)
{
    // Sort number 1 with hidden entries shown gives "1h/mnt/card" for "/mnt/card". Whatever
    // changes the rows has to be part of the key, or a reading made with other options would be
    // taken over.
    return QString::number(int(sort)) + (hidden ? u'h' : u'-') + abs;
}

} // namespace

void My_Widget::setClock(std::function<QTime()> c)
{
    titleClock() = std::move(c);
}

My_Widget::My_Widget(QWidget *parent) : ZMainWidget(CN("DodovIre"), true, parent)
{
    // Settings rewrites of programs killed half way left their temporary files behind.
    Ini::removeStaleTemporaries();
    // The settings as they are now, read once for all that is built here (nothing here
    // writes them before the first listing).
    const Ini::Snapshot system;
    // The password comes before anything is built: a refused start shows no window.
    if (!system.value(QStringLiteral("PassWord")).isEmpty() && F_Login::getDirectory().isNull()) {
        // The list, the menus and the timers stay null after this return; a null m_list is the
        // case that qListBox and qwsEvent test for. main has to ask passwordRefused() before it
        // shows the window.
        m_refused = true;
        return;
    }

    TN = 0;
    m_keyState = 2;
    // toInt gives 0 for a missing or unreadable value, and qwsEvent ignores code 0, so a key that
    // was not set up does nothing.
    m_keyEnter = system.value(QStringLiteral("Key_Enter")).toInt();
    m_keyUp = system.value(QStringLiteral("Key_Up")).toInt();
    m_keyDown = system.value(QStringLiteral("Key_Down")).toInt();
    m_keyLeft = system.value(QStringLiteral("Key_Left")).toInt();
    m_keyRight = system.value(QStringLiteral("Key_Right")).toInt();

    m_folderReader = new FolderReader(this);
    connect(m_folderReader, &FolderReader::ready, this, &My_Widget::showListing);
    // The start folder is read while the window builds itself (its fonts take longest);
    // the first listing below takes that reading over.
    m_file = system.value(QStringLiteral("File"));
    // Tested once and used twice: here to read ahead, and at the end to choose between this folder
    // and the memory card.
    const bool startFolderExists = !m_file.isEmpty() && Fs::isDir(m_file);
    // Only an absolute path is read ahead. A relative one is resolved by qListBox against m_dir.
    if (startFolderExists && m_file.startsWith(QLatin1Char('/'))) {
        const QString abs = listedFolder(m_file);
        const auto sort = DirLister::sortFromTaxis(system.value(QStringLiteral("Taxis")));
        const bool hidden = system.value(QStringLiteral("Hide")) == QLatin1String("1");
        // qListBox builds its key from m_dir after applyListingOptions has run. Path, sort order
        // and hidden flag must come out the same here, so both places have to interpret "Taxis"
        // and "Hide" alike; otherwise this reading is not taken over.
        m_folderReader->start(listingKey(abs, sort, hidden), listingJob(abs, sort, hidden));
    }

    m_list = new My_ListBox(this);
    setContentWidget(m_list);
    m_list->setFrameStyle(0);
    m_list->resize(width(), height());
    m_list->show();

    m_pressTimer = new QTimer(this);
    m_pressTimer->setObjectName(QStringLiteral("press_timer"));
    connect(m_pressTimer, &QTimer::timeout, this, &My_Widget::qtime);
    // The timer is connected but not started here; the list gets it, and each timeout runs qtime,
    // which counts towards the long press.
    m_list->setPressTimer(m_pressTimer);
    connect(m_list, &UTIL_ListBox::clicked, this, &My_Widget::itemClicked);

    getTitleBarWidget()->setText(titleText(now()));
    m_clockTimer = new QTimer(this);
    m_clockTimer->setObjectName(QStringLiteral("clock_timer"));
    connect(m_clockTimer, &QTimer::timeout, this, &My_Widget::Ttime);
    m_clockTimer->start(60000);

    // Has to exist before buildMenus, which makes it the parent of two menus and attaches menus to
    // its left and middle buttons.
    m_cst = new UTIL_CST(this, CN("Menu "), QStringLiteral("CST_Menu"), QStringLiteral("CST_Exit"));
    setCSTWidget(m_cst);
    m_cst->show();
    m_leftBtn = m_cst->getLeftBtn();
    // With any other kind of application object the cast gives null and the right button stays
    // unconnected.
    if (auto *app = qobject_cast<ZApplication *>(QCoreApplication::instance()))
        connect(m_cst->getRightBtn(), &QPushButton::clicked, app, &ZApplication::slotQuickQuit);

    buildMenus();
    // Comes after buildMenus, because setSort ticks items of the sort menu, and before the first
    // listing, which takes its filter and order from m_dir.
    applyListingOptions(system);

    m_window = system.value(QStringLiteral("window"));
    if (m_window == QLatin1String("1")) {
        m_systemMenu->setItemChecked(idFullscrn, true);
        setGeometry(fullScreenGeometry());
    }

    if (startFolderExists)
        qListBox(m_file);
    else
        qListBox(Places::resolve(QString::fromLatin1(Places::Card)));
    // A start folder that cannot be read lists as ".." alone: the user is told why, over the
    // window, once it is up.
    const QString start = m_dir.absolutePath();
    // The path is copied into the queued call, so the message names the start folder even if
    // another one is listed by then. The fallback to the card is checked in the same way.
    if (!DirLister::canRead(start))
        QMetaObject::invokeMethod(
            this, [this, start] { showDialog(CN("Cannot read the folder ") + start); },
            Qt::QueuedConnection);
}

My_Widget::~My_Widget() = default;

void My_Widget::closeEvent(QCloseEvent *e)
{
    // Closing ends the program: a command that still runs is stopped, and says nothing more.
    if (Foreground *wait = Foreground::running())
        wait->stop(true);
    ZMainWidget::closeEvent(e);
}

void My_Widget::buildMenus()
{
    m_folderMenu = new QPopupMenu(this, "folder_menu");
    m_systemMenu = new QPopupMenu(this, "system_menu");
    m_fileMenu = new QPopupMenu(m_cst, "file_menu");
    m_mainMenu = new QPopupMenu(m_cst, "main_menu");
    m_compressMenu = new QPopupMenu(this, "compress_menu");
    m_itemMenu = new QPopupMenu(this, "item_menu");
    m_sortMenu = new QPopupMenu(this, "sort_menu");
    m_extrasMenu = new QPopupMenu(this, "extras_menu");
    // The extras menu is left out of this loop: its ids stand for lines of software.txt and go to
    // sellSelect instead.
    for (QPopupMenu *m : {m_folderMenu, m_systemMenu, m_fileMenu, m_mainMenu, m_compressMenu,
                          m_itemMenu, m_sortMenu})
        connect(m, &QPopupMenu::activated, this, &My_Widget::menuSelect);
    connect(m_extrasMenu, &QPopupMenu::activated, this, &My_Widget::sellSelect);
    // Whichever way the item menu is opened, by long press or by key, StopTime first ends the
    // press count and fits the items to the current row.
    connect(m_itemMenu, &QMenu::aboutToShow, this, &My_Widget::StopTime);

    fillExtras();

    idFileTar = m_fileMenu->insertItem(CN("*.Tar  "));
    idFileMtf = m_fileMenu->insertItem(CN("*.Mtf  "));
    idFileMpkg = m_fileMenu->insertItem(CN("*.Mpkg  "));
    m_fileMenu->insertSeparator();
    idNewFolder = m_fileMenu->insertItem(CN("New Folder "));
    idFileRename = m_fileMenu->insertItem(CN("Rename"));
    m_fileMenu->insertSeparator();
    idFileCopy = m_fileMenu->insertItem(CN("Copy  "));
    idFileMove = m_fileMenu->insertItem(CN("Move  "));
    m_fileMenu->insertSeparator();
    idFileDelete = m_fileMenu->insertItem(CN("Delete"));
    m_fileMenu->insertSeparator();
    idFileExtract = m_fileMenu->insertItem(CN("Extract "));
    m_cst->getMidBtn()->setPopup(m_fileMenu);
    // These items need a row to work on and start disabled until isOpen finds a suitable one. New
    // Folder works on the listed folder itself and stays enabled.
    for (int id : {idFileTar, idFileMtf, idFileMpkg, idFileCopy, idFileMove, idFileDelete,
                   idFileExtract, idFileRename})
        m_fileMenu->setItemEnabled(id, false);

    idByName = m_sortMenu->insertItem(CN("ByName"));
    idByTime = m_sortMenu->insertItem(CN("ByTime"));
    idBySize = m_sortMenu->insertItem(CN("BySize"));

    idOpenWith = m_itemMenu->insertItem(CN("OpenWith "));
    m_itemMenu->insertSeparator();
    idOpenText = m_itemMenu->insertItem(CN("OpenText "));
    m_itemMenu->insertSeparator();
    idItemCopy = m_itemMenu->insertItem(CN("Copy "));
    idItemMove = m_itemMenu->insertItem(CN("Move "));
    idItemComp = m_itemMenu->insertItem(CN("Comp "));
    idItemRename = m_itemMenu->insertItem(CN("Rename"));
    m_itemMenu->insertSeparator();
    idItemDel = m_itemMenu->insertItem(CN("Del  "));
    m_itemMenu->insertSeparator();
    idInfo = m_itemMenu->insertItem(CN("Info "));

    idCompTar = m_compressMenu->insertItem(CN("*.Tar  "));
    idCompMtf = m_compressMenu->insertItem(CN("*.Mtf  "));
    idCompMpkg = m_compressMenu->insertItem(CN("*.Mpkg  "));

    idSetup = m_systemMenu->insertItem(CN("Setup   "));
    idKeySetup = m_systemMenu->insertItem(CN("KeySetup"));
    idFullscrn = m_systemMenu->insertItem(CN("Fullscrn"));
    idSearch = m_systemMenu->insertItem(CN("Search  "));
    idShowHide = m_systemMenu->insertItem(CN("Show/Hide  "));

    idCard = m_folderMenu->insertItem(CN("SD/MMC  "));
    idPhone = m_folderMenu->insertItem(CN("Phone   "));
    idSystem = m_folderMenu->insertItem(CN("System  "));
    idEzxSetup = m_folderMenu->insertItem(CN("EzxSetup"));

    idAbout = m_mainMenu->insertItem(CN("About    "));
    m_mainMenu->insertSeparator();
    idMultiCopy = m_mainMenu->insertItem(CN(" Copy  "));
    idMultiMove = m_mainMenu->insertItem(CN(" Move  "));
    idMultiDelete = m_mainMenu->insertItem(CN(" Delete"));
    m_mainMenu->insertSeparator();
    m_mainMenu->insertItem(CN("Compress"), m_compressMenu);
    idMainExtract = m_mainMenu->insertItem(CN("Extract "));
    m_mainMenu->insertItem(CN("Extra   "), m_extrasMenu);
    m_mainMenu->insertSeparator();
    m_mainMenu->insertItem(CN("System  "), m_systemMenu);
    m_mainMenu->insertItem(CN("Directory"), m_folderMenu);
    m_mainMenu->insertItem(CN("Arrange "), m_sortMenu);
    m_leftBtn->setPopup(m_mainMenu);
}

void My_Widget::fillExtras()
{
    const QStringList lines = Ini::readLines(QStringLiteral("software.txt"));
    // n is both the line number in the file and the slot in idExtra, and sellSelectY later uses it
    // to find the command. An empty line must therefore keep its place in the menu: skipping it
    // would make the entries after it run the wrong lines. Lines after the tenth are not offered.
    for (int n = 0; n < 10 && n < lines.size(); ++n) {
        // The label as written (UTF-8): "&" is no shortcut mark and a tab no column break.
        QString label = FileName::display(Ini::splitLine(lines.at(n)).value(0));
        label.replace(QLatin1Char('&'), QLatin1String("&&"));
        label.replace(QLatin1Char('\t'), QLatin1Char(' '));
        idExtra[n] = m_extrasMenu->insertItem(label);
    }
}

void My_Widget::applyListingOptions(const Ini::Snapshot &system)
{
    m_hide = system.value(QStringLiteral("Hide"));
    setHidden(m_hide == QLatin1String("1"));
    m_taxis = system.value(QStringLiteral("Taxis"));
    setSort(DirLister::sortFromTaxis(m_taxis));
}

void My_Widget::setHidden(bool on)
{
    // m_dir is where the choice is kept: qListBox reads the hidden flag back from this filter, so
    // a change shows only with the next listing.
    m_dir.setFilter(on ? QDir::AllEntries | QDir::Hidden : QDir::AllEntries);
}

void My_Widget::setSort(int taxis)
{
    // The cast relies on the enum's values matching the stored numbers 0, 1 and 2. The three
    // comparisons below leave one item ticked at a time.
    const auto sort = DirLister::Sort(taxis);
    m_dir.setSorting(DirLister::sortFlags(sort));
    m_sortMenu->setItemChecked(idByName, sort == DirLister::ByName);
    m_sortMenu->setItemChecked(idByTime, sort == DirLister::ByTime);
    m_sortMenu->setItemChecked(idBySize, sort == DirLister::BySize);
}

QString My_Widget::titleText(const QTime &time)
{
    // Both numbers are padded with a blank, not a zero: five past nine shows as " 9: 5".
    return CN("Tarnel Files Management   ")
        + QString::asprintf("%2d:%2d", time.hour(), time.minute());
}

QString My_Widget::iniRead(const QString &key) const
{
    return Ini::read(key);
}

void My_Widget::iniWrite(QString key, QString value)
{
    Ini::write(key, value);
}

void My_Widget::Wr(QString command, QString path)
{
    // The result is not passed on here; openWith calls Ini::recordOpener itself because it needs
    // the outcome and the error text.
    Ini::recordOpener(command, path);
}

void My_Widget::showDialog(QString text)
{
    Notices::showDialog(this, text);
}

bool My_Widget::Fcmd(QString question, QString command, QString doneText)
{
    return Notices::Fcmd(this, question, command, doneText);
}

QString My_Widget::entryPath(const QString &name) const
{
    return PathParts::join(m_dir.absolutePath(), name);
}

// qListBox calls this before every listing, as the row these items applied to is about to go.
// isOpen enables them again for the new current row.
void My_Widget::disableSelectionItems()
{
    for (int id : {idFileTar, idFileMtf, idFileMpkg, idFileCopy, idFileMove, idFileDelete,
                   idFileRename, idFileExtract})
        m_fileMenu->setItemEnabled(id, false);
    m_itemMenu->setItemEnabled(idOpenText, false);
    m_itemMenu->setItemEnabled(idOpenWith, false);
    m_mainMenu->setItemEnabled(idMainExtract, false);
}

// Opens path, given either in full or as the name of an entry in the listed folder. A caller that
// needs the rows afterwards must check isReading(), because for a slow folder this returns while
// the list is still empty.
void My_Widget::qListBox(QString path)
{
    if (!m_list)
        return;
    m_keyIndex = 0;
    m_lastName.clear();
    disableSelectionItems();

    // A step still waiting for an earlier folder would otherwise run on the rows of this one.
    m_afterListing = nullptr;
    // Must be read before Idir below replaces it. It is empty on the first listing, and
    // showListing then highlights nothing.
    const QString previous = m_list->dirPath();
    // From "/mnt/card" the name ".." gives "/mnt/card/..", which listedFolder reduces to "/mnt".
    const QString target = path.startsWith(QLatin1Char('/')) ? path : entryPath(path);
    // A file leaves m_dir and the shown rows as they are; only the remembered tap, the key row and
    // the menu items have been reset by now.
    if (!Fs::isDir(target)) {
        shell(target);
        return;
    }
    const QString abs = listedFolder(target);
    m_dir.setPath(abs);
    m_list->clear();
    m_list->Idir(abs);
    m_cameFrom = previous;
    // A folder that takes long is read off this thread: the window goes on painting and
    // ticking, shows that the folder is being read, and drops what was meant for rows.
    const DirLister::Sort sort = DirLister::sortOf(m_dir.sorting());
    const bool hidden = m_dir.filter().testFlag(QDir::Hidden);
    // True means that the result is there already and showListing runs before this method returns.
    // Otherwise the reader's ready signal calls showListing later.
    const bool now
        = m_folderReader->read(listingJob(abs, sort, hidden), listingKey(abs, sort, hidden));
    if (now)
        showListing(m_folderReader->takeResult());
    else
        m_list->setReading(true);
}

void My_Widget::showListing(const DirLister::Listing &rows)
{
    const QString abs = m_dir.absolutePath();
    m_list->setReading(false);
    m_list->stext(rows.names, rows.dirs);
    m_list->Idir(abs);
    // Written only once the rows are shown, so a folder left while it was still being read is not
    // stored as the next start folder.
    iniWrite(QStringLiteral("File"), abs);
    m_list->setCurrentItem(0);
    // Going up, the folder the user came from is highlighted.
    const QString up = PathParts::parent(m_cameFrom);
    // Going from "/mnt/card" to "/mnt", the parent of the old folder equals the new one and the
    // row "card" is highlighted. An empty parent counts as the root, so that going up from "/mnt"
    // to "/" finds its row as well. On entering a subfolder the comparison fails and row 0 stays
    // current.
    if (!m_cameFrom.isEmpty() && (up.isEmpty() ? QStringLiteral("/") : up) == abs)
        highlight(PathParts::last(m_cameFrom));
    // The step is taken out before it runs, so it runs once, and a new step set while it runs is
    // not lost.
    if (const auto then = std::exchange(m_afterListing, nullptr))
        then();
}

bool My_Widget::highlight(const QString &name)
{
    const int row = name.isEmpty() ? -1 : int(m_list->names().indexOf(name));
    if (row < 0)
        return false;
    m_keyIndex = row;
    m_list->setCurrentItem(row);
    // For row 0 the items stay as qListBox left them, disabled.
    if (row > 0)
        isOpen();
    return true;
}

void My_Widget::listHighlighting(const QString &folder, const QString &name)
{
    // Folder and row are noted before qListBox empties the list; place compares them with the new
    // listing.
    const QString before = m_list->dirPath();
    const int row = m_list->currentItem();
    qListBox(folder);
    const auto place = [this, name, before, row] {
        // The fallback applies only when the same folder is listed again. In another folder the
        // old row number means nothing, and the row chosen by showListing stays.
        if (highlight(name) || m_list->dirPath() != before || row <= 0 || m_list->count() == 0)
            return;
        // The entry has gone (moved, deleted): the row that took its place.
        m_keyIndex = std::min(row, m_list->count() - 1);
        // With five rows, 0 to 4, deleting the entry in row 4 leaves four, and min(4, 3) selects
        // row 3, the new last one. Deleting row 2 keeps 2, now the entry that followed.
        m_list->setCurrentItem(m_keyIndex);
        isOpen();
    };
    // A folder that takes long is placed when its rows arrive.
    if (isReading())
        m_afterListing = place;
    else
        place();
}

bool My_Widget::isReading() const
{
    return m_folderReader && m_folderReader->busy();
}

void My_Widget::Fshell(QString path)
{
    // An empty path lists the current folder again.
    qListBox(path.isEmpty() ? m_dir.absolutePath() : path);
}

QString My_Widget::fnames(const QString &path)
{
    // For "/mnt/card/a.txt" this gives "a.txt", while fname gives the folder, "/mnt/card".
    return PathParts::last(path);
}

QString My_Widget::fname(const QString &path)
{
    return PathParts::parent(path);
}

void My_Widget::itemClicked(UTIL_ListBoxItem *item)
{
    if (!item)
        return;
    std::fputs("itemClicked start!\n", stderr);
    const QString n = m_list->Istr();
    // Going up takes one tap in every mode, and ".." is never remembered as the last row tapped.
    if (n == QLatin1String("..")) {
        qListBox(QStringLiteral(".."));
    } else {
        // Done before the mode is looked at, so that a first tap which only selects still fits the
        // menu items to the row.
        isOpen();
        // Read at each tap, so a changed setting applies without a restart.
        m_click = iniRead(QStringLiteral("click"));
        if (m_click == QLatin1String("1")) {
            // Tapping "a" stores the name, and tapping "a" again opens it. A tap on "b" in between
            // stores "b" instead, so two taps in a row on the same entry are needed. qListBox
            // clears the name, and the count starts afresh after each opening.
            if (n != m_lastName)
                m_lastName = n;
            else
                qListBox(n);
        } else if (m_click == QLatin1String("2")) {
            // In this mode only files need the second tap; a folder fails the isFile test and
            // opens at the first.
            if (Fs::isFile(entryPath(n)) && n != m_lastName)
                m_lastName = n;
            else
                qListBox(n);
        } else {
            qListBox(n);
        }
    }
    std::fputs("itemClicked finish!\n", stderr);
}

// Opens nothing: it enables the menu items that suit the current row. The kind is looked up at
// each call, so the row must be made current before calling this.
void My_Widget::isOpen()
{
    const QString name = m_list->Istr();
    const Fs::Kind kind = Fs::kind(entryPath(name));
    const bool file = kind == Fs::Kind::File;
    m_mainMenu->setItemEnabled(idMainExtract, file);
    m_fileMenu->setItemEnabled(idFileExtract, file);
    m_itemMenu->setItemEnabled(idOpenText, file);
    m_itemMenu->setItemEnabled(idOpenWith, file);

    // An empty name would join to the listed folder itself, and ".." is a folder too. Both are
    // excluded, or the commands could act on the current folder or its parent.
    const bool entry
        = (file || kind == Fs::Kind::Dir) && !name.isEmpty() && name != QLatin1String("..");
    for (int id :
         {idFileTar, idFileMtf, idFileMpkg, idFileCopy, idFileMove, idFileDelete, idFileRename})
        m_fileMenu->setItemEnabled(id, entry);
    m_mainMenu->setItemEnabled(idMainExtract, entry);
}

void My_Widget::Open()
{
    qListBox(m_list->Istr());
    // qListBox disables the selection items even when the row is a file and the listing stays, so
    // they are set again for the row that is current now.
    isOpen();
}

void My_Widget::isOpenUp()
{
    const int row = m_list->currentItem();
    // The rows form a ring: with five rows, Up on row 0 selects row 4, and in isOpenDown Down on
    // row 4 selects row 0.
    m_keyIndex = row > 0 ? row - 1 : m_list->count() - 1;
    m_list->setCurrentItem(m_keyIndex);
    isOpen();
}

void My_Widget::isOpenDown()
{
    const int row = m_list->currentItem();
    m_keyIndex = row < m_list->count() - 1 ? row + 1 : 0;
    m_list->setCurrentItem(m_keyIndex);
    isOpen();
}

void My_Widget::shell(QString path)
{
    OpenByType(this, listerOf(this)).open(path);
}

void My_Widget::showDialogV(QString head, QString middle, QString tail, QString question,
                            QString doneText, int pack, int type)
{
    Archives(this, listerOf(this)).showDialogV(head, middle, tail, question, doneText, pack, type);
}

void My_Widget::openText()
{
    OpenByType(this, listerOf(this)).openText(entryPath(m_list->Istr()));
}

void My_Widget::toggleFullScreen()
{
    m_window = iniRead(QStringLiteral("window"));
    if (m_window == QLatin1String("0")) {
        m_systemMenu->setItemChecked(idFullscrn, true);
        // The tick, the geometry and the stored value change together; the constructor restores
        // the first two from the value "1".
        setGeometry(fullScreenGeometry());
        iniWrite(QStringLiteral("window"), QStringLiteral("1"));
    } else {
        m_systemMenu->setItemChecked(idFullscrn, false);
        setGeometry(normalGeometry());
        iniWrite(QStringLiteral("window"), QStringLiteral("0"));
    }
}

void My_Widget::toggleHidden()
{
    m_hide = iniRead(QStringLiteral("Hide"));
    // Any stored value but "1", a missing one included, counts as hidden entries not shown, so the
    // first toggle shows them.
    const bool show = m_hide != QLatin1String("1");
    setHidden(show);
    iniWrite(QStringLiteral("Hide"), show ? QStringLiteral("1") : QStringLiteral("0"));
    // The new filter is used only when rows are read, hence the fresh listing.
    qListBox(m_dir.absolutePath());
}

void My_Widget::menuSelect(int id)
{
    // Folder and row are taken once, before any command runs, because a command may list again and
    // change both.
    const QString folder = m_dir.absolutePath();
    const QString name = m_list ? m_list->Istr() : QString();
    const FileCommands files(this, highlightingListerOf(this));
    const Archives archives(this, listerOf(this));
    if (id == idFileTar || id == idFileMtf || id == idFileMpkg) {
        archives.packHere(folder, name,
                          id == idFileTar       ? Archives::TarGz
                              : id == idFileMtf ? Archives::Mtf
                                                : Archives::Mpkg);
    } else if (id == idNewFolder) {
        files.newFolder(folder);
    } else if (id == idFileRename) {
        files.rename(folder, name);
    } else if (id == idFileCopy) {
        files.copy(folder, name);
    } else if (id == idFileMove) {
        files.move(folder, name);
    } else if (id == idFileDelete) {
        files.remove(folder, name);
    } else if (id == idFileExtract) {
        archives.extract(folder, name);
    } else if (id == idAbout) {
        showDialog(CN("Tarnel Files Management V1.0"));
    } else if (id == idMultiCopy || id == idMultiMove || id == idMultiDelete) {
        // The numbers are the operations that sltRestoreGUI gets back: 1 copy, 2 move, 3 delete.
        openMultiSelect(id == idMultiCopy ? 1 : id == idMultiMove ? 2 : 3);
    } else if (id == idCompTar || id == idCompMtf || id == idCompMpkg) {
        archives.packFolder(id == idCompTar       ? Archives::TarGz
                                : id == idCompMtf ? Archives::Mtf
                                                  : Archives::Mpkg,
                            folder);
    } else if (id == idMainExtract) {
        archives.extract(folder, name);
    } else if (id == idSetup) {
        // The settings window is opened in normal geometry; the stored mode stays.
        m_systemMenu->setItemChecked(idFullscrn, false);
        setGeometry(normalGeometry());
        showFresh(m_setupWidget, new SetupWidget(this));
    } else if (id == idKeySetup) {
        showFresh(m_keySetup, new My_Widget_F4(this));
    } else if (id == idFullscrn) {
        toggleFullScreen();
    } else if (id == idSearch) {
        openSearch();
    } else if (id == idShowHide) {
        toggleHidden();
    } else if (id == idCard) {
        qListBox(Places::resolve(QString::fromLatin1(Places::Card)));
    } else if (id == idPhone) {
        qListBox(Places::resolve(QString::fromLatin1(Places::Phone)));
    } else if (id == idSystem) {
        qListBox(Places::resolve(QString::fromLatin1(Places::System)));
    } else if (id == idEzxSetup) {
        qListBox(Places::resolve(QString::fromLatin1(Places::EzxSetup)));
    } else if (id == idByName || id == idByTime || id == idBySize) {
        // These are the numbers stored under "Taxis" and read back at the next start; they must
        // keep matching setSort. The order is set before the listing below, which reads it from
        // m_dir.
        const int taxis = id == idByName ? 0 : id == idByTime ? 1 : 2;
        setSort(taxis);
        iniWrite(QStringLiteral("Taxis"), QString::number(taxis));
        qListBox(m_dir.absolutePath());
    } else if (id == idOpenWith) {
        openWith(PathParts::join(folder, name));
    } else if (id == idOpenText) {
        openText();
    } else if (id == idItemCopy) {
        files.copy(folder, name);
    } else if (id == idItemMove) {
        files.move(folder, name);
    } else if (id == idItemComp) {
        // The item menu offers no choice of format and packs as TarGz.
        archives.packHere(folder, name, Archives::TarGz);
    } else if (id == idItemRename) {
        files.rename(folder, name);
    } else if (id == idItemDel) {
        files.remove(folder, name);
    } else if (id == idInfo) {
        (new FileWidget_W(this, PathParts::join(folder, name)))->show();
    }
}

void My_Widget::showFresh(QPointer<QWidget> &slot, QWidget *window)
{
    // The slot is a QPointer, so it is null when the earlier window has already been destroyed,
    // and deleting null does nothing. The new window was built before this call, so for a moment
    // both exist.
    delete slot.data();
    slot = window;
    window->show();
}

void My_Widget::sellSelect(int id)
{
    for (int n = 0; n < 10; ++n) {
        // Unused slots hold -1. Without the test for id >= 0, an id of -1 would match the first of
        // them.
        if (idExtra[n] == id && id >= 0) {
            sellSelectY(n);
            return;
        }
    }
}

void My_Widget::sellSelectY(int position)
{
    // The file is read again at each choice, so an edited command applies at once, while the menu
    // keeps the labels read at start. The check below covers a file that has become shorter since
    // then.
    const QStringList lines = Ini::readLines(QStringLiteral("software.txt"));
    if (position < 0 || position >= lines.size())
        return;
    const QStringList pieces = Ini::splitLine(lines.at(position));
    if (pieces.size() < 2)
        return;
    const QString label = FileName::display(pieces.at(0));
    QString command = pieces.at(1);
    // A relative program is the application folder's, whatever blanks that folder's path holds.
    if (!command.startsWith(QLatin1Char('/')))
        command = Shell::word(QDir::currentPath() + QLatin1Char('/')) + command;
    const QString name = m_list ? m_list->Istr() : QString();
    if (!name.isEmpty() && name != QLatin1String(".."))
        command += QStringLiteral(" -d ") + Shell::word(name);
    // Checked before the user is asked, so no question appears for a program that cannot start.
    if (!Launcher(this).canStart(command))
        return;
    Notices::Fcmd(this, CN("You want  [") + label + CN(" "), command,
                  CN("[") + label + CN("]All done!  "), Notices::Exclamatory, {},
                  {CN("Running"), label});
}

void My_Widget::openWith(const QString &path)
{
    m_itemMenu->hide();
    const QString command = F_Dialog::getDirectory();
    // Null means that no program was chosen. It is tested apart from "0", which is an answer with
    // a message of its own.
    if (command.isNull())
        return;
    if (command == QLatin1String("0")) {
        showDialog(CN("Cant open JAVA program"));
        return;
    }
    // A program that cannot start is not recorded: it would break every later tap on
    // files of this type.
    const Launcher launcher(this);
    if (!launcher.canStart(command))
        return;
    QString error;
    const bool recorded = Ini::recordOpener(command, path, &error);
    // The program is started even when recording failed; the choice is then just not remembered.
    // The path is quoted as one word, so a name with blanks stays a single argument.
    launcher.startInBackground(command + QStringLiteral(" -d ") + Shell::word(path));
    // Without a setup.txt nothing is recorded, by design; any other failure is told.
    if (!recorded && Fs::exists(Ini::appFile(QStringLiteral("setup.txt"))))
        showDialog(CN("Failed: ") + error);
}

void My_Widget::openMultiSelect(int mode)
{
    if (mode == 3)
        std::fputs("open FFile\n", stderr);
    const QString title = mode == 1 ? CN("Copy file")
        : mode == 2                 ? CN("MoveFile ")
                                    : CN("DeleteFile ");
    auto *select = new F_File_6_N(this, title, m_dir.absolutePath(), mode);
    // The window only collects the ticked paths; the work starts in sltRestoreGUI when this signal
    // arrives.
    connect(select, &F_File_6_N::onNeedGUI, this, &My_Widget::sltRestoreGUI);
    showFresh(m_multiSelect, select);
}

void My_Widget::openSearch()
{
    auto *search = new Search_Widget(this);
    showFresh(m_search, search);
    // The signal's path goes to Fshell, which lists it if it is a folder and otherwise opens it by
    // type.
    connect(search, &Search_Widget::onNeedGUI, this, &My_Widget::Fshell);
}

void My_Widget::sltRestoreGUI(QStringList paths, int operation)
{
    std::fputs("sltRestoreGUI 1\n", stderr);
    QString dest;
    // Deleting needs no destination. For the other two, a cancelled folder choice returns before
    // anything is run, and the list stays as it is.
    if (operation != BatchRunner::Delete) {
        dest = MyDialog::getDirectory();
        if (dest.isNull())
            return;
    }
    BatchRunner(this).run(paths, operation, dest);
    // The batch may have added or removed entries here, so the folder is read again.
    qListBox(m_dir.absolutePath());
    std::fputs("sltRestoreGUI 2\n", stderr);
}

bool My_Widget::qwsEvent(QWSEvent *e)
{
    if (e->type != QWSEvent::Key || !m_list)
        return ZMainWidget::qwsEvent(e);
    // A press and its release arrive as two events: act on the first, swallow the second.
    if (m_keyState != 2) {
        m_keyState = 2;
        return true;
    }
    // Set before the early returns below, so that the release of an ignored key is swallowed too.
    // Otherwise that release would count as the next press.
    m_keyState = 1;
    const int k = static_cast<QWSKeyEvent *>(e)->simpleData.keycode;
    // 0 is no key's code (an unnamed key), and the code of every key not set up.
    if (k == 0)
        return true;
    // While a folder is read there are no rows: keys meant for a row are dropped, going up
    // leaves the folder (and abandons its listing).
    if (isReading() && k != m_keyLeft)
        return true;
    // The order of these tests decides when one code is set for two actions: Up wins over Down,
    // then Enter, Left and Right.
    if (k == m_keyUp) {
        isOpenUp();
    } else if (k == m_keyDown) {
        isOpenDown();
    } else if (k == m_keyEnter) {
        Open();
    } else if (k == m_keyLeft) {
        // "/mnt/card" becomes "/mnt/card/../", which lists "/mnt". At the root, listedFolder keeps
        // the result at "/".
        qListBox(m_dir.absolutePath() + QStringLiteral("/../"));
    } else if (k == m_keyRight) {
        if (m_list->Istr() != QLatin1String(".."))
            m_itemMenu->popup(QPoint(120, 50));
    } else if (m_list->pageKey(k)) {
        // pageKey has moved the current row itself, so the key row and the menu items have to
        // follow.
        m_keyIndex = m_list->currentItem();
        isOpen();
    }
    return true;
}

void My_Widget::qtime()
{
    if (isReading()) {
        m_pressTimer->stop(); // a long press on no row while the folder is read
        return;
    }
    // Counting from 0, fifteen timeouts raise TN to 15 and the next one opens the menu.
    if (TN == 15) {
        m_pressTimer->stop();
        isOpen();
        // The long press must not count as a first tap, or a single tap afterwards could open the
        // row in the two-tap modes.
        m_lastName.clear();
        const QPoint pos = QCursor::pos();
        // Kept for itemMenuPos(), which reports where the last long press opened the menu.
        m_popX = pos.x();
        m_popY = pos.y();
        m_itemMenu->popup(pos);
    } else {
        ++TN;
    }
}

void My_Widget::StopTime()
{
    // Stops the count when the menu was opened by key as well, so that a press still being timed
    // does not open it a second time.
    m_pressTimer->stop();
    isOpen();
}

void My_Widget::Ttime()
{
    getTitleBarWidget()->setText(titleText(now()));
}
