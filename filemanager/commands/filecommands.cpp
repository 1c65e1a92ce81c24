#include "filecommands.h"

#include "entrytransfer.h"
#include "f_file_edit.h"
#include "fs.h"
#include "mydialog.h"
#include "notices.h"
#include "pathparts.h"
#include "settings.h"
#include "shell.h"

FileCommands::FileCommands(QWidget *parent, Lister list) : m_parent(parent), m_list(std::move(list))
{
}

bool FileCommands::entryExists(const QString &path)
{
    return Fs::exists(path);
}

void FileCommands::newFolder(const QString &folder) const
{
    QString suffix;
    bool found = false;
    for (int i = 0; i < 20 && !found; ++i) {
        suffix = i == 0 ? QString() : QStringLiteral("(%1)").arg(i);
        found = !entryExists(PathParts::join(folder, CN("New Folder ") + suffix));
    }
    if (!found)
        return;
    const QString name = F_File_Edit::getDirectory(CN("New Folder "), CN("New Folder ") + suffix);
    if (name.isNull())
        return;
    const QString path = PathParts::join(folder, name);
    const Shell::Result result = Foreground::run(
        m_parent, QStringLiteral("/bin/mkdir ") + Shell::word(path), {CN("Creating"), name});
    Notices::reportResult(m_parent, result, CN("New folder [") + name + CN("] success"),
                          Notices::Exclamatory, [&] { return missing(path, name); });
    m_list(folder, name);
}

QString FileCommands::missing(const QString &path, const QString &name)
{
    return Fs::exists(path) ? QString() : CN("[") + name + CN("] is not there");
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
    const QString source = PathParts::join(folder, name);
    const QString target = PathParts::join(folder, newName);
    // mv would replace that entry, or move the row into it when it is a folder. On a card
    // that ignores case, "Music" for "music" is the entry itself: that rename goes on, by way
    // of a temporary name, as mv refuses to rename an entry to itself.
    const bool sameEntry = Fs::sameEntry(source, target, false);
    if (entryExists(target) && !sameEntry) {
        Notices::showDialog(m_parent, CN("[") + newName + CN("] already exists! "));
        return;
    }
    QString command
        = QStringLiteral("/bin/mv ") + Shell::word(source) + QLatin1Char(' ') + Shell::word(target);
    if (sameEntry) {
        const QString aside = Shell::word(EntryTransfer::temporaryPath(folder, name, "case"));
        command = QStringLiteral("/bin/mv -T ") + Shell::word(source) + QLatin1Char(' ') + aside
            + QStringLiteral(" && { /bin/mv -T ") + aside + QLatin1Char(' ') + Shell::word(target)
            + QStringLiteral(" || { /bin/mv -T ") + aside + QLatin1Char(' ') + Shell::word(source)
            + QStringLiteral("; false; }; }");
    }
    const Shell::Result result = Foreground::run(m_parent, command, {CN("Renaming"), name});
    const bool done
        = Notices::reportResult(m_parent, result, CN("Rename file[") + newName + CN("] success"),
                                Notices::Exclamatory, [&] { return missing(target, newName); });
    m_list(folder, done ? newName : name);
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
    const QString dest = MyDialog::getDirectory(folder);
    if (dest.isNull())
        return;
    const bool move = kind == EntryTransfer::Move;
    const EntryTransfer t(EntryTransfer::Kind(kind), PathParts::join(folder, name), dest);
    if (t.replaces() && !EntryTransfer::askReplace(m_parent, name, dest))
        return;
    if (!Notices::ask(m_parent,
                      CN("Set      ") + name + CN(move ? "Move  " : "Copy  ") + dest
                          + CN("file?"))) {
        if (move)
            m_list(folder, name);
        return;
    }
    Foreground wait(m_parent);
    const Shell::Result result = t.run(wait);
    Notices::reportResult(m_parent, result, name + CN(move ? "Move success  " : "Copy done     "),
                          Notices::Exclamatory, [&t] { return t.undone(); });
    // A copy leaves this folder as it was, unless it was stopped: then the user is shown
    // what is there.
    if (move || result.stopped)
        m_list(folder, name);
}

void FileCommands::remove(const QString &folder, const QString &name) const
{
    if (!isEntry(name))
        return;
    const QString path = PathParts::join(folder, name);
    // rm -f succeeds on a path that names nothing: done is what is gone.
    Notices::Fcmd(
        m_parent, CN("Really want delete [") + name + CN("] It will not recover!"),
        QStringLiteral("/bin/rm -f -r ") + Shell::word(path), name + CN("Delete done!  "),
        Notices::Exclamatory,
        [&] { return Fs::exists(path) ? CN("[") + name + CN("] is still there") : QString(); },
        {CN("Deleting"), name});
    m_list(folder, name);
}
