/*
 * Builds a whole QIF file in one string: the category list first, then the records, with a new
 * account block each time recordsPerAccount records have been written. One Random, seeded from the
 * options, serves the record loop and appendDate, and its draws decide the dates, the amounts and
 * which optional fields appear. The draws form one sequence, so adding, dropping or moving one
 * changes the rest of the file for the same seed.
 */
#include "qif_generator.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace ledgerlift::bench {

namespace {

// xorshift32: the same file for the same seed on every machine.
class Random {
public:
    // Zero would stay zero through each shift and xor, so seed 0 is taken as 1 and gives the same
    // file as seed 1.
    explicit Random(std::uint32_t seed) : m_state(seed ? seed : 1) { }
    std::uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // From 0 to n - 1; n must not be 0.
    std::uint32_t below(std::uint32_t n) { return next() % n; }

private:
    std::uint32_t m_state;
};

constexpr std::array<std::string_view, 12> kPayees = {"WHOLE FOODS MARKET #123", "Shell Oil 5743", "Amazon.com",
    "City of Springfield Water", "PAYROLL ACME CORP", "Starbucks Store 0042", "Comcast Cable", "Transfer to Savings",
    "Dr. Jane Smith DDS", "Joe's Pizza & Pasta", "Delta Air Lines", "ATM WITHDRAWAL 0117 MAIN ST"};
constexpr std::array<std::string_view, 10> kCategories = {"Groceries", "Auto:Fuel", "Household", "Utilities:Water",
    "Salary", "Dining", "Utilities:Cable", "[Savings]", "Medical:Dentist", "Travel:Air"};
constexpr std::array<std::string_view, 4> kMemos = {
    "Ref: 000123", "monthly", "POS PURCHASE 0412 ANYTOWN US", "Check card purchase"};

void appendAmount(std::string& out, std::int64_t cents)
{
    char buffer[32];
    // The sign is kept apart because an amount below one unit has a whole part of 0, which would
    // lose it: -50 gives "-0.50".
    const bool negative = cents < 0;
    std::uint64_t v = static_cast<std::uint64_t>(negative ? -cents : cents);
    const std::uint64_t whole = v / 100;
    const unsigned fraction = static_cast<unsigned>(v % 100);
    int n;
    // One comma group is enough, as the amounts made here end at 5,999.99; 100005 cents give
    // "1,000.05".
    if (whole >= 1000)
        n = std::snprintf(buffer, sizeof buffer, "%s%llu,%03llu.%02u", negative ? "-" : "",
            static_cast<unsigned long long>(whole / 1000), static_cast<unsigned long long>(whole % 1000), fraction);
    else
        n = std::snprintf(buffer, sizeof buffer, "%s%llu.%02u", negative ? "-" : "",
            static_cast<unsigned long long>(whole), fraction);
    out.append(buffer, static_cast<std::size_t>(n));
}

void appendDate(std::string& out, Random& random, unsigned year, unsigned month, unsigned day)
{
    char buffer[32];
    int n;
    switch (random.below(4)) {
    case 0: // Quicken: padded, apostrophe before a two-digit year after 2000
        n = std::snprintf(buffer, sizeof buffer, "%2u/%2u'%02u", month, day, year % 100);
        break;
    case 1: n = std::snprintf(buffer, sizeof buffer, "%02u/%02u/%04u", month, day, year); break;
    case 2: n = std::snprintf(buffer, sizeof buffer, "%u/%u/%02u", month, day, year % 100); break;
    default: n = std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", year, month, day); break;
    }
    out.append(buffer, static_cast<std::size_t>(n));
}

} // namespace

std::string GenerateQif(const QifGeneratorOptions& options)
{
    Random random(options.seed);
    std::string out;
    out.reserve(options.records * 90 + 4096);

    out += "!Type:Cat\n";
    for (const std::string_view c : kCategories) {
        out += "N";
        out += c;
        out += "\nDBudget line\n";
        out += c == "Salary" ? "I\nT\n" : "E\n";
        out += "B250.00\n^\n";
    }

    unsigned year = 2015, month = 1, day = 1;
    std::size_t accountNumber = 0;
    for (std::size_t i = 0; i < options.records; ++i) {
        // Record 0 opens the first account, so no record stands outside one; recordsPerAccount
        // must not be 0.
        if (i % options.recordsPerAccount == 0) {
            // accountNumber still counts the accounts before this one, so accounts 3, 6, 9 and so
            // on are cards.
            const bool card = accountNumber % 3 == 2;
            out += "!Account\nN";
            out += card ? "Visa " : "Checking ";
            out += std::to_string(++accountNumber);
            out += card ? "\nTCCard\n^\n!Type:CCard\n" : "\nTBank\n^\n!Type:Bank\n";
        }
        // The date moves on at about every third record and never goes back; ending months at day
        // 28 keeps it valid in February.
        if (random.below(3) == 0 && ++day > 28) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
        out += "D";
        appendDate(out, random, year, month, day);
        // About one in ten is a deposit of 1,000.00 to 5,999.99, the rest are payments of 0.01 to
        // 250.00; the + 1 rules out a zero amount.
        const std::int64_t cents = random.below(10) == 0 ? static_cast<std::int64_t>(random.below(500000)) + 100000
                                                         : -static_cast<std::int64_t>(random.below(25000) + 1);
        out += "\nT";
        appendAmount(out, cents);
        if (random.below(2) == 0) {
            out += "\nU";
            appendAmount(out, cents);
        }
        out += random.below(4) == 0 ? "\nC*" : "\nCX";
        if (random.below(5) == 0) {
            out += "\nN";
            out += std::to_string(1000 + i % 9000);
        }
        const std::size_t payee = random.below(kPayees.size());
        out += "\nP";
        out += kPayees[payee];
        if (random.below(3) == 0) {
            out += "\nM";
            out += kMemos[random.below(kMemos.size())];
        }
        if (random.below(50) == 0)
            out += "\nA12 Main St\nASpringfield, IL 62701";
        if (random.below(20) == 0) {
            // Two or three parts that add up to the amount.
            const int parts = 2 + static_cast<int>(random.below(2));
            std::int64_t left = cents;
            out += "\nL--Split--";
            for (int p = 0; p < parts; ++p) {
                // The last part takes what is left, so halving loses no cent: -101 in three parts
                // gives -50, -25 and -26.
                const std::int64_t share = p + 1 == parts ? left : left / 2;
                left -= share;
                out += "\nS";
                out += kCategories[random.below(kCategories.size())];
                if (p == 0)
                    out += "\nEfirst part";
                out += "\n$";
                appendAmount(out, share);
            }
        } else {
            out += "\nL";
            // The order of the two tables pairs them: payee 4, the payroll, gets Salary, while
            // payees 10 and 11 wrap round to Groceries and Auto:Fuel.
            out += kCategories[payee % kCategories.size()];
        }
        out += "\n^\n";
    }
    return out;
}

} // namespace ledgerlift::bench
