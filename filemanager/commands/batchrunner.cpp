#include "batchrunner.h"

#include "filecommands.h"
#include "filename.h"
#include "fs.h"
#include "pathparts.h"
#include "settings.h"
#include "shell.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

namespace {

QString parentOf(const QString &path)
{
    const QString parent = PathParts::parent(path);
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

// dest with every link resolved, so that its real ancestors can be walked; dest itself when
// it cannot be resolved.
QString resolved(const QString &dest)
{
    char buffer[PATH_MAX];
    if (!::realpath(FileName::encode(dest).constData(), buffer))
        return dest;
    return FileName::decode(buffer);
}

// True when dest is the folder at path or lies inside it: copying or moving it there would
// pour it into itself. A link is copied and moved as a link, so it holds nothing.
bool holds(const QString &path, const QString &dest)
{
    if (Fs::isSymLink(path) || !Fs::isDir(path))
        return false;
    for (QString at = resolved(dest);; at = parentOf(at)) {
        if (Fs::sameEntry(at, path))
            return true;
        if (at == QLatin1String("/"))
            return false;
    }
}

} // namespace

BatchRunner::BatchRunner(QWidget *parent, const char *noticeIcon)
    : m_parent(parent), m_icon(noticeIcon)
{
}

BatchRunner::Outcome BatchRunner::run(const QStringList &paths, int operation,
                                      const QString &dest) const
{
    Outcome out;
    auto fail = [&out](const QString &reason) {
        if (++out.failed == 1)
            out.firstError = reason;
    };
    for (const QString &path : paths) {
        const QString name = PathParts::last(path);
        QString command;
        if (operation == Copy || operation == Move) {
            const bool copy = operation == Copy;
            if (holds(path, dest)) {
                ++out.total;
                fail((copy ? CN("cannot copy [") : CN("cannot move [")) + name
                     + CN("] into itself"));
                continue;
            }
            if (Fs::exists(path) && Fs::sameEntry(parentOf(path), dest)) {
                ++out.total;
                fail(CN("[") + name + CN("] is already in ") + dest);
                continue;
            }
            if (!FileCommands::replaceAllowed(m_parent, name, dest)) {
                ++out.skipped;
                continue;
            }
            command = (copy ? QStringLiteral("/bin/cp -r ") : QStringLiteral("/bin/mv "))
                + Shell::word(path) + QLatin1Char(' ') + Shell::word(dest);
        } else if (operation == Delete) {
            // rm -f succeeds on a missing path: that is no deletion to report.
            if (!Fs::exists(path)) {
                ++out.total;
                fail(CN("[") + name + CN("] no longer exists"));
                continue;
            }
            command = QStringLiteral("/bin/rm -f -r ") + Shell::word(path);
        } else {
            continue;
        }
        ++out.total;
        const Shell::Result result = Shell::run(command);
        if (!result.ok()) {
            const QString reason = result.firstErrorLine.trimmed();
            fail(reason.isEmpty() ? CN("command error") : reason);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    Notices::showDialog(m_parent, noticeText(out), m_icon);
    return out;
}

QString BatchRunner::noticeText(const Outcome &outcome)
{
    if (outcome.ok())
        return CN("success!   ");
    return CN("Failed: ") + QStringLiteral("%1 of %2: ").arg(outcome.failed).arg(outcome.total)
        + outcome.firstError;
}
