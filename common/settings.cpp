#include "settings.h"

#include "filename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

QTextCodec *gbk_codec = QTextCodec::codecForName("GBK");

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
    const QByteArray bytes(text);
    if (!gbk_codec)
        return QString::fromLatin1(bytes);
    return gbk_codec->toUnicode(bytes);
}

namespace Ini {

namespace {

const QByteArray LineEnd("\r\n");

QString filePath(const QString &fileName)
{
    return QDir::isAbsolutePath(fileName) ? fileName : appFile(fileName);
}

// The raw lines of a file, without their line ends. Lines are kept as bytes so that a
// rewrite copies the lines it does not change exactly as they were, valid UTF-8 or not.
bool readRawLines(const QString &fileName, QList<QByteArray> *lines)
{
    QFile file(filePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    lines->clear();
    if (contents.isEmpty())
        return true;
    *lines = contents.split('\n');
    if (contents.endsWith('\n'))
        lines->removeLast();
    for (QByteArray &line : *lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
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

QString appFile(const QString &fileName)
{
    return QDir::currentPath() + QLatin1Char('/') + fileName;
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
    const QStringList lines = readLines(fileName);
    for (const QString &line : lines) {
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
    QList<QByteArray> lines;
    if (!readRawLines(fileName, &lines))
        return fail(error, QStringLiteral("cannot read ") + fileName);
    const QByteArray replacement = FileName::encode(key + QStringLiteral("::") + value);
    QByteArray contents;
    for (const QByteArray &line : lines) {
        contents += keyOf(line) == key ? replacement : line;
        contents += LineEnd;
    }
    if (contents.isEmpty())
        return fail(error, fileName + QStringLiteral(" is empty"));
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
    // Only a single plain extension may become a key: a file name holding "::", "$" or a
    // line break would otherwise set the opener of other types.
    if (extension.contains(QStringLiteral("::")) || extension.contains(QLatin1Char('$'))
        || breaksLine(extension) || breaksLine(command))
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
    const QString path = filePath(fileName);
    // Settings files are only ever rewritten, never created.
    if (!QFileInfo::exists(path))
        return fail(error, fileName + QStringLiteral(" is missing"));
    // QSaveFile writes a temporary file in the same folder, syncs it and renames it over
    // the old one, giving it the old file's permissions; on any failure the old file stays.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    if (file.write(contents) != contents.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        file.commit();
        return fail(error, reason);
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

} // namespace Ini
