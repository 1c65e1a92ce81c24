#pragma once

#include <QString>

// The start-password prompt: "1" when the typed password matches a stored PassWord value,
// a null string otherwise (cancel, empty field, no settings file, no match).
class F_Login {
public:
    static QString getDirectory();
};
