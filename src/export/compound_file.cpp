#include "export/compound_file.h"
#include "export/field_width.h"
#include "platform/little_endian.h"

#include <stdexcept>
#include <vector>

namespace ledgerlift {

namespace {

constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

constexpr std::uint32_t kIdsPerSector = kCompoundSectorSize / 4;
// The header lists the first 109 allocation-table sectors; each extra (DIFAT)
// sector lists 127 more and the id of the next extra sector.
constexpr std::uint32_t kHeaderFatIds = 109;
constexpr std::uint32_t kIdsPerDifatSector = kIdsPerSector - 1;

std::uint32_t divideUp(std::uint64_t a, std::uint64_t b)
{
    return FieldValue<std::uint32_t>((a + b - 1) / b);
}

// One 128-byte directory entry.
void appendEntry(std::string& out, std::u16string_view name, std::uint8_t type, std::uint32_t child,
    std::uint32_t start, std::uint32_t size)
{
    const std::size_t begin = out.size();
    for (const char16_t c : name)
        AppendLE16(out, c);
    out.resize(begin + 64, '\0'); // the name's terminating zero and the unused rest
    AppendLE16(out, name.empty() ? 0 : FieldValue<std::uint16_t>((name.size() + 1) * 2));
    out.push_back(static_cast<char>(type));
    out.push_back(static_cast<char>(name.empty() ? 0 : 1)); // black: a tree of one node per level is balanced
    AppendLE32(out, kNoStream); // left sibling
    AppendLE32(out, kNoStream); // right sibling
    AppendLE32(out, child);
    out.resize(out.size() + 16 + 4 + 8 + 8, '\0'); // class id, state bits, creation and change times
    AppendLE32(out, start);
    AppendLE32(out, size);
    AppendLE32(out, 0); // high half of the size
}

} // namespace

CompoundFileFrame FrameSingleStream(std::u16string_view streamName, std::uint64_t streamSize)
{
    if (streamName.empty() || streamName.size() > 31)
        throw std::length_error("compound file stream name must have 1 to 31 characters");
    if (streamSize < kCompoundMinStreamSize || streamSize > kCompoundMaxStreamSize)
        throw std::length_error("compound file stream size out of range");

    // Sectors in file order: the stream, one directory sector, the allocation
    // table, the extra sectors that list the allocation table.
    const std::uint32_t streamSectors = divideUp(streamSize, kCompoundSectorSize);
    std::uint32_t fatSectors = 0;
    std::uint32_t difatSectors = 0;
    for (;;) {
        const std::uint64_t total = std::uint64_t(streamSectors) + 1 + fatSectors + difatSectors;
        const std::uint32_t fat = divideUp(total, kIdsPerSector);
        const std::uint32_t difat = fat > kHeaderFatIds ? divideUp(fat - kHeaderFatIds, kIdsPerDifatSector) : 0;
        if (fat == fatSectors && difat == difatSectors)
            break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const std::uint32_t directorySector = streamSectors;
    const std::uint32_t firstFatSector = directorySector + 1;
    const std::uint32_t firstDifatSector = firstFatSector + fatSectors;

    CompoundFileFrame frame;
    std::string& h = frame.header;
    h.reserve(kCompoundSectorSize);
    h.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    h.append(16, '\0'); // class id
    AppendLE16(h, 0x003E); // minor version
    AppendLE16(h, 0x0003); // major version 3: 512-byte sectors
    AppendLE16(h, 0xFFFE); // byte order mark: little-endian
    AppendLE16(h, 9); // sector size 2^9
    AppendLE16(h, 6); // mini sector size 2^6
    h.append(6, '\0');
    AppendLE32(h, 0); // directory sector count (always 0 in version 3)
    AppendLE32(h, fatSectors);
    AppendLE32(h, directorySector);
    AppendLE32(h, 0); // transaction signature
    AppendLE32(h, FieldValue<std::uint32_t>(kCompoundMinStreamSize));
    AppendLE32(h, kEndOfChain); // no mini allocation table
    AppendLE32(h, 0);
    AppendLE32(h, difatSectors ? firstDifatSector : kEndOfChain);
    AppendLE32(h, difatSectors);
    for (std::uint32_t i = 0; i < kHeaderFatIds; ++i)
        AppendLE32(h, i < fatSectors ? firstFatSector + i : kFreeSector);

    std::string& t = frame.trailer;
    t.reserve(std::size_t(streamSectors) * kCompoundSectorSize - streamSize +
        std::size_t(1 + fatSectors + difatSectors) * kCompoundSectorSize);
    t.append(std::size_t(streamSectors) * kCompoundSectorSize - streamSize, '\0');

    appendEntry(t, u"Root Entry", 5, 1, kEndOfChain, 0);
    appendEntry(t, streamName, 2, kNoStream, 0, FieldValue<std::uint32_t>(streamSize));
    for (int unused = 0; unused < 2; ++unused)
        appendEntry(t, u"", 0, kNoStream, 0, 0);

    // The allocation table: the stream is one chain over consecutive sectors.
    std::vector<std::uint32_t> fat(std::size_t(fatSectors) * kIdsPerSector, kFreeSector);
    for (std::uint32_t i = 0; i + 1 < streamSectors; ++i)
        fat[i] = i + 1;
    fat[streamSectors - 1] = kEndOfChain;
    fat[directorySector] = kEndOfChain;
    for (std::uint32_t i = 0; i < fatSectors; ++i)
        fat[firstFatSector + i] = kFatSector;
    for (std::uint32_t i = 0; i < difatSectors; ++i)
        fat[firstDifatSector + i] = kDifatSector;
    for (const std::uint32_t id : fat)
        AppendLE32(t, id);

    for (std::uint32_t d = 0; d < difatSectors; ++d) {
        for (std::uint32_t i = 0; i < kIdsPerDifatSector; ++i) {
            const std::uint64_t listed = kHeaderFatIds + std::uint64_t(d) * kIdsPerDifatSector + i;
            AppendLE32(t, listed < fatSectors ? firstFatSector + FieldValue<std::uint32_t>(listed) : kFreeSector);
        }
        AppendLE32(t, d + 1 < difatSectors ? firstDifatSector + d + 1 : kEndOfChain);
    }
    return frame;
}

} // namespace ledgerlift
