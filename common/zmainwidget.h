#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;
struct QWSEvent;
enum class SoftKey;

// A phone main window: title bar, content area and soft-key bar, stacked top to bottom.
// Always a top-level window, also when it has a parent. Its default geometry is the
// normal one: the full width below the status-bar strip.
class ZMainWidget : public QWidget {
    Q_OBJECT
public:
    ZMainWidget(const QString &title, bool editorMode, QWidget *parent = nullptr,
                const char *name = nullptr, Qt::WindowFlags f = {});
    ZMainWidget(bool editorMode, QWidget *parent = nullptr, const char *name = nullptr,
                Qt::WindowFlags f = {});
    explicit ZMainWidget(QWidget *parent = nullptr, const char *name = nullptr,
                         Qt::WindowFlags f = {});

    void setContentWidget(QWidget *w);
    QWidget *getContentWidget() const { return m_content; }
    void setCSTWidget(QWidget *cst);
    QWidget *getCSTWidget() const { return m_cst; }
    // A button of the soft-key bar (a UTIL_CST), null without one.
    QPushButton *softKey(SoftKey which) const;
    QLabel *getTitleBarWidget() const { return m_title; }

    // Raw window-system events; true means the event is consumed.
    virtual bool qwsEvent(QWSEvent *e);

    // The two geometries of a phone main window.
    static QRect normalGeometry();
    static QRect fullScreenGeometry();

private:
    void build(const QString &title, bool withTitle);

    QVBoxLayout *m_layout = nullptr;
    QLabel *m_title = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_cst = nullptr;
};
