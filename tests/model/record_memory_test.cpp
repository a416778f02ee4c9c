#include "model/record_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <vector>

using namespace ledgerlift;

// The sanitizers bring an allocator of their own.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

namespace {

// The flags the kernel keeps for the mapping that holds address ("VmFlags:
// rd wr ... hg ..."), or "" when no mapping holds it.
std::string mappingFlags(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool holds = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream head(line);
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            holds = at >= from && at < to;
        } else if (holds && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return "";
}

} // namespace

// The records a reading thread makes after preparing its heap lie in memory
// advised for large pages ("hg"), from the first to the last: the heap's
// blocks stay mapped, advice and all, when the preparation gives them back.
TEST(RecordMemory, AReadingThreadsRecordsLieInMemoryAdvisedForLargePages)
{
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "this system has no large pages for anonymous memory";
    PrepareRecordMemory(0);
    std::vector<std::string> flags;
    std::thread reader([&] {
        PrepareThreadRecordMemory(std::size_t(96) << 20);
        std::vector<std::unique_ptr<char[]>> records;
        for (int i = 0; i < 200000; ++i)
            records.push_back(std::make_unique<char[]>(200));
        for (const std::size_t i : {std::size_t(0), records.size() / 2, records.size() - 1})
            flags.push_back(mappingFlags(records[i].get()));
    });
    reader.join();
    for (const std::string& f : flags)
        EXPECT_NE(f.find(" hg"), std::string::npos) << f;
}

// A reading thread of many small files finds the pages of its next records
// in memory already: its heap is faulted in ahead for them.
TEST(RecordMemory, ASmallFilesRecordsFindTheirPagesInMemory)
{
    PrepareRecordMemory(0);
    std::size_t resident = 0, pages = 0;
    std::thread reader([&] {
        // Blocks the allocator writes nothing into but their first bytes:
        // the pages after the first are in memory only if they were faulted
        // in ahead.
        constexpr std::size_t kBlock = std::size_t(64) << 10, kPage = 4096;
        std::vector<void*> blocks;
        for (int file = 0; file < 3; ++file) {
            // A file whose records take 640 KB, announced (as the readers
            // do) at up to three times that.
            PrepareThreadRecordMemory(30 * kBlock);
            for (int i = 0; i < 10; ++i) {
                void* block = std::malloc(kBlock);
                blocks.push_back(block);
                const auto first = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) / kPage * kPage + kPage;
                const auto last = (reinterpret_cast<std::uintptr_t>(block) + kBlock) / kPage * kPage;
                std::vector<unsigned char> in((last - first) / kPage);
                ASSERT_EQ(::mincore(reinterpret_cast<void*>(first), last - first, in.data()), 0);
                pages += in.size();
                for (const unsigned char page : in)
                    resident += page & 1;
            }
        }
        for (void* block : blocks)
            std::free(block);
    });
    reader.join();
    EXPECT_GT(pages, 400u);
    EXPECT_EQ(resident, pages);
}

#endif
