#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

// One program of the open-with chooser, as the phone's application databases describe it.
struct OpenWithEntry {
    QString name; // shown in the chooser
    QString place; // the program's path (built-in) or its installation folder (database)
    QString kind; // "2" built-in, "0" an installed application (it has a uid), "" otherwise
    QString program; // "0" built-in, the program's file name in its folder (database)
    bool operator==(const OpenWithEntry &) const = default;
};

// The phone's application databases: lines of KEY = VALUE, read without any widget so that
// the reading can be tested and fuzzed alone.
namespace AppDatabase {

// The entries of one database: one for every Directory line whose value is shorter than 16
// characters, with the Name, Exec and uid lines that follow it (each key's first value);
// an AllPosition line ends the entry and lines after it count for nothing until the next
// such Directory line. A key the entry lacks leaves its field empty. Lines are split at
// " = " with empty pieces dropped; a line whose first piece is no key is skipped. Bytes
// that are not UTF-8 are kept (FileName).
QList<OpenWithEntry> parse(QByteArrayView contents);

// A name as the databases store it: a UTF-8 text that was encoded as UTF-8 once more is
// decoded again; any other text is kept as it is.
QString nameOf(const QString &value);

} // namespace AppDatabase
