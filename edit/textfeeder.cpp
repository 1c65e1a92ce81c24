/*
 * Fills the edit piece by piece: start() replaces its text with the first slice, then a
 * zero-interval timer has feedSlice() append the rest, unless finish() adds it in one go. m_fed
 * counts the characters already handed over, and the running timer is what makes busy() true. A
 * start() during a feed drops the earlier text without a finished() for it.
 */
#include "textfeeder.h"

#include "zmultilineedit.h"

#include <QTextCursor>
#include <QTextDocument>

TextFeeder::TextFeeder(ZMultiLineEdit *edit, QObject *parent) : QObject(parent), m_edit(edit)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &TextFeeder::feedSlice);
}

void TextFeeder::start(QString text)
{
    m_timer.stop();
    m_text = std::move(text);
    const qsizetype first = sliceEnd(0, FirstSlice);
    QTextDocument *doc = m_edit->document();
    doc->setUndoRedoEnabled(false);
    m_edit->setUpdatesEnabled(false);
    m_edit->setPlainText(first == m_text.size() ? m_text : m_text.left(first));
    m_edit->moveCursor(QTextCursor::Start);
    m_edit->setUpdatesEnabled(true);
    m_edit->setEdited(false);
    m_fed = first;
    if (m_fed < m_text.size())
        m_timer.start();
    else
        done();
}

void TextFeeder::finish()
{
    if (!busy())
        return;
    m_timer.stop();
    append(m_text.size());
    done();
}

void TextFeeder::feedSlice()
{
    append(sliceEnd(m_fed, Slice));
    if (m_fed >= m_text.size()) {
        m_timer.stop();
        done();
    }
}

void TextFeeder::append(qsizetype end)
{
    if (end <= m_fed)
        return;
    QTextDocument *doc = m_edit->document();
    // Inserting marks the document as modified, so the flag is saved first and put back: a slice
    // neither sets the mark nor clears one the user's typing has set.
    const bool edited = doc->isModified();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(m_text.mid(m_fed, end - m_fed));
    doc->setModified(edited);
    m_fed = end;
}

void TextFeeder::done()
{
    m_text.clear();
    m_text.squeeze();
    m_fed = 0;
    m_edit->document()->setUndoRedoEnabled(true);
    emit finished();
}

// Slices end after a line break where there is one, and never between CR and LF or
// inside a surrogate pair, so the pieces join to exactly the text.
qsizetype TextFeeder::sliceEnd(qsizetype from, qsizetype length) const
{
    qsizetype end = from + length;
    if (end >= m_text.size())
        return m_text.size();
    // Searches backwards from the slice's last character: from 0 with length 65536, a line feed at
    // 65000 gives an end of 65001.
    const qsizetype lineBreak = m_text.lastIndexOf(QLatin1Char('\n'), end - 1);
    if (lineBreak >= from)
        return lineBreak + 1;
    // With no line feed in the slice, its last character may be half of a pair; it then moves to
    // the next slice.
    const QChar last = m_text.at(end - 1);
    if (last.isHighSurrogate() || last == QLatin1Char('\r'))
        --end;
    return end;
}
