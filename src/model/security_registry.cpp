// The registry of securities met in the files loaded so far, and the lookups
// that fill a transaction's security fields from it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "model/parsed_transaction.h"
#include "model/registry_turns.h"
#include "platform/text_trim.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

std::unique_ptr<TSecurityRegistry>& securityRegistrySlot()
{
    static std::unique_ptr<TSecurityRegistry> slot;
    return slot;
}

// Lives outside the registry object, so the count carries on across Discard instead of restarting.
std::atomic<std::uint64_t> g_generation{0};

} // namespace

std::uint64_t TSecurityRegistry::Generation()
{
    // Takes no turn, so reading the number never blocks a worker.
    return g_generation.load();
}

TSecurityRegistry* SecurityRegistry()
{
    AwaitRegistryTurn();
    return securityRegistrySlot().get();
}

TSecurityRegistry& TSecurityRegistry::instance()
{
    AwaitRegistryTurn();
    auto& slot = securityRegistrySlot();
    if (!slot)
        slot.reset(new TSecurityRegistry());
    return *slot;
}

// Destroys every entry, so pointers and references obtained from the registry earlier dangle
// afterwards. The next instance() call starts an empty one, whose IDs begin at 1 again.
void TSecurityRegistry::Discard()
{
    AwaitRegistryTurn();
    ++g_generation;
    securityRegistrySlot().reset();
}

// Folds the key just as findOrAdd does, so case makes no difference. The index gives a position in
// m_entries; an unknown key gives null.
const TSecurity* TSecurityRegistry::Find(std::string_view key) const
{
    auto it = m_index.find(UpperCaseFull(key));
    return it == m_index.end() ? nullptr : m_entries[it->second].security.get();
}

TSecurity& TSecurityRegistry::findOrAdd(std::string key)
{
    std::string folded = UpperCaseFull(key);
    auto it = m_index.find(folded);
    if (it != m_index.end())
        return *m_entries[it->second].security;
    auto security = std::make_unique<TSecurity>();
    // IDs are serial numbers: with two entries present, the new one gets ID "3" and index position
    // 2. The position must be read before the push_back below.
    security->ID = std::to_string(m_entries.size() + 1);
    m_index.emplace(std::move(folded), m_entries.size());
    m_entries.push_back(Entry{std::move(key), std::move(security)});
    return *m_entries.back().security;
}

void TSecurityRegistry::AddSecurityById(
    std::string_view id, std::string_view idType, std::string_view name, std::string_view ticker)
{
    // The type is upper-cased for the key only: type "abc" with id "42" is filed under "ABC:42",
    // while a new entry keeps "abc" as its TypeID.
    const std::string type = idType.empty() ? std::string("INTERNAL") : std::string(idType);
    std::string key = UpperCaseAscii(type);
    key += ':';
    key += id;
    TSecurityRegistry& registry = instance();
    // Counts even when the security already exists, because its name and ticker are overwritten
    // below.
    ++g_generation;
    const std::size_t before = registry.Count();
    TSecurity& security = registry.findOrAdd(std::move(key));
    // A changed count means findOrAdd created the entry; a known security keeps the type it was
    // first given.
    if (registry.Count() != before)
        security.TypeID = type;
    security.Name = std::string(name);
    security.Ticker = std::string(ticker);
}

void TSecurityRegistry::AddSecurityByName(std::string_view name, std::string_view ticker, std::string_view securityType)
{
    std::string key = UpperCaseAscii(TrimBlanks(name));
    TSecurityRegistry& registry = instance();
    ++g_generation;
    const std::size_t before = registry.Count();
    TSecurity& security = registry.findOrAdd(std::move(key));
    if (registry.Count() != before)
        security.TypeID = "INTERNAL";
    security.Name = std::string(name);
    // An empty ticker leaves the known one in place, whereas AddSecurityById overwrites it even
    // with an empty one.
    if (!ticker.empty())
        security.Ticker = std::string(ticker);
    security.TypeID = std::string(securityType);
}

// Fills name and ticker from the entry filed under type and ID. Without an ID, a registry or a
// match, the texts stay as they were.
void TParsedTransaction::PopulateSecurityById()
{
    if (SecurityID().empty())
        return;
    const TSecurityRegistry* registry = SecurityRegistry();
    if (!registry)
        return;
    std::string key(SecurityType());
    key += ':';
    key += SecurityID();
    if (const TSecurity* found = registry->Find(key)) {
        m_texts.set(kSecurityName, found->Name);
        m_texts.set(kTicker, found->Ticker);
    }
}

void TParsedTransaction::PopulateSecurityByName()
{
    const TSecurityRegistry* registry = SecurityRegistry();
    if (!registry)
        return;
    // With no name to look up, ID and type are cleared but the ticker stays. This happens only
    // once a registry exists.
    if (SecurityName().empty()) {
        m_texts.set(kSecurityID, {});
        m_texts.set(kSecurityType, {});
        return;
    }
    // Must be built as in AddSecurityByName, trimmed and without a type prefix, or the lookup
    // misses.
    const std::string key = UpperCaseAscii(TrimBlanks(SecurityName()));
    if (const TSecurity* found = registry->Find(key)) {
        m_texts.set(kSecurityID, found->ID);
        m_texts.set(kSecurityType, found->TypeID);
        m_texts.set(kTicker, found->Ticker);
    }
}

} // namespace ledgerlift
