#include "batchrunner.h"

#include "entrytransfer.h"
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

// Why the entry at path must not go into dest at all, "" when it may.
QString refusalOf(const QString &path, const QString &name, const QString &dest, bool copy)
{
    if (holds(path, dest))
        return (copy ? CN("cannot copy [") : CN("cannot move [")) + name + CN("] into itself");
    if (Fs::exists(path) && Fs::sameEntry(parentOf(path), dest))
        return CN("[") + name + CN("] is already in ") + dest;
    return QString();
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
    Foreground wait(m_parent, m_icon);
    for (qsizetype i = 0; i < paths.size() && !wait.stopped(); ++i) {
        const QString &path = paths.at(i);
        wait.setSteps(int(i), int(paths.size()));
        const QString name = PathParts::last(path);
        Shell::Result result;
        if (operation == Copy || operation == Move) {
            const bool copy = operation == Copy;
            const QString refusal = refusalOf(path, name, dest, copy);
            const EntryTransfer transfer(copy ? EntryTransfer::Copy : EntryTransfer::Move, path,
                                         dest);
            if (refusal.isEmpty() && transfer.replaces()
                && !EntryTransfer::askReplace(m_parent, name, dest)) {
                ++out.skipped;
                continue;
            }
            ++out.total;
            if (!refusal.isEmpty()) {
                fail(refusal);
                continue;
            }
            result = transfer.run(wait);
            // A tool that says it succeeded has not always done it: the disk decides.
            if (result.ok() && !result.stopped) {
                const QString undone = transfer.undone();
                if (!undone.isEmpty()) {
                    fail(undone);
                    continue;
                }
            }
        } else if (operation == Delete) {
            ++out.total;
            // rm -f succeeds on a missing path: that is no deletion to report.
            if (!Fs::exists(path)) {
                fail(CN("[") + name + CN("] no longer exists"));
                continue;
            }
            result = wait.run(QStringLiteral("/bin/rm -f -r ") + Shell::word(path),
                              {CN("Deleting"), name});
            if (result.ok() && !result.stopped && Fs::exists(path)) {
                fail(CN("[") + name + CN("] is still there"));
                continue;
            }
        } else {
            continue;
        }
        if (result.stopped) {
            out.stopped = true;
            break;
        }
        if (!result.ok()) {
            const QString reason = result.firstErrorLine.trimmed();
            fail(reason.isEmpty() ? CN("command error") : reason);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!out.stopped)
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
