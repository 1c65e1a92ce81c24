#include "zmessagebox.h"

#include "filename.h"
#include "modalseam.h"
#include "res_icon_reader.h"
#include "zbasedialog.h"
#include "zpushbutton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int boxWidth = 220;

// Plain text wrapped at word boundaries, and inside a word too long for one line (a path
// or a file name), so that no part of a message is cut off at the box's edge.
class MessageText : public QLabel {
public:
    MessageText(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return int(layoutFor(w)->size().height()) + 1; }
    QSize sizeHint() const override
    {
        const int w = std::max(minimumWidth(), 120);
        return QSize(w, heightForWidth(w));
    }
    QSize minimumSizeHint() const override { return QSize(minimumWidth(), fontMetrics().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        layoutFor(width())->drawContents(&p);
    }

private:
    QTextDocument *layoutFor(int w) const
    {
        if (!m_doc) {
            m_doc = new QTextDocument(const_cast<MessageText *>(this));
            m_doc->setDefaultFont(font());
            m_doc->setDocumentMargin(0);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            m_doc->setDefaultTextOption(option);
            m_doc->setPlainText(text());
        }
        m_doc->setTextWidth(w);
        return m_doc;
    }
    mutable QTextDocument *m_doc = nullptr;
};

// Icon and text side by side, the buttons in a row below; sized for the phone screen.
ZBaseDialog *makeBox(QWidget *parent, const QPixmap &icon, const QString &text,
                     Qt::TextFormat format = Qt::PlainText)
{
    auto *box = new ZBaseDialog(parent, "ZMessageBox");
    auto *outer = new QVBoxLayout(box);
    outer->setContentsMargins(6, 6, 6, 6);
    auto *top = new QHBoxLayout;
    auto *iconLabel = new QLabel(box);
    iconLabel->setObjectName(QStringLiteral("ZMessageBox_icon"));
    iconLabel->setPixmap(icon);
    iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    top->addWidget(iconLabel);
    // Formatted only when the caller asks: a text that holds a file name is never markup.
    QLabel *textLabel = nullptr;
    if (format == Qt::RichText) {
        textLabel = new QLabel(text, box);
        textLabel->setWordWrap(true);
        textLabel->setTextFormat(Qt::RichText);
    } else {
        textLabel = new MessageText(text, box);
    }
    textLabel->setObjectName(QStringLiteral("ZMessageBox_text"));
    textLabel->setMinimumWidth(boxWidth - icon.width() - 24);
    top->addWidget(textLabel, 1);
    outer->addLayout(top);
    box->setStyleSheet(QStringLiteral("ZBaseDialog { border: 1px solid #1f3a5f; }"));
    return box;
}

// The joystick on a box's buttons: Left and Right move the focus to the neighbouring button
// (no further than the first or the last), the centre key, Return and Enter press the one
// that has the focus.
class ButtonKeys : public QObject {
public:
    ButtonKeys(QList<ZPushButton *> buttons, QObject *parent)
        : QObject(parent), m_buttons(std::move(buttons))
    {
        for (ZPushButton *b : m_buttons)
            b->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const qsizetype at = m_buttons.indexOf(static_cast<ZPushButton *>(watched));
        if (at < 0)
            return false;
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const qsizetype to = key->key() == Qt::Key_Left ? at - 1 : at + 1;
            if (to >= 0 && to < m_buttons.size())
                focusOn(m_buttons.at(to));
            return true;
        }
        case Qt::Key_Select:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!key->isAutoRepeat())
                m_buttons.at(at)->click();
            return true;
        default:
            return false;
        }
    }

private:
    void focusOn(ZPushButton *b)
    {
        b->setFocus(Qt::TabFocusReason);
        b->setDefault(true);
    }

    QList<ZPushButton *> m_buttons;
};

// The button that starts with the focus: the one numbered defaultButton, or for a box with
// fewer buttons the last one before it (a one-button notice keeps its only button).
int startingButton(const QString (&texts)[3], int defaultButton)
{
    int chosen = -1;
    for (int i = 0; i < 3; ++i) {
        if (!texts[i].isNull() && (chosen < 0 || i <= defaultButton))
            chosen = i;
    }
    return chosen;
}

void fitOnScreen(QWidget *box)
{
    box->adjustSize();
    // A wrapped text needs the height it takes at the box's own width.
    QLayout *l = box->layout();
    const int height
        = l->hasHeightForWidth() ? l->totalHeightForWidth(boxWidth) : box->sizeHint().height();
    box->resize(boxWidth, std::min(height, 300));
}

} // namespace

int ZMessageBox::information(QWidget *parent, const QPixmap &icon, const QString &text,
                             const QString &button0, const QString &button1, const QString &button2,
                             int defaultButton, const QString &iconName, Qt::TextFormat format)
{
    ModalRequest req {QStringLiteral("message"), text, iconName, {}, {}};
    // A file name in the text may hold bytes that are not UTF-8 (FileName).
    const QString shown = FileName::display(text);
    const QString texts[3] = {button0, button1, button2};
    for (const QString &t : texts)
        if (!t.isNull())
            req.buttons << t;
    const int starting = startingButton(texts, defaultButton);
    req.defaultButton = starting;
    if (auto answer = ModalSeam::ask(req))
        return answer->button;

    ZBaseDialog *box = makeBox(parent, icon, shown, format);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    int result = -1;
    ZPushButton *focused = nullptr;
    QList<ZPushButton *> buttons;
    for (int i = 0; i < 3; ++i) {
        if (texts[i].isNull())
            continue;
        auto *b = new ZPushButton(texts[i], box);
        b->setObjectName(QStringLiteral("ZMessageBox_button%1").arg(i));
        b->setAutoDefault(true);
        // Three buttons of the style's 80-pixel minimum would not fit the box: they share it.
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(texts[i]) + 8);
        QObject::connect(b, &QPushButton::clicked, box, [box, &result, i] {
            result = i;
            box->accept();
        });
        row->addWidget(b);
        buttons << b;
        if (i == starting)
            focused = b;
    }
    row->addStretch(1);
    static_cast<QVBoxLayout *>(box->layout())->addLayout(row);
    new ButtonKeys(buttons, box);
    fitOnScreen(box);
    if (focused) {
        focused->setDefault(true);
        focused->setFocus();
    }
    box->exec();
    delete box;
    return result;
}

int ZMessageBox::information(QWidget *parent, const QString &iconName, const QString &text,
                             const QString &button0, const QString &button1, const QString &button2,
                             int defaultButton, Qt::TextFormat format)
{
    RES_ICON_Reader reader;
    return information(parent, reader.getIcon(iconName), text, button0, button1, button2,
                       defaultButton, iconName, format);
}

void ZMessageBox::timerMessage(QWidget *parent, const QString &iconName, const QString &text,
                               int seconds, int)
{
    if (ModalSeam::ask({QStringLiteral("timer"), text, iconName, {}, {}}))
        return;
    RES_ICON_Reader reader;
    ZBaseDialog *box = makeBox(parent, reader.getIcon(iconName), text);
    fitOnScreen(box);
    QTimer::singleShot(std::max(1, seconds) * 1000, box, &QDialog::accept);
    box->exec();
    delete box;
}
