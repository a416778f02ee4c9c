/*
 * Feeds arbitrary bytes as text to the amount parser and the ampersand decoder under US and German
 * settings, and aborts if a parsed amount is not finite or exceeds kMaxAmount.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/amount_helper.h"
#include "platform/locale_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ledgerlift;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& locale : {LocaleFacts::englishUS(), LocaleFacts::germanDE()}) {
        ScopedLocale pin(locale);
        const double v = StrToAmount(text);
        if (!std::isfinite(v) || v > kMaxAmount)
            std::abort();
        (void)DecodeAmpersands(text);
    }
    return 0;
}
