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
    if (m_old.isEmpty())
        m_old = temporaryPath(m_dest, m_name, "old");
    const QString &old = m_old;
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
    if (m_fresh.isEmpty())
        m_fresh = temporaryPath(m_dest, m_name, "new");
    const QString &fresh = m_fresh;
    const QString build
        = (m_kind == Copy ? QStringLiteral("/bin/cp -r ") : QStringLiteral("/bin/cp -a "))
        + w(m_source) + QLatin1Char(' ') + w(fresh);
    const QString removeOld = QStringLiteral("/bin/rm -r -f ") + w(old)
        + (m_kind == Move ? QLatin1Char(' ') + w(m_source) : QString());
    return build + QStringLiteral(" && ") + swapIn(fresh) + QStringLiteral(" && ") + removeOld
        + QStringLiteral(" || { /bin/rm -r -f ") + w(fresh) + QStringLiteral("; false; }");
}

Busy EntryTransfer::busy() const
{
    if (m_kind == Copy)
        return {CN("Copying"), m_name, Progress::copying(m_source)};
    return {CN("Moving"), m_name, Progress::moving(m_source, m_dest)};
}

Shell::Result EntryTransfer::run(Foreground &wait) const
{
    const Shell::Result result = wait.run(command(), busy());
    // A command that a stopped wait never started left nothing behind.
    const QString tidy = result.stopped && result.started ? tidyCommand() : QString();
    if (!tidy.isEmpty())
        Shell::run(tidy);
    return result;
}

QString EntryTransfer::tidyCommand() const
{
    if (m_old.isEmpty()) {
        // Nothing stood in the way: a copy is whole or not there, a move is mv's.
        return m_kind == Copy && !Fs::sameEntry(m_source, m_target)
            ? QStringLiteral("/bin/rm -r -f ") + w(m_target)
            : QString();
    }
    const auto present = [](const QString &path) {
        return QStringLiteral("{ [ -e ") + w(path) + QStringLiteral(" ] || [ -L ") + w(path)
            + QStringLiteral(" ]; }");
    };
    // A move within one file system swaps the source itself in: that is never removed.
    const QString dropFresh = m_fresh.isEmpty()
        ? QString()
        : QStringLiteral("/bin/rm -r -f ") + w(m_fresh) + QStringLiteral("; ");
    return dropFresh + QStringLiteral("if ") + present(m_old) + QStringLiteral("; then if ")
        + present(m_target) + QStringLiteral("; then /bin/rm -r -f ") + w(m_old)
        + QStringLiteral("; else /bin/mv -T ") + w(m_old) + QLatin1Char(' ') + w(m_target)
        + QStringLiteral("; fi; fi");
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
