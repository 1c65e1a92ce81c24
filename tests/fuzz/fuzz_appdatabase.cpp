// libFuzzer target for the application database reader: any bytes must read without a crash,
// and every entry must keep the rules of the format.
#include "appdatabase.h"
#include "filename.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<OpenWithEntry> entries = AppDatabase::parse(bytes);
    if (entries.size() > bytes.count("Directory"))
        std::abort(); // an entry without its Directory line
    for (const OpenWithEntry &e : entries) {
        if (e.place.size() >= 16)
            std::abort(); // a folder name too long to be one
        if (!e.kind.isEmpty() && e.kind != QLatin1String("0"))
            std::abort();
        // Folder and program are bytes of the file, kept exactly.
        if (!bytes.contains(FileName::encode(e.place))
            || !bytes.contains(FileName::encode(e.program)))
            std::abort();
    }
    return 0;
}
