/*
 * Shows the progress of a long command and passes on the user's wish to stop it, without ending
 * anything itself. The owner feeds it through setLine, setElapsed and setPercent. Buttons, keys,
 * reject and close requests all meet in cancel, which emits cancelled until setStopping has set
 * m_stopping. After that the notice stays up, ignoring further requests, until its owner takes it
 * away.
 */
#include "busynotice.h"

#include "filename.h"
#include "res_icon_reader.h"
#include "settings.h"
#include "util_cst.h"
#include "zpushbutton.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
constexpr int Margin = 6;
constexpr int IconSize = 32;
// The width left for the texts beside the icon.
constexpr int TextWidth = BusyNotice::Width - 2 * Margin - IconSize - 6;
} // namespace

BusyNotice::BusyNotice(QWidget *parent) : ZBaseDialog(parent, "BusyNotice", true)
{
    setFixedWidth(Width);
    setStyleSheet(QStringLiteral("BusyNotice { border: 1px solid #1f3a5f; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Margin, Margin, Margin, 2);
    outer->setSpacing(4);

    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("BusyNotice_icon"));
    icon->setPixmap(RES_ICON_Reader().getIcon(QStringLiteral("Dialog_Waiting.gif"), IconSize));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    top->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto label = [this, texts](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        // Names are shown as they are: one that looks like HTML must not be read as markup.
        l->setTextFormat(Qt::PlainText);
        // 220 less two margins of 6, the icon's 32 and the gap of 6 leaves 170 pixels, fixed so
        // that a long text cannot widen the notice.
        l->setFixedWidth(TextWidth);
        texts->addWidget(l);
        return l;
    };
    m_what = label("BusyNotice_what");
    m_name = label("BusyNotice_name");
    m_elapsed = label("BusyNotice_elapsed");
    m_elapsed->setText(elapsedText(0));
    top->addLayout(texts, 1);
    outer->addLayout(top);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("BusyNotice_bar"));
    m_bar->setRange(0, 100);
    m_bar->setFormat(QStringLiteral("%p%"));
    m_bar->setTextVisible(true);
    m_bar->setFixedHeight(18);
    // The space stays taken when the bar is hidden, so the notice keeps its size.
    QSizePolicy keep = m_bar->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_bar->setSizePolicy(keep);
    m_bar->hide();
    outer->addWidget(m_bar);

    m_cst = new UTIL_CST(this, CN("Cancel"), QString(), QStringLiteral("CST_Back"));
    m_cst->getLeftBtn()->hide();
    connect(m_cst->getMidBtn(), &QPushButton::clicked, this, &BusyNotice::cancel);
    connect(m_cst->getRightBtn(), &QPushButton::clicked, this, &BusyNotice::cancel);
    outer->addWidget(m_cst);
    // The phone's middle and right soft-key keys press them (ZApplication).
    setSoftKeys(nullptr, m_cst->getMidBtn(), m_cst->getRightBtn());
    setFocusPolicy(Qt::StrongFocus);
    adjustSize();
}

void BusyNotice::setLine(const QString &what, const QString &name)
{
    m_what->setText(what);
    m_fullName = FileName::display(name);
    // A long name is shortened in its middle: its start and its extension stay readable.
    const QString shown = name.isEmpty()
        ? QString()
        : m_name->fontMetrics().elidedText(QLatin1Char('[') + m_fullName + QLatin1Char(']'),
                                           Qt::ElideMiddle, TextWidth);
    m_name->setText(shown);
    m_name->setToolTip(m_fullName);
}

// Part seconds are dropped. 3723000 ms is 3723 s: 3723 / 3600 = 1, 62 % 60 = 2 and 3723 % 60 = 3,
// giving 1:02:03.
QString BusyNotice::elapsedText(qint64 milliseconds)
{
    const qint64 s = milliseconds / 1000;
    if (s >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

void BusyNotice::setElapsed(qint64 milliseconds)
{
    const QString text = elapsedText(milliseconds);
    // Calls within the same second leave the label untouched.
    if (m_elapsed->text() != text)
        m_elapsed->setText(text);
}

void BusyNotice::setPercent(int percent)
{
    if (percent < 0) {
        m_bar->hide();
        return;
    }
    // QProgressBar ignores a value above its maximum, so an uncapped 105 would leave the old
    // figure standing.
    m_bar->setValue(std::min(percent, 100));
    m_bar->show();
}

int BusyNotice::percent() const
{
    // isVisible is also false while the notice itself is not shown, so -1 comes back then too.
    return m_bar->isVisible() ? m_bar->value() : -1;
}

void BusyNotice::setStopping()
{
    // Nothing here sets this back. The flag is needed besides the disabled buttons, because keys
    // and close requests reach cancel without them.
    m_stopping = true;
    m_cst->getMidBtn()->setText(CN("Stopping"));
    m_cst->setEnabled(false);
}

void BusyNotice::cancel()
{
    if (m_stopping)
        return;
    emit cancelled();
}

// The base reject is not called, since a dialog's own would hide the notice while the command
// still runs.
void BusyNotice::reject()
{
    cancel();
}

void BusyNotice::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Back:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key asks once; its repeats are still accepted, so they go no further.
        if (!e->isAutoRepeat())
            cancel();
        e->accept();
        return;
    default:
        ZBaseDialog::keyPressEvent(e);
    }
}

void BusyNotice::closeEvent(QCloseEvent *e)
{
    // Closed from outside (the window system): that asks for a stop; the notice itself
    // goes when the command has ended.
    e->ignore();
    cancel();
}
