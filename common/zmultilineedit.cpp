/*
 * Edits plain text with an optional per-character filter, a single-line form and a password mode.
 * In password mode the real text lives in m_secret while the document holds only bullets, so
 * text() and setText() choose their source by m_echo, and refreshMask() must follow each change of
 * the secret. Typed keys, input-method commits and pasted text are all checked by filtered(); text
 * set by setText() is not. The document's modified flag serves as the edited state in both modes.
 */
#include "zmultilineedit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

namespace {
constexpr QChar bullet(0x2022);
}

ZMultiLineEdit::ZMultiLineEdit(QWidget *parent, bool, int lines, const char *name)
    : QPlainTextEdit(parent), m_lines(lines)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    if (isSingleLine()) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTabChangesFocus(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(sizeHint().height());
    }
}

QString ZMultiLineEdit::text() const
{
    if (m_echo == Password)
        return m_secret;
    // toPlainText() would turn no-break spaces into spaces and line separators into line
    // breaks; only the breaks between paragraphs are the text's own.
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

void ZMultiLineEdit::setText(const QString &text)
{
    if (m_echo == Password) {
        m_secret = text;
        refreshMask();
    } else {
        setPlainText(text);
        moveCursor(QTextCursor::End);
    }
}

void ZMultiLineEdit::clear()
{
    m_secret.clear();
    QPlainTextEdit::clear();
}

// The pattern is anchored so that it must match the whole character, not just part of it. Text
// already in the editor is not tested again.
void ZMultiLineEdit::setFilter(const QRegularExpression &re, bool enabled)
{
    // Each character is tested on its own against the whole class.
    m_filter = QRegularExpression(QRegularExpression::anchoredPattern(re.pattern()),
                                  re.patternOptions());
    m_filterOn = enabled;
}

bool ZMultiLineEdit::accepts(QChar c) const
{
    return accepts(QStringView(&c, 1));
}

bool ZMultiLineEdit::accepts(QStringView character) const
{
    return !m_filterOn || m_filter.match(character).hasMatch();
}

// One character at a time: a character beyond the basic plane (an emoji) is a pair of code
// units, tested and kept whole.
QString ZMultiLineEdit::filtered(const QString &s) const
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype n
            = s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate() ? 2 : 1;
        QStringView c = QStringView(s).mid(i, n);
        i += n;
        // Both Unicode separators count as a line break, so the filter sees them as a newline and
        // a single-line editor drops them.
        if (c.front() == QChar::ParagraphSeparator || c.front() == QChar::LineSeparator)
            c = u"\n";
        if (isSingleLine() && (c == u"\n" || c == u"\r"))
            continue;
        if (accepts(c))
            out += c;
    }
    return out;
}

void ZMultiLineEdit::setEchoMode(EchoMode mode)
{
    if (mode == m_echo)
        return;
    // Read before m_echo changes, because text() looks in the place the old mode uses; setText()
    // below then stores it where the new mode looks.
    const QString current = text();
    m_echo = mode;
    setInputMethodHints(mode == Password
                            ? Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                            : Qt::ImhNone);
    setText(current);
}

void ZMultiLineEdit::refreshMask()
{
    // setPlainText() resets the modified flag, so it is saved and restored. Callers that act on
    // user input set it to true afterwards.
    const bool wasModified = document()->isModified();
    setPlainText(QString(m_secret.size(), bullet));
    moveCursor(QTextCursor::End);
    document()->setModified(wasModified);
}

void ZMultiLineEdit::setEdited(bool edited)
{
    document()->setModified(edited);
}

bool ZMultiLineEdit::edited() const
{
    return document()->isModified();
}

