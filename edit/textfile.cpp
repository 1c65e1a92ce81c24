#include "textfile.h"

#include <QFile>
#include <QSaveFile>
#include <QSysInfo>
#include <QTextCodec>
#include <utility>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");
const QByteArray LittleEndianBom("\xFF\xFE");
const QByteArray BigEndianBom("\xFE\xFF");

bool isUtf16(QTextCodec *codec)
{
    return codec->mibEnum() == 1015;
}

const QByteArray &hostBom()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? LittleEndianBom : BigEndianBom;
}

QByteArray encodeRaw(const QString &text, QTextCodec *codec, bool *clean)
{
    QTextCodec::ConverterState state;
    QByteArray bytes = codec->fromUnicode(text.constData(), text.size(), &state);
    if (clean)
        *clean = state.invalidChars == 0;
    return bytes;
}

// The UTF-16 code units of a file in the host's byte order, without the byte-order mark,
// as the codec writes them.
QByteArray utf16HostBody(const QByteArray &bytes)
{
    QByteArray body = bytes;
    bool swap = false; // without a mark the codec reads the host's order
    if (body.startsWith(LittleEndianBom) || body.startsWith(BigEndianBom)) {
        swap = !body.startsWith(hostBom());
        body.remove(0, 2);
    }
    if (swap) {
        for (qsizetype i = 0; i + 1 < body.size(); i += 2)
            std::swap(body[i], body[i + 1]);
    }
    return body;
}

} // namespace

bool TextFile::read(const QString &path, QTextCodec *codec, Content *content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    file.close();

    Content result;
    QByteArray body;
    if (isUtf16(codec)) {
        body = utf16HostBody(bytes);
    } else {
        result.layout.utf8Bom = codec->mibEnum() == 106 && bytes.startsWith(Utf8Bom);
        if (result.layout.utf8Bom)
            bytes.remove(0, Utf8Bom.size());
        body = bytes;
    }
    QTextCodec::ConverterState state;
    result.text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    // The decoders drop a cut-off sequence at the end and replace bad ones without always
    // counting them, so only encoding the text again tells whether the bytes survived.
    bool clean = false;
    result.lossless = state.invalidChars == 0 && state.remainingChars == 0
        && encodeRaw(result.text, codec, &clean) == body && clean;
    const qsizetype firstBreak = result.text.indexOf(QLatin1Char('\n'));
    result.layout.crlf = firstBreak > 0 && result.text.at(firstBreak - 1) == QLatin1Char('\r');
    *content = std::move(result);
    return true;
}

QByteArray TextFile::encode(const QString &text, QTextCodec *codec, const Layout &layout,
                            bool *lossless)
{
    QString laidOut = text;
    if (layout.crlf)
        laidOut.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    bool clean = false;
    QByteArray bytes = encodeRaw(laidOut, codec, &clean);
    // A character without a code is written as a substitute, and some have a code that
    // reads back as another character: both lose the character.
    if (lossless)
        *lossless = clean && codec->toUnicode(bytes) == laidOut;
    if (isUtf16(codec)) {
        if (!bytes.startsWith(LittleEndianBom) && !bytes.startsWith(BigEndianBom))
            bytes.prepend(hostBom());
    } else if (layout.utf8Bom && codec->mibEnum() == 106) {
        bytes.prepend(Utf8Bom);
    }
    return bytes;
}

bool TextFile::write(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile refuses a file the user may not write, although renaming over it would work.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
