/*
 * Shows search hits and acts on them. The row number ties everything together: the name in m_list
 * and the folder in m_folders at the same row make a hit's path. Normally a tap or the centre key
 * opens the hit; menuSelect switches to ticking, with the chosen operation in pending, until
 * leaveSelectMode undoes it or wopen runs the operation on the ticked rows. wopen and the back
 * button close the window and report through onNeedGUI, while fclose closes it silently.
 */
#include "f_file_8_n.h"

#include "batchrunner.h"
#include "mydialog.h"
#include "notices.h"
#include "openbytype.h"
#include "pathparts.h"
#include "qpopupmenu.h"
#include "settings.h"
#include "smy_listbox.h"
#include "zpushbutton.h"

#include <QCheckBox>
#include <QLabel>
#include <QShortcut>
#include <algorithm>

F_File_8_N::F_File_8_N(QWidget *parent, const QStringList &names, const QStringList &folders)
    : ZMainWidget(CN("Result   "), true, parent), m_folders(folders)
{
    auto *content = new QLabel(this);
    content->setObjectName(QStringLiteral("main_label"));
    setContentWidget(content);

    m_list = new SMy_ListBox(this);
    m_list->setFrameStyle(0);
    connect(m_list, &UTIL_ListBox::clicked, this, &F_File_8_N::itemClicked);

    m_check = new QCheckBox(this);
    m_check->setObjectName(QStringLiteral("FCheck"));
    m_check->setFocusPolicy(Qt::NoFocus);
    connect(m_check, &QCheckBox::clicked, this, &F_File_8_N::tfcheck);
    m_check->hide();

    // The centre key: Enter as on the phone, Return and Select as the lists take them.
    for (const int key : {int(Qt::Key_Enter), int(Qt::Key_Return), int(Qt::Key_Select)})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
                &F_File_8_N::Open);

    m_menu = new QPopupMenu(this, "result_menu");
    connect(m_menu, &QPopupMenu::activated, this, &F_File_8_N::menuSelect);
    idCopy = m_menu->insertItem(CN("Copy file"));
    idMove = m_menu->insertItem(CN("MoveFile "));
    idDelete = m_menu->insertItem(CN("DeleteFile "));

    const int dw = UTIL_PushButton::defaultWidth();
    const int dh = UTIL_PushButton::defaultHeight();
    m_menuBtn = new UTIL_PushButton(QStringLiteral("CST_Menu"), QString(), this, {}, dw, dh - 2);
    m_menuBtn->setObjectName(QStringLiteral("menu_button"));
    m_menuBtn->setPopup(m_menu);
    m_againBtn = new UTIL_PushButton(QString(), CN("Again "), this, {}, width() - 2 * dw, dh - 2);
    m_okBtn = new UTIL_PushButton(QString(), CN("OK   "), this, {}, width() - 2 * dw, dh - 2);
    m_okBtn->hide();
    m_backBtn = new UTIL_PushButton(QStringLiteral("CST_Back"), QString(), this, {}, dw, dh - 2);
    m_backBtn->setObjectName(QStringLiteral("back_button"));
    // Buttons that take no focus leave the keys with the list.
    for (UTIL_PushButton *b : {m_menuBtn, m_againBtn, m_okBtn, m_backBtn})
        b->setFocusPolicy(Qt::NoFocus);
    connect(m_againBtn, &QPushButton::clicked, this, &F_File_8_N::fclose);
    connect(m_okBtn, &QPushButton::clicked, this, &F_File_8_N::wopen);
    connect(m_backBtn, &QPushButton::clicked, this, &F_File_8_N::wclose);

    // Filled once placed, so that its scroll range is that of its own size.
    placeWidgets();
    m_list->stext(names);
    m_list->setCurrentItem(0);
    m_list->setFocus();
}

