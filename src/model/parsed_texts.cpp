#include "model/parsed_texts.h"

#include "model/record_memory.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

namespace ledgerlift {

namespace {

constexpr std::size_t kHeader = 8; // used, capacity (both uint32, entry bytes only)
constexpr std::size_t kEntryHeader = 5; // field byte, uint32 length
constexpr std::uint32_t kInArena = 0x80000000u; // in the capacity word
constexpr std::size_t kLargest = 0x7FFFFFF0u; // entry bytes a block can hold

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

} // namespace

ParsedTexts::~ParsedTexts()
{
    freeBlock();
}

bool ParsedTexts::inArena() const
{
    return m_block && (load32(m_block + 4) & kInArena) != 0;
}

void ParsedTexts::freeBlock()
{
    if (!inArena())
        std::free(m_block);
    m_block = nullptr;
}

void ParsedTexts::resize(std::size_t capacity, RecordArena* arena)
{
    const bool wasInArena = inArena();
    const std::size_t used = m_block ? load32(m_block) : 0;
    const std::size_t oldCapacity = m_block ? (load32(m_block + 4) & ~kInArena) : 0;
    char* block = nullptr;
    if (arena) {
        block = static_cast<char*>(wasInArena
                ? arena->Grow(m_block, kHeader + oldCapacity, kHeader + capacity, alignof(std::uint32_t))
                : arena->Allocate(kHeader + capacity, alignof(std::uint32_t)));
        if (block && m_block && !wasInArena) {
            std::memcpy(block, m_block, kHeader + used);
            std::free(m_block);
        }
    }
    const bool nowInArena = block != nullptr;
    if (!block) {
        if (wasInArena) {
            // The old block stays with the arena, which frees it.
            block = static_cast<char*>(std::malloc(kHeader + capacity));
            if (block)
                std::memcpy(block, m_block, kHeader + used);
        } else {
            block = static_cast<char*>(std::realloc(m_block, kHeader + capacity));
        }
        if (!block)
            throw std::bad_alloc();
    }
    if (!m_block)
        store32(block, 0);
    m_block = block;
    store32(m_block + 4, static_cast<std::uint32_t>(capacity) | (nowInArena ? kInArena : 0));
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
    const char* end = p + load32(m_block);
    while (p < end) {
        const std::uint32_t len = load32(p + 1);
        if (static_cast<std::uint8_t>(*p) == field)
            return {p + kEntryHeader, len};
        p += kEntryHeader + len;
    }
    return {};
}

void ParsedTexts::set(std::uint8_t field, std::string_view value, RecordArena* arena)
{
    std::string aliasCopy;
    if (m_block && !value.empty()) {
        const char* begin = m_block;
        const char* end = m_block + kHeader + load32(m_block);
        std::less<const char*> before;
        if (!before(value.data(), begin) && before(value.data(), end)) {
            aliasCopy.assign(value);
            value = aliasCopy;
        }
    }
    if (value.size() > kLargest - kEntryHeader)
        throw std::bad_alloc();

    std::uint32_t used = m_block ? load32(m_block) : 0;
    bool removed = false;
    if (m_block) {
        char* p = m_block + kHeader;
        char* end = p + used;
        while (p < end) {
            const std::uint32_t len = load32(p + 1);
            const std::size_t entry = kEntryHeader + len;
            if (static_cast<std::uint8_t>(*p) == field) {
                if (len == value.size() && !value.empty()) {
                    std::memcpy(p + kEntryHeader, value.data(), len);
                    return;
                }
                std::memmove(p, p + entry, static_cast<std::size_t>(end - (p + entry)));
                used -= static_cast<std::uint32_t>(entry);
                store32(m_block, used);
                removed = true;
                break;
            }
            p += entry;
        }
    }
    if (value.empty()) {
        // A block reserved ahead and not filled yet stays.
        if (removed && used == 0)
            freeBlock();
        return;
    }

    const std::size_t needed = used + kEntryHeader + value.size();
    if (needed > kLargest)
        throw std::bad_alloc();
    const std::size_t capacity = m_block ? (load32(m_block + 4) & ~kInArena) : 0;
    if (needed > capacity) {
        // In an arena the last block grows in place: only what is needed.
        std::size_t grown = arena ? needed : capacity + capacity / 2;
        if (grown < needed || grown > kLargest)
            grown = needed;
        resize(grown, arena);
    }
    char* p = m_block + kHeader + used;
    *p = static_cast<char>(field);
    store32(p + 1, static_cast<std::uint32_t>(value.size()));
    std::memcpy(p + kEntryHeader, value.data(), value.size());
    store32(m_block, static_cast<std::uint32_t>(needed));
}

void ParsedTexts::reserve(std::size_t textBytes, std::size_t entries, RecordArena* arena)
{
    const std::size_t used = m_block ? load32(m_block) : 0;
    const std::size_t capacity = m_block ? (load32(m_block + 4) & ~kInArena) : 0;
    const std::size_t wanted = used + textBytes + entries * kEntryHeader;
    if (wanted <= capacity || wanted > kLargest)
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
    if (value == 0) {
        set(field, {});
        return;
    }
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    set(field, std::string_view(bytes, sizeof bytes), arena);
}

std::size_t ParsedTexts::heapBytes() const
{
    return m_block ? kHeader + (load32(m_block + 4) & ~kInArena) : 0;
}

} // namespace ledgerlift
