#include "filecommands.h"

#include "entrytransfer.h"
#include "f_file_edit.h"
#include "mydialog.h"
#include "notices.h"
#include "pathparts.h"
#include "settings.h"
#include "shell.h"

#include <QFileInfo>

FileCommands::FileCommands(QWidget *parent, Lister list) : m_parent(parent), m_list(std::move(list))
{
}

bool FileCommands::entryExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void FileCommands::newFolder(const QString &folder) const
{
    QString suffix;
    bool found = false;
    for (int i = 0; i < 20 && !found; ++i) {
        suffix = i == 0 ? QString() : QStringLiteral("(%1)").arg(i);
        found = !entryExists(folder + QLatin1Char('/') + CN("New Folder ") + suffix);
    }
    if (!found)
        return;
    const QString name = F_File_Edit::getDirectory(CN("New Folder "), CN("New Folder ") + suffix);
    if (name.isNull())
        return;
    const Shell::Result result
        = Shell::run(QStringLiteral("/bin/mkdir ") + Shell::word(folder + QLatin1Char('/') + name));
    Notices::reportResult(m_parent, result, CN("New folder [") + name + CN("] success"));
    m_list(folder);
}

// The ".." row names the parent folder: copying it would pour the parent's whole contents
// into the destination, so copy, move and rename leave it alone as delete does.
bool FileCommands::isEntry(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String("..");
}

void FileCommands::rename(const QString &folder, const QString &name) const
{
    if (!isEntry(name))
        return;
    const QString newName = F_File_Edit::getDirectory(CN("[") + name + CN("]Rename"), name);
    if (newName.isNull())
        return;
    const QString target = folder + QLatin1Char('/') + newName;
    // mv would replace that entry, or move the row into it when it is a folder.
    if (entryExists(target)) {
        Notices::showDialog(m_parent, CN("[") + newName + CN("] already exists! "));
        return;
    }
    const Shell::Result result
        = Shell::run(QStringLiteral("/bin/mv ") + Shell::word(folder + QLatin1Char('/') + name)
                     + QLatin1Char(' ') + Shell::word(target));
    Notices::reportResult(m_parent, result, CN("Rename file[") + newName + CN("] success"));
    m_list(folder);
}

bool FileCommands::replaceAllowed(QWidget *parent, const QString &name, const QString &dest)
{
    return !entryExists(PathParts::join(dest, name))
        || EntryTransfer::askReplace(parent, name, dest);
}

void FileCommands::copy(const QString &folder, const QString &name) const
{
    transfer(EntryTransfer::Copy, folder, name);
}

void FileCommands::move(const QString &folder, const QString &name) const
{
    transfer(EntryTransfer::Move, folder, name);
}

void FileCommands::transfer(int kind, const QString &folder, const QString &name) const
{
    if (!isEntry(name))
        return;
    const QString dest = MyDialog::getDirectory();
    if (dest.isNull())
        return;
    const bool move = kind == EntryTransfer::Move;
    const EntryTransfer t(EntryTransfer::Kind(kind), PathParts::join(folder, name), dest);
    if (t.replaces() && !EntryTransfer::askReplace(m_parent, name, dest))
        return;
    Notices::Fcmd(m_parent,
                  CN("Set      ") + name + CN(move ? "Move  " : "Copy  ") + dest + CN("file?"),
                  t.command(), name + CN(move ? "Move success  " : "Copy done     "));
    if (move)
        m_list(folder);
}

void FileCommands::remove(const QString &folder, const QString &name) const
{
    if (!isEntry(name))
        return;
    Notices::Fcmd(m_parent, CN("Really want delete [") + name + CN("] It will not recover!"),
                  QStringLiteral("/bin/rm -f -r ") + Shell::word(folder + QLatin1Char('/') + name),
                  name + CN("Delete done!  "));
    m_list(folder);
}
