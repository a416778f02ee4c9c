#include "readers/qif_parser.h"
#include "platform/text_trim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "model/amount_helper.h"
#include "model/date_helper.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

// Bytes of the UTF-8 character that begins with lead (1 for anything that
// cannot begin a longer one).
std::size_t charBytes(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

enum class Section { Transactions, Memorized, Categories, Securities, AccountBlock, Ignored, None };

// The account-type code of a "!Type:" value or an account block's "T" field;
// false when the text is none of the QIF account words.
bool accountTypeOfWord(std::string_view word, std::uint8_t& type)
{
    static constexpr struct {
        std::string_view word;
        std::uint8_t type;
    } kWords[] = {
        {"BANK", kAccountTypeBank},
        {"CCARD", kAccountTypeCreditCard},
        {"CASH", kAccountTypeCash},
        {"INVST", kAccountTypeInvestment},
        {"OTH A", kAccountTypeOtherAsset},
        {"OTH L", kAccountTypeOtherLiability},
    };
    for (const auto& w : kWords)
        if (EqualsIgnoreCaseAscii(word, w.word)) {
            type = w.type;
            return true;
        }
    return false;
}

std::string_view kindText(char code)
{
    switch (code) {
    case 'C': return "Check transaction";
    case 'D': return "Deposit transaction";
    case 'P': return "Payment transaction";
    case 'I': return "Investment transaction";
    case 'E': return "Electronic payee transaction";
    default: return {};
    }
}

std::string_view fileNameOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

constexpr std::string_view kMemorizedFileName = "Memorized(Internal)";

// The working state of one call.
class QifReader {
public:
    QifReader(std::string_view filename, const TLoadCallback& load, const TImportItemCallback& view,
        const TImportCategoryItemCallback& viewCategory, const TImportMemorizedItemCallback& viewMemorized,
        std::string_view dateFormat, std::string_view currency)
        : m_fileName(fileNameOf(filename)), m_load(load), m_view(view), m_viewCategory(viewCategory),
          m_viewMemorized(viewMemorized), m_dateFormat(dateFormat), m_currency(currency)
    {
    }

    void read(std::span<const std::string_view> list)
    {
        progress(0, 0);
        m_lines = list;
        for (m_line = 0; m_line < list.size(); ++m_line) {
            if (!progress(1, m_delivered))
                break;
            const TQIFParser::TagValue tv = TQIFParser::SplitTagValue(list[m_line]);
            if (tv.Tag == "!" && header(tv))
                continue;
            fieldLine(tv);
        }
        endOfInput();
    }

    // After an error: what is open cannot be delivered any more. A record
    // that carries data stays with its account rather than being lost.
    void abandon() noexcept
    {
        m_splitPart = nullptr;
        if (m_record) {
            TParsedAccount* owner = m_record->Account();
            if (m_record->isTouched() && owner) {
                try {
                    owner->keepTransaction(std::move(m_record));
                } catch (...) {
                }
            }
            m_record.reset();
        }
        m_category.reset();
        if (m_ended)
            return;
        m_ended = true;
        discardEmptyAccount();
        try {
            progress(2, 0);
        } catch (...) {
        }
    }

    int delivered() const { return m_delivered; }

private:
    bool progress(int mode, int value) const { return !m_load || m_load(mode, value) || mode != 1; }

    // Header lines. True when the line is done with; false when it goes on as
    // a field line of the current section.
    bool header(const TQIFParser::TagValue& tv)
    {
        const std::string_view sub = tv.SubTag;
        const std::string_view value = tv.Value;
        if (EqualsIgnoreCaseAscii(sub, "OPTION") && EqualsIgnoreCaseAscii(value, "AUTOSWITCH")) {
            m_section = Section::Ignored;
            return true;
        }
        if (EqualsIgnoreCaseAscii(sub, "CLEAR") && EqualsIgnoreCaseAscii(value, "AUTOSWITCH")) {
            m_section = Section::None;
            return true;
        }
        if (sub.empty() && EqualsIgnoreCaseAscii(value, "ACCOUNT")) {
            finishAccount();
            createAccount(m_fileName);
            m_section = Section::AccountBlock;
            return false; // only delivers an open category
        }
        if (!EqualsIgnoreCaseAscii(sub, "TYPE"))
            return false;
        static constexpr std::string_view kIgnored[] = {"CLASS", "TAG", "PRICES", "BUDGET", "INVITEM", "TEMPLATE"};
        if (EqualsIgnoreCaseAscii(value, "CAT")) {
            m_section = Section::Categories;
        } else if (EqualsIgnoreCaseAscii(value, "MEMORIZED")) {
            m_section = Section::Memorized;
        } else if (EqualsIgnoreCaseAscii(value, "SECURITY")) {
            m_section = Section::Securities;
        } else if (std::any_of(std::begin(kIgnored), std::end(kIgnored),
                       [&](std::string_view w) { return EqualsIgnoreCaseAscii(value, w); })) {
            m_section = Section::Ignored;
        } else {
            m_section = Section::Transactions;
            if (!m_account)
                createAccount(m_fileName);
            // An account block's type wins over the section header.
            if (m_account->AccountType == kAccountTypeNone) {
                m_account->AccountRawType.assign(value);
                accountTypeOfWord(value, m_account->AccountType);
                m_account->AccountName.assign(value);
            }
        }
        return true;
    }

    void fieldLine(const TQIFParser::TagValue& tv)
    {
        if (m_section != Section::Categories && m_category)
            deliverCategory();
        switch (m_section) {
        case Section::Categories: categoryLine(tv); break;
        case Section::Securities: securityLine(tv); break;
        case Section::AccountBlock: accountLine(tv); break;
        case Section::Transactions:
        case Section::Memorized: recordLine(tv); break;
        case Section::Ignored:
        case Section::None: break;
        }
    }

    void categoryLine(const TQIFParser::TagValue& tv)
    {
        if (tv.Tag == "^") {
            if (m_category)
                deliverCategory();
            return;
        }
        if (!m_category) {
            m_category = std::make_unique<TParsedCategory>();
            m_category->Row = ++m_categoriesCreated;
        }
        if (tv.Tag.size() != 1)
            return;
        switch (tv.Tag[0]) {
        case 'N': m_category->Name.assign(tv.Value); break;
        case 'D': m_category->Description.assign(tv.Value); break;
        case 'I': m_category->CategoryType = "I"; break;
        case 'E': m_category->CategoryType = "E"; break;
        case 'B': m_category->Budget = StrToAmount(tv.Value); break;
        case 'T': m_category->Tax = true; break;
        case 'R': m_category->TaxSchedule.assign(tv.Value); break;
        default: break;
        }
    }

    // A security record that lacks a field takes it from the record before.
    void securityLine(const TQIFParser::TagValue& tv)
    {
        if (tv.Tag == "N")
            m_securityName.assign(tv.Value);
        else if (tv.Tag == "S")
            m_securitySymbol.assign(tv.Value);
        else if (tv.Tag == "T")
            m_securityType.assign(tv.Value);
        else if (tv.Tag == "^" && !m_securityName.empty() && !m_securitySymbol.empty())
            TSecurityRegistry::AddSecurityByName(m_securityName, m_securitySymbol, m_securityType);
    }

    void accountLine(const TQIFParser::TagValue& tv)
    {
        if (tv.Tag == "N") {
            m_account->AccountName.assign(tv.Value);
        } else if (tv.Tag == "T") {
            m_account->AccountRawType.assign(tv.Value);
            accountTypeOfWord(tv.Value, m_account->AccountType);
        } else if (tv.Tag == "^") {
            m_section = Section::None;
        }
    }

    void recordLine(const TQIFParser::TagValue& tv)
    {
        if (!m_account)
            createAccount(m_section == Section::Memorized ? kMemorizedFileName : m_fileName);
        if (tv.Tag == "^") {
            endRecord();
            m_splitPart = nullptr;
            return;
        }
        if (!m_record) {
            m_record = std::make_unique<TParsedTransaction>(m_account);
            m_splitPart = nullptr;
            reserveRecordTexts(*m_record);
        }
        TParsedTransaction& r = *m_record;
        const std::string_view tag = tv.Tag;
        const std::string_view value = tv.Value;
        if (tag.size() == 2 && tag[0] == 'K') {
            if (const std::string_view kind = kindText(tag[1]); !kind.empty())
                r.SetTransType(kind);
            return;
        }
        if (tag.size() != 1)
            return;
        switch (tag[0]) {
        case 'D': setDate(r, value); break;
        case 'M': r.SetMemo(tv.FullValue); break; // a memo keeps any text before a ":"
        case 'P': r.SetPayee(value); break;
        case 'N':
            if (m_account->AccountType == kAccountTypeInvestment) {
                r.SetInvestmentAction(value);
                r.SetRawInvestmentAction(value);
            } else {
                r.SetCheckNum(value);
            }
            break;
        case 'T': setInOut(r, StrToAmount(value)); break;
        case 'U': // the amount again, for files that give it twice
            if (r.Amount() == 0)
                setInOut(r, StrToAmount(value));
            break;
        case 'A': {
            std::string address(r.Address());
            address.append(value);
            r.SetAddress(address);
            break;
        }
        case 'L': r.SetRawCategory(value); break;
        case 'C': r.SetCleared(value); break;
        case 'F': r.SetReimbursed(value); break;
        case 'Y': r.SetSecurityName(value); break;
        case 'I': r.SetPrice(StrToAmount(value)); break;
        case 'Q': r.SetQuantity(StrToAmount(value)); break;
        case 'O': r.SetCommission(StrToAmount(value)); break;
        // The S, E and $ lines of one split part may come in any order; a new
        // part starts when a line would overwrite the open part's category or
        // memo.
        case 'S':
            if (!m_splitPart || m_splitPart->HasCategory())
                openSplitPart();
            m_splitPart->SetRawCategory(value);
            r.SetTouched();
            break;
        case 'E':
            if (!m_splitPart || m_splitPart->HasMemo())
                openSplitPart();
            m_splitPart->SetMemo(value);
            break;
        case '$': {
            const double v = StrToAmount(value);
            if (m_splitPart)
                m_splitPart->SetSplitAmount(v);
            else if (r.Amount() == 0)
                r.SetAmount(v);
            else
                r.SetAmountTransferred(v);
            break;
        }
        default: break;
        }
    }

    // The texts of a record are kept in one block: sized from its lines up
    // to the "^" at once, it is not grown line by line.
    void reserveRecordTexts(TParsedTransaction& r) const
    {
        std::size_t bytes = 0, fields = 0;
        for (std::size_t i = m_line; i < m_lines.size() && i < m_line + 64; ++i) {
            const std::string_view line = m_lines[i];
            if (line.empty())
                continue;
            if (line.front() == '^')
                break;
            if (std::string_view("MPNALCFY").find(line.front()) != std::string_view::npos) {
                bytes += line.size() - 1;
                ++fields;
            }
        }
        if (fields > 0)
            r.reserveTexts(bytes, fields);
    }

    static void setInOut(TParsedTransaction& r, double v)
    {
        if (v > 0) {
            r.SetAmountIn(v);
            r.SetAmountOut(0);
        } else {
            r.SetAmountOut(0.0 - v); // 0.0 - v: never a negative zero
            r.SetAmountIn(0);
        }
    }

    // Quicken writes " 1/ 5'17": spaces go before the date is read. A date that
    // cannot be read becomes today's.
    void setDate(TParsedTransaction& r, std::string_view value)
    {
        std::string compact;
        compact.reserve(value.size());
        for (const char c : value)
            if (c != ' ')
                compact.push_back(c);
        // Statements give the same date to many records in a row, in the
        // same form: a few recent texts and their dates serve them.
        DateCache& cached = m_dates[std::hash<std::string_view>()(compact) % m_dates.size()];
        if (cached.valid && cached.text == compact) {
            r.SetDate(cached.date);
            return;
        }
        DateValue date = 0;
        if (!TDateHelper::ConvertDate(compact, date, m_dateFormat, 0)) {
            if (m_today == 0)
                m_today = std::floor(Now());
            r.SetDate(m_today);
            return;
        }
        cached.text = compact;
        cached.date = date;
        cached.valid = true;
        r.SetDate(date);
    }

    void openSplitPart()
    {
        TParsedTransaction& r = *m_record;
        r.SetSplitParent(true);
        auto part = std::make_unique<TParsedTransaction>(r.Account());
        part->SetDate(r.Date());
        part->SetPayee(r.Payee());
        part->SetSplitPart(true);
        m_splitPart = r.AddSplitPart(std::move(part));
    }

    // Untouched records carry nothing and are dropped. Split parts travel in
    // their parent and take no row number or balance of their own.
    void endRecord()
    {
        if (!m_record)
            return;
        std::unique_ptr<TParsedTransaction> r = std::move(m_record);
        m_splitPart = nullptr;
        if (!r->isTouched())
            return;
        r->SetRow(++m_delivered);
        m_account->Balance += r->AmountIn() - r->AmountOut();
        r->SetBalance(m_account->Balance);
        const TImportItemCallback& receiver = m_section == Section::Memorized ? m_viewMemorized : m_view;
        if (receiver) {
            receiver(std::move(r));
        } else if (TParsedAccount* owner = r->Account()) {
            owner->keepTransaction(std::move(r));
        }
    }

    void deliverCategory()
    {
        std::unique_ptr<TParsedCategory> c = std::move(m_category);
        if (m_viewCategory)
            m_viewCategory(std::move(c));
    }

    void createAccount(std::string_view fileName)
    {
        m_account = TParsedAccount::Create(fileName);
        m_account->Currency.assign(m_currency);
    }

    void finishAccount()
    {
        if (!m_account)
            return;
        TParsedAccount* account = std::exchange(m_account, nullptr);
        if (account->HasTransactions())
            account->ApplyBalance(true, false);
        else
            TParsedAccount::Destroy(account);
    }

    void discardEmptyAccount()
    {
        if (m_account && !m_account->HasTransactions()) {
            TParsedAccount::Destroy(m_account);
            m_account = nullptr;
        }
    }

    void endOfInput()
    {
        if (m_category)
            deliverCategory();
        endRecord();
        m_ended = true;
        discardEmptyAccount();
        progress(2, 0);
    }

    const std::string_view m_fileName;
    const TLoadCallback& m_load;
    const TImportItemCallback& m_view;
    const TImportCategoryItemCallback& m_viewCategory;
    const TImportMemorizedItemCallback& m_viewMemorized;
    const std::string_view m_dateFormat;
    const std::string_view m_currency;

    Section m_section = Section::Transactions;
    TParsedAccount* m_account = nullptr;
    std::unique_ptr<TParsedTransaction> m_record;
    TParsedTransaction* m_splitPart = nullptr; // owned by m_record
    std::unique_ptr<TParsedCategory> m_category;
    std::string m_securityName, m_securitySymbol, m_securityType;
    int m_delivered = 0;
    int m_categoriesCreated = 0;
    DateValue m_today = 0;
    bool m_ended = false;
    std::span<const std::string_view> m_lines;
    std::size_t m_line = 0; // the line being read
    struct DateCache {
        std::string text;
        DateValue date = 0;
        bool valid = false;
    };
    std::array<DateCache, 8> m_dates;
};

} // namespace

