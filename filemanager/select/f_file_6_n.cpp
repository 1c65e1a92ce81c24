/*
 * Lists one folder with a tick per row and hands the ticked paths on with the mode number given at
 * construction. FqListBox starts the read, and the rows reach the list through showListing, either
 * at once or later by the reader's ready signal. The keys, the check box and the menu only change
 * ticks, which the list holds. WFile gathers them and emits the report; the right soft key closes
 * without one.
 */
#include "f_file_6_n.h"

#include "dirlister.h"
#include "fmy_listbox.h"
#include "folderreader.h"
#include "pathparts.h"
#include "qpopupmenu.h"
#include "settings.h"
#include "util_cst.h"
#include "zpushbutton.h"

#include <QCheckBox>
#include <QDir>
#include <QShortcut>

F_File_6_N::F_File_6_N(QWidget *parent, const QString &title, const QString &path, int mode)
    : ZMainWidget(title, true, parent), m_mode(mode)
{
    // Kept apart from m_dir: this is the caller's own text, used for the reported paths, while
    // m_dir is cleaned and used for listing. "/a" becomes "/a/", and "/" stays as it is.
    m_path = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');

    m_list = new FMy_ListBox(this);
    setContentWidget(m_list);
    m_list->setFrameStyle(0);
    m_list->resize(width(), height());
    m_list->show();
    m_reader = new FolderReader(this);
    connect(m_reader, &FolderReader::ready, this, &F_File_6_N::showListing);
    // Needs the list, the reader and the connection above, since the rows may be shown before this
    // call returns.
    FqListBox(path);

    m_check = new QCheckBox(this);
    m_check->setObjectName(QStringLiteral("FCheck"));
    m_check->setGeometry(200, 3, 20, 20);
    // The keys stay with the list: the box is for the finger only.
    m_check->setFocusPolicy(Qt::NoFocus);
    connect(m_check, &QCheckBox::clicked, this, &F_File_6_N::tfcheck);
    m_check->raise();
    m_check->show();

    // The centre key: Enter as on the phone, Return and Select as the main list takes them.
    for (const int key : {int(Qt::Key_Enter), int(Qt::Key_Return), int(Qt::Key_Select)})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
                &F_File_6_N::Open);

    m_cst = new UTIL_CST(this, CN("OK   "), QStringLiteral("CST_Menu"), QStringLiteral("CST_Exit"));
    setCSTWidget(m_cst);
    m_cst->show();
    connect(m_cst->getRightBtn(), &QPushButton::clicked, this, [this] { close(); });
    connect(m_cst->getMidBtn(), &QPushButton::clicked, this, &F_File_6_N::WFile);

    m_menu = new QPopupMenu(m_cst, "select_menu");
    connect(m_menu, &QPopupMenu::activated, this, &F_File_6_N::menuSelect);
    idSelAll = m_menu->insertItem(CN("Sel All"));
    idUnSel = m_menu->insertItem(CN(" UnSel "));
    idSelOne = m_menu->insertItem(CN(" Sel 1 "));
    m_cst->getLeftBtn()->setPopup(m_menu);

    m_list->setFocus();
}

void F_File_6_N::FqListBox(const QString &name)
{
    // A relative name is taken from the listed folder, or from the current directory before the
    // first listing. With m_dir "/a", "b/../c" gives "/a/b/../c", which cleanPath turns into
    // "/a/c".
    const QString folder = name.startsWith(QLatin1Char('/'))
        ? name
        : (m_dir.isEmpty() ? QDir::currentPath() : m_dir) + QLatin1Char('/') + name;
    const bool hidden = Ini::read(QStringLiteral("Hide")) == QLatin1String("1");
    const DirLister::Sort sort = DirLister::sortFromTaxis(Ini::read(QStringLiteral("Taxis")));
    // cleanPath works on the text alone, so a name that is not UTF-8 keeps its bytes.
    m_dir = QDir::cleanPath(folder);
    m_list->clear();
    m_list->Idir(m_dir);
    // The root is shown as an empty list, so nothing directly in it can be ticked. A read still
    // going for an earlier folder is given up first.
    if (m_dir == QLatin1String("/")) {
        m_reader->abandon();
        showListing({});
        return;
    }
    // A folder that takes long is read off this thread; ticks, Enter and the menu act on
    // the rows there are, none until it is read.
    const QString dir = m_dir;
    // The lambda holds copies, so the reading thread touches no member of the window. A true
    // return means the result is there already; otherwise ready brings it to showListing.
    if (m_reader->read([dir, sort, hidden](const std::atomic<bool> &stop) {
            return DirLister::rows(dir, sort, hidden, false, &stop);
        }))
        showListing(m_reader->takeResult());
    else
        m_list->setReading(true);
}

void F_File_6_N::showListing(const DirLister::Listing &rows)
{
    m_list->setReading(false);
    m_list->stext(rows.names, rows.dirs);
    m_list->Idir(m_dir);
    m_list->setCurrentItem(0);
}

bool F_File_6_N::isReading() const
{
    return m_reader->busy();
}

void F_File_6_N::tfcheck()
{
    m_list->setAllChecked(m_check->isChecked());
}

void F_File_6_N::menuSelect(int id)
{
    // " Sel 1 " flips the tick of every row, not of one.
    if (id == idSelOne)
        m_list->invertAll();
    else if (id == idSelAll)
        m_list->setAllChecked(true);
    else if (id == idUnSel)
        m_list->setAllChecked(false);
}

void F_File_6_N::Open()
{
    const int row = m_list->currentItem();
    if (row >= 0)
        m_list->FitemChecked(row);
}

void F_File_6_N::WFile()
{
    QStringList result;
    for (int i = 0, n = m_list->count(); i < n; ++i)
        if (m_list->itemChecked(i))
            result.append(PathParts::join(m_path, m_list->Istr(i)));
    // The paths are already in a local list, so closing cannot affect them. With no row ticked the
    // signal still goes out, carrying an empty list.
    close();
    emit onNeedGUI(result, m_mode);
}
