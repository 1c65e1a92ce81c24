#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class ZMultiLineEdit;

// Puts a long text into the edit without freezing the window: the first screenful at
// once, the rest in slices from the event loop. Filling the field costs far more than
// reading and decoding the file, so a 10 MB text is shown at once and arrives meanwhile.
// The changed mark is kept as it is while slices arrive; undo starts after the last one.
class TextFeeder : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype FirstSlice = 64 * 1024;
    static constexpr qsizetype Slice = 256 * 1024;

    explicit TextFeeder(ZMultiLineEdit *edit, QObject *parent = nullptr);

    // Replaces the text of the edit by text, cursor at the start, changed mark cleared.
    void start(QString text);
    // Appends all that is still missing, now. Anything that reads the edit's text calls it.
    void finish();
    bool busy() const { return m_timer.isActive(); }

signals:
    void finished();

private:
    void feedSlice();
    void append(qsizetype end);
    void done();
    qsizetype sliceEnd(qsizetype from, qsizetype length) const;

    ZMultiLineEdit *m_edit;
    QString m_text;
    qsizetype m_fed = 0;
    QTimer m_timer;
};
