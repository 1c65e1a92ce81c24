#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What an archive holds, asked of the tools before it is unpacked, so that nothing is
// written outside the destination folder through a link: one that stands in the folder
// already (left there by an earlier archive), or one the archive itself would make first.
namespace ArchiveMembers {

enum Kind { Tar, Zip, Rar };

// The command line that lists archive's member names, one a line.
QString listCommand(Kind kind, const QString &archive);
// The member names of that listing's output (tar's escapes undone; names keep their bytes;
// a zip name that unzip shows with "^I" and the like comes in both readings).
QStringList parse(Kind kind, const QByteArray &listing);

// The first member that would be written through a link leading out of dest, or a null
// string when there is none. With archiveLinks, any member not ending in "/" (not a folder)
// that is a leading part of another one is taken for a link the archive makes first (tar
// and zip list folders with "/"; a RAR listing does not, and the tools that unpack RAR
// refuse links the archive itself makes).
QString escaping(const QStringList &members, const QString &dest, bool archiveLinks);

// The archive's name as unzip takes it literally: unzip reads *, ? and [ in it as a pattern.
QString unzipLiteral(const QString &archive);

} // namespace ArchiveMembers
