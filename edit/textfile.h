#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <memory>

class QTextCodec;
class QTextDecoder;
class QTextEncoder;

// Reading and writing the edited file in one of the editor's encodings, free of widgets.
//
// The editor's text knows one line break, "\n". A file's bytes are decoded into that text
// (CR LF, a lone CR and the characters the text field takes as paragraph breaks, U+2029,
// U+FDD0 and U+FDD1, all become "\n"), and whether writing the text back gives exactly the
// bytes read is worked out on the bytes: the decoded characters are encoded again and
// compared with what was read, and the line breaks and marks with the layout written back.
class TextFile {
public:
    // How the file was laid out, so that writing it back changes only what was edited.
    struct Layout {
        bool crlf = false; // lines end with CR LF
        bool utf8Bom = false; // a UTF-8 file begins with a byte-order mark
        // UTF-16: the byte order and whether the file begins with a mark. A text that was
        // not read as UTF-16 is written the codec's way: little-endian with a mark.
        bool utf16BigEndian = false;
        bool utf16Mark = true;
    };

    struct Content {
        QString text;
        Layout layout;
        // Writing text back in the same encoding gives exactly the file's bytes.
        bool lossless = true;
    };

    // Decodes a file piece by piece into the editor's text.
    class Reader {
    public:
        explicit Reader(QTextCodec *codec);
        ~Reader();
        Reader(const Reader &) = delete;
        Reader &operator=(const Reader &) = delete;

        // The text of the next bytes. A character may wait for the bytes after it (a CR
        // that may start a CR LF, half of a pair or of a multi-byte sequence).
        QString feed(QByteArrayView bytes);
        // The text that was still waiting; after it layout() and exact() are final.
        QString finish();

        const Layout &layout() const { return m_layout; }
        // So far (after finish(): in all), writing the text back gives the bytes read.
        bool exact() const { return m_exact; }

    private:
        QString begin();
        QString decode(QByteArrayView bytes);
        QString normalise(QString text);
        void lineFeed(bool afterCr);
        void compare();

        QTextCodec *m_codec;
        bool m_utf16 = false;
        bool m_utf8 = false;
        QByteArray m_head; // the first bytes, until the mark is known
        bool m_started = false;
        std::unique_ptr<QTextDecoder> m_decoder;
        std::unique_ptr<QTextEncoder> m_encoder;
        QString m_waiting; // decoded, not yet handed out
        QByteArray m_read; // bytes read whose encoding again has not been compared yet
        QByteArray m_again; // the decoded characters encoded again, not yet compared
        Layout m_layout;
        bool m_layoutKnown = false; // set at the first line feed
        bool m_exact = true;
    };

    // Encodes the editor's text piece by piece, laid out as given.
    class Writer {
    public:
        Writer(QTextCodec *codec, const Layout &layout);
        ~Writer();
        Writer(const Writer &) = delete;
        Writer &operator=(const Writer &) = delete;

        void append(QStringView text);
        // All bytes, with the mark the layout asks for; the writer is then used up.
        QByteArray take();
        // Every character appended so far survives the encoding: a character without a
        // code becomes a substitute, and some have a code that reads back as another.
        bool lossless() const { return m_lossless; }

    private:
        void encode(QStringView text);

        Layout m_layout;
        std::unique_ptr<QTextEncoder> m_encoder;
        std::unique_ptr<QTextDecoder> m_check;
        QString m_waiting; // a high surrogate waiting for its pair
        QString m_expected; // characters encoded whose reading back is not yet compared
        QByteArray m_bytes;
        bool m_lossless = true;
    };

    // Reads the regular file at path whole; false when it cannot be opened or read.
    static bool read(const QString &path, QTextCodec *codec, Content *content);

    // The bytes of text in codec, laid out as given.
    static QByteArray encode(const QString &text, QTextCodec *codec, const Layout &layout,
                             bool *lossless = nullptr);

    // Writes bytes through a temporary file in the same folder renamed over path (a new
    // file is created), keeping the old file's permissions. A file the user may not write is
    // refused, as is a failure at any step (a full card), and then the old file is left
    // exactly as it was. path keeps its bytes (FileName).
    static bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);
};
