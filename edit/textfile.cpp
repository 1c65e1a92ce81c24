#include "textfile.h"

#include "fs.h"
#include "safefile.h"

#include <QFile>
#include <QSysInfo>
#include <QTextCodec>
#include <cstring>
#include <utility>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");
const QByteArray LittleEndianMark("\xFF\xFE");
const QByteArray BigEndianMark("\xFE\xFF");

constexpr int Utf8Mib = 106;
constexpr int Utf16Mib = 1015;
constexpr int Utf16BigEndianMib = 1013;
constexpr int Utf16LittleEndianMib = 1014;

// The codec that reads and writes the text itself: UTF-16 in the file's byte order, the
// mark being part of the layout.
QTextCodec *bodyCodec(QTextCodec *codec, const TextFile::Layout &layout)
{
    if (codec->mibEnum() != Utf16Mib)
        return codec;
    return QTextCodec::codecForMib(layout.utf16BigEndian ? Utf16BigEndianMib
                                                         : Utf16LittleEndianMib);
}

// Characters the text field takes as a paragraph break, like a line feed.
bool breaksParagraph(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

// Removes from both the bytes they agree on; false when they differ.
bool agree(QByteArray &a, QByteArray &b)
{
    const qsizetype n = qMin(a.size(), b.size());
    if (std::memcmp(a.constData(), b.constData(), size_t(n)) != 0)
        return false;
    a.remove(0, n);
    b.remove(0, n);
    return true;
}

} // namespace

TextFile::Reader::Reader(QTextCodec *codec)
    : m_codec(codec), m_utf16(codec->mibEnum() == Utf16Mib), m_utf8(codec->mibEnum() == Utf8Mib)
{
}

TextFile::Reader::~Reader() = default;

QString TextFile::Reader::feed(QByteArrayView bytes)
{
    if (m_started)
        return normalise(decode(bytes));
    m_head.append(bytes);
    // The mark is known after two bytes of UTF-16, and as soon as the bytes of UTF-8 part
    // from the three of its mark.
    const bool known = m_utf16 ? m_head.size() >= 2
        : m_utf8               ? m_head.size() >= 3 || !Utf8Bom.startsWith(m_head)
                               : true;
    return known ? begin() : QString();
}

QString TextFile::Reader::begin()
{
    qsizetype skip = 0;
    if (m_utf16) {
        m_layout.utf16Mark
            = m_head.startsWith(LittleEndianMark) || m_head.startsWith(BigEndianMark);
        // Without a mark, the order of the host, as the codec reads it.
        m_layout.utf16BigEndian = m_layout.utf16Mark ? m_head.startsWith(BigEndianMark)
                                                     : QSysInfo::ByteOrder == QSysInfo::BigEndian;
        skip = m_layout.utf16Mark ? 2 : 0;
    } else if (m_utf8) {
        m_layout.utf8Bom = m_head.startsWith(Utf8Bom);
        skip = m_layout.utf8Bom ? Utf8Bom.size() : 0;
    }
    // The codec must not take a second mark for its own: that one is text.
    QTextCodec *body = bodyCodec(m_codec, m_layout);
    m_decoder.reset(body->makeDecoder(QTextCodec::IgnoreHeader));
    m_encoder.reset(body->makeEncoder(QTextCodec::IgnoreHeader));
    m_started = true;
    const QByteArray head = std::exchange(m_head, QByteArray());
    return normalise(decode(QByteArrayView(head).sliced(skip)));
}

QString TextFile::Reader::finish()
{
    // A file shorter than a mark is decided on what there is.
    const QString text = m_started ? QString() : begin();
    QString last = std::exchange(m_waiting, QString());
    if (m_exact) {
        m_again.append(m_encoder->fromUnicode(last));
        // Bytes the decoder still holds (a sequence cut off at the end) gave no character.
        m_exact = agree(m_read, m_again) && m_read.isEmpty() && m_again.isEmpty()
            && !m_encoder->hasFailure();
    }
    m_read.clear();
    m_again.clear();
    return text + normalise(std::move(last));
}

QString TextFile::Reader::decode(QByteArrayView bytes)
{
    if (m_exact)
        m_read.append(bytes);
    QString text = m_decoder->toUnicode(bytes.constData(), int(bytes.size()));
    if (!m_waiting.isEmpty())
        text.prepend(std::exchange(m_waiting, QString()));
    // A CR may begin a CR LF, a high surrogate a pair: both wait for what follows.
    if (!text.isEmpty() && (text.back() == QLatin1Char('\r') || text.back().isHighSurrogate())) {
        m_waiting = text.back();
        text.chop(1);
    }
    if (m_exact) {
        m_again.append(m_encoder->fromUnicode(text));
        compare();
    }
    return text;
}

