#pragma once

#include "appdatabase.h"

#include <QList>
#include <QString>

// The open-with chooser: the phone's four programs and the installed applications.
class F_Dialog {
public:
    F_Dialog() = default;
    ~F_Dialog() = default;

    // Runs the chooser. The command of the chosen program (one shell word), "0" when the
    // chosen program lives on the memory card and cannot be started, or a null string on
    // Cancel.
    static QString getDirectory();

    // What the chooser lists, in order: the built-in programs, then the entries of the
    // installed-applications database and of the card's database, read anew each time.
    static QList<OpenWithEntry> entries();
};
