#pragma once

#include "foreground.h"
#include "shell.h"

#include <QString>

class QWidget;

// Copying or moving one entry (a file, a folder, a link) into a folder under its own name:
// the one piece of code behind every copy and move of the file manager, one entry or many.
// Where an entry of that name already stands and the user agreed to replace it, the folder
// ends holding exactly the copied or moved entry, never a merge of the two: the new entry is
// made complete under a temporary name first, then takes the old one's place, and the old
// one is removed last; a copy that fails half way leaves the old entry as it was.
class EntryTransfer {
public:
    enum Kind { Copy, Move };

    EntryTransfer(Kind kind, const QString &source, const QString &destFolder);

    QString name() const { return m_name; } // the source's last component
    QString target() const { return m_target; } // destFolder + "/" + name
    // True when another entry already stands at target (not the source itself).
    bool replaces() const;
    // The shell command line that does it: /bin/cp -r or /bin/mv into the folder, or, when
    // it replaces, the same tools building, swapping in and removing under temporary names.
    QString command() const;
    // What the busy notice says and measures while the command runs.
    Busy busy() const;
    // Runs command() as part of wait; when the user stops it, tidies up after it (below).
    Shell::Result run(Foreground &wait) const;
    // After a stop: what the command leaves must not be half of something. A copy half
    // made goes; a replacement half built goes, and the old entry is back under its name
    // unless the new one had already taken it. A move to another file system is left as mv
    // leaves it (the source is whole until the copy is).
    QString tidyCommand() const;
    // After a command that succeeded: why the entry is not where it should be, or "".
    QString undone() const;

    // "[name] already exists in dest, replace it?": true for OK.
    static bool askReplace(QWidget *parent, const QString &name, const QString &dest);

    // A free name in folder for a temporary stand-in of name: hidden, marked as ours by
    // role ("new", "old", ...), as long as the file system allows.
    static QString temporaryPath(const QString &folder, const QString &name, const char *role);

private:
    Kind m_kind;
    QString m_source;
    QString m_dest;
    QString m_name;
    QString m_target;
    // The temporary names of a replacement, chosen once by command().
    mutable QString m_old;
    mutable QString m_fresh;
};