void TextFile::Reader::compare()
{
    if (!agree(m_read, m_again) || m_encoder->hasFailure()) {
        m_exact = false;
        m_read.clear();
        m_again.clear();
    }
}

// The first line feed tells how the file's lines end; every other must end the same way.
void TextFile::Reader::lineFeed(bool afterCr)
{
    if (!m_layoutKnown) {
        m_layoutKnown = true;
        m_layout.crlf = afterCr;
    } else if (m_layout.crlf != afterCr) {
        m_exact = false;
    }
}

QString TextFile::Reader::normalise(QString text)
{
    qsizetype special = -1;
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = data[i];
        if (c == QLatin1Char('\r') || breaksParagraph(c)) {
            special = i;
            break;
        }
        if (c == QLatin1Char('\n'))
            lineFeed(false);
    }
    if (special < 0)
        return text;

    QString out;
    out.reserve(size);
    out.append(data, special);
    for (qsizetype i = special; i < size; ++i) {
        const QChar c = data[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < size && data[i + 1] == QLatin1Char('\n')) {
                lineFeed(true);
                ++i;
            } else {
                m_exact = false; // a lone CR
            }
            out.append(QLatin1Char('\n'));
        } else if (c == QLatin1Char('\n')) {
            lineFeed(false);
            out.append(c);
        } else if (breaksParagraph(c)) {
            m_exact = false;
            out.append(QLatin1Char('\n'));
        } else {
            out.append(c);
        }
    }
    return out;
}

TextFile::Writer::Writer(QTextCodec *codec, const Layout &layout) : m_layout(layout)
{
    QTextCodec *body = bodyCodec(codec, layout);
    m_encoder.reset(body->makeEncoder(QTextCodec::IgnoreHeader));
    m_check.reset(body->makeDecoder(QTextCodec::IgnoreHeader));
    if (codec->mibEnum() == Utf16Mib && layout.utf16Mark)
        m_bytes = layout.utf16BigEndian ? BigEndianMark : LittleEndianMark;
    else if (codec->mibEnum() == Utf8Mib && layout.utf8Bom)
        m_bytes = Utf8Bom;
}

TextFile::Writer::~Writer() = default;

void TextFile::Writer::append(QStringView text)
{
    if (!m_layout.crlf) {
        encode(text);
        return;
    }
    // Line by line, so that a long text is never copied whole.
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), from);
        if (lf < 0) {
            encode(text.sliced(from));
            return;
        }
        encode(text.sliced(from, lf - from));
        encode(u"\r\n");
        from = lf + 1;
    }
}

void TextFile::Writer::encode(QStringView text)
{
    if (text.isEmpty())
        return;
    QString piece = std::exchange(m_waiting, QString());
    piece.append(text);
    if (piece.back().isHighSurrogate()) {
        m_waiting = piece.back();
        piece.chop(1);
    }
    const QByteArray bytes = m_encoder->fromUnicode(piece);
    m_bytes.append(bytes);
    if (!m_lossless)
        return;
    if (m_encoder->hasFailure()) {
        m_lossless = false;
        return;
    }
    // A code that reads back as another character loses the character all the same.
    m_expected.append(piece);
    const QString back = m_check->toUnicode(bytes);
    if (!m_expected.startsWith(back)) {
        m_lossless = false;
        m_expected.clear();
        return;
    }
    m_expected.remove(0, back.size());
}

QByteArray TextFile::Writer::take()
{
    // A high surrogate without its pair is no character any encoding holds.
    if (!m_waiting.isEmpty()) {
        m_bytes.append(m_encoder->fromUnicode(std::exchange(m_waiting, QString())));
        m_lossless = false;
    }
    if (!m_expected.isEmpty())
        m_lossless = false;
    return std::exchange(m_bytes, QByteArray());
}

bool TextFile::read(const QString &path, QTextCodec *codec, Content *content)
{
    QFile file;
    if (!Fs::openRegularFile(file, path))
        return false;
    Reader reader(codec);
    Content result;
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        result.text.append(reader.feed(QByteArrayView(chunk.constData(), got)));
    }
    result.text.append(reader.finish());
    result.layout = reader.layout();
    result.lossless = reader.exact();
    *content = std::move(result);
    return true;
}

QByteArray TextFile::encode(const QString &text, QTextCodec *codec, const Layout &layout,
                            bool *lossless)
{
    Writer writer(codec, layout);
    writer.append(text);
    QByteArray bytes = writer.take();
    if (lossless)
        *lossless = writer.lossless();
    return bytes;
}

bool TextFile::write(const QString &path, const QByteArray &bytes, QString *error)
{
    // Every write, the flush and the sync are checked before the file is replaced: a full
    // card leaves the old file as it was (QSaveFile can report success over a short file).
    return SafeFile::write(path, bytes, SafeFile::Mode::CreateOrReplace, error);
}
