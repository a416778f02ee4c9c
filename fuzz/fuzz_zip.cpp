// The ZIP reader on arbitrary bytes: opening, lookups and reading every entry
// must end in data or the reader's error, never a crash, and a size that the
// archive claims must not turn into memory or time.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "online/zip_archive.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ledgerlift;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    MemoryInputStream input(bytes);
    TZipArchive zip;
    try {
        zip.OpenArchive(input);
    } catch (const LedgerliftError&) {
        return 0;
    }
    const TZipEntries& entries = zip.ZipEntries();
    char buffer[4096];
    for (int i = 0; i < entries.Count(); ++i) {
        const TZipEntry& entry = entries.Item(i);
        // Every entry's own name finds an entry (the last of its name).
        if (!entries.Exists(entry.FileName()))
            std::abort();
        (void)entries.GetUncompressedSize(entry.ZipFileName());
        try {
            auto stream = entry.GetStream(input);
            // Read a bounded amount: a deflated entry may expand a thousandfold.
            std::size_t total = 0;
            while (total < (1u << 20)) {
                const std::size_t n = stream->read(buffer, sizeof buffer);
                if (n == 0)
                    break;
                if (n > sizeof buffer)
                    std::abort();
                total += n;
            }
            stream->seek(0, SeekOrigin::Begin);
            (void)stream->read(buffer, 16);
        } catch (const LedgerliftError&) {
        }
    }
    return 0;
}
