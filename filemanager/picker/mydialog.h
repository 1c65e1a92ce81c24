#pragma once

#include <QString>

// The folder picker.
class MyDialog {
public:
    MyDialog() = default;
    ~MyDialog() = default;

    // The highlighted folder's path without a trailing "/" ("/" for the top item), or a null
    // string on Cancel.
    static QString getDirectory();
};
