/*
 * Holds one set of locale facts for the whole process, which callers read by reference and replace
 * as a whole, for good or for the lifetime of a ScopedLocale.
 */
#include "platform/locale_facts.h"

namespace ledgerlift {

namespace {
LocaleFacts& current()
{
    // Built on first use, so it is ready even for callers that run during static initialisation.
    static LocaleFacts facts = LocaleFacts::englishUS();
    return facts;
}
} // namespace

LocaleFacts LocaleFacts::englishUS()
{
    return LocaleFacts{};
}

LocaleFacts LocaleFacts::germanDE()
{
    LocaleFacts f;
    f.decimalSeparator = ",";
    f.thousandSeparator = ".";
    f.listSeparator = ";";
    f.dateSeparator = ".";
    f.timeSeparator = ":";
    f.shortDateFormat = "dd/mm/yyyy";
    f.shortMonthNames = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    f.longMonthNames = {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
        "November", "Dezember"};
    f.languageCode = "de";
    f.countryCode = "DE";
    return f;
}

const LocaleFacts& CurrentLocale()
{
    return current();
}

void SetCurrentLocale(const LocaleFacts& facts)
{
    // Assigns into the same object, so references from CurrentLocale stay valid and show the new
    // facts.
    current() = facts;
}

ScopedLocale::ScopedLocale(const LocaleFacts& facts) : m_previous(current())
{
    current() = facts;
}

ScopedLocale::~ScopedLocale()
{
    current() = m_previous;
}

} // namespace ledgerlift
