#pragma once

#include <QString>

// A path taken apart at "/", empty pieces dropped.
namespace PathParts {

// Every component but the last, each preceded by "/" ("" when there is at most one).
QString parent(const QString &path);
// The last component ("" when there is none).
QString last(const QString &path);
// The path of name inside folder: "/a/b" for "/a" and "b", "/b" for "/" and "b".
QString join(const QString &folder, const QString &name);

} // namespace PathParts
