// Large OFX statements for benchmarks: bank statements in the SGML form and in
// the XML form (over many lines or on one line), and investment statements
// with a security list. The same seed gives the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ledgerlift::bench {

enum class StatementForm {
    Sgml, // OFX 1.x: header block, elements without closing tags, one per line
    Xml, // OFX 2.x: closing tags, one element per line, indented
    XmlOneLine, // the same XML data written on a single line
    Investment, // SGML investment statement: trades, income, cash, security list
};

const char* FormName(StatementForm form);

// A statement holding exactly `transactions` transactions.
std::string GenerateStatement(StatementForm form, std::size_t transactions, std::uint32_t seed = 1);

} // namespace ledgerlift::bench
