#include "archives.h"

#include "archivemembers.h"
#include "entrytransfer.h"
#include "filecommands.h"
#include "fs.h"
#include "mydialog.h"
#include "notices.h"
#include "pathparts.h"
#include "settings.h"
#include "shell.h"
#include "zmessagebox.h"

#include <cstdio>

namespace {

// A member name for tar, relative to its -C folder. GNU tar turns backslash escapes in a
// name on its command line into other characters unless told not to; a name that begins
// with "-" follows "--", so that tar takes it for a name, never for an option.
QString tarMember(const QString &relative)
{
    const QString word = Shell::word(relative);
    return QStringLiteral("--no-unquote ")
        + (relative.startsWith(QLatin1Char('-')) ? QStringLiteral("-- ") + word : word);
}

// tar writes the archive under a temporary name beside it, and that takes the archive's
// name only once complete: a failed pack leaves no new (empty) archive, and an old one that
// was to be replaced stays as it was. before and after are the words around the archive.
// *tempPath is the temporary name.
QString packCommand(const QString &before, const QString &archive, const QString &after,
                    QString *tempPath)
{
    const QString folder = PathParts::parent(archive);
    *tempPath = EntryTransfer::temporaryPath(folder.isEmpty() ? QStringLiteral("/") : folder,
                                             PathParts::last(archive), "new");
    const QString temp = Shell::word(*tempPath);
    return before + QLatin1Char(' ') + temp + QLatin1Char(' ') + after
        + QStringLiteral(" && /bin/mv -f -T ") + temp + QLatin1Char(' ') + Shell::word(archive)
        + QStringLiteral(" || { /bin/rm -f ") + temp + QStringLiteral("; false; }");
}

// unrar reads * and ? in an archive's name as a pattern: such an archive is handed to it
// under a plain temporary name (a link in its folder), which goes again afterwards.
QString withPlainRarName(const QString &archive, const std::function<QString(QString)> &command)
{
    const QString name = PathParts::last(archive);
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?')))
        return command(Shell::word(archive));
    const QString folder
        = PathParts::parent(archive).isEmpty() ? QStringLiteral("/") : PathParts::parent(archive);
    const QString link = EntryTransfer::temporaryPath(folder, QStringLiteral("archive.rar"), "rar");
    return QStringLiteral("/bin/ln -s ") + Shell::word(Shell::operand(name)) + QLatin1Char(' ')
        + Shell::word(link) + QStringLiteral(" && { ") + command(Shell::word(link))
        + QStringLiteral("; s=$?; /bin/rm -f ") + Shell::word(link)
        + QStringLiteral("; [ $s -eq 0 ]; }");
}

// Packs with command while the windows stay alive; a stopped pack leaves no temporary
// archive behind.
Shell::Result runPack(QWidget *parent, const char *noticeIcon, const QString &command,
                      const QString &temp, const QString &path, const QString &member)
{
    const Shell::Result result = Foreground::run(
        parent, command, {CN("Packing"), member, Progress::packing(path, member)}, noticeIcon);
    if (result.stopped && result.started)
        Shell::run(QStringLiteral("/bin/rm -f ") + Shell::word(temp));
    return result;
}

// The busy notice of unpacking archive. A tar archive is read twice, to list it and to unpack
// it: the listing fills the first half of the bar (pass 0), the unpacking the second
// (pass 1). Other archives are listed from their index, which takes no bar (pass -1), and
// unpacking fills the whole bar (pass 2).
Busy unpacking(const QString &archive, int pass)
{
    Busy busy {CN("Unpacking"), PathParts::last(archive), Progress::unpacking(archive)};
    if (pass == -1)
        busy.progress = Progress();
    else if (pass == 0)
        busy.progress = busy.progress.within(0, 50);
    else if (pass == 1)
        busy.progress = busy.progress.within(50, 100);
    return busy;
}

// The notice when an archive would write outside dest; a null string when it would not. The
// listing is the first command of wait: tar reads all of the archive for it, the others only
// its index.
QString escapeNotice(Foreground &wait, ArchiveMembers::Kind kind, const QString &archive,
                     const QString &dest)
{
    QByteArray listing;
    const QString unrar = Shell::word(Ini::appFile(QStringLiteral("unrar")));
    wait.run(
        kind == ArchiveMembers::Rar ? withPlainRarName(
            archive, [&](const QString &word) { return unrar + QStringLiteral(" lb ") + word; })
                                    : ArchiveMembers::listCommand(kind, archive),
        unpacking(archive, kind == ArchiveMembers::Tar ? 0 : -1), &listing);
    const QString member = ArchiveMembers::escaping(ArchiveMembers::parse(kind, listing), dest,
                                                    kind != ArchiveMembers::Rar);
    if (member.isNull())
        return QString();
    const QString folder
        = dest.size() > 1 && dest.endsWith(QLatin1Char('/')) ? dest.chopped(1) : dest;
    return CN("Failed: [") + member + CN("] would be written outside ") + folder
        + CN(" through a link");
}

} // namespace

