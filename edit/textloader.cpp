#include "textloader.h"

#include "fs.h"
#include "zmultilineedit.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
constexpr QChar Separator = QChar::LineSeparator;
}

TextLoader::TextLoader(ZMultiLineEdit *edit, QObject *parent) : QObject(parent), m_edit(edit)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &TextLoader::feedSlice);
}

TextLoader::~TextLoader() = default;

bool TextLoader::start(const QString &path, QTextCodec *codec)
{
    auto file = std::make_unique<QFile>();
    if (!Fs::openRegularFile(*file, path))
        return false;
    m_timer.stop();
    m_file = std::move(file);
    m_codec = codec;
    m_joined = true;
    begin();
    return true;
}

// Reads the file from its start; the first part replaces the field's text.
void TextLoader::begin()
{
    m_reader = std::make_unique<TextFile::Reader>(m_codec);
    m_paragraphChars = 0;
    m_lostSeparators = false;
    m_readWhole = true;
    QString first;
    const bool more = readPiece(FirstBytes, &first);
    if (first.contains(Separator))
        m_joined = false;
    QTextDocument *doc = m_edit->document();
    doc->setUndoRedoEnabled(false);
    m_edit->setUpdatesEnabled(false);
    m_edit->setPlainText(joined(std::move(first)));
    m_edit->moveCursor(QTextCursor::Start);
    m_edit->setUpdatesEnabled(true);
    m_edit->setEdited(false);
    if (more)
        m_timer.start();
    else
        done();
}

// Appends the next piece of text to *text; false when the file has ended (or failed).
bool TextLoader::readPiece(qint64 size, QString *text)
{
    QByteArray bytes(size, Qt::Uninitialized);
    const qint64 got = m_file->read(bytes.data(), size);
    if (got < 0) {
        m_readWhole = false;
        return false;
    }
    text->append(m_reader->feed(QByteArrayView(bytes.constData(), got)));
    if (got > 0)
        return true;
    text->append(m_reader->finish());
    return false;
}

void TextLoader::feedSlice()
{
    QString text;
    const bool more = readPiece(SliceBytes, &text);
    if (m_joined && text.contains(Separator)) {
        // The line separators in the field so far stand for line feeds; the file's own
        // cannot join them. Read it again a paragraph to a line, unless the user has begun
        // to type: then its separators become line breaks, and saving will ask.
        if (!m_edit->edited()) {
            m_joined = false;
            m_file->seek(0);
            begin();
            return;
        }
        text.replace(Separator, QLatin1Char('\n'));
        m_lostSeparators = true;
    }
    append(joined(std::move(text)));
    if (!more)
        done();
}

// Line feeds become line separators, except where a paragraph has grown to BlockChars.
QString TextLoader::joined(QString text)
{
    if (!m_joined)
        return text;
    QChar *data = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != QLatin1Char('\n')) {
            ++m_paragraphChars;
        } else if (m_paragraphChars < BlockChars) {
            data[i] = Separator;
            ++m_paragraphChars;
        } else {
            m_paragraphChars = 0;
        }
    }
    return text;
}

void TextLoader::append(const QString &text)
{
    if (text.isEmpty())
        return;
    QTextDocument *doc = m_edit->document();
    const bool edited = doc->isModified();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    doc->setModified(edited);
}

void TextLoader::finish()
{
    while (busy())
        feedSlice();
}

void TextLoader::done()
{
    m_timer.stop();
    m_file.reset();
    m_layout = m_reader->layout();
    m_exact = m_reader->exact() && !m_lostSeparators && m_readWhole;
    m_reader.reset();
    m_edit->document()->setUndoRedoEnabled(true);
    emit finished();
}

void TextLoader::writeTo(TextFile::Writer &writer)
{
    finish();
    const QTextDocument *doc = m_edit->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block != doc->begin())
            writer.append(u"\n");
        QString text = block.text();
        if (m_joined)
            text.replace(Separator, QLatin1Char('\n'));
        writer.append(text);
    }
}
