#pragma once

#include <QString>

// The name prompt: the typed name (untrimmed), or a null string on Cancel or an empty field.
class F_File_Edit {
public:
    static QString getDirectory(const QString &label, const QString &text);
};
