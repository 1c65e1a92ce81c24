#include "appdatabase.h"

#include "filename.h"

#include <QStringDecoder>
#include <QStringList>

namespace AppDatabase {

namespace {

// Which keys the open entry has taken already: a key seen again does not replace its value,
// so that lines meant for another entry cannot change the program this one runs.
struct Taken {
    bool name = false;
    bool program = false;
    bool kind = false;
};

} // namespace

QList<OpenWithEntry> parse(QByteArrayView contents)
{
    QList<OpenWithEntry> entries;
    bool open = false;
    Taken taken;
    qsizetype start = 0;
    while (start < contents.size()) {
        qsizetype end = contents.indexOf('\n', start);
        if (end < 0)
            end = contents.size();
        QByteArrayView line = contents.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);

        const QStringList pieces
            = FileName::decode(line).split(QStringLiteral(" = "), Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            continue;
        const QString &key = pieces.first();
        const QString value = pieces.size() > 1 ? pieces.at(1) : QString(QLatin1String(""));
        if (key == QLatin1String("AllPosition")) {
            open = false;
        } else if (key == QLatin1String("Directory")) {
            // A longer value is no installation folder: it changes nothing.
            if (value.size() < 16) {
                open = true;
                taken = Taken();
                OpenWithEntry entry;
                entry.place = value;
                entries.append(entry);
            }
        } else if (!open) {
            continue;
        } else if (key == QLatin1String("Name") && !taken.name) {
            taken.name = true;
            entries.last().name = nameOf(value);
        } else if (key == QLatin1String("Exec") && !taken.program) {
            taken.program = true;
            entries.last().program = value;
        } else if (key == QLatin1String("uid") && !taken.kind) {
            taken.kind = true;
            entries.last().kind = QStringLiteral("0");
        }
    }
    return entries;
}

QString nameOf(const QString &value)
{
    bool wide = false;
    for (QChar c : value) {
        if (c.unicode() > 0xff)
            return value;
        wide = wide || c.unicode() > 0x7f;
    }
    if (!wide)
        return value;
    // Each character stands for one byte of a UTF-8 text.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(value.toLatin1());
    return utf8.hasError() ? value : decoded;
}

} // namespace AppDatabase