void F_File_8_N::placeWidgets()
{
    const int dw = UTIL_PushButton::defaultWidth();
    const int dh = UTIL_PushButton::defaultHeight();
    const int w = width();
    const int h = height();
    // The list ends where the buttons begin. It starts below the title bar, which on this
    // screen is taller than the platform's d_h - 10 and would lose its text under the rows.
    const int top = std::max(dh - 10, getTitleBarWidget()->minimumHeight());
    // With h 320, dh 30 and top 20 the list is 320 - 30 + 2 - 20 = 272 high and ends at 292, which
    // is y below.
    m_list->setGeometry(0, top, w, h - dh + 2 - top);
    m_list->raise();
    m_check->setGeometry(200, 3, 20, 20);
    m_check->raise();
    // The buttons are dh - 2 high, so from here they end exactly at the window's bottom edge.
    const int y = h - dh + 2;
    m_menuBtn->move(0, y);
    for (UTIL_PushButton *b : {m_againBtn, m_okBtn}) {
        // The two middle buttons fill the same gap between the corner ones, as only one of them is
        // shown at a time: with w 240 and dw 60, 120 wide from x 60.
        b->setFixedWidth(w - 2 * dw);
        b->move(dw, y);
    }
    m_backBtn->move(w - dw, y);
}

void F_File_8_N::resizeEvent(QResizeEvent *e)
{
    ZMainWidget::resizeEvent(e);
    placeWidgets();
}

void F_File_8_N::itemClicked(UTIL_ListBoxItem *item)
{
    const int row = m_list->index(item);
    if (row < 0)
        return;
    if (m_list->Achecked())
        m_list->FitemChecked(row);
    else
        shell(m_list->Istr(row), m_folders.value(row));
}

void F_File_8_N::Open()
{
    const int row = m_list->currentItem();
    // Goes through itemClicked, so in select mode the centre key acts on the row's tick instead of
    // opening the hit.
    if (row >= 0)
        itemClicked(m_list->item(row));
}

void F_File_8_N::shell(const QString &name, const QString &folder)
{
    // The main window's rules with the hit's own folder; no list here to list again.
    OpenByType(
        this, [](const QString &) {}, Notices::EmptyTrash)
        .open(PathParts::join(folder, name));
}

void F_File_8_N::menuSelect(int id)
{
    // While hits are being ticked, every menu entry cancels, whichever operation it names.
    if (m_list->Achecked()) {
        leaveSelectMode();
        return;
    }
    const int op = id == idCopy ? 1 : id == idMove ? 2 : id == idDelete ? 3 : 0;
    if (op == 0)
        return;
    m_list->Bchecked(true);
    // The title takes the entry's text before changeItem turns it into the cancel wording.
    getTitleBarWidget()->setText(m_menu->text(id));
    m_menu->changeItem(id,
                       op == 1       ? CN("Cancel Copy")
                           : op == 2 ? CN("Canlel Move")
                                     : CN("Cancel Del"));
    m_againBtn->hide();
    m_okBtn->show();
    m_check->show();
    pending = op;
}

// Resets all three entries, so it need not know which one menuSelect changed.
void F_File_8_N::leaveSelectMode()
{
    m_list->Bchecked(false);
    m_menu->changeItem(idCopy, CN("Copy file"));
    m_menu->changeItem(idMove, CN("MoveFile "));
    m_menu->changeItem(idDelete, CN("DeleteFile "));
    getTitleBarWidget()->setText(CN("Result   "));
    m_againBtn->show();
    m_okBtn->hide();
    m_check->hide();
    pending = 0;
}

void F_File_8_N::tfcheck()
{
    m_list->setAllChecked(m_check->isChecked());
}

void F_File_8_N::wopen()
{
    // Copied before the picker runs its own event loop, so the confirmed operation is the one
    // carried out.
    const int op = pending;
    if (op == 0)
        return;
    QString dest;
    if (op != BatchRunner::Delete) {
        dest = MyDialog::getDirectory();
        // Cancel in the picker keeps select mode and the ticks.
        if (dest.isNull())
            return;
    }
    // One command per ticked hit, each with its own folder.
    QStringList paths;
    for (int i = 0, n = m_list->count(); i < n; ++i)
        if (m_list->itemChecked(i))
            paths.append(PathParts::join(m_folders.value(i), m_list->Istr(i)));
    BatchRunner(this, Notices::EmptyTrash).run(paths, op, dest);
    close();
    // Only a copy reports its destination; a move has one too but reports the empty string, like a
    // delete.
    emit onNeedGUI(op == BatchRunner::Copy ? dest : QString());
}

void F_File_8_N::fclose()
{
    close();
}

void F_File_8_N::wclose()
{
    // The first press only ends select mode; the next one closes the window.
    if (m_list->Achecked()) {
        leaveSelectMode();
        return;
    }
    close();
    emit onNeedGUI(QString());
}

void F_File_8_N::showDialog(QString text)
{
    Notices::showDialog(this, text, Notices::EmptyTrash);
}
