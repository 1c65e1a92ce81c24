/*
 * Collects what to search for and runs the search on a thread of its own. CFile starts SearchWalk
 * in m_thread; the finished hits come back as a queued call on the window's thread, where
 * searchDone joins the thread and opens the results window. In between, the two threads share
 * m_stop, which asks the walk to end, and m_progress, whose counts a timer shows. m_discard tells
 * searchDone to throw the hits away when the form was left.
 */
#include "search_widget.h"

#include "f_file_8_n.h"
#include "places.h"
#include "qwsevent.h"
#include "settings.h"
#include "util_cst.h"
#include "zmultilineedit.h"
#include "zpushbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

namespace {

// How often a running search shows how far it got.
constexpr int progressInterval = 200;

} // namespace

Search_Widget::Search_Widget(QWidget *parent) : ZMainWidget(CN("Files search"), true, parent)
{
    m_main = new QLabel(this);
    m_main->setObjectName(QStringLiteral("main_label"));
    setContentWidget(m_main);

    auto caption = [this](const char *text, int x, int y) {
        auto *l = new QLabel(CN(text), this);
        l->setObjectName(QStringLiteral("la"));
        l->move(x, y);
        l->adjustSize();
    };
    auto box = [this](const char *text, const char *name, int x, int y) {
        auto *b = new QCheckBox(CN(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->move(x, y);
        b->adjustSize();
        return b;
    };

    caption("Dir: ", 10, 35);
    m_place = new QComboBox(this);
    m_place->setObjectName(QStringLiteral("CB"));
    m_place->setEditable(false);
    // places() switches on the position of these entries: 0 is both roots, 1 the phone, 2 the
    // card.
    m_place->addItem(CN("All Dir      "));
    m_place->addItem(CN("Phone        "));
    m_place->addItem(CN("SD/MMC       "));
    m_place->setCurrentIndex(0);
    m_place->setGeometry(60, 35, 160, 28);

    caption("File Name:", 10, 70);
    m_edit = new ZMultiLineEdit(this, true, 1, "Edit");
    m_edit->setFixedSize(220, 28);
    m_edit->move(10, 100);
    m_edit->setEdited(true);
    // One character that is none of these nine: they cannot be typed, "*" can.
    m_edit->setFilter(QRegularExpression(QStringLiteral("[^\\n\\r?/<>\\\\:\"]")), true);

    caption("File type:", 10, 130);
    m_hidden = box("Hidden Dir:", "CBg", 90, 130);
    m_boxes[0] = box("Picture", "CBa", 10, 160);
    m_boxes[1] = box("Video ", "CBb", 90, 160);
    // The index is the box's bit in categories, not its place on screen: 4 gives 1 << 4 = 16,
    // SearchQuery::Lin.
    m_boxes[4] = box("*.lin ", "CBe", 170, 160);
    m_boxes[2] = box("Audio ", "CBc", 10, 190);
    m_boxes[3] = box("Text  ", "CBd", 90, 190);
    m_other = box("Other ", "CBf", 170, 190);

    m_progressLabel = new QLabel(this);
    m_progressLabel->setObjectName(QStringLiteral("progress"));
    m_progressLabel->setGeometry(10, 222, 220, 34);
    m_progressLabel->hide();
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(progressInterval);
    connect(m_progressTimer, &QTimer::timeout, this, &Search_Widget::showProgress);

    m_cst
        = new UTIL_CST(this, CN("Search"), QStringLiteral("CST_Menu"), QStringLiteral("CST_Exit"));
    setCSTWidget(m_cst);
    m_cst->show();
    connect(m_cst->getMidBtn(), &QPushButton::clicked, this, &Search_Widget::CFile);
    connect(m_cst->getRightBtn(), &QPushButton::clicked, this, [this] { close(); });

    m_edit->setFocus();
}

Search_Widget::~Search_Widget()
{
    // The flag is raised first so that the join need not wait for the whole walk, and the join is
    // needed because the thread uses m_stop and m_progress of this object.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

SearchQuery Search_Widget::query() const
{
    SearchQuery q;
    q.text = m_edit->text();
    // Picture and Audio ticked give 1 | 4 = 5.
    for (int i = 0; i < 5; ++i)
        if (m_boxes[i]->isChecked())
            q.categories |= 1 << i;
    q.other = m_other->isChecked();
    q.hidden = m_hidden->isChecked();
    return q;
}

QStringList Search_Widget::places() const
{
    const QString card = Places::resolve(QString::fromLatin1(Places::Card));
    const QString phone = Places::resolve(QString::fromLatin1(Places::Phone));
    switch (m_place->currentIndex()) {
    case 1:
        return {phone};
    case 2:
        return {card};
    default:
        return {card, phone};
    }
}

void Search_Widget::CFile()
{
    if (searching()) {
        stopSearch();
        return;
    }
    // Every search starts from empty lists and a fresh count.
    m_hits = SearchWalk::Hits();
    // A flag left set by the last search would end or discard this one.
    m_stop = false;
    m_discard = false;
    // Made before setSearching, which shows the counts at once, and before the thread that is
    // handed the pointer.
    m_progress = std::make_unique<SearchWalk::Progress>();
    setSearching(true);
    // query() and places() run in the capture list, on the window's thread, so the thread's own
    // code reads no widget.
    m_thread = std::thread(
        [this, walk = SearchWalk(query()), roots = places(), progress = m_progress.get()] {
            SearchWalk::Hits hits = walk.run(roots, &m_stop, progress);
            // Queued to this object's thread, so the worker itself never writes m_hits.
            QMetaObject::invokeMethod(
                this,
                [this, hits = std::move(hits)]() mutable {
                    m_hits = std::move(hits);
                    searchDone();
                },
                Qt::QueuedConnection);
        });
}

void Search_Widget::stopSearch()
{
    // m_discard stays unset, so searchDone still shows the hits the walk returns.
    m_stop = true;
}

void Search_Widget::searchDone()
{
    if (m_thread.joinable())
        m_thread.join();
    setSearching(false);
    if (m_discard) {
        m_hits = SearchWalk::Hits();
        return;
    }
    // A closed results window is only hidden; the one before goes now that a new one opens.
    if (m_results)
        m_results->deleteLater();
    m_results = new F_File_8_N(this, m_hits.names, m_hits.folders);
    m_results->show();
    connect(m_results, &F_File_8_N::onNeedGUI, this, &Search_Widget::sltRestoreGUI);
    m_hits = SearchWalk::Hits();
}

void Search_Widget::showProgress()
{
    if (!m_progress)
        return;
    m_progressLabel->setText(CN("Searching... folders: ")
                             + QString::number(m_progress->folders.load()) + QLatin1Char('\n')
                             + CN("files found: ") + QString::number(m_progress->hits.load()));
}

void Search_Widget::setSearching(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *> {m_place, m_edit, m_other, m_hidden})
        w->setEnabled(!on);
    for (QCheckBox *b : m_boxes)
        b->setEnabled(!on);
    m_cst->getMidBtn()->setText(on ? CN("Stop  ") : CN("Search"));
    m_progressLabel->setVisible(on);
    if (on) {
        showProgress();
        m_progressTimer->start();
    } else {
        m_progressTimer->stop();
        // A disabled field cannot hold the focus, so it is given back here.
        m_edit->setFocus();
    }
}

bool Search_Widget::qwsEvent(QWSEvent *e)
{
    if (!searching() || e->type != QWSEvent::Key)
        return ZMainWidget::qwsEvent(e);
    // While the walk runs, a key only stops it.
    if (static_cast<QWSKeyEvent *>(e)->simpleData.is_press)
        stopSearch();
    // Releases are swallowed too but do not stop anything, or letting go of the key that started
    // the search would end it.
    return true;
}

void Search_Widget::hideEvent(QHideEvent *e)
{
    // Leaving the form drops a running search: there is no one to show its hits to.
    if (searching()) {
        // searchDone still runs later: it joins the thread and resets the form but opens no
        // window.
        m_discard = true;
        m_stop = true;
    }
    ZMainWidget::hideEvent(e);
}

// Hands on the path reported by the results window after closing this form too.
void Search_Widget::sltRestoreGUI(QString path)
{
    close();
    emit onNeedGUI(path);
}
