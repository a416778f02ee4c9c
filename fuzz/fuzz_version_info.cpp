// The update's version file as it comes from the network: any bytes give a
// version and a description that are single lines of UTF-8, and text of
// printable ASCII reads as a plain reading of the "name=value" rule says.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "online/self_updater.h"
#include "platform/text_file.h"

namespace {

using namespace ledgerlift;

bool isSingleLine(std::string_view value)
{
    return IsValidUtf8(value) && value.find_first_of("\r\n") == std::string_view::npos;
}

bool isPlainAscii(std::string_view text)
{
    for (const char c : text)
        if ((c < 0x20 || c > 0x7E) && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Lines end at CR LF, LF or CR; the first line of each name counts and its
// value is what follows the first "=".
VersionInfo plainReading(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    VersionInfo info;
    bool version = false;
    bool description = false;
    for (const std::string_view line : lines) {
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string name = lowered(line.substr(0, eq));
        if (name == "version" && !version) {
            info.version = line.substr(eq + 1);
            version = true;
        } else if (name == "description" && !description) {
            info.description = line.substr(eq + 1);
            description = true;
        }
    }
    return info;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const VersionInfo info = ParseVersionInfo(text);
    if (!isSingleLine(info.version) || !isSingleLine(info.description))
        std::abort();
    if (isPlainAscii(text)) {
        const VersionInfo expected = plainReading(text);
        if (info.version != expected.version || info.description != expected.description)
            std::abort();
    }
    return 0;
}
