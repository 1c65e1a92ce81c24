#include "archives.h"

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

// A member name for tar, relative to its -C folder. A name that begins with "-" follows
// "--", so that tar takes it for a name and stores it as it is, never for an option.
QString tarMember(const QString &relative)
{
    const QString word = Shell::word(relative);
    return relative.startsWith(QLatin1Char('-')) ? QStringLiteral("-- ") + word : word;
}

} // namespace

Archives::Archives(QWidget *parent, Lister list) : m_parent(parent), m_list(std::move(list)) { }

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
    const QString file = folder + QLatin1Char('/') + name;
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
    const QString file = folder + QLatin1Char('/') + name;
    Notices::Fcmd(m_parent, CN("Extract RAR file      [") + name + CN("] to crrent dir"),
                  Shell::word(Ini::appFile(QStringLiteral("unrar")))
                      + QStringLiteral(" x -t -o+ -p- -kb ") + Shell::word(file) + QLatin1Char(' ')
                      + Shell::word(folder),
                  name + CN("Extract done! "));
    m_list(folder);
}

void Archives::unzip(const QString &folder, const QString &name) const
{
    const QString file = folder + QLatin1Char('/') + name;
    Notices::Fcmd(m_parent, CN("Extract ZIP files     [") + name + CN("] to crrent dir"),
                  Shell::word(Ini::appFile(QStringLiteral("unzip"))) + QStringLiteral(" -o ")
                      + Shell::word(file) + QStringLiteral(" -d ") + Shell::word(folder),
                  name + CN("Extract done! "));
    m_list(folder);
}

void Archives::untar(const QString &folder, const QString &name) const
{
    const QString file = folder + QLatin1Char('/') + name;
    showDialogV(QStringLiteral("/bin/tar zxvf"), file, folder + QLatin1Char('/'),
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
    const QString archive = folder + QLatin1Char('/') + archiveName;
    // tar -czf would overwrite an archive of that name without a word.
    if (!FileCommands::replaceAllowed(m_parent, archiveName, folder))
        return;
    Notices::Fcmd(m_parent, CN(question) + name + CN(" to crrnt dir?"),
                  QStringLiteral("/bin/tar -C ") + Shell::word(folder + QLatin1Char('/'))
                      + QStringLiteral(" -czf ") + Shell::word(archive) + QLatin1Char(' ')
                      + tarMember(name),
                  CN(done));
    m_list(folder);
}

void Archives::packFolder(Type type) const
{
    const QString folder = MyDialog::getDirectory();
    if (folder.isNull())
        return;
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
        dest = MyDialog::getDirectory();
        if (dest.isNull())
            return;
    }

    if (pack == 0) {
        const QString command = head + QLatin1Char(' ') + Shell::word(middle)
            + QStringLiteral(" -C ") + Shell::word(pressed == 0 ? tail : dest);
        const Shell::Result result = Shell::run(command);
        if (pressed == 2)
            m_list(dest);
        Notices::reportResult(m_parent, result, doneText);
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
    if (pressed == 0) {
        command = QStringLiteral("tar -C ") + Shell::word(middle + QStringLiteral("/../"))
            + QStringLiteral(" -czf ") + Shell::word(middle + QLatin1Char('.') + ext)
            + QLatin1Char(' ') + tarMember(member + QLatin1Char('/'));
        listed = parentOfMiddle;
    } else {
        command = head + QLatin1Char(' ')
            + Shell::word(dest + QLatin1Char('/') + member + QLatin1Char('.') + ext)
            + QStringLiteral(" -C ") + Shell::word(parent) + QLatin1Char(' ')
            + tarMember(member + QLatin1Char('/'));
        listed = dest;
    }
    const Shell::Result result = Shell::run(command);
    m_list(listed);
    Notices::reportResult(m_parent, result, doneText);
}
