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
    if (!slot) {
        slot.reset(new TSecurityRegistry());
        slot->m_created = g_generation.load();
    }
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

std::string TSecurityRegistry::FoldedKey(std::string_view key)
{
    return UpperCaseFull(key);
}

const TSecurity* TSecurityRegistry::Find(std::string_view key) const
{
    auto it = m_index.find(FoldedKey(key));
    return it == m_index.end() ? nullptr : m_entries[it->second].security.get();
}

bool TSecurityRegistry::ChangedSince(std::uint64_t generation, std::vector<std::size_t>& positions) const
{
    // Every generation since the registry was made is one of its changes.
    if (generation < m_created || generation - m_created > m_changes.size())
        return false;
    positions.insert(
        positions.end(), m_changes.begin() + static_cast<std::ptrdiff_t>(generation - m_created), m_changes.end());
    return true;
}

std::size_t TSecurityRegistry::findOrAdd(std::string key, bool& added)
{
    std::string folded = FoldedKey(key);
    auto it = m_index.find(folded);
    added = it == m_index.end();
    if (!added)
        return it->second;
    auto security = std::make_unique<TSecurity>();
    security->ID = std::to_string(m_entries.size() + 1);
    m_index.emplace(std::move(folded), m_entries.size());
    m_entries.push_back(Entry{std::move(key), std::move(security)});
    return m_entries.size() - 1;
}

void TSecurityRegistry::changed(std::size_t position)
{
    ++g_generation;
    m_changes.push_back(position);
}

namespace {

// The key of a security registered or looked up by name.
std::string nameKey(std::string_view name)
{
    return UpperCaseAscii(TrimBlanks(name));
}

// Sets field to value; whether that changed it.
bool assign(std::string& field, std::string_view value)
{
    if (field == value)
        return false;
    field.assign(value);
    return true;
}

} // namespace

// A registration that leaves its entry as it was changes nothing a lookup
// could see: it keeps the generation, so that files which repeat the same
// securities list leave the rows of the files before them alone.
void TSecurityRegistry::AddSecurityById(
    std::string_view id, std::string_view idType, std::string_view name, std::string_view ticker)
{
    const std::string type = idType.empty() ? std::string("INTERNAL") : std::string(idType);
    std::string key = UpperCaseAscii(type);
    key += ':';
    key += id;
    TSecurityRegistry& registry = instance();
    bool added = false;
    const std::size_t position = registry.findOrAdd(std::move(key), added);
    TSecurity& security = *registry.m_entries[position].security;
    if (added)
        security.TypeID = type;
    bool change = assign(security.Name, name);
    change = assign(security.Ticker, ticker) || change;
    if (added || change)
        registry.changed(position);
}

void TSecurityRegistry::AddSecurityByName(std::string_view name, std::string_view ticker, std::string_view securityType)
{
    TSecurityRegistry& registry = instance();
    bool added = false;
    const std::size_t position = registry.findOrAdd(nameKey(name), added);
    TSecurity& security = *registry.m_entries[position].security;
    bool change = assign(security.Name, name);
    if (!ticker.empty())
        change = assign(security.Ticker, ticker) || change;
    change = assign(security.TypeID, securityType) || change;
    if (added || change)
        registry.changed(position);
}

std::string TParsedTransaction::SecurityLookupKey() const
{
    return TSecurityRegistry::FoldedKey(nameKey(SecurityName()));
}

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
        m_texts.set(kSecurityName, found->Name, textArena());
        m_texts.set(kTicker, found->Ticker, textArena());
    }
}

void TParsedTransaction::PopulateSecurityByName()
{
    const TSecurityRegistry* registry = SecurityRegistry();
    if (!registry)
        return;
    // Without a name there is nothing to look up: an id the reader kept (one
    // no securities list named) stays.
    if (SecurityName().empty())
        return;
    if (const TSecurity* found = registry->Find(nameKey(SecurityName()))) {
        m_texts.set(kSecurityID, found->ID, textArena());
        m_texts.set(kSecurityType, found->TypeID, textArena());
        m_texts.set(kTicker, found->Ticker, textArena());
    }
}

} // namespace ledgerlift
