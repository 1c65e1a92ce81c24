/*
 * Builds the shell command that lists an archive, turns its output into member names, and looks
 * for a member whose folders would lead extraction out of the destination. The names parse()
 * returns are what escaping() expects as members. The kind given to listCommand() must also be
 * given to parse(), since zip listings are decoded differently from the others.
 */
#include "archivemembers.h"

#include "filename.h"
#include "fs.h"
#include "pathparts.h"
#include "settings.h"
#include "shell.h"

#include <QSet>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace ArchiveMembers {

namespace {

// Undoes the backslash escapes of tar's "escape" quoting (and bsdtar's): \\, \n and the
// other C letters, and \ooo for any other byte.
QByteArray unescape(const QByteArray &line)
{
    QByteArray out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line.at(i);
        if (c != '\\' || i + 1 == line.size()) {
            out += c;
            continue;
        }
        const char e = line.at(++i);
        static const char letters[] = "abfnrtv";
        static const char codes[] = "\a\b\f\n\r\t\v";
        // strchr() also finds the terminating zero, so a zero byte is kept from matching here.
        if (const char *hit = e ? std::strchr(letters, e) : nullptr) {
            out += codes[hit - letters];
        } else if (e >= '0' && e <= '7') {
            int value = 0;
            int n = 0;
            // Takes up to three octal digits, so \303 gives 3*64 + 0*8 + 3 = 195, one byte of a
            // UTF-8 sequence. That is why names are decoded only after unescaping.
            while (n < 3 && i < line.size() && line.at(i) >= '0' && line.at(i) <= '7') {
                value = value * 8 + (line.at(i) - '0');
                ++i;
                ++n;
            }
            // The loop stops one past the last digit, and the for loop steps on again.
            --i;
            out += char(value);
        } else {
            out += e;
        }
    }
    return out;
}

QString realPath(const QString &path)
{
    // Given a null buffer, realpath() allocates the result, which must be freed here. It fails for
    // a path that does not exist, including a link whose target is missing, and the result is then
    // empty.
    char *real = ::realpath(FileName::encode(path).constData(), nullptr);
    if (!real)
        return QString();
    const QString result = FileName::decode(real);
    std::free(real);
    return result;
}

bool inside(const QString &path, const QString &folder)
{
    // The added slash keeps /tmp/ab from counting as inside /tmp/a; the root folder already ends
    // with one.
    return path == folder || path.startsWith(folder == QLatin1String("/") ? folder : folder + '/');
}

} // namespace

QString listCommand(Kind kind, const QString &archive)
{
    switch (kind) {
    case Tar:
        return QStringLiteral("/bin/tar --quoting-style=escape -tf ") + Shell::word(archive);
    case Zip:
        // unzip takes the archive name as a pattern, so it is made literal before it is quoted for
        // the shell.
        return Shell::word(Ini::appFile(QStringLiteral("unzip"))) + QStringLiteral(" -Z1 ")
            + Shell::word(unzipLiteral(archive));
    case Rar:
        return Shell::word(Ini::appFile(QStringLiteral("unrar"))) + QStringLiteral(" lb ")
            + Shell::word(archive);
    }
    return QString();
}

QStringList parse(Kind kind, const QByteArray &listing)
{
    QStringList names;
    for (const QByteArray &line : listing.split('\n')) {
        if (line.isEmpty())
            continue;
        names << FileName::decode(kind == Zip ? line : unescape(line));
        // unzip shows a control character as "^" and a letter ("^I" for a tab), which a
        // name may also hold as it is: both readings are checked.
        if (kind == Zip && line.contains('^')) {
            QByteArray control;
            for (qsizetype i = 0; i < line.size(); ++i) {
                const char next = i + 1 < line.size() ? line.at(i + 1) : 0;
                if (line.at(i) == '^' && next >= '@' && next <= '_') {
                    control += char(next - '@');
                    ++i;
                } else {
                    control += line.at(i);
                }
            }
            names << FileName::decode(control);
        }
    }
    return names;
}

QString escaping(const QStringList &members, const QString &dest, bool archiveLinks)
{
    const QString root = realPath(dest);
    if (root.isEmpty())
        return QString();
    // Every leading part of a member, as the folder would hold it.
    QSet<QString> madeByArchive;
    for (const QString &m : members) {
        const QStringList parts = m.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // An entry without a trailing slash is no folder and may be a link. With members "a" and
        // "a/b", "a" is noted here and "a/b" is returned below.
        if (archiveLinks && !m.endsWith(QLatin1Char('/')) && !parts.isEmpty())
            madeByArchive.insert(parts.join(QLatin1Char('/')));
    }
    for (const QString &m : members) {
        QStringList parts = m.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        parts.removeAll(QStringLiteral("."));
        QString relative;
        QString path = dest;
        // Only the parts above the last are walked, since these are the folders the member would
        // be written through.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            relative += (i ? QStringLiteral("/") : QString()) + parts.at(i);
            path = PathParts::join(path, parts.at(i));
            if (madeByArchive.contains(relative))
                return m;
            // A link already on disk is accepted while its target stays under root. A dangling one
            // resolves to an empty path, which is not inside, so the member is returned.
            if (Fs::isSymLink(path) && !inside(realPath(path), root))
                return m;
        }
    }
    return QString();
}

QString unzipLiteral(const QString &archive)
{
    QString literal;
    for (const QChar c : archive) {
        // A bracket set of one character matches just that character: "a*.zip" becomes "a[*].zip".
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            literal += QLatin1Char('[') + c + QLatin1Char(']');
        else
            literal += c;
    }
    return literal;
}

} // namespace ArchiveMembers
