#pragma once

#include "filetest.h"

#include <QStringList>
#include <atomic>

// The search's walk over folders, free of widgets. Each folder's entries are taken in the
// order of their names ignoring case (folders not first), and a folder's whole subtree comes
// before its next entry; "." , ".." and "diskb" are skipped everywhere, and so are entries
// whose names begin with "." unless the query asks for hidden ones. Files that pass the
// query's FileTest are the hits; folders are walked into, never reported.
//
// A folder is walked once, however it is reached: one reached again (through a link to it, to
// a folder above it or back to the start) is left out, so the walk always ends and reports no
// hit twice. Depth costs no stack.
//
// A few reader threads read folders ahead of the walk; the hits and their order are exactly
// those of a walk on one thread.
class SearchWalk {
public:
    // The hits in order: names[n] lies in folders[n] (no trailing "/").
    struct Hits {
        QStringList names;
        QStringList folders;
    };

    // Counted as the walk goes, for a progress line in another thread.
    struct Progress {
        std::atomic<qint64> folders {0};
        std::atomic<qint64> hits {0};
    };

    explicit SearchWalk(const SearchQuery &query, int readers = defaultReaders());

    // Walks each root in turn. When stop becomes true the walk ends soon and returns the hits
    // found so far, in order. A root that cannot be read adds nothing.
    Hits run(const QStringList &roots, const std::atomic<bool> *stop = nullptr,
             Progress *progress = nullptr) const;

    // Reader threads beside the walk's own: a few on a machine with several cores, none on
    // one or two.
    static int defaultReaders();

private:
    SearchQuery m_query;
    int m_readers;
};
