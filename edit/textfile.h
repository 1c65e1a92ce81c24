#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// Reading and writing the edited file in one of the editor's encodings, free of widgets.
// A write replaces the file whole or not at all.
class TextFile {
public:
    // How the file was laid out, so that writing it back changes only what was edited.
    struct Layout {
        bool crlf = false; // lines ended with CR LF
        bool utf8Bom = false; // a UTF-8 file began with a byte-order mark
    };
    struct Content {
        QString text;
        Layout layout;
        // Writing text back in the same encoding gives the file's bytes again. False when
        // decoding dropped or replaced bytes (a file read in the wrong encoding).
        bool lossless = true;
    };

    // Reads and decodes the whole file; false when it cannot be opened or read.
    static bool read(const QString &path, QTextCodec *codec, Content *content);

    // The bytes of text in codec, laid out as given. lossless tells whether every character
    // of text survives the encoding. UTF-16 always gets a byte-order mark.
    static QByteArray encode(const QString &text, QTextCodec *codec, const Layout &layout,
                             bool *lossless = nullptr);

    // Writes bytes through a temporary file in the same folder renamed over path, keeping
    // the old file's permissions. A file the user may not write is refused, as is a failure
    // at any step, and then the old file is left exactly as it was.
    static bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);
};
