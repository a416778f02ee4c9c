#include "workspace/duplicate_finder.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

namespace ledgerlift {

namespace {

struct AccountKey {
    std::string_view id;
    std::string_view sub;
    std::string_view name; // only when the file names no id
};

AccountKey accountKey(const TParsedTransaction& t)
{
    const TParsedAccount* a = t.Account();
    if (!a)
        return {};
    if (a->AccountID.empty() && a->SubAccountID.empty())
        return {{}, {}, a->AccountName};
    return {a->AccountID, a->SubAccountID, {}};
}

double day(const TParsedTransaction& t)
{
    return std::floor(t.Date());
}

std::uint64_t mix(std::uint64_t h, std::uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

std::uint64_t hashText(std::string_view s)
{
    return std::hash<std::string_view>{}(s);
}

std::uint64_t bitsOf(double d)
{
    if (d == 0)
        d = 0; // -0 and 0 are one amount
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

std::uint64_t keyHash(const TParsedTransaction& t)
{
    const AccountKey account = accountKey(t);
    std::uint64_t h = mix(mix(hashText(account.id), hashText(account.sub)), hashText(account.name));
    if (!t.Reference().empty())
        return mix(h, hashText(t.Reference()));
    h = mix(h, bitsOf(day(t)));
    h = mix(h, bitsOf(t.Amount()));
    return mix(h, hashText(t.Payee()));
}

} // namespace

bool DuplicateFinder::SameTransaction(const TParsedTransaction& a, const TParsedTransaction& b)
{
    const AccountKey ka = accountKey(a), kb = accountKey(b);
    if (ka.id != kb.id || ka.sub != kb.sub || ka.name != kb.name)
        return false;
    if (!a.Reference().empty() || !b.Reference().empty())
        return a.Reference() == b.Reference();
    return day(a) == day(b) && a.Amount() == b.Amount() && a.Payee() == b.Payee();
}

void DuplicateFinder::Clear()
{
    m_rows.clear();
    m_originalOf.clear();
    m_next.clear();
    m_slots.clear();
    m_used = 0;
    m_duplicates = 0;
    m_inputs = 0;
}

void DuplicateFinder::grow()
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (s.first == kOriginal)
            continue;
        std::size_t i = s.hash & mask;
        while (m_slots[i].first != kOriginal)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

DuplicateFinder::Slot& DuplicateFinder::slotFor(const TParsedTransaction& t, std::uint64_t hash)
{
    if ((m_used + 1) * 4 > m_slots.size() * 3)
        grow();
    const auto h32 = static_cast<std::uint32_t>(hash ^ (hash >> 32));
    const std::size_t mask = m_slots.size() - 1;
    // Linear probing; a slot whose hash agrees is the key's only when its
    // first row is the same transaction.
    for (std::size_t i = h32 & mask;; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (s.first == kOriginal) {
            s.hash = h32;
            ++m_used;
            return s;
        }
        if (s.hash == h32 && SameTransaction(*m_rows[s.first], t))
            return s;
    }
}

std::size_t DuplicateFinder::AddInput(std::span<const TParsedTransaction* const> rows)
{
    const std::uint32_t input = ++m_inputs;
    const std::size_t before = m_duplicates;
    m_rows.reserve(m_rows.size() + rows.size());
    m_originalOf.reserve(m_rows.size() + rows.size());
    m_next.reserve(m_rows.size() + rows.size());
    std::uint32_t parentOriginal = kOriginal; // of the last parent row, for its split parts
    std::uint32_t parentPosition = kOriginal;
    for (const TParsedTransaction* t : rows) {
        const auto position = static_cast<std::uint32_t>(m_rows.size());
        m_rows.push_back(t);
        m_next.push_back(kOriginal);
        std::uint32_t original = kOriginal;
        if (t && t->SplitPart() && parentPosition != kOriginal) {
            // A part of a copied parent is a copy of the original's part at
            // the same place (or of the parent, when it has fewer parts).
            if (parentOriginal != kOriginal) {
                const std::uint32_t candidate = parentOriginal + (position - parentPosition);
                original = candidate < parentPosition && m_rows[candidate] && m_rows[candidate]->SplitPart()
                    ? candidate
                    : parentOriginal;
            }
        } else if (t) {
            parentPosition = position;
            Slot& s = slotFor(*t, keyHash(*t));
            if (s.input != input) {
                // The originals of earlier inputs are there to be matched;
                // those this input adds come after them.
                s.input = input;
                s.cursor = s.first;
            }
            if (s.cursor != kOriginal) {
                original = s.cursor;
                s.cursor = m_next[s.cursor];
            } else if (s.first == kOriginal) {
                s.first = s.last = position;
            } else {
                m_next[s.last] = position;
                s.last = position;
            }
            parentOriginal = original;
        }
        m_originalOf.push_back(original);
        if (original != kOriginal)
            ++m_duplicates;
    }
    return m_duplicates - before;
}

} // namespace ledgerlift
