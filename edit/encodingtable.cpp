/*
 * Maps menu rows and stored Codec values to text codecs, falling back to the GBK row.
 */
#include "encodingtable.h"

#include <QTextCodec>

namespace {
// Gbk is an index into this array, so the GBK entry must stay at 1.
constexpr EncodingTable::Encoding rows[EncodingTable::Count] = {
    {"ISO 8859-1", "1", "ISO8859-1"}, {"Sim Chi /GBK", "2", "GBK"},
    {"Trad Chi/Big5", "3", "Big5"},   {"Unicode/UTF-8", "4", "utf8"},
    {"Unicode/UTF-16", "5", "utf16"},
};
}

const EncodingTable::Encoding &EncodingTable::at(int row)
{
    return rows[row >= 0 && row < Count ? row : Gbk];
}

int EncodingTable::rowOfValue(const QString &value)
{
    // "3" returns row 2, while "9" matches nothing and falls through to Gbk.
    for (int row = 0; row < Count; ++row) {
        if (value == QLatin1String(rows[row].value))
            return row;
    }
    return Gbk;
}

QTextCodec *EncodingTable::codec(int row)
{
    // Every Qt build has UTF-8; a build without the named codec still opens the text.
    QTextCodec *found = QTextCodec::codecForName(at(row).codecName);
    return found ? found : QTextCodec::codecForMib(106);
}