TQIFParser::TagValue TQIFParser::SplitTagValue(std::string_view line)
{
    TagValue tv;
    line = TrimBlanks(line);
    if (line.size() > 1 && line.front() == '"') {
        line.remove_prefix(1);
        if (line.back() == '"')
            line.remove_suffix(1);
    }
    if (line.empty())
        return tv;
    std::size_t tagBytes = line.front() == 'K' ? 2 : charBytes(static_cast<unsigned char>(line.front()));
    if (tagBytes > line.size())
        tagBytes = line.size();
    tv.Tag = line.substr(0, tagBytes);
    tv.FullValue = line.substr(tagBytes);
    tv.Value = tv.FullValue;
    if (tv.Tag == "M" || tv.Tag == "!") {
        if (const std::size_t colon = tv.Value.find(':'); colon != std::string_view::npos) {
            tv.SubTag = TrimBlanks(tv.Value.substr(0, colon));
            tv.Value = TrimBlanks(tv.Value.substr(colon + 1));
        }
    }
    return tv;
}

int TQIFParser::ParseStrings(std::span<const std::string_view> list, std::string_view filename,
    const TLoadCallback& LoadCallback, const TImportItemCallback& ViewCallback,
    const TImportCategoryItemCallback& ViewCategoryCallback, const TImportMemorizedItemCallback& ViewMemorizedCallback,
    const TImportResetCallback& ResetCallback, std::string_view aDateFormat, std::string_view aCurrency)
{
    (void)ResetCallback; // one call reads the file once: nothing to discard
    QifReader reader(
        filename, LoadCallback, ViewCallback, ViewCategoryCallback, ViewMemorizedCallback, aDateFormat, aCurrency);
    try {
        reader.read(list);
    } catch (...) {
        reader.abandon();
        throw;
    }
    return reader.delivered();
}

} // namespace ledgerlift
