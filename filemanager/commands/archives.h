#pragma once

#include "notices.h"

#include <QString>
#include <functional>

class QWidget;

// Packing into gzip-compressed tar archives (".tar.gz", ".mtf", ".mpkg") and unpacking tar,
// zip and rar archives, with the three-way question OK / Cancel / Other. Questions use parent
// as the window, the closing notices noticeIcon; Lister lists a folder (the window's qListBox).
class Archives {
public:
    using Lister = std::function<void(const QString &path)>;
    // The archive types of the three-way question; their extensions are typeExtension's.
    enum Type { TarGz = 0, Mpkg = 1, Mtf = 2 };

    Archives(QWidget *parent, Lister list, const char *noticeIcon = Notices::Exclamatory);

    // A tap on path (listed folder + "/" + row): rar, zip, or tar for the tap's tar
    // extensions; anything else is left alone. Returns whether path was an archive.
    bool unpack(const QString &path) const;
    // "Extract ": a file row by its last four characters, ".rar", ".zip" or else tar.
    void extract(const QString &folder, const QString &name) const;
    // "*.Tar  ", "*.Mtf  ", "*.Mpkg  " of the file menu and "Comp ": the row, in its folder.
    void packHere(const QString &folder, const QString &name, Type type) const;
    // "Compress" of the main menu: a folder chosen with the picker.
    // The picker opens at start (the listed folder).
    void packFolder(Type type, const QString &start = QStringLiteral("/")) const;

    // The three-way question; pack 0 unpacks middle into tail, any other value packs the
    // folder middle (whose parent is tail) as type.
    void showDialogV(const QString &head, const QString &middle, const QString &tail,
                     const QString &question, const QString &doneText, int pack, int type) const;

    static QString typeExtension(int type); // "mpkg", "mtf", anything else "tar.gz"
    static bool isTapArchive(const QString &path); // an extension a tap unpacks

private:
    void unrar(const QString &folder, const QString &name) const;
    void unzip(const QString &folder, const QString &name) const;
    void untar(const QString &folder, const QString &name) const;
    // Asks question; on OK runs command unless archive would write outside dest through a
    // link (kind is an ArchiveMembers::Kind), and reports.
    void unpackChecked(int kind, const QString &archive, const QString &dest,
                       const QString &question, const QString &command,
                       const QString &doneText) const;

    QWidget *m_parent;
    Lister m_list;
    const char *m_noticeIcon;
};
