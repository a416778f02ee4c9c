/*
 * Keeps a record's texts and numbers as entries in one packed block, found by walking from the
 * first entry to the end marker or the block's capacity. Reading returns a view into the block;
 * writing overwrites an entry of equal length, or else removes it and appends the new one at the
 * end, so entry order carries no meaning. Growth goes through one routine that places the block in
 * an arena or on the heap and records which in the top bit of the capacity word. That bit later
 * decides who frees the block.
 */
#include "model/parsed_texts.h"

#include "model/record_memory.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

namespace ledgerlift {

namespace {

// Block layout: a uint32 of capacity (entry bytes; its top bit set when the
// block lies in an arena, which frees it), then the entries, each a field
// byte, its length (one byte below 255, else 255 and a uint32) and its bytes.
// A field byte kEnd closes the entries when the block has room after them.
// Most texts of a statement are a few bytes long: two bytes of header each.
constexpr std::size_t kHeader = 4;
constexpr std::uint32_t kInArena = 0x80000000u;
// Stays below 2^31 even with the header added, which leaves the top bit of the capacity word free
// for kInArena.
constexpr std::size_t kLargest = 0x7FFFFFF0u; // entry bytes a block can hold
constexpr unsigned char kEnd = 0xFF;
constexpr std::size_t kShortLength = 0xFF; // lengths from here take a uint32

// Entries are packed without padding, so p may have any alignment; memcpy reads it where a cast
// pointer could not.
std::uint32_t load32(const char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store32(char* p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// A text of 254 bytes takes 2 header bytes, one of 255 takes 6.
std::size_t entryHeader(std::size_t length)
{
    return length < kShortLength ? 2 : 6;
}

// One entry of a block, read at p.
struct Entry {
    std::uint8_t field;
    std::size_t header; // bytes before the text
    std::size_t length;
    std::size_t size() const { return header + length; }
};

// Checks no bounds: the caller must first see that p lies before the end of the block and is not
// at kEnd.
Entry readEntry(const char* p)
{
    const auto field = static_cast<std::uint8_t>(p[0]);
    const auto shortLength = static_cast<unsigned char>(p[1]);
    if (shortLength < kShortLength)
        return {field, 2, shortLength};
    return {field, 6, load32(p + 2)};
}

void writeEntry(char* p, std::uint8_t field, std::string_view value)
{
    p[0] = static_cast<char>(field);
    if (value.size() < kShortLength) {
        p[1] = static_cast<char>(value.size());
        p += 2;
    } else {
        p[1] = static_cast<char>(kShortLength);
        store32(p + 2, static_cast<std::uint32_t>(value.size()));
        p += 6;
    }
    std::memcpy(p, value.data(), value.size());
}

} // namespace

ParsedTexts::~ParsedTexts()
{
    freeBlock();
}

std::size_t ParsedTexts::capacity() const
{
    return m_block ? (load32(m_block) & ~kInArena) : 0;
}

// A completely full block has no end marker, so the walk must also stop at the capacity.
std::size_t ParsedTexts::used() const
{
    if (!m_block)
        return 0;
    const char* const begin = m_block + kHeader;
    const char* const end = begin + capacity();
    const char* p = begin;
    while (p < end && static_cast<unsigned char>(*p) != kEnd)
        p += readEntry(p).size();
    return static_cast<std::size_t>(p - begin);
}

bool ParsedTexts::inArena() const
{
    return m_block && (load32(m_block) & kInArena) != 0;
}

// An arena block is only forgotten here. With no block at all, free gets a null pointer, which
// does nothing.
void ParsedTexts::freeBlock()
{
    if (!inArena())
        std::free(m_block);
    m_block = nullptr;
}

// Moves the entries unchanged and throws bad_alloc with m_block still valid if no memory is found.
// An arena that returns null is not an error: the block then goes to the heap.
void ParsedTexts::resize(std::size_t newCapacity, RecordArena* arena)
{
    const bool wasInArena = inArena();
    const std::size_t usedBytes = used();
    const std::size_t oldCapacity = capacity();
    char* block = nullptr;
    if (arena) {
        // Grow has to carry the old entries over itself; only a move from the heap into the arena
        // copies them here.
        block = static_cast<char*>(wasInArena ? arena->Grow(m_block, kHeader + oldCapacity, kHeader + newCapacity, 1)
                                              : arena->Allocate(kHeader + newCapacity, 1));
        if (block && m_block && !wasInArena) {
            std::memcpy(block, m_block, kHeader + usedBytes);
            std::free(m_block);
        }
    }
    const bool nowInArena = block != nullptr;
    if (!block) {
        if (wasInArena) {
            // The old block stays with the arena, which frees it.
            block = static_cast<char*>(std::malloc(kHeader + newCapacity));
            if (block)
                std::memcpy(block, m_block, kHeader + usedBytes);
        } else {
            // With no block yet, realloc acts as malloc; when it fails, the old block stays
            // intact.
            block = static_cast<char*>(std::realloc(m_block, kHeader + newCapacity));
        }
        if (!block)
            throw std::bad_alloc();
    }
    m_block = block;
    store32(m_block, static_cast<std::uint32_t>(newCapacity) | (nowInArena ? kInArena : 0));
    if (usedBytes < newCapacity)
        m_block[kHeader + usedBytes] = static_cast<char>(kEnd);
}

ParsedTexts::ParsedTexts(ParsedTexts&& other) noexcept : m_block(other.m_block)
{
    other.m_block = nullptr;
}

ParsedTexts& ParsedTexts::operator=(ParsedTexts&& other) noexcept
{
    if (this != &other) {
        freeBlock();
        m_block = other.m_block;
        other.m_block = nullptr;
    }
    return *this;
}

std::string_view ParsedTexts::get(std::uint8_t field) const
{
    if (!m_block)
        return {};
    const char* p = m_block + kHeader;
    const char* const end = p + capacity();
    while (p < end && static_cast<unsigned char>(*p) != kEnd) {
        const Entry entry = readEntry(p);
        if (entry.field == field)
            return {p + entry.header, entry.length};
        p += entry.size();
    }
    return {};
}

// Finds the field in one walk, which also yields the used size, then overwrites, removes or
// appends. Views from get() may point at other bytes afterwards, even when the block did not move.
void ParsedTexts::set(std::uint8_t field, std::string_view value, RecordArena* arena)
{
    std::string aliasCopy;
    if (m_block && !value.empty()) {
        const char* begin = m_block;
        const char* end = m_block + kHeader + capacity();
        // std::less orders unrelated pointers too, which a plain < does not promise.
        std::less<const char*> before;
        // A value that is a view into this very block would be shifted by the memmove or lost in a
        // resize below, so it is copied first.
        if (!before(value.data(), begin) && before(value.data(), end)) {
            aliasCopy.assign(value);
            value = aliasCopy;
        }
    }
    // Six is the longest entry header; the check also keeps the sum for needed from wrapping.
    if (value.size() > kLargest - 6)
        throw std::bad_alloc();

    std::size_t usedBytes = 0;
    bool removed = false;
    if (m_block) {
        char* const begin = m_block + kHeader;
        const std::size_t room = capacity();
        char* p = begin;
        char* found = nullptr;
        std::size_t foundSize = 0;
        while (p < begin + room && static_cast<unsigned char>(*p) != kEnd) {
            const Entry entry = readEntry(p);
            if (entry.field == field && !found) {
                // Equal length needs no move and no memory. Stored numbers and pointers take this
                // path whenever they are replaced.
                if (entry.length == value.size() && !value.empty()) {
                    std::memcpy(p + entry.header, value.data(), value.size());
                    return;
                }
                found = p;
                foundSize = entry.size();
            }
            p += entry.size();
        }
        usedBytes = static_cast<std::size_t>(p - begin);
        if (found) {
            // Closes the gap over the removed entry. The freed bytes leave room for the marker at
            // the new end.
            std::memmove(found, found + foundSize, static_cast<std::size_t>(p - (found + foundSize)));
            usedBytes -= foundSize;
            begin[usedBytes] = static_cast<char>(kEnd);
            removed = true;
        }
    }
    if (value.empty()) {
        // A block reserved ahead and not filled yet stays.
        if (removed && usedBytes == 0)
            freeBlock();
        return;
    }

    const std::size_t needed = usedBytes + entryHeader(value.size()) + value.size();
    if (needed > kLargest)
        throw std::bad_alloc();
    const std::size_t room = capacity();
    if (needed > room) {
        // In an arena the last block grows in place: only what is needed.
        std::size_t grown = arena ? needed : room + room / 2;
        // On the heap, room 20 and needed 24 give 30; room 8 and needed 40 give 12, which is too
        // small, so 40 is taken.
        if (grown < needed || grown > kLargest)
            grown = needed;
        resize(grown, arena);
    }
    char* const begin = m_block + kHeader;
    writeEntry(begin + usedBytes, field, value);
    if (needed < capacity())
        begin[needed] = static_cast<char>(kEnd);
}

// Counts two header bytes per entry: an empty block asked for 60 text bytes and 6 entries gets 72.
// It is only a hint, so a size beyond kLargest is ignored and set() still grows the block when
// needed.
void ParsedTexts::reserve(std::size_t textBytes, std::size_t entries, RecordArena* arena)
{
    const std::size_t wanted = used() + textBytes + entries * entryHeader(0);
    if (wanted <= capacity() || wanted > kLargest)
        return;
    resize(wanted, arena);
}

double ParsedTexts::getNumber(std::uint8_t field) const
{
    const std::string_view bytes = get(field);
    double value = 0;
    if (bytes.size() == sizeof value)
        std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

void ParsedTexts::setNumber(std::uint8_t field, double value, RecordArena* arena)
{
    // Negative zero also compares equal to 0, so it is removed and reads back as plain 0.
    if (value == 0) {
        set(field, {});
        return;
    }
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    set(field, std::string_view(bytes, sizeof bytes), arena);
}

// Counts the block with its header wherever it lies, in an arena or on the heap.
std::size_t ParsedTexts::heapBytes() const
{
    return m_block ? kHeader + capacity() : 0;
}

} // namespace ledgerlift
