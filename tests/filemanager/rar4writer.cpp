/*
 * Builds the whole archive in memory from queued entries and writes it out in one go. bytes()
 * emits the entries in the order they were added and can be called again, as it changes nothing.
 * Each header passes through block(), which puts the checksum in front of it; the data of an entry
 * follows outside that checksum and has its own CRC in the header.
 */
#include "rar4writer.h"

#include <QFile>
#include <array>

namespace {

constexpr quint8 MainHead = 0x73;
constexpr quint8 FileHead = 0x74;
constexpr quint8 EndArcHead = 0x7b;
constexpr quint16 LongBlock = 0x8000; // a data area follows the header (PACK_SIZE)
constexpr quint16 SkipIfUnknown = 0x4000;
constexpr quint16 DirectoryFlags = 0x00e0; // dictionary bits all set: a folder
constexpr quint8 HostUnix = 3;
constexpr quint8 UnpackVersion = 20; // 2.0 suffices for stored entries
constexpr quint8 MethodStore = 0x30;

void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}

void put32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

quint32 dosTime(const QDateTime &t)
{
    // The date fills the upper 16 bits and the time the lower 16, with seconds in steps of two:
    // 2024-05-17 10:30:20 stores year 44, month 5, day 17, hour 10, minute 30 and 10 for the
    // seconds. The year must be 1980 or later.
    const QDate d = t.date();
    const QTime c = t.time();
    return quint32(d.year() - 1980) << 25 | quint32(d.month()) << 21 | quint32(d.day()) << 16
        | quint32(c.hour()) << 11 | quint32(c.minute()) << 5 | quint32(c.second() / 2);
}

// A block is HEAD_CRC (the low 16 bits of the CRC-32 of everything after it), then body,
// whose first bytes are HEAD_TYPE, HEAD_FLAGS and HEAD_SIZE.
QByteArray block(const QByteArray &body)
{
    QByteArray b;
    put16(b, quint16(Rar4Writer::crc32(body) & 0xffff));
    return b + body;
}

} // namespace

quint32 Rar4Writer::crc32(const QByteArray &data)
{
    // Built once, on the first call; each slot is the remainder of one byte value after eight
    // shifts.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (char ch : data)
        c = table[(c ^ quint8(ch)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void Rar4Writer::addFile(const QString &name, const QByteArray &data, int mode)
{
    m_entries.append({name, data, mode, false});
}

void Rar4Writer::addDir(const QString &name, int mode)
{
    m_entries.append({name, QByteArray(), mode, true});
}

QByteArray Rar4Writer::bytes() const
{
    // The length is given because the marker ends in a zero byte, which a plain C string would
    // lose.
    QByteArray out("Rar!\x1a\x07\x00", 7);

    QByteArray main;
    main.append(char(MainHead));
    put16(main, 0);
    // HEAD_SIZE counts the checksum that block() adds later: 2 for it, 1 type, 2 flags, 2 size and
    // 6 reserved bytes make 13.
    put16(main, 13);
    put16(main, 0); // RESERVED1
    put32(main, 0); // RESERVED2
    out += block(main);

    for (const Entry &e : m_entries) {
        const QByteArray name = e.name.toUtf8();
        QByteArray h;
        h.append(char(FileHead));
        put16(h, LongBlock | (e.dir ? DirectoryFlags : 0));
        // The fixed fields take 32 bytes, checksum included, and the name is counted in UTF-8
        // bytes: "pkg/readme.txt" gives 32 + 14 = 46.
        put16(h, quint16(32 + name.size()));
        put32(h, quint32(e.data.size())); // PACK_SIZE
        put32(h, quint32(e.data.size())); // UNP_SIZE
        h.append(char(HostUnix));
        put32(h, e.dir ? 0 : crc32(e.data));
        put32(h, dosTime(m_time));
        h.append(char(UnpackVersion));
        h.append(char(MethodStore));
        put16(h, quint16(name.size()));
        // Unix file type and permissions in one number: a folder with mode 0755 becomes 040755.
        put32(h, quint32((e.dir ? 0040000 : 0100000) | e.mode));
        h += name;
        out += block(h) + e.data;
    }

    QByteArray end;
    end.append(char(EndArcHead));
    put16(end, SkipIfUnknown);
    put16(end, 7);
    out += block(end);
    return out;
}

bool Rar4Writer::write(const QString &path) const
{
    QFile f(path);
    const QByteArray b = bytes();
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b) == b.size();
}
