#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <vector>

class UTIL_ListBox;

// One row. Rows carry no text of their own for painting; the list box asks paintCell.
class UTIL_ListBoxItem {
public:
    // Appends the row to listBox (when given).
    UTIL_ListBoxItem(UTIL_ListBox *listBox, const QString &text = QString(), bool b = false);
    virtual ~UTIL_ListBoxItem();

    QString text() const { return m_text; }
    UTIL_ListBox *listBox() const { return m_listBox; }

private:
    friend class UTIL_ListBox;
    UTIL_ListBox *m_listBox;
    QString m_text;
};

// A list in the phone's style: uniform row height, only the visible rows are painted, no
// widget per row, so 100 000 rows scroll smoothly. One row is current and highlighted.
// A tap emits clicked(item) on release over the row that was pressed.
class UTIL_ListBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit UTIL_ListBox(const QString &styleName = QStringLiteral("ezx_util_list"),
                          QWidget *parent = nullptr, Qt::WindowFlags f = {});
    ~UTIL_ListBox() override;

    int count() const { return int(m_items.size()); }
    UTIL_ListBoxItem *item(int row) const;
    int index(const UTIL_ListBoxItem *item) const;
    void clear();
    void reserve(int rows) { m_items.reserve(rows); }

    int currentItem() const { return m_current; } // -1 when none
    void setCurrentItem(int row);
    void setCurrentItem(UTIL_ListBoxItem *item) { setCurrentItem(index(item)); }
    bool isSelected(int row) const { return row >= 0 && row == m_current; }
    void ensureCurrentVisible();

    int itemHeight() const { return m_rowHeight; }
    int topItem() const;
    void setTopItem(int row);
    int numItemsVisible() const;
    int rowAt(int y) const; // -1 below the last row; y in viewport coordinates

    // The fixed paging keys: Page Up and Page Down move the current row a screen up or down,
    // Home and End to the first or last row. key is a raw key code (qwsKeyCode); false
    // when it is none of them.
    bool pageKey(int key);

    void updateItem(int row);
    void updateItem(UTIL_ListBoxItem *item) { updateItem(index(item)); }
    void triggerUpdate(bool full = true);

signals:
    void clicked(UTIL_ListBoxItem *item);
    void highlighted(int row);
    void currentChanged(UTIL_ListBoxItem *item);

protected:
    // Paints the row background and the highlight of the current row. The painter's origin
    // is the row's top-left corner; the row is viewport width × itemHeight().
    virtual void paintCell(QPainter *p, int row, int column);
    // A row's text from x on the baseline, in the painter's font and pen; a text too long
    // for the row ends in "…" where it is cut. Every list draws its rows' texts with it.
    void drawRowText(QPainter *p, int x, int baseline, const QString &text) const;

    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    // The second press of a double click: a press like any other, so two quick taps are
    // two taps.
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class UTIL_ListBoxItem;
    void append(UTIL_ListBoxItem *item);
    void updateScrollBar();
    void syncScrollBar();

    std::vector<UTIL_ListBoxItem *> m_items;
    int m_current = -1;
    int m_pressed = -1;
    int m_rowHeight;
    bool m_clearing = false;
    bool m_rangePending = false;
};
