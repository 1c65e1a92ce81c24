#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// What the search form asks for: the name text, the ticked type boxes and whether hidden
// entries are searched too.
struct SearchQuery {
    enum Category { Picture = 1, Video = 2, Audio = 4, Text = 8, Lin = 16 };

    QString text; // the name field
    int categories = 0; // the ticked type boxes, Category bits
    bool other = false; // "Other ": the file types of the boxes not ticked
    bool hidden = false; // "Hidden Dir:": entries whose names begin with "." too
};

// Whether a file is a hit by its name: the name test, then the type test. Built once per
// search; a thread that tests names builds its own.
class FileTest {
public:
    explicit FileTest(const SearchQuery &query);

    bool matches(const QString &name) const;
    bool nameMatches(const QString &name) const;
    bool typeMatches(const QString &name) const;

    // The type test's extension: the last "."-separated piece of name, lower-cased.
    static QString exef(const QString &name);
    // The extension lists ("|.jpg|.jpeg...") of the categories, in the form's order.
    static QString typeString(int categories);

private:
    struct Pattern {
        bool isWildcard = false;
        QString plain; // a pattern without wildcards, compared whole ignoring case
        QRegularExpression wildcard;
    };

    QString m_text;
    QList<Pattern> m_patterns;
    QString m_types;
    bool m_typeTest = false;
    bool m_other = false;
};
