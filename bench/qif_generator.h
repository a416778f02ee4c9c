// Large QIF statements for benchmarks: a category list, then bank and card
// accounts whose records carry the fields and date shapes real exports use
// (Quicken's " 1/ 5'17", MM/DD/YYYY, ISO dates), with split parts in some.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ledgerlift::bench {

struct QifGeneratorOptions {
    std::size_t records = 100000; // transaction records
    std::uint32_t seed = 1;
    std::size_t recordsPerAccount = 20000; // a new !Account block after so many
};

// The whole file as text with LF line ends. Read it with the "m/d/y" order.
std::string GenerateQif(const QifGeneratorOptions& options);

} // namespace ledgerlift::bench
