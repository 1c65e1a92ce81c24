#pragma once

#include <QPlainTextEdit>
#include <QRegularExpression>

// Text entry. With lines == 1 it is a one-line field: no wrapping, Return is not taken.
// setFilter limits the accepted characters: each typed or pasted character must match the
// character class on its own, the others are refused. In password echo mode the field
// shows one bullet per character and text() returns what was typed.
class ZMultiLineEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    enum EchoMode { Normal, Password };

    explicit ZMultiLineEdit(QWidget *parent = nullptr, bool editorMode = false, int lines = 1,
                            const char *name = nullptr);

    QString text() const;
    void setText(const QString &text);
    void clear();

    void setFilter(const QRegularExpression &re, bool enabled);
    bool accepts(QChar c) const;
    bool accepts(QStringView character) const; // one character, also beyond the basic plane
    void setEchoMode(EchoMode mode);
    EchoMode echoMode() const { return m_echo; }

    void setEdited(bool edited);
    bool edited() const;
    void setWordWrap(int mode); // 0 = no wrapping, anything else = wrap at the widget width
    int wordWrap() const;
    void setIndent(int pixels); // left indent of the text, for a label placed over it
    int indent() const { return m_indent; }
    bool isSingleLine() const { return m_lines == 1; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    QSize sizeHint() const override;

private:
    QString filtered(const QString &s) const;
    void insertTyped(const QString &text); // filtered; into the hidden text in password mode
    void refreshMask();

    QRegularExpression m_filter;
    bool m_filterOn = false;
    EchoMode m_echo = Normal;
    QString m_secret;
    int m_lines;
    int m_indent = 0;
};
