#pragma once

#include <QString>

class QTextCodec;

// The five encodings of Edit, in the order of its "Code  " submenu, and the rule that turns
// a value of the Codec setting into one of them.
class EncodingTable {
public:
    struct Encoding {
        const char *itemText; // menu text, through CN
        const char *value; // value stored under Codec
        const char *codecName; // name looked up in the codec facility
    };

    static constexpr int Count = 5;
    static constexpr int Gbk = 1; // the row used for any unknown or missing value

    static const Encoding &at(int row);
    // Row of a Codec value: "1" to "5"; anything else, also empty, gives Gbk.
    static int rowOfValue(const QString &value);
    static QTextCodec *codec(int row);
};
