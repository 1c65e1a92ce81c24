/*
 * Lays out a phone window as one column: a title label at index 0, a content slot at index 1 and
 * the soft-key bar appended after them. The constructors share build(), which fills the slot with
 * a stretch until setContentWidget() puts a widget there. ZApplication sends raw keys to
 * qwsEvent() and finds the buttons to press through softKey().
 */
#include "zmainwidget.h"

#include "qwsevent.h"
#include "util_cst.h"
#include "zpushbutton.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int screenWidth = 240;
constexpr int screenHeight = 320;
constexpr int titleHeight = 20;
} // namespace

ZMainWidget::ZMainWidget(const QString &title, bool, QWidget *parent, const char *name,
                         Qt::WindowFlags f)
    : QWidget(parent, f | Qt::Window | Qt::FramelessWindowHint)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    build(title, true);
}

ZMainWidget::ZMainWidget(bool, QWidget *parent, const char *name, Qt::WindowFlags f)
    : QWidget(parent, f | Qt::Window | Qt::FramelessWindowHint)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    build(QString(), true);
}

ZMainWidget::ZMainWidget(QWidget *parent, const char *name, Qt::WindowFlags f)
    : QWidget(parent, f | Qt::Window | Qt::FramelessWindowHint)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    build(QString(), false);
}

void ZMainWidget::build(const QString &title, bool withTitle)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("ZMainWidget_title"));
    m_title->setFixedHeight(titleHeight);
    m_title->setContentsMargins(4, 0, 4, 0);
    m_title->setAutoFillBackground(true);
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x3a, 0x5f));
    pal.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(pal);
    // A window without a title hides the label but keeps it in the layout, so the content slot
    // stays at index 1.
    m_title->setVisible(withTitle);
    m_layout->addWidget(m_title);
    m_layout->addStretch(1);

    setGeometry(normalGeometry());
}

void ZMainWidget::setContentWidget(QWidget *w)
{
    if (m_content == w)
        return;
    // The slot between title bar and soft-key bar: index 1, either the stretch or the widget.
    QLayoutItem *old = m_layout->takeAt(1);
    if (old && !old->widget())
        delete old;
    if (m_content && m_content != w)
        m_content->hide();
    m_content = w;
    if (w) {
        if (w->parentWidget() != this)
            w->setParent(this);
        // Stretch factor 1 gives the content the height that the title and the soft-key bar leave
        // over.
        m_layout->insertWidget(1, w, 1);
        w->show();
    } else {
        m_layout->insertStretch(1, 1);
    }
}

void ZMainWidget::setCSTWidget(QWidget *cst)
{
    if (m_cst == cst)
        return;
    // The former bar is only taken out of the layout and hidden; it is not deleted here.
    if (m_cst) {
        m_layout->removeWidget(m_cst);
        m_cst->hide();
    }
    m_cst = cst;
    if (cst) {
        if (cst->parentWidget() != this)
            cst->setParent(this);
        m_layout->addWidget(cst);
        // setParent() hides a widget, so it has to be shown again.
        cst->show();
    }
}

QPushButton *ZMainWidget::softKey(SoftKey which) const
{
    // Only a UTIL_CST has soft-key buttons; with another widget as the bar, or none, the result is
    // null.
    auto *cst = qobject_cast<UTIL_CST *>(m_cst);
    if (!cst)
        return nullptr;
    switch (which) {
    case SoftKey::Left:
        return cst->getLeftBtn();
    case SoftKey::Middle:
        return cst->getMidBtn();
    case SoftKey::Right:
        return cst->getRightBtn();
    default:
        return nullptr;
    }
}

bool ZMainWidget::qwsEvent(QWSEvent *)
{
    return false;
}

QRect ZMainWidget::normalGeometry()
{
    const int h = UTIL_PushButton::defaultHeight();
    // Top and height always add up to the screen height: with a button height of 21 the window
    // starts at 30 and is 290 high, ending at 320.
    return QRect(0, h + 9, screenWidth, screenHeight - 9 - h);
}

QRect ZMainWidget::fullScreenGeometry()
{
    return QRect(0, 0, screenWidth, screenHeight);
}
