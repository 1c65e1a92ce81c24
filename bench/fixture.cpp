/*
 * Builds two sets of files and folders on disk, with names, sizes and times drawn from a generator
 * with a fixed seed for each set. ensure passes each builder to step, which skips a set whose
 * marker file exists and otherwise clears any leftovers, builds and writes the marker last. Every
 * draw advances the same generator state, so adding, dropping or reordering one changes all
 * entries after it, while sets already marked on disk keep their old content.
 */
#include "fixture.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

// splitmix64: fully defined, so the fixture is the same with every compiler and library.
struct Rng {
    uint64_t s;
    uint64_t next()
    {
        uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // n must be above zero, since it is the divisor; the result lies in 0 to n - 1.
    int below(int n) { return int(next() % uint64_t(n)); }
};

// The lengths of these tables are repeated as plain numbers in entryName (20, 16 and 10), so a
// changed table needs its number changed too.
const char *const words[]
    = {"photo", "Song", "REPORT", "notes",  "Backup", "clip", "Game", "letter", "Invoice", "track",
       "Draft", "scan", "Movie",  "readme", "Album",  "log",  "Data", "memo",   "Theme",   "list"};
const char *const exts[] = {".jpg",    ".JPG", ".mp3", ".txt", ".3gp", ".jar", ".png", ".rm",
                            ".tar.gz", ".gif", ".wav", ".mp4", "",     ".Doc", ".zip", ".lin"};
// Non-ASCII letters in UTF-8: Latin, Greek, Cyrillic and CJK.
const char *const wide[] = {"\xc3\xa9", "\xc3\x9c", "\xc3\x9f",     "\xc3\xa5", "\xce\xa9",
                            "\xd0\x96", "\xd1\x8f", "\xe4\xb8\xad", "\xc5\x81", "\xc3\xb1"};

// Each letter has a one in four chance of changing case. The draw stands before the letter test,
// so a character uses one draw if the first branch is taken and two otherwise. The arithmetic is
// for ASCII only, which is why entryName adds the wide letters afterwards.
std::string mixedCase(Rng &r, std::string s)
{
    for (char &c : s) {
        if (r.below(4) == 0 && c >= 'a' && c <= 'z')
            c = char(c - 32);
        else if (r.below(4) == 0 && c >= 'A' && c <= 'Z')
            c = char(c + 32);
    }
    return s;
}

// The number n keeps names unique within a set, and the "_d" keeps folders apart from files whose
// extension is empty: with n = 7 a folder may be Song_d7 and a file Song_7.
std::string entryName(Rng &r, int n, bool folder)
{
    std::string name = mixedCase(r, words[r.below(20)]);
    if (r.below(100) < 5)
        name += wide[r.below(10)];
    name += (folder ? "_d" : "_") + std::to_string(n);
    if (!folder)
        name += exts[r.below(16)];
    if (r.below(100) < 2)
        name = '.' + name;
    return name;
}

// A size between 0 and about 64 MB, most of them small; a time in 2005-2025.
int64_t entrySize(Rng &r)
{
    // Drawing the bit count first favours small sizes: 10 bits give 0 to 1023 bytes, and the
    // largest count, 26, stays below 67,108,864.
    const int bits = r.below(27);
    return bits == 0 ? 0 : int64_t(r.next() % (uint64_t(1) << bits));
}

int64_t entryTime(Rng &r)
{
    return 1104537600 + int64_t(r.next() % uint64_t(20LL * 365 * 86400));
}

bool makeFile(int dirFd, const std::string &name, int64_t size, int64_t secs, long usec)
{
    const int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const timeval tv[2] = {{time_t(secs), usec}, {time_t(secs), usec}};
    // The size is set without writing data, and the times come after it because changing the size
    // would update the modification time again.
    const bool ok = ftruncate(fd, size) == 0 && futimes(fd, tv) == 0;
    close(fd);
    return ok;
}

// The time holds only while the folder stays empty, as adding an entry would renew it; makeFlat
// puts nothing inside these folders.
bool makeFolder(int dirFd, const std::string &name, int64_t secs)
{
    if (mkdirat(dirFd, name.c_str(), 0755) != 0)
        return false;
    const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const timeval tv[2] = {{time_t(secs), 0}, {time_t(secs), 0}};
    const bool ok = fd >= 0 && futimes(fd, tv) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

bool makeFlat(const QString &path)
{
    QDir().mkpath(path);
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    Rng r {20061121};
    bool ok = true;
    for (int i = 0; i < Fixture::FlatFolders && ok; ++i)
        ok = makeFolder(fd, entryName(r, i, true), entryTime(r));
    for (int i = 0; i < Fixture::FlatFiles && ok; ++i) {
        const std::string name = entryName(r, i, false);
        // Some files share a time or a size, so that the name must decide between them.
        const int64_t size = r.below(10) == 0 ? 4096 : entrySize(r);
        const int64_t secs = r.below(10) == 0 ? 1262304000 : entryTime(r);
        ok = makeFile(fd, name, size, secs, long(r.below(1000000)));
    }
    close(fd);
    return ok;
}

bool makeTree(const QString &path)
{
    QDir().mkpath(path);
    Rng r {3141592};
    std::vector<std::string> folders {QFile::encodeName(path).toStdString()};
    // Each new folder goes under a random earlier one: a tree both deep and wide.
    for (int i = 0; i < Fixture::TreeFolders; ++i) {
        // This reference points into the vector that push_back below may reallocate, so the new
        // path is completed before the push and the parent is not used after it.
        const std::string &parent = folders[size_t(r.below(int(folders.size())))];
        std::string p = parent + '/' + entryName(r, i, true);
        if (mkdir(p.c_str(), 0755) != 0)
            return false;
        folders.push_back(std::move(p));
    }
    for (int i = 0; i < Fixture::TreeFiles; ++i) {
        const std::string &parent = folders[size_t(r.below(int(folders.size())))];
        const int fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        // The remainder caps tree files at 65,535 bytes: a drawn size of 70,000 becomes 4,464.
        const bool ok = makeFile(fd, entryName(r, i, false), entrySize(r) % 65536, entryTime(r), 0);
        close(fd);
        if (!ok)
            return false;
    }
    // A few links: to a folder, to a file, a broken one and one back to an ancestor (a loop).
    const std::string top = folders[0];
    const std::string deep = folders.back();
    // folders[0] is the top itself, so folders[1] always lies directly under it. The fixed indexes
    // 7 and 100 need at least 101 entries in the list.
    return symlink(folders[1].c_str(), (top + "/link-to-folder").c_str()) == 0
        && symlink((deep + "/../..").c_str(), (deep + "/link-up-loop").c_str()) == 0
        && symlink("/nonexistent/target", (top + "/link-broken").c_str()) == 0
        && symlink(folders[7].c_str(), (folders[100] + "/link-sideways").c_str()) == 0;
}

bool step(const QString &marker, const QString &target, bool (*make)(const QString &))
{
    if (QFile::exists(marker))
        return true;
    // A target without its marker comes from a build that did not finish. It is removed first
    // because creating a folder that already exists counts as a failure.
    if (QFile::exists(target) && !QDir(target).removeRecursively())
        return false;
    std::fprintf(stderr, "making %s ...\n", qPrintable(target));
    if (!make(target))
        return false;
    QFile m(marker);
    return m.open(QIODevice::WriteOnly);
}

} // namespace

namespace Fixture {

QString flatDir(const QString &dir)
{
    return dir + QStringLiteral("/flat");
}

QString treeDir(const QString &dir)
{
    return dir + QStringLiteral("/tree");
}

bool ensure(const QString &dir, bool withTree)
{
    QDir().mkpath(dir);
    if (!step(dir + QStringLiteral("/.flat-done"), flatDir(dir), makeFlat))
        return false;
    return !withTree || step(dir + QStringLiteral("/.tree-done"), treeDir(dir), makeTree);
}

} // namespace Fixture