Archives::Archives(QWidget *parent, Lister list, const char *noticeIcon)
    : m_parent(parent), m_list(std::move(list)), m_noticeIcon(noticeIcon)
{
}

QString Archives::typeExtension(int type)
{
    if (type == Mpkg)
        return QStringLiteral("mpkg");
    if (type == Mtf)
        return QStringLiteral("mtf");
    return QStringLiteral("tar.gz");
}

bool Archives::isTapArchive(const QString &path)
{
    static const QStringList tarKinds {"z", "gz", "bz2", "tar", "tgz", "mpkg", "pkg", "mtf"};
    const QString ext = Ini::openerExtension(path);
    return ext == QLatin1String("rar") || ext == QLatin1String("zip") || tarKinds.contains(ext);
}

bool Archives::unpack(const QString &path) const
{
    if (!isTapArchive(path))
        return false;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0 ? path.left(slash) : QStringLiteral("/");
    const QString name = path.mid(slash + 1);
    const QString ext = Ini::openerExtension(path);
    if (ext == QLatin1String("rar"))
        unrar(folder, name);
    else if (ext == QLatin1String("zip"))
        unzip(folder, name);
    else
        untar(folder, name);
    return true;
}

void Archives::extract(const QString &folder, const QString &name) const
{
    const QString file = PathParts::join(folder, name);
    if (!Fs::isFile(file))
        return;
    const QString tail = file.right(4).toLower();
    if (tail == QLatin1String(".rar"))
        unrar(folder, name);
    else if (tail == QLatin1String(".zip"))
        unzip(folder, name);
    else
        untar(folder, name);
}

void Archives::unrar(const QString &folder, const QString &name) const
{
    const QString file = PathParts::join(folder, name);
    const QString app = Shell::word(Ini::appFile(QStringLiteral("unrar")));
    unpackChecked(ArchiveMembers::Rar, file, folder,
                  CN("Extract RAR file      [") + name + CN("] to crrent dir"),
                  withPlainRarName(file,
                                   [&](const QString &archive) {
                                       return app + QStringLiteral(" x -t -o+ -p- -kb ") + archive
                                           + QLatin1Char(' ') + Shell::word(folder);
                                   }),
                  name + CN("Extract done! "));
    m_list(folder);
}

void Archives::unzip(const QString &folder, const QString &name) const
{
    const QString file = PathParts::join(folder, name);
    unpackChecked(ArchiveMembers::Zip, file, folder,
                  CN("Extract ZIP files     [") + name + CN("] to crrent dir"),
                  Shell::word(Ini::appFile(QStringLiteral("unzip"))) + QStringLiteral(" -o ")
                      + Shell::word(ArchiveMembers::unzipLiteral(file)) + QStringLiteral(" -d ")
                      + Shell::word(folder),
                  name + CN("Extract done! "));
    m_list(folder);
}

void Archives::unpackChecked(int kind, const QString &archive, const QString &dest,
                             const QString &question, const QString &command,
                             const QString &doneText) const
{
    if (!Notices::ask(m_parent, question))
        return;
    Foreground wait(m_parent, m_noticeIcon);
    const QString refused = escapeNotice(wait, ArchiveMembers::Kind(kind), archive, dest);
    if (wait.stopped())
        return;
    if (!refused.isNull()) {
        Notices::showDialog(m_parent, refused, m_noticeIcon);
        return;
    }
    Notices::reportResult(m_parent, wait.run(command, unpacking(archive, 2)), doneText,
                          m_noticeIcon);
}

void Archives::untar(const QString &folder, const QString &name) const
{
    const QString file = PathParts::join(folder, name);
    showDialogV(QStringLiteral("/bin/tar zxvf"), file, PathParts::join(folder, QString()),
                CN("Extract file ") + file + CN(" to currnt dir"), CN("Extract done! "), 0, 0);
    m_list(folder);
}

