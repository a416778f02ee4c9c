// Date recognition on arbitrary text: a date of years 1 to 9999 at 13:00 (or
// the empty date 0), or false with 0. The first byte picks the date order,
// the year to use and the locale.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/date_helper.h"
#include "platform/locale_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ledgerlift;
    if (size == 0)
        return 0;
    static const char* const kFormats[] = {"m/d/y", "d/m/y", "y/m/d", "", "M/D/Y", "dd.mm.yyyy", "q", "/"};
    static const int kYears[] = {0, 0, 2017, 1, -1, 9999, 10000, 1950};
    const std::uint8_t flags = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* format = kFormats[flags & 7];
    const int year = kYears[(flags >> 3) & 7];

    ScopedLocale locale((flags & 0x40) ? LocaleFacts::germanDE() : LocaleFacts::englishUS());
    TDateHelper::ResetForTests((flags & 0x80) ? 2025 : 2017);
    DateValue date = -1;
    const bool ok = TDateHelper::ConvertDate(text, date, format, year);
    if (ok) {
        // 0 is the empty date of a 29 February without a leap year.
        const CivilDateTime c = DecodeDateTime(date);
        if (date != 0 && (c.year < 1 || c.year > 9999 || c.hour != 13 || c.minute != 0))
            std::abort();
    } else if (date != 0) {
        std::abort();
    }
    // Digit-only dates take a short way; a "#" at the end, which is removed
    // before anything else looks at the text, sends the same date the long
    // way, and both must agree.
    if (text.empty() || static_cast<unsigned char>(text.back()) > 32) {
        DateValue other = -1;
        if (TDateHelper::ConvertDate(std::string(text) + "#", other, format, year) != ok || other != date)
            std::abort();
    }
    const int month = TDateHelper::LocateMonth(text);
    if (month < 0 || month > 12)
        std::abort();
    (void)TDateHelper::MonthToEnglish(text);
    return 0;
}
