#pragma once

#include "dirlister.h"
#include "res_icon_reader.h"
#include "zmainwidget.h"

#include <QDir>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class F_File_6_N;
class My_ListBox;
class QPopupMenu;
class QTime;
class QTimer;
class UTIL_CST;
class UTIL_ListBoxItem;
class ZPushButton;
class FolderReader;
namespace Ini {
class Snapshot;
}

// The file manager's main window: the folder list, the title with its clock, the soft keys
// and the menus from which every command starts.
class My_Widget : public ZMainWidget {
    Q_OBJECT
public:
    explicit My_Widget(QWidget *parent = nullptr);
    ~My_Widget() override;

    // True when a start password is set and the prompt did not accept it: nothing was built
    // and the program ends without showing a window.
    bool passwordRefused() const { return m_refused; }

    bool qwsEvent(QWSEvent *e) override;

    QString iniRead(const QString &key) const;
    void qListBox(QString path);
    // Lists folder with the row of name highlighted; when name is not listed (it has gone)
    // and folder was listed already, the row that took its place.
    void listHighlighting(const QString &folder, const QString &name);

    // The title bar text for a time: the program's title and "%2d:%2d".
    static QString titleText(const QTime &time);
    // Where the title clock reads the time (the wall clock unless a test sets another);
    // null restores the wall clock.
    static void setClock(std::function<QTime()> clock);

    My_ListBox *listBox() const { return m_list; }
    // True while a folder that takes long is being read off the window's thread.
    bool isReading() const;
    QString currentPath() const { return m_dir.absolutePath(); }
    QPoint itemMenuPos() const { return QPoint(m_popX, m_popY); }

public slots:
    void Ttime();
    // The multi-select window's answer: the ticked entries' paths and the operation
    // (1 copy, 2 move, 3 delete), run one command each.
    void sltRestoreGUI(QStringList paths, int operation);
    void Fshell(QString path);
    void Wr(QString command, QString path);
    QString fnames(const QString &path);
    QString fname(const QString &path);
    void iniWrite(QString key, QString value);
    void shell(QString path);
    void itemClicked(UTIL_ListBoxItem *item);
    void showDialog(QString text);
    bool Fcmd(QString question, QString command, QString doneText);
    void showDialogV(QString head, QString middle, QString tail, QString question, QString doneText,
                     int pack, int type);
    void menuSelect(int id);
    void sellSelect(int id);
    void StopTime();
    void sellSelectY(int position);
    void qtime();
    void isOpenDown();
    void isOpenUp();
    void isOpen();
    void Open();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void buildMenus();
    void fillExtras();
    void applyListingOptions(const Ini::Snapshot &system);
    void setSort(int taxis); // 0 name, 1 time, 2 size
    void setHidden(bool on);
    void toggleFullScreen();
    void toggleHidden();
    void openText();
    void openWith(const QString &path); // the chooser, then the chosen program for path
    void disableSelectionItems();
    void openMultiSelect(int mode); // 1 copy, 2 move, 3 delete
    bool highlight(const QString &name); // makes the row of name current; false if none
    void openSearch();
    QString entryPath(const QString &name) const; // listed folder + "/" + name
    // Shows a window opened from the menus; the one opened before in slot, hidden by now, goes.
    void showFresh(QPointer<QWidget> &slot, QWidget *window);
    void showListing(const DirLister::Listing &rows);

    QDir m_dir; // the listed folder with its filter and sort order
    RES_ICON_Reader m_reader;
    My_ListBox *m_list = nullptr;
    FolderReader *m_folderReader = nullptr;
    QString m_cameFrom; // the folder listed before the one being listed
    std::function<void()> m_afterListing; // what waits for the rows of the folder read
    QPointer<QWidget> m_multiSelect; // the last one opened, hidden once it closed

    QString m_lastName; // row tapped last, for the two-tap modes
    QString m_file; // settings read at start and on the toggles
    QString m_hide;
    QString m_taxis;
    QString m_window;
    QString m_click;

    QTimer *m_pressTimer = nullptr;
    QTimer *m_clockTimer = nullptr;
    int m_popX = 0;
    int m_popY = 0;

    UTIL_CST *m_cst = nullptr;
    ZPushButton *m_leftBtn = nullptr;

    QPopupMenu *m_mainMenu = nullptr; // left soft key
    QPopupMenu *m_compressMenu = nullptr;
    QPopupMenu *m_fileMenu = nullptr; // middle soft key
    QPopupMenu *m_itemMenu = nullptr; // long press, Right key
    QPopupMenu *m_sortMenu = nullptr;
    QPopupMenu *m_extrasMenu = nullptr;
    QPopupMenu *m_systemMenu = nullptr;
    QPopupMenu *m_folderMenu = nullptr;

    // Item ids, handed out by the menus; menuSelect compares them in this order.
    int idFileTar = -1, idFileMtf = -1, idFileMpkg = -1; // file menu
    int idNewFolder = -1, idFileRename = -1, idFileCopy = -1, idFileMove = -1;
    int idFileDelete = -1, idFileExtract = -1;
    int idAbout = -1; // main menu
    int idMultiCopy = -1, idMultiMove = -1, idMultiDelete = -1;
    int idCompTar = -1, idCompMtf = -1, idCompMpkg = -1; // main menu's compress submenu
    int idMainExtract = -1;
    int idSetup = -1, idKeySetup = -1, idFullscrn = -1, idSearch = -1, idShowHide = -1;
    int idCard = -1, idPhone = -1, idSystem = -1, idEzxSetup = -1; // folder submenu
    int idByName = -1, idByTime = -1, idBySize = -1; // sort submenu
    int idOpenWith = -1, idOpenText = -1, idItemCopy = -1, idItemMove = -1; // item menu
    int idItemComp = -1, idItemRename = -1, idItemDel = -1, idInfo = -1;
    int idExtra[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    int m_keyIndex = 0; // row selected by the keys
    int m_keyState = 2; // 2: the next key event is acted on, 1: it is swallowed
    int m_keyUp = 0, m_keyDown = 0, m_keyLeft = 0, m_keyRight = 0, m_keyEnter = 0;

    QPointer<QWidget> m_setupWidget; // the settings window opened last
    QPointer<QWidget> m_keySetup; // the key setup window opened last
    QPointer<QWidget> m_search; // the search form opened last

    bool m_refused = false;
};
