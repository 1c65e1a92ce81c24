#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// The processes on this machine as /proc shows them, read here on their own (not through
// the program's ProcessGroup), so that a test can see what a command left behind.
struct ProcessInfo {
    qint64 pid = 0;
    qint64 ppid = 0;
    qint64 pgrp = 0;
    char state = 0;
    QByteArray comm; // the program's name
    QByteArray startTime; // with pid, tells this process from a later one of the same id
};

QList<ProcessInfo> allProcesses();
// Every process whose chain of parents leads to pid (pid itself left out).
QList<ProcessInfo> descendantsOf(qint64 pid);
// Every live process of process group pgrp.
QList<ProcessInfo> processGroup(qint64 pgrp);
// True while that very process runs (it exists with the same start and is no zombie).
bool stillRuns(const ProcessInfo &p);
// The names of those that still run, for a failure message ("cp 1234, gzip 1240").
QStringList running(const QList<ProcessInfo> &processes);
