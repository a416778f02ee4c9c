#include "model/date_helper.h"
#include "platform/text_trim.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "model/match_helper.h"
#include "platform/locale_facts.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

struct DateHelperState {
    std::string preferredDateFormat = "M/D/Y";
    int startupYear = 0;
    std::optional<std::vector<std::string>> dateFormats;
    std::optional<std::vector<std::string>> separators;
};

int currentYear()
{
    return DecodeDate(Now()).year;
}

// A locale that writes the year first would make "y/m/d" the first order to
// try, which misreads most statement dates; such locales start with "M/D/Y".
void startUp(DateHelperState& st, int year)
{
    st = DateHelperState{};
    st.startupYear = year;
    const std::string& shortFormat = CurrentLocale().shortDateFormat;
    if (!shortFormat.empty() && (shortFormat[0] == 'y' || shortFormat[0] == 'Y'))
        st.preferredDateFormat = "M/D/Y";
    else
        st.preferredDateFormat = shortFormat;
}

DateHelperState& state()
{
    static DateHelperState st = [] {
        DateHelperState s;
        startUp(s, currentYear());
        return s;
    }();
    return st;
}

constexpr std::string_view kMonthTokens = R"("JAN","FEB","MAR","APR","MAY","JUN","JUL","AUG","SEP","OCT","NOV","DEC")";

constexpr std::array<std::string_view, 12> kEnglishShort = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kEnglishLong = {"January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December"};

constexpr std::array<std::string_view, 7> kWeekdaysLong = {
    "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
constexpr std::array<std::string_view, 7> kWeekdaysShort = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};

// One row of the month-name translation. Rows run in order and each sees the
// result of the rows before it.
struct MonthRow {
    std::string_view pattern;
    std::string_view english;
    std::string_view unlessContains = {}; // skip the row when the text holds this
};

// clang-format off
constexpr MonthRow kMonthRows[] = {
    // Afrikaans and Dutch
    {"Januarie", "January"}, {"Februarie", "February"}, {"Maart", "March"}, {"Mei", "May"},
    {"Junie", "June"}, {"Julie", "July"}, {"Augustus", "August"}, {"Desember", "December"},
    // Portuguese
    {"janeiro", "January"}, {"fevereiro", "February"}, {"mar\u00e7o", "March"}, {"abril", "April"},
    {"maio", "May"}, {"junho", "June"}, {"julho", "July"}, {"agosto", "August"},
    {"setembro", "September"}, {"outubro", "October"}, {"novembro", "November"}, {"dezembro", "December"},
    // Spanish
    {"enero", "January"}, {"febrero", "February"}, {"marzo", "March"}, {"abril", "April"},
    {"mayo", "May"}, {"junio", "June"}, {"julio", "July"}, {"agosto", "August"},
    {"septiembre", "September"}, {"octubre", "October"}, {"noviembre", "November"}, {"diciembre", "December"},
    // French
    {"janvier", "January"}, {"f\u00e9vrier", "February"}, {"mars", "March"}, {"avril", "April"},
    {"mai", "May"}, {"juin", "June"}, {"juillet", "July"}, {"ao\u00fbt", "August"},
    {"septembre", "September"}, {"octobre", "October"}, {"novembre", "November"}, {"d\u00e9cembre", "December"},
    // abbreviations
    {"f\u00e9v", "Feb"}, {"avr", "Apr"}, {"ao\u00fb", "Aug"}, {"d\u00e9c", "Dec"}, {"dic", "Dec"},
    {"juin", "Jun"}, {"juil", "Jul"},
    // German; "Januar" and "Februar" are also the start of the English names
    {"Januar", "January", "JANUARY"}, {"Februar", "February", "FEBRUARY"},
    {"M\u00e4rz", "March"}, {"MYE", "May"}, {"Juni", "June"}, {"Juli", "July"},
    {"Oktober", "October"}, {"Dezember", "December"},
};
// clang-format on

std::u32string upperChars(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size())
        out.push_back(UpperCaseChar(NextUtf8Char(s, pos)));
    return out;
}

