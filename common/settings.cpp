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

void write(const QString &key, const QString &value)
{
    if (breaksLine(value))
        return;
    const QString fileName = QStringLiteral("system.txt");
    QList<QByteArray> lines;
    if (!readRawLines(fileName, &lines))
        return;
    const QByteArray replacement = FileName::encode(key + QStringLiteral("::") + value);
    QByteArray contents;
    for (const QByteArray &line : lines) {
        contents += keyOf(line) == key ? replacement : line;
        contents += LineEnd;
    }
    if (contents.isEmpty())
        return;
    replaceFile(fileName, contents);
}

QString openerExtension(const QString &path)
{
    const QString name = path.toLower().section(QLatin1Char('/'), -1);
    const QStringList pieces = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

void recordOpener(const QString &command, const QString &path)
{
    const QString extension = openerExtension(path);
    if (extension.isEmpty())
        return;
    // Only a single plain extension may become a key: a file name holding "::", "$" or a
    // line break would otherwise set the opener of other types.
    if (extension.contains(QStringLiteral("::")) || extension.contains(QLatin1Char('$'))
        || breaksLine(extension) || breaksLine(command))
        return;
    const QString fileName = QStringLiteral("setup.txt");
    QList<QByteArray> lines;
    if (!readRawLines(fileName, &lines))
        return;
    const QString prefix = extension + QStringLiteral("::");
    QByteArray contents;
    for (const QByteArray &line : lines) {
        if (line.isEmpty() || FileName::decode(line).startsWith(prefix))
            continue;
        contents += line + LineEnd;
    }
    contents += FileName::encode(prefix + command) + LineEnd;
    replaceFile(fileName, contents);
}

bool replaceFile(const QString &fileName, const QByteArray &contents)
{
    const QString path = filePath(fileName);
    // Settings files are only ever rewritten, never created.
    if (!QFileInfo::exists(path))
        return false;
    // QSaveFile writes a temporary file in the same folder, syncs it and renames it over
    // the old one, giving it the old file's permissions; on any failure the old file stays.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(contents) != contents.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

} // namespace Ini
