// The transactions of a batch that an earlier input of the same batch already
// held: banks cap the range of a download, so people download overlapping
// ranges and each transaction must be kept once.
//
// Two rows of different inputs are the same transaction when they belong to
// the same account (account id and sub-account, or the account name when a
// file names no id) and carry the same FITID; rows without a FITID match by
// day, amount and payee. Matching counts repeats: two identical purchases on
// one day in the first input and the same two in the second are two
// transactions. Rows of one input never match each other (banks repeat FITIDs
// for instalments, and identical purchases are real), and split parts follow
// their parent.
//
// Threads: one thread at a time (the workspace's).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/parsed_transaction.h"

namespace ledgerlift {

class DuplicateFinder {
public:
    static constexpr std::uint32_t kOriginal = 0xFFFFFFFFu;

    // Looks at the rows of the next input: rows[i] is the batch's row at
    // position Count() + i. Returns how many of them are duplicates. The
    // records must live while the finder holds them (until Clear).
    std::size_t AddInput(std::span<const TParsedTransaction* const> rows);
    // The batch position of the earlier row that the row at position is a
    // copy of, or kOriginal.
    std::uint32_t OriginalOf(std::size_t position) const
    {
        return position < m_originalOf.size() ? m_originalOf[position] : kOriginal;
    }
    // The record of the row at position (kOriginal included: null).
    const TParsedTransaction* RowAt(std::size_t position) const
    {
        return position < m_rows.size() ? m_rows[position] : nullptr;
    }
    bool IsDuplicate(std::size_t position) const { return OriginalOf(position) != kOriginal; }
    std::size_t Count() const { return m_rows.size(); }
    std::size_t DuplicateCount() const { return m_duplicates; }
    // Forgets every input.
    void Clear();

    // The account of a key as a text: the same for the accounts of every
    // input that name one account.
    static std::string AccountKeyOf(const TParsedAccount& account);
    // Whether a and b are the same transaction by the rules above, when they
    // come from different inputs.
    static bool SameTransaction(const TParsedTransaction& a, const TParsedTransaction& b);

private:
    // One key of the batch in the table, by its first original (kOriginal:
    // the slot is free). Slots are small: the table is larger than the
    // caches, and each row of a later input looks at one.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t first = kOriginal;
    };
    // What the first original of a key keeps of it: its originals form a
    // list through m_next, and the input being added walks it to match its
    // own repeats.
    struct KeyState {
        std::uint32_t last = kOriginal;
        std::uint32_t cursor = kOriginal; // the next original the current input may match
        std::uint32_t input = 0; // the input cursor belongs to
    };
    // The slot of t's key; a free one (first kOriginal) with its hash set
    // when there is none. The table has room.
    Slot& slotFor(const TParsedTransaction& t, std::uint32_t hash);
    // A table of size slots (a power of two) with the keys so far.
    void grow(std::size_t size);
    // Matches rows from..to (input number input, from 1) against the keys
    // before them and adds their originals.
    void index(std::size_t from, std::size_t to, std::uint32_t input);

    std::vector<const TParsedTransaction*> m_rows;
    std::vector<std::uint32_t> m_originalOf;
    std::vector<std::uint32_t> m_next; // the next original of the same key
    std::vector<KeyState> m_keys; // by position, for the first original of each key
    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
    std::size_t m_duplicates = 0;
    std::vector<std::size_t> m_inputStarts; // the position of each input's first row
    std::size_t m_indexed = 0; // the rows in the table so far
};

} // namespace ledgerlift
