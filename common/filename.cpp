#include "filename.h"

namespace FileName {

namespace {

constexpr char16_t rawBase = 0xdc00;

bool isRaw(char16_t u)
{
    return u >= 0xdc80 && u <= 0xdcff;
}

// Length of the valid UTF-8 sequence at p (1 to 4 bytes) and its code point, or 0 when
// the bytes there are not one: a stray continuation byte, an overlong form, a surrogate,
// a value above U+10FFFF or a sequence cut short.
int sequenceAt(const uchar *p, const uchar *end, char32_t *code)
{
    const uchar b = p[0];
    int n;
    char32_t c;
    if (b < 0x80) {
        *code = b;
        return 1;
    } else if (b >= 0xc2 && b <= 0xdf) {
        n = 2;
        c = b & 0x1f;
    } else if (b >= 0xe0 && b <= 0xef) {
        n = 3;
        c = b & 0x0f;
    } else if (b >= 0xf0 && b <= 0xf4) {
        n = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    if (end - p < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3f);
    }
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10ffff))
        || (c >= 0xd800 && c <= 0xdfff))
        return 0;
    *code = c;
    return n;
}

// Index of the first kept byte at or after from, -1 when none. A surrogate pair is one
// character, also when its low half lies in the range of kept bytes.
qsizetype nextRaw(QStringView name, qsizetype from)
{
    for (qsizetype i = from; i < name.size(); ++i) {
        const char16_t u = name.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < name.size()
            && QChar::isLowSurrogate(name.at(i + 1).unicode()))
            ++i;
        else if (isRaw(u))
            return i;
    }
    return -1;
}

bool isValidUtf8(const uchar *p, const uchar *end)
{
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        char32_t c;
        const int n = sequenceAt(p, end, &c);
        if (!n)
            return false;
        p += n;
    }
    return true;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *end = p + bytes.size();
    // Almost every name is valid UTF-8: let Qt decode those.
    if (isValidUtf8(p, end))
        return QString::fromUtf8(bytes);
    QString out;
    out.reserve(bytes.size());
    while (p < end) {
        char32_t c;
        const int n = sequenceAt(p, end, &c);
        if (n) {
            if (QChar::requiresSurrogates(c)) {
                out.append(QChar(QChar::highSurrogate(c)));
                out.append(QChar(QChar::lowSurrogate(c)));
            } else {
                out.append(QChar(char16_t(c)));
            }
            p += n;
        } else {
            out.append(QChar(char16_t(rawBase + *p)));
            ++p;
        }
    }
    return out;
}

bool hasRawBytes(QStringView name)
{
    return nextRaw(name, 0) >= 0;
}

QByteArray encode(QStringView name)
{
    qsizetype i = nextRaw(name, 0);
    if (i < 0)
        return name.toUtf8();
    QByteArray out;
    out.reserve(name.size() * 3);
    qsizetype run = 0; // start of the text not yet encoded
    for (; i >= 0; i = nextRaw(name, i + 1)) {
        out += name.mid(run, i - run).toUtf8();
        out += char(name.at(i).unicode() - rawBase);
        run = i + 1;
    }
    out += name.mid(run).toUtf8();
    return out;
}

QString display(const QString &name)
{
    qsizetype i = nextRaw(name, 0);
    if (i < 0)
        return name;
    QString out = name;
    for (; i >= 0; i = nextRaw(out, i + 1))
        out[i] = QChar(QChar::ReplacementCharacter);
    return out;
}

} // namespace FileName
