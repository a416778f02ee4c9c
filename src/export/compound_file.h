// The compound document that holds an Excel 97-2003 workbook: a small FAT file
// system inside one file. This writer lays out only what a workbook needs, one
// stream below the root storage, in 512-byte sectors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ledgerlift {

inline constexpr std::size_t kCompoundSectorSize = 512;
// Streams below this size belong in the mini stream, which this writer does not
// make; callers pad shorter streams up to it.
inline constexpr std::uint64_t kCompoundMinStreamSize = 4096;
// Version 3 documents keep stream sizes in 32 bits.
inline constexpr std::uint64_t kCompoundMaxStreamSize = 0xFFFFFFFFu;

// The bytes that go around one stream: the file is header, then the stream's
// own bytes, then trailer (the padding of the stream's last sector, the
// directory, the sector allocation table and, for large streams, the extra
// sectors that list the allocation table's sectors).
struct CompoundFileFrame {
    std::string header;
    std::string trailer;
};

// streamName: at most 31 UTF-16 code units; streamSize: from
// kCompoundMinStreamSize to kCompoundMaxStreamSize (std::length_error outside).
CompoundFileFrame FrameSingleStream(std::u16string_view streamName, std::uint64_t streamSize);

} // namespace ledgerlift
