#pragma once

#include "textfile.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QFile;
class QTextCodec;
class ZMultiLineEdit;

// Reads the edited file into the text field without freezing the window: the first part at
// once, the rest in slices from the event loop, each read, decoded and appended in a few
// milliseconds, so that the first screen of a file of any size shows at once.
//
// The field's document spends about 140 bytes on every paragraph, more than a line of text
// itself takes. So lines are joined into paragraphs of about BlockChars characters by line
// separators (U+2028), which the field shows as line breaks; writeTo() turns them back into
// line feeds. A file that holds line separators of its own is read a paragraph to a line.
//
// The changed mark is kept as it is while slices arrive; undo starts after the last one.
class TextLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 FirstBytes = 16 * 1024; // many screens of text
    static constexpr qint64 SliceBytes = 256 * 1024;
    static constexpr qsizetype BlockChars = 1024;

    explicit TextLoader(ZMultiLineEdit *edit, QObject *parent = nullptr);
    ~TextLoader() override;

    // Opens the regular file at path and replaces the field's text by the file's first part,
    // cursor at the start, changed mark cleared; the rest follows. False, and the field and
    // a load still running are left alone, when path names no regular file we may read.
    bool start(const QString &path, QTextCodec *codec);
    // Reads all that is still missing, now. Anything that needs the whole text calls it.
    void finish();
    bool busy() const { return bool(m_file); }

    // Of the last load, once it is over: whether the whole file was read (a read error
    // stops it half-way), how it was laid out, and whether writing the field's text back
    // unchanged gives exactly the file's bytes.
    bool readWhole() const { return m_readWhole; }
    const TextFile::Layout &layout() const { return m_layout; }
    bool exact() const { return m_exact; }

    // Hands the field's whole text to writer, line breaks as line feeds.
    void writeTo(TextFile::Writer &writer);

signals:
    // The last load is over: the whole text is in the field, or a read failed.
    void finished();

private:
    void begin();
    void feedSlice();
    bool readPiece(qint64 size, QString *text);
    QString joined(QString text);
    void append(const QString &text);
    void done();

    ZMultiLineEdit *m_edit;
    QTextCodec *m_codec = nullptr;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<TextFile::Reader> m_reader;
    bool m_joined = true; // line feeds between lines of a paragraph are line separators
    qsizetype m_paragraphChars = 0;
    bool m_lostSeparators = false; // the file's own separators became line breaks
    bool m_readWhole = true;
    TextFile::Layout m_layout;
    bool m_exact = true;
    QTimer m_timer;
};
