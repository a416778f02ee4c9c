#include "model/record_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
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

#endif
