// The language data built into the program, one entry per language code. The
// entries are made at build time from the language files in resources/lng.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace ledgerlift {

struct BuiltInLanguage {
    std::string_view resourceName; // "LNG_EN_CA"
    std::string_view code; // "en-ca"
    std::string_view data; // the file's bytes, byte-order mark included
};

std::span<const BuiltInLanguage> BuiltInLanguages();
// The data of a resource name (without regard to case), if the program has it.
std::optional<std::string_view> FindBuiltInLanguage(std::string_view resourceName);

} // namespace ledgerlift
