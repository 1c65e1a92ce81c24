#pragma once

#include "notices.h"

#include <QString>
#include <QStringList>

class QWidget;

// Copies, moves or deletes many entries in one go, one command each, and reports once: the
// multi-select window's and the search results' batch commands. Every path is one entry,
// whatever characters it holds. A failing command does not stop the rest; the user's Cancel
// on the busy notice does (Foreground): none of the remaining commands runs.
class BatchRunner {
public:
    enum Operation { Copy = 1, Move = 2, Delete = 3 };

    struct Outcome {
        int total = 0; // entries that were to be done (those the user kept)
        int failed = 0; // of these, the ones not done
        int skipped = 0; // left alone because the user declined to replace them
        QString firstError; // why the first failure failed
        bool stopped = false; // the user stopped the batch; its stop has been told
        bool ok() const { return failed == 0 && !stopped; }
    };

    // Questions and the closing notice go to parent, the notice with noticeIcon.
    explicit BatchRunner(QWidget *parent, const char *noticeIcon = Notices::Exclamatory);

    // Runs operation on each path in order, dest being the folder for a copy or a move,
    // then shows "success!   " or the failure notice (none after a stop). The busy notice's
    // bar counts the entries done against all of them. Before an entry would land on one of
    // the same name in dest the user is asked whether to replace it; an entry that is dest,
    // holds dest or already lies in dest is not handed to the tool and counts as failed.
    // Any other operation runs nothing.
    Outcome run(const QStringList &paths, int operation, const QString &dest) const;

    // "success!   ", or "Failed: " with how many of how many and the first failure's reason.
    static QString noticeText(const Outcome &outcome);

private:
    QWidget *m_parent;
    const char *m_icon;
};
