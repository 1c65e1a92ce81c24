#pragma once

#include <QString>
#include <QStringList>

class QTextCodec;

// The process-wide GBK codec behind CN, looked up when first needed.
QTextCodec *gbkCodec();

// Turns an 8-bit GBK text (one character per byte) into Unicode. Every fixed text of the
// user interface goes through it; plain ASCII comes back unchanged.
QString CN(const QString &text);
QString CN(const char *text);

// KEY::VALUE files of the application directory (the current working directory):
// "system.txt", "setup.txt" and "software.txt". This file is the only one that writes them.
namespace Ini {

// The pieces of one line: split at every "::", empty pieces dropped.
QStringList splitLine(const QString &line);

// The application directory (the current working directory), with its own bytes.
QString appFolder();

// Full path of a file of the application directory ("system.txt" -> "<cwd>/system.txt").
QString appFile(const QString &fileName);

// Lines of a settings file without their line ends; empty when it cannot be opened.
// `opened` tells a missing file from an empty one.
QStringList readLines(const QString &fileName, bool *opened = nullptr);

// Value of the first line of system.txt whose key is key; "" when none.
QString read(const QString &key);
QString read(const QString &fileName, const QString &key);

// A settings file read once, for a window that looks up many keys when it is built: value()
// answers as read() would have when the file was read.
class Snapshot {
public:
    explicit Snapshot(const QString &fileName = QStringLiteral("system.txt"));
    QString value(const QString &key) const;

private:
    QStringList m_lines;
};

// Rewrites system.txt with every line of that key set to key::value, whole or nothing.
// A key that is not in the file is never added; a missing or empty file is not created.
// False, with the reason in *error, when the file could not be read or rewritten or the
// value cannot be stored; a key without a line is not a failure.
bool write(const QString &key, const QString &value, QString *error = nullptr);

// Records command as the opener of path's extension in setup.txt (one line per extension,
// the newest last). False, with the reason in *error, when nothing was recorded.
bool recordOpener(const QString &command, const QString &path, QString *error = nullptr);

// The extension by the opener rule: the last "."-piece of the lower-cased last path
// component (the whole name when it has no dot).
QString openerExtension(const QString &path);

// Replaces a settings file whole or not at all, keeping its permissions; false, with the
// reason in *error, when the old contents stay.
bool replaceFile(const QString &fileName, const QByteArray &contents, QString *error = nullptr);

// Removes the temporary files that killed writers of settings files left in the application
// directory (a program start does this; a writer that is still running keeps its file).
void removeStaleTemporaries();

} // namespace Ini