void Archives::packHere(const QString &folder, const QString &name, Type type) const
{
    if (name.isEmpty() || name == QLatin1String(".."))
        return;
    const char *question = "Compress to TAR? ";
    const char *done = "Compress done!    ";
    if (type == Mtf) {
        question = "Compress to Mtf? ";
    } else if (type == Mpkg) {
        question = "Compress to Mpkg ";
        done = "Compress done!     ";
    }
    const QString archiveName = name + QLatin1Char('.') + typeExtension(type);
    const QString archive = PathParts::join(folder, archiveName);
    // tar -czf would overwrite an archive of that name without a word. Declined, the folder
    // is listed again all the same, as after a declined question.
    if (!FileCommands::replaceAllowed(m_parent, archiveName, folder)) {
        m_list(folder);
        return;
    }
    if (Notices::ask(m_parent, CN(question) + name + CN(" to crrnt dir?"))) {
        QString temp;
        const QString command = packCommand(QStringLiteral("/bin/tar -C ")
                                                + Shell::word(PathParts::join(folder, QString()))
                                                + QStringLiteral(" -czf"),
                                            archive, tarMember(name), &temp);
        Notices::reportResult(
            m_parent,
            runPack(m_parent, m_noticeIcon, command, temp, PathParts::join(folder, name), name),
            CN(done), m_noticeIcon, [&] {
                return Fs::isFile(archive) ? QString()
                                           : CN("[") + archiveName + CN("] is not there");
            });
    }
    m_list(folder);
}

void Archives::packFolder(Type type, const QString &start) const
{
    const QString folder = MyDialog::getDirectory(start);
    if (folder.isNull())
        return;
    // The archive is named after the folder and holds it: "/" has no name, and packing the
    // whole system would fill the card.
    if (PathParts::last(folder).isEmpty()) {
        Notices::showDialog(m_parent, CN("Cant compress / "), m_noticeIcon);
        return;
    }
    const char *question = "Compress to TAR [";
    if (type == Mtf)
        question = "Compress to Mtf [";
    else if (type == Mpkg)
        question = "Compress to Mpkg [";
    showDialogV(QStringLiteral("/bin/tar czvf"), folder, PathParts::parent(folder),
                CN(question) + folder + CN("] to crrnt dir?"), CN("Compress done! "), 1, type);
}

void Archives::showDialogV(const QString &head, const QString &middle, const QString &tail,
                           const QString &question, const QString &doneText, int pack,
                           int type) const
{
    const int pressed
        = ZMessageBox::information(m_parent, QString::fromLatin1(Notices::Exclamatory), question,
                                   CN("OK   "), CN("Cancel"), CN("Other    "), 1);
    std::fprintf(stderr, "information() returned %d\n", pressed);
    if (pressed != 0 && pressed != 2)
        return;

    QString dest;
    if (pressed == 2) {
        dest = MyDialog::getDirectory(tail);
        if (dest.isNull())
            return;
    }

    if (pack == 0) {
        const QString into = pressed == 0 ? tail : dest;
        const QString command = head + QLatin1Char(' ') + Shell::word(middle)
            + QStringLiteral(" -C ") + Shell::word(into);
        Foreground wait(m_parent, m_noticeIcon);
        const QString refused = escapeNotice(wait, ArchiveMembers::Tar, middle, into);
        if (!refused.isNull() && !wait.stopped()) {
            if (pressed == 2)
                m_list(dest);
            Notices::showDialog(m_parent, refused, m_noticeIcon);
            return;
        }
        const Shell::Result result = wait.run(command, unpacking(middle, 1));
        if (pressed == 2)
            m_list(dest);
        Notices::reportResult(m_parent, result, doneText, m_noticeIcon);
        return;
    }

    // The archive holds the folder itself, as "M/", and is named after it. "/" has no such
    // name; packing it would make "/.tar.gz" of the whole system.
    const QString member = PathParts::last(middle);
    if (member.isEmpty())
        return;
    const QString parent = tail.isEmpty() ? QStringLiteral("/") : tail;
    const QString ext = typeExtension(type);
    const QString archiveName = member + QLatin1Char('.') + ext;
    const QString parentOfMiddle
        = PathParts::parent(middle).isEmpty() ? QStringLiteral("/") : PathParts::parent(middle);
    const QString archiveFolder = pressed == 0 ? parentOfMiddle : dest;
    if (!FileCommands::replaceAllowed(m_parent, archiveName, archiveFolder))
        return;
    QString command;
    QString listed;
    QString temp;
    const QString archive = PathParts::join(archiveFolder, archiveName);
    if (pressed == 0) {
        command
            = packCommand(QStringLiteral("tar -C ") + Shell::word(middle + QStringLiteral("/../"))
                              + QStringLiteral(" -czf"),
                          archive, tarMember(member + QLatin1Char('/')), &temp);
        listed = parentOfMiddle;
    } else {
        command = packCommand(head, archive,
                              QStringLiteral("-C ") + Shell::word(parent) + QLatin1Char(' ')
                                  + tarMember(member + QLatin1Char('/')),
                              &temp);
        listed = dest;
    }
    const Shell::Result result = runPack(m_parent, m_noticeIcon, command, temp, middle, member);
    m_list(listed);
    Notices::reportResult(m_parent, result, doneText, m_noticeIcon, [&] {
        return Fs::isFile(archive) ? QString() : CN("[") + archiveName + CN("] is not there");
    });
}
