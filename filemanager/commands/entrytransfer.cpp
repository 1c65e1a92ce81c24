#include "entrytransfer.h"

#include "filename.h"
#include "fs.h"
#include "notices.h"
#include "pathparts.h"
#include "settings.h"
#include "zmessagebox.h"

#include <QRandomGenerator>

namespace {

constexpr int NameMax = 255;

QString w(const QString &path)
{
    return Shell::word(path);
}

} // namespace

EntryTransfer::EntryTransfer(Kind kind, const QString &source, const QString &destFolder)
    : m_kind(kind), m_source(source), m_dest(destFolder), m_name(PathParts::last(source)),
      m_target(PathParts::join(destFolder, m_name))
{
}

bool EntryTransfer::replaces() const
{
    return Fs::exists(m_target) && !Fs::sameEntry(m_source, m_target);
}

QString EntryTransfer::temporaryPath(const QString &folder, const QString &entryName,
                                     const char *role)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (;;) {
        QByteArray name = QByteArray(".~tarnel-") + role + '.';
        for (int i = 0; i < 6; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        name += '.' + FileName::encode(entryName);
        name.truncate(NameMax);
        const QString path = PathParts::join(folder, FileName::decode(name));
        if (!Fs::exists(path))
            return path;
    }
}

QString EntryTransfer::command() const
{
    const QString tool
        = m_kind == Copy ? QStringLiteral("/bin/cp -r ") : QStringLiteral("/bin/mv ");
    if (!replaces())
        return tool + w(m_source) + QLatin1Char(' ') + w(m_dest);

    // The old entry steps aside, the new one takes its name, and the old one goes last; if
    // the new one cannot take the name, the old one comes back.
    const QString old = temporaryPath(m_dest, m_name, "old");
    const auto swapIn = [&](const QString &fresh) {
        return QStringLiteral("/bin/mv -T ") + w(m_target) + QLatin1Char(' ') + w(old)
            + QStringLiteral(" && { /bin/mv -T ") + w(fresh) + QLatin1Char(' ') + w(m_target)
            + QStringLiteral(" || { /bin/mv -T ") + w(old) + QLatin1Char(' ') + w(m_target)
            + QStringLiteral("; false; }; }");
    };
    // A move within one file system is a rename: nothing is copied and nothing can be half
    // done.
    if (m_kind == Move && Fs::sameFileSystem(m_source, m_dest))
        return swapIn(m_source) + QStringLiteral(" && /bin/rm -r -f ") + w(old);
    // Anything else is built whole under a temporary name first; a failure removes only that.
    // A move to another file system keeps what mv keeps there: times, modes, owners, links.
    const QString fresh = temporaryPath(m_dest, m_name, "new");
    const QString build
        = (m_kind == Copy ? QStringLiteral("/bin/cp -r ") : QStringLiteral("/bin/cp -a "))
        + w(m_source) + QLatin1Char(' ') + w(fresh);
    const QString removeOld = QStringLiteral("/bin/rm -r -f ") + w(old)
        + (m_kind == Move ? QLatin1Char(' ') + w(m_source) : QString());
    return build + QStringLiteral(" && ") + swapIn(fresh) + QStringLiteral(" && ") + removeOld
        + QStringLiteral(" || { /bin/rm -r -f ") + w(fresh) + QStringLiteral("; false; }");
}

Shell::Result EntryTransfer::run() const
{
    return Shell::run(command());
}

QString EntryTransfer::undone() const
{
    if (!Fs::exists(m_target))
        return CN("[") + m_name + CN("] is not in ") + m_dest;
    if (m_kind == Move && Fs::exists(m_source) && !Fs::sameEntry(m_source, m_target, false))
        return CN("[") + m_name + CN("] is still there");
    return QString();
}

bool EntryTransfer::askReplace(QWidget *parent, const QString &name, const QString &dest)
{
    const int pressed = ZMessageBox::information(parent, QString::fromLatin1(Notices::Exclamatory),
                                                 CN("[") + name + CN("] already exists in ") + dest
                                                     + CN(", replace it?"),
                                                 CN("OK   "), CN("Cancel"), QString(), 1);
    return pressed == 0;
}
