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

AccountKey accountKey(const TParsedAccount* a)
{
    if (!a)
        return {};
    if (a->AccountID.empty() && a->SubAccountID.empty())
        return {{}, {}, a->AccountName};
    return {a->AccountID, a->SubAccountID, {}};
}

AccountKey accountKey(const TParsedTransaction& t)
{
    return accountKey(t.Account());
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

// The rows of an input come account by account: each account's part of the
// key is hashed once.
struct AccountHash {
    const TParsedAccount* account = nullptr;
    std::uint64_t hash = 0;
    bool known = false;
};

std::uint32_t keyHash(const TParsedTransaction& t, AccountHash& last)
{
    if (!last.known || last.account != t.Account()) {
        const AccountKey account = accountKey(t);
        last = {t.Account(), mix(mix(hashText(account.id), hashText(account.sub)), hashText(account.name)), true};
    }
    std::uint64_t h = last.hash;
    if (!t.Reference().empty())
        h = mix(h, hashText(t.Reference()));
    else
        h = mix(mix(mix(h, bitsOf(day(t))), bitsOf(t.Amount())), hashText(t.Payee()));
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

} // namespace

std::string DuplicateFinder::AccountKeyOf(const TParsedAccount& account)
{
    const AccountKey key = accountKey(&account);
    std::string text(key.id);
    text += '\x1f';
    text += key.sub;
    text += '\x1f';
    text += key.name;
    return text;
}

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
    m_keys.clear();
    m_slots.clear();
    m_used = 0;
    m_duplicates = 0;
    m_inputStarts.clear();
    m_indexed = 0;
}

void DuplicateFinder::grow(std::size_t size)
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(size, Slot{});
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

DuplicateFinder::Slot& DuplicateFinder::slotFor(const TParsedTransaction& t, std::uint32_t h32)
{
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
    const std::size_t before = m_duplicates;
    const std::size_t first = m_rows.size();
    m_rows.insert(m_rows.end(), rows.begin(), rows.end());
    m_originalOf.resize(m_rows.size(), kOriginal);
    m_next.resize(m_rows.size(), kOriginal);
    m_keys.resize(m_rows.size());
    m_inputStarts.push_back(first);
    // Nothing can copy the first input: its keys wait for a second one, and
    // a single statement costs nothing more.
    if (m_inputStarts.size() == 1)
        return 0;
    // Room for every key at once.
    std::size_t size = m_slots.empty() ? 1024 : m_slots.size();
    while ((m_used + m_rows.size() - m_indexed) * 4 > size * 3)
        size *= 2;
    if (size != m_slots.size())
        grow(size);
    if (m_indexed == 0)
        index(0, m_inputStarts[1], 1);
    index(first, m_rows.size(), static_cast<std::uint32_t>(m_inputStarts.size()));
    return m_duplicates - before;
}

void DuplicateFinder::index(std::size_t from, std::size_t to, std::uint32_t input)
{
    // The keys are hashed a few rows ahead, so that the slot of a later row
    // is fetched while this one is looked at: the table is larger than the
    // caches.
    constexpr std::size_t kAhead = 8;
    std::uint32_t ahead[kAhead] = {};
    const std::size_t mask = m_slots.size() - 1;
    AccountHash account;
    auto hashOf = [&](std::size_t k) -> std::uint32_t {
        const TParsedTransaction* t = m_rows[k];
        return t && !t->SplitPart() ? keyHash(*t, account) : 0;
    };
    for (std::size_t k = from; k < to && k < from + kAhead; ++k)
        ahead[k % kAhead] = hashOf(k);
    std::uint32_t parentOriginal = kOriginal; // of the last parent row, for its split parts
    std::uint32_t parentPosition = kOriginal;
    for (std::size_t k = from; k < to; ++k) {
        const std::uint32_t hash = ahead[k % kAhead];
        if (k + kAhead < to) {
            const std::uint32_t later = hashOf(k + kAhead);
            ahead[k % kAhead] = later;
            __builtin_prefetch(&m_slots[later & mask]);
        }
        const TParsedTransaction* t = m_rows[k];
        const auto position = static_cast<std::uint32_t>(k);
        std::uint32_t original = kOriginal;
        if (t && t->SplitPart()) {
            // A part of a copied parent is a copy of the original's part at
            // the same place (or of the parent, when it has fewer parts).
            if (parentPosition != kOriginal && parentOriginal != kOriginal) {
                const std::uint32_t candidate = parentOriginal + (position - parentPosition);
                original = candidate < parentPosition && m_rows[candidate] && m_rows[candidate]->SplitPart()
                    ? candidate
                    : parentOriginal;
            }
        } else if (t) {
            parentPosition = position;
            Slot& s = slotFor(*t, hash);
            if (s.first == kOriginal) {
                s.first = position;
                m_keys[position] = {position, kOriginal, input};
            } else {
                KeyState& key = m_keys[s.first];
                if (key.input != input) {
                    // The originals of earlier inputs are there to be
                    // matched; those this input adds come after them.
                    key.input = input;
                    key.cursor = s.first;
                }
                if (key.cursor != kOriginal) {
                    original = key.cursor;
                    key.cursor = m_next[key.cursor];
                } else {
                    m_next[key.last] = position;
                    key.last = position;
                }
            }
            parentOriginal = original;
        }
        m_originalOf[k] = original;
        if (original != kOriginal)
            ++m_duplicates;
    }
    m_indexed = to;
}

} // namespace ledgerlift