struct PreparedRow {
    std::u32string pattern;
    std::u32string unlessContains;
    std::string_view english;
};

const std::vector<PreparedRow>& preparedMonthRows()
{
    static const std::vector<PreparedRow> rows = [] {
        std::vector<PreparedRow> v;
        for (const MonthRow& r : kMonthRows)
            v.push_back({upperChars(r.pattern), upperChars(r.unlessContains), r.english});
        return v;
    }();
    return rows;
}

// The text's characters upper-cased, with the byte offset where each starts
// (plus the end), so that a match found among the characters can be replaced
// in the bytes.
void decodeUpper(std::string_view s, std::u32string& chars, std::vector<std::size_t>& offsets)
{
    chars.clear();
    offsets.clear();
    std::size_t pos = 0;
    while (pos < s.size()) {
        offsets.push_back(pos);
        chars.push_back(UpperCaseChar(NextUtf8Char(s, pos)));
    }
    offsets.push_back(s.size());
}

// Every month pattern holds an ASCII letter; only letters that are ASCII or
// non-ASCII characters can take part in a match.
bool mayHoldLetters(std::string_view s)
{
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))
            return true;
    }
    return false;
}

// The value of a text that is wholly an optionally signed decimal integer,
// otherwise 0. Long digit runs saturate instead of wrapping, so that an
// absurd year stays absurd rather than becoming a small one.
std::int64_t wholeNumber(std::string_view s)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size())
        return 0;
    std::int64_t value = 0;
    constexpr std::int64_t kCap = 1'000'000'000'000;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return 0;
        if (value < kCap)
            value = value * 10 + (s[i] - '0');
    }
    return negative ? -value : value;
}

// Byte offset just after the first n characters of s (a character starts at
// every byte that is not a UTF-8 continuation byte).
std::size_t bytesOfChars(std::string_view s, std::size_t n)
{
    std::size_t pos = 0;
    std::size_t seen = 0;
    while (pos < s.size()) {
        if ((static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80) {
            if (seen == n)
                return pos;
            ++seen;
        }
        ++pos;
    }
    return s.size();
}

void replaceFirst(std::string& w, std::string_view find, std::string_view with)
{
    const std::size_t pos = w.find(find);
    if (pos != std::string::npos)
        w.replace(pos, find.size(), with);
}

void replaceAll(std::string& w, std::string_view find, std::string_view with)
{
    std::size_t pos = w.find(find);
    while (pos != std::string::npos) {
        w.replace(pos, find.size(), with);
        pos = w.find(find, pos + with.size());
    }
}

bool isMonthToken(std::string_view s)
{
    // Parsed once for every thread (see memo_cleanup.cpp).
    static const TKeywordList monthTokens(kMonthTokens);
    return TMatchHelper::Match(TDateHelper::MonthToEnglish(s), monthTokens, true, false);
}

enum class CharClass { Digit, Separator, Other };

CharClass classify(char c)
{
    if (c >= '0' && c <= '9')
        return CharClass::Digit;
    if (c == ' ' || c == ',' || c == '-' || c == '.' || c == '/')
        return CharClass::Separator;
    return CharClass::Other;
}

// Inserts "/" between neighbours that are not separators when exactly one of
// them is a digit.
void splitLettersFromDigits(std::string& w)
{
    if (std::none_of(w.begin(), w.end(), [](char c) { return classify(c) == CharClass::Other; }))
        return;
    std::string split;
    split.reserve(w.size() + 8);
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (i > 0) {
            const CharClass a = classify(w[i - 1]);
            const CharClass b = classify(w[i]);
            if (a != CharClass::Separator && b != CharClass::Separator &&
                ((a == CharClass::Digit) != (b == CharClass::Digit)))
                split.push_back('/');
        }
        split.push_back(w[i]);
    }
    w.swap(split);
}

// Which piece holds the day, the month and the year in a date order.
struct Order {
    int day = -1, month = -1, year = -1;
};

