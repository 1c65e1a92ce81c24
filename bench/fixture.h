#pragma once

#include <QString>

// The benchmark's fixture, the same on every run (fixed seed):
//   <dir>/flat  one folder of 100 000 files and 1 000 folders: names in mixed case, about
//               5 % with a non-ASCII letter, 2 % hidden, sizes and times spread (sparse files)
//   <dir>/tree  20 000 folders and 200 000 files in nested folders, with a few links
namespace Fixture {

inline constexpr int FlatFiles = 100000;
inline constexpr int FlatFolders = 1000;
inline constexpr int TreeFolders = 20000;
inline constexpr int TreeFiles = 200000;

// Builds what is missing; a finished fixture is marked and left alone. False on failure.
bool ensure(const QString &dir, bool withTree);

QString flatDir(const QString &dir);
QString treeDir(const QString &dir);

} // namespace Fixture
