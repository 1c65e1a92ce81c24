/*
 * Keeps pointers to its rows in a vector and owns them: a row adds itself when constructed and
 * takes itself out when deleted, and clear() deletes the rest. Nothing is stored about a row's
 * position; painting and hit testing derive it from the row number, the uniform height and the
 * scroll bar's value. Taps and keys move the current row through setCurrentItem(), which repaints,
 * scrolls and signals. Appending only marks the scroll range as outdated, so code that scrolls
 * must call syncScrollBar() first.
 */
#include "util_listbox.h"

#include "qwsevent.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

UTIL_ListBoxItem::UTIL_ListBoxItem(UTIL_ListBox *listBox, const QString &text, bool)
    : m_listBox(listBox), m_text(text)
{
    // Runs before a derived row's own constructor, so append() may only store the pointer and must
    // not use the row.
    if (listBox)
        listBox->append(this);
}

UTIL_ListBoxItem::~UTIL_ListBoxItem()
{
    // While clear() walks the vector, a row must not erase itself from it, as that would
    // invalidate the loop's iterator.
    if (m_listBox && !m_listBox->m_clearing) {
        auto &items = m_listBox->m_items;
        auto it = std::find(items.begin(), items.end(), this);
        if (it != items.end()) {
            const int row = int(it - items.begin());
            items.erase(it);
            // Keeps the same row current when an earlier one goes: with current 3 of 5, deleting
            // row 1 makes it 2. If the current row itself goes, its successor takes over, or the
            // new last row, or -1 when none is left. No signal is emitted.
            if (m_listBox->m_current >= m_listBox->count())
                m_listBox->m_current = m_listBox->count() - 1;
            else if (m_listBox->m_current > row)
                --m_listBox->m_current;
            m_listBox->updateScrollBar();
            m_listBox->viewport()->update();
        }
    }
}

UTIL_ListBox::UTIL_ListBox(const QString &styleName, QWidget *parent, Qt::WindowFlags)
    : QAbstractScrollArea(parent)
{
    setObjectName(styleName);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    // The phone's list rows: room for a 16-pixel icon and one line of text, baseline at 19.
    m_rowHeight = std::max(24, fontMetrics().height() + 6);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
}

UTIL_ListBox::~UTIL_ListBox()
{
    // The rows are deleted here, while the members their destructors read still exist.
    clear();
}

UTIL_ListBoxItem *UTIL_ListBox::item(int row) const
{
    return row >= 0 && row < count() ? m_items[size_t(row)] : nullptr;
}

