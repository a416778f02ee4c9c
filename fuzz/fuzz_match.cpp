#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/match_helper.h"

// The first byte picks the flags, the rest splits at the first NUL into the text
// and the keyword list.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = rest.find('\0');
    const std::string_view s = rest.substr(0, cut);
    const std::string_view list = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    (void)ledgerlift::TMatchHelper::Match(
        s, list, flags & 1, flags & 2, (flags & 4) ? s.substr(0, 3) : std::string_view());
    // A euro sign at the end (a mark that is dropped) sends the same text down
    // the full path, which must end where the one for ASCII text does.
    const std::string withEuro = std::string(s) + "\u20AC";
    if (ledgerlift::TMatchHelper::NormalizeText(s) != ledgerlift::TMatchHelper::NormalizeText(withEuro))
        std::abort();
    return 0;
}