std::optional<Order> parseOrder(std::string_view format)
{
    std::array<std::string_view, 3> parts;
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = format.find('/', start);
        if (count == 3)
            return std::nullopt;
        parts[count++] = format.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    if (count != 3)
        return std::nullopt;
    Order o;
    for (int i = 0; i < 3; ++i) {
        if (parts[i].empty())
            continue;
        switch (parts[i][0]) {
        case 'd':
        case 'D': o.day = i; break;
        case 'm':
        case 'M': o.month = i; break;
        case 'y':
        case 'Y': o.year = i; break;
        default: break;
        }
    }
    if (o.day < 0 || o.month < 0 || o.year < 0)
        return std::nullopt;
    return o;
}

enum class Outcome { Fail, Date, LeapDayOutOfYear };

// One date order over the three pieces.
Outcome tryOrder(const Order& order, const std::array<std::string_view, 3>& pieces, int startupYear, DateValue& date)
{
    const std::string_view dayText = TrimBlanks(pieces[order.day]);
    if (Utf8Length(dayText) > 2)
        return Outcome::Fail;
    const std::int64_t day = wholeNumber(dayText);
    if (day < 1)
        return Outcome::Fail;

    const std::string_view yearText = TrimBlanks(pieces[order.year]);
    if (yearText.empty())
        return Outcome::Fail;
    std::int64_t year = wholeNumber(yearText);
    if (year < 0)
        return Outcome::Fail;
    // Two-digit years run up to 29 years past the start-up year.
    const bool accepted =
        year > 1901 || (year < 70 && year + 2000 < startupYear + 30) || (year >= 70 && year + 1900 < startupYear + 30);
    if (!accepted)
        return Outcome::Fail;
    if (year < 50)
        year += 2000;
    else if (year < 100)
        year += 1900;

    const std::string_view monthText = TrimBlanks(pieces[order.month]);
    if (monthText.empty())
        return Outcome::Fail;
    std::int64_t month = wholeNumber(monthText);
    if (month == 0)
        month = TDateHelper::LocateMonth(monthText);
    if (month < 1)
        return Outcome::Fail;

    if (year <= 9999 && month <= 12 &&
        IsValidDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day))) {
        date = EncodeDateTime(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), 13, 0, 0);
        return Outcome::Date;
    }
    if (day == 29 && month == 2)
        return Outcome::LeapDayOutOfYear;
    return Outcome::Fail;
}

} // namespace

const std::vector<std::string>& TDateHelper::GetDefaultDateFormats()
{
    auto& st = state();
    if (!st.dateFormats)
        st.dateFormats = SplitCommaText("m/d/y,d/m/y,y/m/d");
    return *st.dateFormats;
}

const std::vector<std::string>& TDateHelper::GetDateSeparators()
{
    auto& st = state();
    if (!st.separators) {
        std::vector<std::string> list;
        const std::string& own = CurrentLocale().dateSeparator;
        if (!own.empty())
            list.push_back(own);
        for (const char* s : {"/", "-", ".", "'"})
            if (std::find(list.begin(), list.end(), s) == list.end())
                list.emplace_back(s);
        st.separators = std::move(list);
    }
    return *st.separators;
}

std::string TDateHelper::GetDateFormatByIndex(int i, const std::vector<std::string>* list)
{
    if (i < 0)
        i = 0;
    const std::vector<std::string>& l = list ? *list : GetDefaultDateFormats();
    if (static_cast<std::size_t>(i) >= l.size())
        return {};
    return l[static_cast<std::size_t>(i)];
}

int TDateHelper::GetDateFormatIndex(std::string_view aShortDateFormat)
{
    std::string_view format = aShortDateFormat;
    if (format.empty())
        format = TrimBlanks(state().preferredDateFormat);
    if (format.empty())
        return -1;
    char first = format[0];
    if (first >= 'A' && first <= 'Z')
        first = static_cast<char>(first + 32);
    const auto& formats = GetDefaultDateFormats();
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (!formats[i].empty() && formats[i][0] == first)
            return static_cast<int>(i);
    return -1;
}

