// Figures written as exact decimal text, rounded as the CSV file's patterns
// round them: the shortest form that reads back as the rounded value, with a
// point and no thousands separator (3089.16, 5, -0.5). JSON and the journals
// write their money and shares so.
#pragma once

#include <string>

#include "workspace/column_sets.h"

namespace ledgerlift {

// The decimals a number pattern rounds to, for positive and for negative
// values (its two sections may differ). 4 * 10^-(k+1) keeps a digit exactly
// when the section has more than k decimals; what no longer does is written as
// the pattern writes zero.
struct PatternDecimals {
    int positive = 0;
    int negative = 0;

    explicit PatternDecimals(const NumberPattern& pattern);
};

// The value rounded as a number pattern rounds it (half away from zero, on the
// shortest decimal text that reads back as the same double, so that 1.005 is
// 1.01), written in its shortest exact form: 3089.16, 5, -0.5, never a
// binary fraction's residue such as 3089.1600000000003.
void AppendRounded(std::string& out, double value, int decimals);

// Money and share figures as the CSV file shows them: rounded by the pattern
// of their column, whatever separators and texts the pattern adds around them.
class Figures {
public:
    explicit Figures(const CellFormats& formats) : m_money(formats.currency()), m_shares(formats.shares()) { }

    void appendMoney(std::string& out, double value) const { append(out, value, m_money); }
    void appendShares(std::string& out, double value) const { append(out, value, m_shares); }

private:
    static void append(std::string& out, double value, const PatternDecimals& decimals)
    {
        AppendRounded(out, value, value < 0 ? decimals.negative : decimals.positive);
    }
    PatternDecimals m_money, m_shares;
};

} // namespace ledgerlift
