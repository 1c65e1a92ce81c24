#pragma once

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>

// Lists a folder in the order QDir::entryList gives for the filter AllEntries (plus Hidden)
// and the sort Name, Time or Size with DirsFirst | IgnoreCase, but reads each entry once
// (readdir, at most one statx, on a few threads for a big folder), folds the sort keys once
// and sorts once. Times are compared as instants, so the order does not depend on the time
// zone (TZ).
class DirLister {
public:
    enum Sort { ByName = 0, ByTime = 1, BySize = 2 };

    // A big folder's file-status queries, names and sort are spread over at most this many
    // threads (the calling one included), the order staying exactly that of one thread.
    static constexpr int MaxThreads = 4;
    // Entries per share of that work (1024); a folder of fewer than four shares is done on
    // the calling thread alone. Tests set a small share so that a small folder is spread too.
    static void setSlice(int entries);

    // Names in order and, for each, whether it is a folder (links followed). The lists
    // know this from reading the folder, so they never ask the file system per row.
    struct Listing {
        QStringList names;
        QList<bool> dirs;
        bool readable = true; // false when the folder could not be opened
    };

    // The folder's entries without "." and "..": folders first, then by the sort key
    // (newest or largest first), then by the lower-cased name; names differing only in case
    // in code-unit order. Hidden entries (names beginning with ".") only when hidden is set.
    // Like QDir without QDir::System: sockets, pipes, devices and broken links are left out.
    // A listing whose stop becomes true ends early and returns nothing (it was abandoned).
    static QStringList entryList(const QString &dir, Sort sort, bool hidden);
    static Listing entries(const QString &dir, Sort sort, bool hidden,
                           const std::atomic<bool> *stop = nullptr);

    // The folders in dir for the folder picker: hidden ones included, links left out,
    // sorted by name ignoring case (names differing only in case in code-unit order).
    // *readable tells whether dir could be listed at all.
    static QStringList subfolders(const QString &dir, bool *readable,
                                  const std::atomic<bool> *stop = nullptr);

    // The rows of the file lists: ".." first (except at "/", or when parentRow is false),
    // then entryList without "diskb".
    static QStringList rowNames(const QString &absDir, Sort sort, bool hidden);
    static Listing rows(const QString &absDir, Sort sort, bool hidden, bool parentRow = true,
                        const std::atomic<bool> *stop = nullptr);

    // True when the folder's names can be read (it exists and may be read).
    static bool canRead(const QString &dir);

    // "0" name, "1" time, "2" size; anything else name.
    static Sort sortFromTaxis(const QString &taxis);
    static QDir::SortFlags sortFlags(Sort sort); // the matching QDir flags
    static Sort sortOf(QDir::SortFlags flags);
};
