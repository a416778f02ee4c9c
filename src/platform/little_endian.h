// Numbers appended to a byte string least significant byte first, as the ZIP,
// compound-document and BIFF formats store them.
#pragma once

#include <cstdint>
#include <string>

namespace ledgerlift {

inline void AppendLE16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

inline void AppendLE32(std::string& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

inline void AppendLE64(std::string& out, std::uint64_t v)
{
    AppendLE32(out, static_cast<std::uint32_t>(v));
    AppendLE32(out, static_cast<std::uint32_t>(v >> 32));
}

} // namespace ledgerlift
