// The text fields of a transaction, packed. A statement of a million
// transactions keeps a million records alive at once, and most of a record's
// texts are empty, so the texts that are set share one heap block per record
// instead of a std::string each (32 bytes even when empty). The block lies in
// the record's arena (record_memory.h) when the record's owner hands one in,
// otherwise on the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ledgerlift {

class RecordArena;

class ParsedTexts {
public:
    ParsedTexts() = default;
    ~ParsedTexts();
    ParsedTexts(const ParsedTexts&) = delete;
    ParsedTexts& operator=(const ParsedTexts&) = delete;
    ParsedTexts(ParsedTexts&& other) noexcept;
    ParsedTexts& operator=(ParsedTexts&& other) noexcept;

    // The text stored under a field number (0 to 254), empty when none. The view stays
    // valid until the next set() on this object.
    std::string_view get(std::uint8_t field) const;
    // Stores a copy of value (an empty value removes the field). A block
    // that has to grow moves into arena when one is given: the arena bound to
    // the calling thread, holding the owner of these texts and any earlier
    // block of theirs in an arena. Without one it moves to the heap.
    void set(std::uint8_t field, std::string_view value, RecordArena* arena = nullptr);
    // Makes room for entries of this many text bytes in all (each entry adds a
    // few bytes of its own); arena as for set().
    void reserve(std::size_t textBytes, std::size_t entries = 6, RecordArena* arena = nullptr);
    // A number kept under a field number; 0 when none (storing 0 removes it).
    double getNumber(std::uint8_t field) const;
    void setNumber(std::uint8_t field, double value, RecordArena* arena = nullptr);
    // Bytes held on the heap, for memory figures.
    std::size_t heapBytes() const;

private:
    // Gives the block room for capacity entry bytes.
    void resize(std::size_t capacity, RecordArena* arena);
    bool inArena() const;
    void freeBlock();
    // Entry bytes the block has room for, and those its entries take.
    std::size_t capacity() const;
    std::size_t used() const;

    // A capacity word, then the entries, packed (see parsed_texts.cpp).
    char* m_block = nullptr;
};

} // namespace ledgerlift