void ZMultiLineEdit::setWordWrap(int mode)
{
    setLineWrapMode(mode == 0 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

int ZMultiLineEdit::wordWrap() const
{
    return lineWrapMode() == QPlainTextEdit::NoWrap ? 0 : 1;
}

void ZMultiLineEdit::setIndent(int pixels)
{
    m_indent = pixels;
    setViewportMargins(pixels, 0, 0, 0);
}

void ZMultiLineEdit::keyPressEvent(QKeyEvent *e)
{
    const bool isReturn = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (isReturn && (isSingleLine() || !accepts(QLatin1Char('\n')))) {
        e->ignore(); // lets a dialog take Return for its default button
        return;
    }
    if (isReturn && (e->modifiers() & Qt::ShiftModifier)) {
        // Shift+Return would insert a line separator; the text knows only line breaks.
        insertPlainText(QStringLiteral("\n"));
        e->accept();
        return;
    }
    // The key event's own text for Return is a carriage return, while the filter and the document
    // work with a newline.
    const QString typed = isReturn ? QStringLiteral("\n") : e->text();
    // Whole code points are judged, since the halves of a surrogate pair are not printable by
    // themselves.
    const QList<uint> codes = typed.toUcs4();
    const bool printable = !codes.isEmpty() && std::all_of(codes.begin(), codes.end(), [](uint c) {
        return QChar::isPrint(char32_t(c)) || c == '\n' || c == '\t';
    });
    if (m_echo == Password) {
        // Keys are handled here and not by the base class, which would edit the bullets and leave
        // m_secret behind. Typed text goes to the end of the secret, and Backspace takes from its
        // end.
        if (e->key() == Qt::Key_Backspace) {
            m_secret.chop(1);
            refreshMask();
            document()->setModified(true);
        } else if (printable) {
            insertTyped(typed);
        } else {
            e->ignore();
            return;
        }
        e->accept();
        return;
    }
    // Whatever the modifiers, a character that would be inserted must pass the filter.
    if (printable && filtered(typed) != typed) {
        // Accepted without inserting, so a rejected character does not travel on to the parent
        // widget.
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void ZMultiLineEdit::inputMethodEvent(QInputMethodEvent *e)
{
    // The phone's text input commits through the input method: the same filter, and in
    // password mode the same hidden text, as for typed keys.
    if (e->commitString().isEmpty() && e->preeditString().isEmpty()) {
        // An event with neither text changes no characters but can end a composition, so the base
        // class needs to see it.
        QPlainTextEdit::inputMethodEvent(e);
        return;
    }
    const QString commit = e->commitString();
    if (m_echo == Password) {
        insertTyped(commit);
        e->accept();
        return;
    }
    if (filtered(commit) == commit && e->preeditString().isEmpty()) {
        QPlainTextEdit::inputMethodEvent(e);
        return;
    }
    // Reached when the filter rejects part of the commit or a composition is under way; the
    // composition is not displayed. With a digits-only filter, a commit of "1a2" inserts "12".
    insertPlainText(filtered(commit));
    e->accept();
}

void ZMultiLineEdit::insertTyped(const QString &text)
{
    const QString kept = filtered(text);
    if (kept.isEmpty())
        return;
    if (m_echo == Password) {
        m_secret += kept;
        refreshMask();
        document()->setModified(true);
    } else {
        insertPlainText(kept);
    }
}

bool ZMultiLineEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void ZMultiLineEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    // Pasted and dropped text takes the same path as typed text: with no filter on, "a\nb" becomes
    // "ab" in a single-line editor.
    insertTyped(source->text());
}

QSize ZMultiLineEdit::sizeHint() const
{
    if (!isSingleLine())
        return QPlainTextEdit::sizeHint();
    // One line plus the document margin and the frame, each counted above and below, and 2 spare
    // pixels: spacing 14, margin 4 and frame 1 give 14 + 8 + 2 + 2 = 26.
    const int h = fontMetrics().lineSpacing() + 2 * int(document()->documentMargin())
        + 2 * frameWidth() + 2;
    return QSize(QPlainTextEdit::sizeHint().width(), h);
}