int UTIL_ListBox::index(const UTIL_ListBoxItem *item) const
{
    // A linear search; null or a row of another list gives -1, which setCurrentItem() takes as no
    // current row.
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

void UTIL_ListBox::append(UTIL_ListBoxItem *item)
{
    m_items.push_back(item);
    // A long listing appends row after row: fix the scroll range once, afterwards.
    if (!m_rangePending) {
        m_rangePending = true;
        QMetaObject::invokeMethod(
            this, [this] { syncScrollBar(); }, Qt::QueuedConnection);
    }
}

void UTIL_ListBox::syncScrollBar()
{
    // Whoever updates the range first clears the flag, so a queued call that comes later has
    // nothing to do.
    if (!m_rangePending)
        return;
    m_rangePending = false;
    updateScrollBar();
    viewport()->update();
}

void UTIL_ListBox::clear()
{
    // Until m_items is emptied below, it holds pointers to deleted rows; the flag keeps the row
    // destructors away from it.
    m_clearing = true;
    for (UTIL_ListBoxItem *i : m_items)
        delete i;
    m_clearing = false;
    m_items.clear();
    m_current = -1;
    m_pressed = -1;
    verticalScrollBar()->setValue(0);
    updateScrollBar();
    viewport()->update();
}

void UTIL_ListBox::setCurrentItem(int row)
{
    // -1 is accepted and removes the highlight.
    if (row < -1 || row >= count())
        return;
    if (row == m_current)
        return;
    const int old = m_current;
    m_current = row;
    // Both rows need repainting, the old one to lose its highlight; updateItem() ignores -1.
    updateItem(old);
    updateItem(row);
    ensureCurrentVisible();
    emit currentChanged(item(row));
    if (row >= 0)
        emit highlighted(row);
}

void UTIL_ListBox::ensureCurrentVisible()
{
    if (m_current < 0)
        return;
    // With an outdated range the scroll bar would clamp the new value, and a row just appended
    // could not be reached.
    syncScrollBar();
    QScrollBar *sb = verticalScrollBar();
    // Scrolls no further than needed: with 24-pixel rows and a 100-pixel viewport at value 0, row
    // 5 spans 120 to 144, so the value becomes 44.
    const int top = m_current * m_rowHeight;
    const int bottom = top + m_rowHeight;
    if (top < sb->value())
        sb->setValue(top);
    else if (bottom > sb->value() + viewport()->height())
        sb->setValue(bottom - viewport()->height());
}

int UTIL_ListBox::topItem() const
{
    return verticalScrollBar()->value() / m_rowHeight;
}

void UTIL_ListBox::setTopItem(int row)
{
    syncScrollBar();
    // The scroll bar clamps the value, so a row on the last screen may end up below the top.
    verticalScrollBar()->setValue(std::max(0, row) * m_rowHeight);
}

int UTIL_ListBox::numItemsVisible() const
{
    // The extra row stands for one cut off at the edge: 100 pixels of 24-pixel rows give 4 + 1 =
    // 5.
    return viewport()->height() / m_rowHeight + 1;
}

int UTIL_ListBox::rowAt(int y) const
{
    // Division rounds toward zero, so without this check a point just above the viewport would
    // count as row 0.
    if (y < 0)
        return -1;
    const int row = (y + verticalScrollBar()->value()) / m_rowHeight;
    return row < count() ? row : -1;
}

bool UTIL_ListBox::pageKey(int key)
{
    const int cur = std::max(0, m_current);
    // A screen: the rows wholly in view but one, so that the row at its edge stays in view.
    const int page = std::max(1, viewport()->height() / m_rowHeight - 1);
    // For a 100-pixel viewport and 24-pixel rows, page is 4 - 1 = 3, so Page Down moves from row
    // 10 to row 13. With no current row it goes to row 0.
    int row;
    if (key == qwsKeyCode(Qt::Key_PageUp))
        row = std::max(0, cur - page);
    else if (key == qwsKeyCode(Qt::Key_PageDown))
        row = std::min(count() - 1, m_current < 0 ? 0 : cur + page);
    else if (key == qwsKeyCode(Qt::Key_Home))
        row = 0;
    else if (key == qwsKeyCode(Qt::Key_End))
        row = count() - 1;
    else
        return false;
    // In an empty list the key still counts as handled, but nothing moves.
    if (count() > 0)
        setCurrentItem(row);
    return true;
}

void UTIL_ListBox::updateItem(int row)
{
    if (row < 0 || row >= count())
        return;
    const int y = row * m_rowHeight - verticalScrollBar()->value();
    viewport()->update(0, y, viewport()->width(), m_rowHeight);
}

void UTIL_ListBox::triggerUpdate(bool)
{
    updateScrollBar();
    viewport()->update();
}

void UTIL_ListBox::updateScrollBar()
{
    m_rangePending = false;
    QScrollBar *sb = verticalScrollBar();
    sb->setSingleStep(m_rowHeight);
    // A page leaves one row of overlap, and is at least one row in a very low viewport.
    sb->setPageStep(std::max(m_rowHeight, viewport()->height() - m_rowHeight));
    // The range is what does not fit: 100 rows of 24 pixels in a 100-pixel viewport give 0 to
    // 2300. A list that fits gets 0, which hides the bar.
    sb->setRange(0, std::max(0, count() * m_rowHeight - viewport()->height()));
}

void UTIL_ListBox::paintCell(QPainter *p, int row, int)
{
    const QRect r(0, 0, viewport()->width(), m_rowHeight);
    // The pen is left set to match the background, so text drawn afterwards stays readable on the
    // highlight.
    if (row == m_current) {
        p->fillRect(r, palette().color(QPalette::Highlight));
        p->setPen(palette().color(QPalette::HighlightedText));
    } else {
        p->fillRect(r,
                    (row & 1) ? palette().color(QPalette::AlternateBase)
                              : palette().color(QPalette::Base));
        p->setPen(palette().color(QPalette::Text));
    }
}

void UTIL_ListBox::drawRowText(QPainter *p, int x, int baseline, const QString &text) const
{
    constexpr int margin = 2;
    const int room = viewport()->width() - x - margin;
    p->drawText(x, baseline, p->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, room)));
}