std::string TDateHelper::MonthToEnglish(std::string_view s)
{
    std::string out(s);
    if (!mayHoldLetters(s))
        return out;
    std::u32string chars;
    std::vector<std::size_t> offsets;
    decodeUpper(out, chars, offsets);
    for (const PreparedRow& row : preparedMonthRows()) {
        if (!row.unlessContains.empty() && chars.find(row.unlessContains) != std::u32string::npos)
            continue;
        const std::size_t at = chars.find(row.pattern);
        if (at == std::u32string::npos)
            continue;
        const std::size_t from = offsets[at];
        out.replace(from, offsets[at + row.pattern.size()] - from, row.english);
        decodeUpper(out, chars, offsets);
    }
    return out;
}

int TDateHelper::LocateMonth(std::string_view s)
{
    const std::string text(TrimBlanks(UpperCaseAscii(MonthToEnglish(s))));
    if (Utf8Length(text) < 3)
        return 0;
    // Does name, upper-cased a to z, begin with text?
    auto begins = [&text](std::string_view name) {
        if (name.size() < text.size())
            return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char c = name[i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
            if (c != text[i])
                return false;
        }
        return true;
    };
    const LocaleFacts& locale = CurrentLocale();
    for (std::size_t m = 0; m < 12; ++m)
        if (begins(kEnglishShort[m]) || begins(kEnglishLong[m]) || begins(locale.shortMonthNames[m]) ||
            begins(locale.longMonthNames[m]))
            return static_cast<int>(m) + 1;
    return 0;
}

void TDateHelper::SetPreferredDateFormat(std::string_view s)
{
    state().preferredDateFormat.assign(s);
}

void TDateHelper::PrepareForThreads()
{
    GetDefaultDateFormats();
    GetDateSeparators();
}

void TDateHelper::InitCurrentYear()
{
    state().startupYear = currentYear();
}

void TDateHelper::ResetForTests(int startupYear)
{
    startUp(state(), startupYear);
}

namespace {

// Steps that bring any text to pieces between "/": clock times, time zones,
// ordinal suffixes, weekdays and foreign month names go; letters and digits
// are parted. False when the text cannot be a date.
bool normalise(std::string_view s, std::string& w)
{
    // A clock time after the date: a ":" at most three characters after the
    // last space before it cuts the text at that space.
    std::string_view text = s;
    if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
        const std::size_t space = text.rfind(' ', colon);
        const std::size_t from = space == std::string_view::npos ? 0 : space + 1;
        if (Utf8Length(text.substr(from, colon - from)) + 1 <= 3)
            text = space == std::string_view::npos ? std::string_view() : text.substr(0, space);
    }

    w = UpperCaseAscii(TrimBlanks(text));

    // "05/31/2017 (UTC)"
    if (const std::size_t space = w.find(' '); space != std::string::npos) {
        const std::size_t paren = w.find('(');
        const std::size_t utc = w.find("UTC");
        if (paren != std::string::npos && utc != std::string::npos && space < paren && paren < utc)
            w.resize(space);
    }

    // Punctuation, ordinal suffixes and "DE" of Spanish and Portuguese dates.
    // The order matters: "ST" goes first, so AUGUST loses its "ST" and
    // "AUGUST 1ST" keeps its suffix.
    replaceAll(w, "#", "");
    replaceFirst(w, " - ", "/");
    replaceFirst(w, "-", "/");
    replaceFirst(w, "/ ", "/");
    if (mayHoldLetters(w)) {
        replaceFirst(w, "ST", "");
        replaceAll(w, "DE C", "DEC");
        replaceFirst(w, "DE ", "");
        replaceFirst(w, "ND", "");
        replaceFirst(w, "RD", "");
        replaceFirst(w, "THURSDAY", "");
        replaceFirst(w, "THUR", "");
        replaceFirst(w, "THU", "");
        replaceFirst(w, "TH", "");
    }
    replaceFirst(w, "' ", "/");
    replaceFirst(w, "'", "/");
    replaceFirst(w, "'", "/");
    if (mayHoldLetters(w)) {
        replaceAll(w, "\u00c2", "");
        replaceAll(w, "\u00a0", "");
    }
    replaceAll(w, "*", "");

