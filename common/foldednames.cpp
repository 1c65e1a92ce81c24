/*
 * Lower-cases names into one shared buffer and orders them by keys that point into it. Keys hold
 * offsets, which stay right when the buffer reallocates, but clear() makes earlier keys unusable.
 */
#include "foldednames.h"

#include <string_view>

void FoldedNames::append(const QString &name, std::vector<char16_t> &buffer)
{
    bool ascii = true;
    for (QChar c : name)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        for (QChar c : name) {
            const char16_t u = c.unicode();
            buffer.push_back(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
        }
        return;
    }
    const QString lower = name.toLower();
    buffer.insert(buffer.end(), lower.utf16(), lower.utf16() + lower.size());
}

FoldedNames::Key FoldedNames::fold(const QString &name)
{
    Key k;
    k.offset = quint32(m_buffer.size());
    append(name, m_buffer);
    k.size = quint32(m_buffer.size()) - k.offset;
    // The first unit goes highest, so integer order equals code-unit order: "Ab" gives
    // 0x0061006200000000, and its zero padding sorts it before "abc".
    for (quint32 i = 0; i < 4; ++i)
        k.prefix = (k.prefix << 16) | (i < k.size ? m_buffer[k.offset + i] : 0);
    return k;
}

int FoldedNames::compare(const Key &a, const Key &b) const
{
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
    const char16_t *buf = m_buffer.data();
    return std::u16string_view(buf + a.offset, a.size)
        .compare(std::u16string_view(buf + b.offset, b.size));
}
