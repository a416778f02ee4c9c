// Recognising dates written as free text: numbers with any of the usual
// separators, two- or four-digit or missing years, month names in several
// languages, ordinal suffixes, weekdays and trailing clock times. The text is
// cut into three pieces, then the orders month/day/year, day/month/year and
// year/month/day are tried, the caller's first, until one gives a valid date.
//
// The module keeps a start-up year (the reference of the two-digit-year window
// and the year given to dates written without one), the preferred date format
// and two lists, all set up at first use from the clock and the locale facts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/date_value.h"

namespace ledgerlift {

class TDateHelper {
public:
    // True when s reads as a date; aDate is then that day at 13:00, or 0 for
    // 29 February of a year that has none. Otherwise false with aDate 0.
    // aDateFormat is one of the date orders ("m/d/y", "d/m/y", "y/m/d"), empty
    // for the preferred date format; a YearToUse of 0 means the start-up year.
    // Never throws, for any text.
    static bool ConvertDate(std::string_view s, DateValue& aDate, std::string_view aDateFormat = {}, int YearToUse = 0);
    // The same, and orders tells which orders of the date-order list read s
    // as a date by themselves (bit k for entry k of GetDefaultDateFormats()):
    // every one with everyOrder, else only the one that gave the date. A
    // text that begins with a full year counts as read by every order.
    static bool ConvertDate(std::string_view s, DateValue& aDate, std::string_view aDateFormat, int YearToUse,
        unsigned* orders, bool everyOrder = true);

    // "m/d/y", "d/m/y", "y/m/d". Owned by the module.
    static const std::vector<std::string>& GetDefaultDateFormats();
    // The locale's date separator, then "/", "-", "." and "'" unless already
    // listed. Owned by the module; fixed at its first use.
    static const std::vector<std::string>& GetDateSeparators();
    // The entry at i (a negative i counts as 0) of list, or of the date-order
    // list when list is null; empty text past the end.
    static std::string GetDateFormatByIndex(int i, const std::vector<std::string>* list = nullptr);
    // The position in the date-order list whose first letter is the first letter
    // of aShortDateFormat (the preferred date format when empty); -1 for none.
    static int GetDateFormatIndex(std::string_view aShortDateFormat = {});

    // Foreign month names replaced by English ones ("5 février" -> "5 February").
    static std::string MonthToEnglish(std::string_view s);
    // 1 to 12 when s (after MonthToEnglish) begins a month name, English or the
    // locale's, and is at least 3 characters long; otherwise 0.
    static int LocateMonth(std::string_view s);

    static void SetPreferredDateFormat(std::string_view s);
    static void InitCurrentYear();

    // Threads: builds both lists now. After it, ConvertDate and the getters
    // only read the module's state and may run on several threads at once,
    // while no thread calls the setters, InitCurrentYear or ResetForTests (or
    // changes the locale facts). Readers of a batch of files rely on it.
    static void PrepareForThreads();

    // Test seam: runs the start-up again with the locale facts now in force and
    // the given start-up year instead of the clock's, and drops both lists so
    // they are built again from those facts.
    static void ResetForTests(int startupYear);
};

} // namespace ledgerlift
