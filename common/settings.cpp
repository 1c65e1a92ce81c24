#include "settings.h"

#include "filename.h"
#include "fs.h"
#include "pathparts.h"
#include "safefile.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

QTextCodec *gbkCodec()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GBK");
    return codec;
}

QString CN(const QString &text)
{
    if (text.isNull())
        return QString();
    return CN(text.toLatin1().constData());
}

QString CN(const char *text)
{
    if (!text)
        return QString();
    const QByteArrayView bytes(text);
    // GBK leaves ASCII as it is: the program's own texts need no codec (nor its start-up).
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    QTextCodec *codec = gbkCodec();
    if (!codec)
        return QString::fromLatin1(bytes);
    return codec->toUnicode(bytes.data(), int(bytes.size()));
}

namespace Ini {

namespace {

const QByteArray LineEnd("\r\n");

QString filePath(const QString &fileName)
{
    return QDir::isAbsolutePath(fileName) ? fileName : appFile(fileName);
}

// The bytes of a settings file; false when it cannot be read.
bool readContents(const QString &fileName, QByteArray *contents)
{
    QFile file;
    if (!Fs::open(file, filePath(fileName), QIODevice::ReadOnly))
        return false;
    *contents = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// The raw lines of a file, without their line ends. Lines are kept as bytes so that a
// rewrite copies the lines it does not change exactly as they were, valid UTF-8 or not.
QList<QByteArray> splitRawLines(const QByteArray &contents)
{
    if (contents.isEmpty())
        return {};
    QList<QByteArray> lines = contents.split('\n');
    if (contents.endsWith('\n'))
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

bool readRawLines(const QString &fileName, QList<QByteArray> *lines)
{
    QByteArray contents;
    if (!readContents(fileName, &contents))
        return false;
    *lines = splitRawLines(contents);
    return true;
}

QString keyOf(const QByteArray &line)
{
    return splitLine(FileName::decode(line)).value(0);
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// A value that holds a line break would add lines, and so keys, to the file.
bool breaksLine(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

QStringList splitLine(const QString &line)
{
    return line.split(QStringLiteral("::"), Qt::SkipEmptyParts);
}

QString appFolder()
{
    // The folder's own bytes: QDir::currentPath() decodes them through the locale.
    char *cwd = ::getcwd(nullptr, 0);
    if (!cwd)
        return QDir::currentPath();
    const QString folder = FileName::decode(QByteArrayView(cwd, qsizetype(std::strlen(cwd))));
    std::free(cwd);
    return folder;
}

QString appFile(const QString &fileName)
{
    return PathParts::join(appFolder(), fileName);
}

QStringList readLines(const QString &fileName, bool *opened)
{
    QList<QByteArray> raw;
    const bool ok = readRawLines(fileName, &raw);
    if (opened)
        *opened = ok;
    QStringList lines;
    lines.reserve(raw.size());
    // Values may be paths: bytes that are not UTF-8 are kept (FileName).
    for (const QByteArray &line : raw)
        lines.append(FileName::decode(line));
    return lines;
}

QString read(const QString &key)
{
    return read(QStringLiteral("system.txt"), key);
}

QString read(const QString &fileName, const QString &key)
{
    return Snapshot(fileName).value(key);
}

Snapshot::Snapshot(const QString &fileName) : m_lines(readLines(fileName)) { }

QString Snapshot::value(const QString &key) const
{
    for (const QString &line : m_lines) {
        const QStringList pieces = splitLine(line);
        if (!pieces.isEmpty() && pieces.first() == key)
            return pieces.size() > 1 ? pieces.at(1) : QString(QLatin1String(""));
    }
    return QString(QLatin1String(""));
}

bool write(const QString &key, const QString &value, QString *error)
{
    if (breaksLine(value))
        return fail(error, QStringLiteral("a value cannot hold a line break"));
    const QString fileName = QStringLiteral("system.txt");
    QByteArray old;
    if (!readContents(fileName, &old))
        return fail(error, QStringLiteral("cannot read ") + fileName);
    const QList<QByteArray> lines = splitRawLines(old);
    const QByteArray replacement = FileName::encode(key + QStringLiteral("::") + value);
    QByteArray contents;
    for (const QByteArray &line : lines) {
        contents += keyOf(line) == key ? replacement : line;
        contents += LineEnd;
    }
    if (contents.isEmpty())
        return fail(error, fileName + QStringLiteral(" is empty"));
    // Every listing stores its folder: an unchanged file is not written again (flash wear).
    if (contents == old)
        return true;
    return replaceFile(fileName, contents, error);
}

QString openerExtension(const QString &path)
{
    const QString name = path.toLower().section(QLatin1Char('/'), -1);
    const QStringList pieces = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

bool recordOpener(const QString &command, const QString &path, QString *error)
{
    const QString extension = openerExtension(path);
    if (extension.isEmpty())
        return fail(error, QStringLiteral("the file has no extension"));
    // Only a single plain extension may become a key: a file name holding ":", "$" or a
    // line break would otherwise set the opener of other types.
    // A ":" at the end of the extension would join the "::" after it (song.mp3: records
    // "mp3:::cmd", read back as the opener ":cmd" of mp3); a "::" in the command would cut it.
    if (extension.contains(QLatin1Char(':')) || extension.contains(QLatin1Char('$'))
        || breaksLine(extension) || breaksLine(command) || command.contains(QStringLiteral("::")))
        return fail(error, QStringLiteral("this extension or command cannot be recorded"));
    const QString fileName = QStringLiteral("setup.txt");
    QList<QByteArray> lines;
    if (!readRawLines(fileName, &lines))
        return fail(error, QStringLiteral("cannot read ") + fileName);
    const QString prefix = extension + QStringLiteral("::");
    QByteArray contents;
    for (const QByteArray &line : lines) {
        if (line.isEmpty() || FileName::decode(line).startsWith(prefix))
            continue;
        contents += line + LineEnd;
    }
    contents += FileName::encode(prefix + command) + LineEnd;
    return replaceFile(fileName, contents, error);
}

bool replaceFile(const QString &fileName, const QByteArray &contents, QString *error)
{
    // Settings files are only ever rewritten, never created.
    return SafeFile::write(filePath(fileName), contents, SafeFile::Mode::Replace, error);
}

void removeStaleTemporaries()
{
    SafeFile::removeStale(appFolder());
}

} // namespace Ini
