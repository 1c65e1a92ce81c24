#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// Names folded for ordering as QDir orders them with Name | IgnoreCase: by the lower-cased
// name (QString::toLower). The folded names of one listing share one buffer, and each key
// packs the first four folded code units into an integer, so that most comparisons are
// integer comparisons.
class FoldedNames {
public:
    struct Key {
        quint64 prefix = 0;
        quint32 offset = 0; // of the folded name in the buffer
        quint32 size = 0;
    };

    // Folds name into the buffer and returns its key.
    Key fold(const QString &name);
    // Appends the folded name to a buffer of the caller's.
    static void append(const QString &name, std::vector<char16_t> &buffer);
    // Compares two keys of this buffer by their folded names: < 0, 0 or > 0.
    int compare(const Key &a, const Key &b) const;
    void clear() { m_buffer.clear(); }

private:
    std::vector<char16_t> m_buffer;
};
