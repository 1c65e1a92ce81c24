// Helper of tst_settings: rewrites system.txt of the current folder again and again, with
// "File" alternating between "/a" and "/b", and prints a line before and after each rewrite.
// It runs until it is killed.
#include "settings.h"

#include <cstdio>

int main()
{
    for (unsigned long n = 0;; ++n) {
        std::fputs("begin\n", stdout);
        std::fflush(stdout);
        Ini::write(QStringLiteral("File"), n % 2 ? QStringLiteral("/b") : QStringLiteral("/a"));
        std::fputs("end\n", stdout);
        std::fflush(stdout);
    }
}
