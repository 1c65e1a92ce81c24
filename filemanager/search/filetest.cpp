#include "filetest.h"

#include "filename.h"

#include <QDir>

FileTest::FileTest(const SearchQuery &query) : m_text(query.text), m_other(query.other)
{
    // The patterns of QDir::match, compiled once instead of once per file.
    for (const QString &p : QDir::nameFiltersFromString(query.text)) {
        Pattern pattern;
        if (p.contains(QLatin1Char('*')) || p.contains(QLatin1Char('?'))
            || p.contains(QLatin1Char('[')) || p.contains(QLatin1Char('\\'))) {
            pattern.isWildcard = true;
            pattern.wildcard = QRegularExpression::fromWildcard(p, Qt::CaseInsensitive);
        } else {
            pattern.plain = p;
        }
        m_patterns.append(pattern);
    }
    if (query.other) {
        m_typeTest = true;
        m_types = typeString(~query.categories & 31);
    } else if (query.categories) {
        m_typeTest = true;
        m_types = typeString(query.categories);
    }
}

bool FileTest::matches(const QString &name) const
{
    return nameMatches(name) && typeMatches(name);
}

bool FileTest::nameMatches(const QString &name) const
{
    if (name.contains(m_text, Qt::CaseInsensitive))
        return true;
    // A name that is not UTF-8 is matched as it is shown: its stray bytes are no valid text
    // for the expression, but "*.mp3" should still find such a song.
    const QString shown = FileName::hasRawBytes(name) ? FileName::display(name) : name;
    for (const Pattern &p : m_patterns) {
        if (p.isWildcard) {
            if (p.wildcard.match(shown).hasMatch())
                return true;
        } else if (shown.compare(p.plain, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

bool FileTest::typeMatches(const QString &name) const
{
    if (!m_typeTest)
        return true;
    const bool found = m_types.contains(QStringLiteral("|.") + exef(name), Qt::CaseInsensitive);
    return m_other ? !found : found;
}

QString FileTest::exef(const QString &name)
{
    // The last piece of name split at "." with empty pieces dropped, without the list.
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1) == QLatin1Char('.'))
        --end;
    if (end == 0)
        return QString();
    const qsizetype start = name.lastIndexOf(QLatin1Char('.'), end - 1) + 1;
    return name.mid(start, end - start).toLower();
}

QString FileTest::typeString(int categories)
{
    static const char *const lists[]
        = {"|.jpg|.jpeg|.gif|.png|.bmp", "|.avi|.wmv|.mp4|.3gp|.rm|.rmvb|.dat|.mpeg",
           "|.mp3|.wma|.wav", "|.txt", "|.jar|.jad|.mpkg|.pkg|.lin"};
    QString types;
    for (int i = 0; i < 5; ++i)
        if (categories & (1 << i))
            types += QLatin1String(lists[i]);
    return types;
}