    // "31 DEC" and "DEC 2017": a month name after the first space joins the
    // pieces, unless the number before it cannot be a day.
    if (const std::size_t space = w.find(' '); space != std::string::npos && space > 0 &&
        w.find('/') == std::string::npos && w.find(',') == std::string::npos) {
        const std::string_view rest = std::string_view(w).substr(space + 1);
        if (isMonthToken(rest)) {
            const bool keep = (rest.find(' ') == std::string_view::npos || rest.front() == ' ') &&
                wholeNumber(std::string_view(w).substr(0, space)) >= 32;
            if (!keep)
                replaceAll(w, " ", "/");
        }
    }

    std::erase(w, ' ');

    // "DEC05/DEC31": a range within one month keeps its first day.
    if (const std::size_t slash = w.find('/'); slash != std::string::npos) {
        const std::size_t before = Utf8Length(std::string_view(w).substr(0, slash));
        if (before >= 4 && before <= 6) {
            const std::string_view head = std::string_view(w).substr(0, bytesOfChars(w, 3));
            const std::string_view tail = std::string_view(w).substr(slash + 1);
            const std::string_view next = tail.substr(0, bytesOfChars(tail, 3));
            if (Utf8Length(next) == 3 && head == next && isMonthToken(next))
                w.resize(slash);
        }
    }

    if (w.find_first_of("123456789") == std::string::npos)
        return false;
    if (w.starts_with("BALANCE"))
        return false;

    if (mayHoldLetters(w))
        for (std::size_t d = 0; d < kWeekdaysLong.size(); ++d) {
            replaceFirst(w, kWeekdaysLong[d], "");
            replaceFirst(w, kWeekdaysShort[d], "");
        }
    w = TDateHelper::MonthToEnglish(TrimBlanks(w));

    // Letters meeting digits become separate pieces: 31DEC2017 -> 31/DEC/2017.
    splitLettersFromDigits(w);

    std::replace(w.begin(), w.end(), ',', '/');
    for (const std::string& sep : TDateHelper::GetDateSeparators())
        if (sep != "/" && !sep.empty())
            replaceAll(w, sep, "/");

    return true;
}

enum class Shape { Other, NoDate, Ready };

// Text of digits and the separators "/", "-", ".", "'" (at most two
// apostrophes), as most statements write dates: every general step then
// comes down to turning each separator into "/", so that is all this does.
Shape numericShape(std::string_view s, std::string& w)
{
    const std::string_view t = TrimBlanks(s);
    int apostrophes = 0;
    bool significant = false;
    for (const char c : t) {
        if (c >= '0' && c <= '9')
            significant = significant || c != '0';
        else if (c == '\'')
            ++apostrophes;
        else if (c != '/' && c != '-' && c != '.')
            return Shape::Other;
    }
    if (apostrophes > 2)
        return Shape::Other;
    // A locale separator that could occur in such text other than as one of
    // the four would change it differently.
    const std::string& own = TDateHelper::GetDateSeparators().front();
    if (own != "/" && own != "-" && own != "." && own != "'" &&
        own.find_first_not_of("0123456789/-.'") == std::string::npos)
        return Shape::Other;
    if (!significant)
        return Shape::NoDate;
    w.assign(t);
    for (char& c : w)
        if (c == '-' || c == '.' || c == '\'')
            c = '/';
    return Shape::Ready;
}

} // namespace

