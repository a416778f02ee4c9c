/*
 * Escapes texts with invalid UTF-8 through nlohmann-json itself.
 */
#include "platform/json_text.h"

#include <nlohmann/json.hpp>

namespace ledgerlift {

void AppendJsonStringReplaced(std::string& out, std::size_t start, std::string_view text)
{
    // Drops the partly written string, opening quote included.
    out.resize(start);
    out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace ledgerlift
