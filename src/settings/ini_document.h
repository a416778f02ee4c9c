// One INI file held as its lines of text, read and changed the way the settings
// store needs: section names and keys compare without regard to case, a value
// is trimmed and loses one pair of enclosing quotes, and untouched lines are
// written back as they were. The file's encoding (UTF-8 with or without a
// byte-order mark, UTF-16LE or UTF-16BE with one) is kept on writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text_file.h"

namespace ledgerlift {

class IniDocument {
public:
    IniDocument() = default;
    // Any bytes: a UTF-16 byte-order mark selects UTF-16, anything else is
    // decoded as the platform's text decoding does. NULs are no part of the
    // text, so a byte-order mark counts at the start of the file or behind
    // nothing but NULs; anywhere else it is a character of the text.
    static IniDocument FromBytes(std::string bytes);
    // The file in its own encoding; a file that was not UTF-16 is UTF-8, with a
    // byte-order mark only when it had one.
    std::string ToBytes() const;

    // The value of the first key line of the first section of that name, trimmed,
    // without one pair of enclosing quotes, cut to maxLength characters.
    std::optional<std::string> ReadValue(
        std::string_view section, std::string_view key, std::size_t maxLength = std::string::npos) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    // Every key of the first section of that name, lower-cased, with its value
    // as ReadValue gives it; a key that occurs twice keeps its first value.
    std::unordered_map<std::string, std::string> SectionValues(
        std::string_view section, std::size_t maxLength = std::string::npos) const;

    // Replaces the key's line, or adds it at the end of its section, or adds the
    // section at the end of the file. Line breaks in the value become blanks, as a
    // value cannot span lines.
    void WriteValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes every line of the key in the section; false when there was none.
    bool DeleteKey(std::string_view section, std::string_view key);
    // Removes every section of that name with its lines; false when there was none.
    bool EraseSection(std::string_view section);
    // Adds a section with these lines at the end of the file.
    void AppendSection(std::string_view section, const std::vector<std::pair<std::string, std::string>>& values);

    TextEncoding encoding() const { return m_encoding; }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    struct Range {
        std::size_t header = 0; // index of the header line
        std::size_t end = 0; // one past the section's last line
    };
    std::optional<Range> findSection(std::string_view section, std::size_t from = 0) const;
    std::optional<std::size_t> findKey(const Range& range, std::string_view key) const;

    std::vector<std::string> m_lines;
    TextEncoding m_encoding = TextEncoding::Utf8;
    std::string m_lineEnd = "\n";
};

// Names of sections and keys compare without regard to case (full Unicode
// simple case mapping, with a fast path for ASCII).
bool SameIniName(std::string_view a, std::string_view b);

// Blanks and tabs removed at both ends: the rule of names and values in a
// settings file, where every other control character is kept as written.
// Statement fields trim more (TrimBlanks in platform/text_trim.h); the two
// rules need two names.
std::string_view TrimBlanksAndTabs(std::string_view text);

} // namespace ledgerlift