void UTIL_ListBox::paintEvent(QPaintEvent *e)
{
    // A paint can come before the queued sync. updateScrollBar() is called directly because
    // syncScrollBar() would request yet another paint.
    if (m_rangePending)
        updateScrollBar();
    QPainter p(viewport());
    const int offset = verticalScrollBar()->value();
    const QRect clip = e->rect();
    // Only rows touching the clip are painted: at offset 60, a clip from 0 to 99 covers rows 2 to
    // 6. An empty list gives last = -1 and skips the loop.
    const int first = std::max(0, (clip.top() + offset) / m_rowHeight);
    const int last = std::min(count() - 1, (clip.bottom() + offset) / m_rowHeight);
    for (int row = first; row <= last; ++row) {
        // Restoring afterwards undoes the shift, the clip and the pen, so that one row's settings
        // do not reach the next.
        p.save();
        p.translate(0, row * m_rowHeight - offset);
        p.setClipRect(0, 0, viewport()->width(), m_rowHeight);
        paintCell(&p, row, 0);
        p.restore();
    }
}

void UTIL_ListBox::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Selecting may scroll a half-hidden row fully into view, yet it stays under the pointer: with
    // 24-pixel rows in a 100-pixel viewport, y 98 is row 4 both before and after the scroll to 20.
    // A release at the same point therefore still matches.
    m_pressed = rowAt(e->position().toPoint().y());
    if (m_pressed >= 0)
        setCurrentItem(m_pressed);
}

void UTIL_ListBox::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int row = rowAt(e->position().toPoint().y());
    const int pressed = m_pressed;
    // Reset before the signal, so a handler that changes the list finds no press pending.
    m_pressed = -1;
    if (row >= 0 && row == pressed)
        emit clicked(item(row));
}

void UTIL_ListBox::mouseDoubleClickEvent(QMouseEvent *e)
{
    mousePressEvent(e);
}

void UTIL_ListBox::keyPressEvent(QKeyEvent *e)
{
    if (count() == 0) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    const int cur = std::max(0, m_current);
    switch (e->key()) {
    case Qt::Key_Up:
        setCurrentItem(std::max(0, cur - 1));
        break;
    case Qt::Key_Down:
        // Without a current row, Down selects row 0 rather than skipping to row 1.
        setCurrentItem(std::min(count() - 1, m_current < 0 ? 0 : cur + 1));
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // pageKey() compares raw key codes, so the Qt key is converted first.
        pageKey(qwsKeyCode(e->key()));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        if (m_current >= 0)
            emit clicked(item(m_current));
        break;
    default:
        QAbstractScrollArea::keyPressEvent(e);
    }
}

void UTIL_ListBox::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The range and page step depend on the viewport's height.
    updateScrollBar();
}

void UTIL_ListBox::scrollContentsBy(int, int)
{
    // Rows are placed from the scroll bar's value at paint time, so a repaint is all that
    // scrolling takes.
    viewport()->update();
}
