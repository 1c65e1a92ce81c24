#pragma once

#include "f_file_8_n.h"
#include "searchwalk.h"
#include "zmainwidget.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;
class UTIL_CST;
class ZMultiLineEdit;

// The search form: where to search, a name, the file types. The middle soft key starts the
// search, which walks the chosen folders on a thread of its own while the form shows how far
// it got; the middle soft key or any key stops it. The hits, all of them or those found until
// it was stopped, open in the results window, whose report goes on to the main window.
class Search_Widget : public ZMainWidget {
    Q_OBJECT
public:
    explicit Search_Widget(QWidget *parent);
    ~Search_Widget() override;

    bool qwsEvent(QWSEvent *e) override;

    // The query the form holds now.
    SearchQuery query() const;
    // The folders of the place choice, in the order they are searched.
    QStringList places() const;
    bool searching() const { return m_thread.joinable(); }
    F_File_8_N *results() const { return m_results; }

    static QString exef(const QString &name) { return FileTest::exef(name); }

signals:
    // The results window's report, passed on unchanged: "" or a folder to list.
    void onNeedGUI(QString path);

public slots:
    void CFile(); // starts the search; while one runs, stops it
    void sltRestoreGUI(QString path);

protected:
    void hideEvent(QHideEvent *e) override;

private:
    void stopSearch();
    void searchDone();
    void showProgress();
    void setSearching(bool on);

    QLabel *m_main = nullptr;
    QLabel *m_progressLabel = nullptr;
    ZMultiLineEdit *m_edit = nullptr;
    QComboBox *m_place = nullptr;
    QCheckBox *m_boxes[5] = {}; // Picture, Video, Audio, Text, *.lin
    QCheckBox *m_other = nullptr;
    QCheckBox *m_hidden = nullptr;
    UTIL_CST *m_cst = nullptr;
    QTimer *m_progressTimer = nullptr;

    // The search that runs: its thread, what it found and how far it got.
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::unique_ptr<SearchWalk::Progress> m_progress;
    SearchWalk::Hits m_hits;
    bool m_discard = false; // the form closed while it ran: nothing to show
    QPointer<F_File_8_N> m_results;
};
