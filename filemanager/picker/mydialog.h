#pragma once

#include <QString>

// The folder picker.
class MyDialog {
public:
    MyDialog() = default;
    ~MyDialog() = default;

    // The highlighted folder's path without a trailing "/" ("/" for the top item), or a null
    // string on Cancel. The tree opens with the branch of start (the listed folder) expanded
    // and start highlighted, or as much of it as can be found.
    static QString getDirectory(const QString &start = QStringLiteral("/"));
};