namespace {

// The three pieces of a date text, before any order is tried: w and
// yearText hold what the pieces view. False when the text is no date.
bool datePieces(
    std::string_view s, int YearToUse, std::string& w, std::string& yearText, std::array<std::string_view, 3>& pieces)
{
    switch (numericShape(s, w)) {
    case Shape::Ready: break;
    case Shape::NoDate: return false;
    case Shape::Other:
        if (!normalise(s, w))
            return false;
        break;
    }

    // 20171231 -> 2017/12/31
    if (w.find('/') == std::string::npos && Utf8Length(w) == 8 && wholeNumber(w.substr(0, 4)) > 1900) {
        const std::size_t six = bytesOfChars(w, 6);
        w = w.substr(0, 4) + "/" + w.substr(4, six - 4) + "/" + w.substr(six);
    }

    // Pieces between the "/" (a control character also ends a piece).
    std::size_t count = 0;
    if (!w.empty()) {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= w.size(); ++i) {
            if (i == w.size() || w[i] == '/' || static_cast<unsigned char>(w[i]) < 32) {
                if (count < pieces.size())
                    pieces[count] = std::string_view(w).substr(start, i - start);
                ++count;
                start = i + 1;
            }
        }
    }

    if (count == 2) {
        if (YearToUse < 1)
            return false;
        yearText = std::to_string(YearToUse);
        pieces[2] = yearText;
        count = 3;
    }
    if (count != 3) {
        // Digits without separators: MMDDYY or MMDDYYYY in the chosen order.
        const std::size_t length = Utf8Length(w);
        if (length != 6 && length != 8)
            return false;
        const std::string_view all(w);
        const std::size_t two = bytesOfChars(all, 2);
        const std::size_t four = bytesOfChars(all, 4);
        pieces = {all.substr(0, two), all.substr(two, four - two), all.substr(four)};
    }
    return true;
}

// The orders of the date-order list, read once: the list is always built
// from the same text.
const std::vector<std::optional<Order>>& listOrders()
{
    static const std::vector<std::optional<Order>> orders = [] {
        std::vector<std::optional<Order>> v;
        for (const std::string& f : TDateHelper::GetDefaultDateFormats())
            v.push_back(parseOrder(f));
        return v;
    }();
    return orders;
}

} // namespace

bool TDateHelper::ConvertDate(std::string_view s, DateValue& aDate, std::string_view aDateFormat, int YearToUse)
{
    return ConvertDate(s, aDate, aDateFormat, YearToUse, nullptr, false);
}

bool TDateHelper::ConvertDate(std::string_view s, DateValue& aDate, std::string_view aDateFormat, int YearToUse,
    unsigned* orders, bool everyOrder)
{
    aDate = 0;
    if (orders)
        *orders = 0;
    const DateHelperState& st = state();
    const int startupYear = st.startupYear;
    if (YearToUse == 0)
        YearToUse = startupYear;
    const std::string_view format = aDateFormat.empty() ? std::string_view(st.preferredDateFormat) : aDateFormat;

    std::string w, yearText;
    std::array<std::string_view, 3> pieces;
    if (!datePieces(s, YearToUse, w, yearText, pieces))
        return false;

    const auto& formats = GetDefaultDateFormats();
    std::size_t j0 = 0;
    for (std::size_t j = 0; j < formats.size(); ++j)
        if (EqualsIgnoreCaseAscii(formats[j], format)) {
            j0 = j;
            break;
        }
    const auto& list = listOrders();
    bool found = false;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const std::size_t index = (j0 + k) % list.size();
        const auto& order = list[index];
        if (!order)
            continue;
        DateValue date = 0;
        const Outcome outcome = tryOrder(*order, pieces, startupYear, date);
        if (outcome == Outcome::Fail)
            continue;
        if (orders && index < 32)
            *orders |= 1u << index;
        if (found)
            continue;
        found = true;
        // 29 February of a year without one is read as a date that is
        // wrong: recognised, with the value 0 (the empty date), and no other
        // order is tried.
        if (outcome == Outcome::Date)
            aDate = date;
        if (!everyOrder)
            break;
    }
    // A year written first in full reads the same in every order.
    if (orders && *orders != 0 && Utf8Length(TrimBlanks(pieces[0])) > 2)
        *orders = (1u << std::min<std::size_t>(list.size(), 31)) - 1;
    return found;
}

} // namespace ledgerlift
