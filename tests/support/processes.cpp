/*
 * Reads process details straight from /proc, where they can change or vanish at any moment. A list
 * is therefore a snapshot: a test takes one with descendantsOf() or processGroup(), and later asks
 * stillRuns() or running(), which read /proc afresh.
 */
#include "processes.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

bool readProcess(const QString &pid, ProcessInfo *out)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The name may itself hold spaces and parentheses, so it runs from the first "(" to the last
    // ")". In "12 (a) b) S 1" these are at 3 and 8, and the name is "a) b".
    const int open = int(line.indexOf('('));
    const int close = int(line.lastIndexOf(')'));
    if (open < 0 || close < open)
        return false;
    // Skipping ") " makes the state, field 3 of the line, element 0; field n is thus element n -
    // 3.
    const QList<QByteArray> f = line.mid(close + 2).split(' ');
    if (f.size() < 20)
        return false;
    out->pid = pid.toLongLong();
    out->comm = line.mid(open + 1, close - open - 1);
    out->state = f.at(0).isEmpty() ? 0 : f.at(0).at(0);
    out->ppid = f.at(1).toLongLong();
    out->pgrp = f.at(2).toLongLong();
    out->startTime = f.at(19); // field 22 of the whole line
    return true;
}

} // namespace

QList<ProcessInfo> allProcesses()
{
    QList<ProcessInfo> out;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool number = false;
        pid.toLongLong(&number);
        ProcessInfo p;
        // Entries that aren't numbers are no processes, and a process that ended since the listing
        // is simply left out.
        if (number && readProcess(pid, &p))
            out << p;
    }
    return out;
}

QList<ProcessInfo> descendantsOf(qint64 pid)
{
    const QList<ProcessInfo> all = allProcesses();
    QSet<qint64> family {pid};
    QList<ProcessInfo> out;
    // Parents may have higher ids than their children: go round until nothing is added.
    for (bool added = true; added;) {
        added = false;
        for (const ProcessInfo &p : all) {
            // Suppose 30 (parent 40) is listed before 40 (parent 10), and pid is 10: the first
            // round adds 40, the second 30, and the third adds nothing and ends the loop.
            if (!family.contains(p.pid) && family.contains(p.ppid)) {
                family.insert(p.pid);
                out << p;
                added = true;
            }
        }
    }
    return out;
}

QList<ProcessInfo> processGroup(qint64 pgrp)
{
    QList<ProcessInfo> out;
    for (const ProcessInfo &p : allProcesses()) {
        if (p.pgrp == pgrp && p.state != 'Z')
            out << p;
    }
    return out;
}

bool stillRuns(const ProcessInfo &p)
{
    ProcessInfo now;
    return readProcess(QString::number(p.pid), &now) && now.startTime == p.startTime
        && now.state != 'Z' && now.state != 'X';
}

QStringList running(const QList<ProcessInfo> &processes)
{
    QStringList out;
    for (const ProcessInfo &p : processes) {
        if (stillRuns(p))
            out << QString::fromLocal8Bit(p.comm) + QLatin1Char(' ') + QString::number(p.pid);
    }
    return out;
}
