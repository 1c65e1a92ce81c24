#pragma once

#include <QScrollArea>

// Scroll view whose children are stacked top to bottom and take its full width.
class ZScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit ZScrollView(QWidget *parent = nullptr, const char *name = nullptr,
                         Qt::WindowFlags f = {});

    void enableClipper(bool on) { m_clipper = on; }
    bool clipperEnabled() const { return m_clipper; }
    // Places w in the view; the stretch decides how the children share spare height.
    void addChild(QWidget *w, int stretch = 0);
    QWidget *container() const { return m_container; }

private:
    QWidget *m_container;
    bool m_clipper = false;
};
