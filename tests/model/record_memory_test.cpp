#include "model/record_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/parsed_transaction.h"

using namespace ledgerlift;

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

bool mapped(const void* address)
{
    return !mappingFlags(address).empty();
}

} // namespace

// Records made while an arena is bound lie in it, texts and all, and outlive
// the binder; the arena's blocks go back to the system with the last record,
// whichever thread destroys it, and not before. Records made elsewhere stay
// on the heap.
TEST(RecordMemory, AnArenaLivesAsLongAsItsLastRecord)
{
    std::vector<std::unique_ptr<TParsedTransaction>> records;
    const RecordArena* arena = nullptr;
    {
        const ScopedRecordArena binder(1000);
        arena = &binder.Arena();
        EXPECT_EQ(RecordArena::Current(), arena);
        for (int i = 0; i < 5000; ++i) {
            records.push_back(TParsedTransaction::Make());
            records.back()->SetPayee("payee " + std::to_string(i));
            records.back()->SetMemo(std::string(static_cast<std::size_t>(i % 300), 'm'));
        }
        EXPECT_GT(binder.Arena().MappedBytes(), 0u);
    }
    EXPECT_EQ(RecordArena::Current(), nullptr);
    for (const auto& T : records)
        ASSERT_EQ(RecordArena::Of(T.get()), arena);
    const std::unique_ptr<TParsedTransaction> onHeap = TParsedTransaction::Make();
    EXPECT_NE(onHeap, nullptr);

    const TParsedTransaction* first = records.front().get();
    std::thread other([&] {
        while (records.size() > 1)
            records.pop_back();
    });
    other.join();
    EXPECT_TRUE(mapped(first));
    EXPECT_EQ(records.front()->Payee(), "payee 0");
    records.clear();
    EXPECT_FALSE(mapped(first));
}

// A record's texts grow into its own arena only on the thread that fills it:
// set anywhere else (another load's thread, the window after the load) they
// move to the heap, so they never depend on an arena that may go first.
// Texts too large for a block take the heap as well.
TEST(RecordMemory, TextsGrowOnlyIntoTheirOwnRecordsArena)
{
    std::unique_ptr<TParsedTransaction> record;
    {
        const ScopedRecordArena own(100);
        record = TParsedTransaction::Make();
        record->SetPayee("first");
        // clang-format off
        for (const std::size_t bytes : {std::size_t(10), std::size_t(1000),
                                        RecordArena::kBlockBytes - 100, RecordArena::kBlockBytes * 2}) {
            // clang-format on
            record->SetMemo(std::string(bytes, 'x'));
            EXPECT_EQ(record->Memo().size(), bytes);
            EXPECT_EQ(record->Payee(), "first");
        }
    }
    std::thread otherLoad([&] {
        const ScopedRecordArena other(100);
        record->SetReference("R12345");
        record->SetAddress(std::string(5000, 'a'));
    });
    otherLoad.join();
    // The other load's arena is gone: the texts must not have been in it.
    EXPECT_EQ(record->Reference(), "R12345");
    EXPECT_EQ(record->Address().size(), 5000u);
    EXPECT_EQ(record->Payee(), "first");
}

// A large load's blocks are advised for 2 MB pages; a small file's are not,
// so a batch of small files costs no 2 MB page each.
TEST(RecordMemory, OnlyALargeLoadGetsLargePages)
{
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "this system has no large pages for anonymous memory";
    struct Case {
        std::size_t textBytes;
        bool large;
    };
    // clang-format off
    const Case cases[] = {
        {std::size_t(9) << 10,  false},
        {std::size_t(64) << 20, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        const ScopedRecordArena binder(c.textBytes);
        const std::unique_ptr<TParsedTransaction> T = TParsedTransaction::Make();
        EXPECT_EQ(binder.Arena().LargePages(), c.large) << c.textBytes;
        EXPECT_EQ(mappingFlags(T.get()).find(" hg") != std::string::npos, c.large) << c.textBytes;
    }
}
