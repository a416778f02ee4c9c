#include "readers/qif_parser.h"
#include "platform/paths.h"
#include "platform/text_trim.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/amount_helper.h"
#include "model/date_helper.h"
#include "model/investment_actions.h"
#include "model/load_notes.h"
#include "platform/text_file.h"
#include "platform/unicode_case.h"
#include "readers/reader_threads.h"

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

constexpr std::string_view kMemorizedFileName = "Memorized(Internal)";

class QifTail;

// Which date orders read every date of a file (see TQIFParser), and the
// dates the chosen order does not read: the first few, their number and the
// line of the first. Filled from the dates as they are read, on both threads
// of a split reading, and joined in the order of the lines.
class FileDateOrders {
public:
    explicit FileDateOrders(int chosen) : m_chosen(chosen) { }

    // Whether the dates come with every order that reads them (else only
    // with the one that gave the date, which tells whether it is the chosen
    // one: the orders in common are then not known).
    bool everyOrder = false;

    // A date text read on line (1-based), and the orders that read it (0 for
    // none: such a date is told as unreadable).
    void add(unsigned orders, std::string_view compact, std::string_view text, std::size_t line)
    {
        if (orders == 0 || m_chosen < 0)
            return;
        if (everyOrder)
            m_common &= orders;
        if ((orders & (1u << m_chosen)) != 0 || !m_otherwise.emplace(compact).second)
            return;
        if (m_first.empty())
            m_firstLine = line;
        if (m_first.size() < kListed)
            m_first.push_back({std::string(compact), std::string(TrimBlanks(text))});
    }
    // The dates of a later part of the file, whose line numbers count from
    // its first line, line fromLine of the file.
    void take(const FileDateOrders& later, std::size_t fromLine)
    {
        m_common &= later.m_common;
        for (const Listed& date : later.m_first) {
            if (m_otherwise.count(date.compact) != 0)
                continue;
            if (m_first.empty())
                m_firstLine = fromLine + later.m_firstLine - 1;
            if (m_first.size() < kListed)
                m_first.push_back(date);
        }
        m_otherwise.insert(later.m_otherwise.begin(), later.m_otherwise.end());
    }
    // The order that reads every date, when the chosen one does not and
    // another does: the first of the list after the chosen one, as
    // ConvertDate falls back. Empty otherwise.
    std::string_view fileOrder() const
    {
        if (m_otherwise.empty() || !everyOrder)
            return {};
        const std::vector<std::string>& formats = TDateHelper::GetDefaultDateFormats();
        for (std::size_t k = 1; k < formats.size() && formats.size() < 32; ++k) {
            const std::size_t other = (static_cast<std::size_t>(m_chosen) + k) % formats.size();
            if ((m_common & (1u << other)) != 0)
                return formats[other];
        }
        return {};
    }
    bool readOtherwise() const { return !m_otherwise.empty(); }
    std::string_view chosen() const
    {
        const std::vector<std::string>& formats = TDateHelper::GetDefaultDateFormats();
        return m_chosen >= 0 && static_cast<std::size_t>(m_chosen) < formats.size()
            ? std::string_view(formats[static_cast<std::size_t>(m_chosen)])
            : std::string_view();
    }
    // The first dates read otherwise, as the file writes them.
    std::vector<std::string> first() const
    {
        std::vector<std::string> texts;
        for (const Listed& date : m_first)
            texts.push_back(date.text);
        return texts;
    }
    std::size_t firstLine() const { return m_firstLine; }
    std::uint64_t count() const { return m_otherwise.size(); }

private:
    static constexpr std::size_t kListed = 5;
    int m_chosen;
    unsigned m_common = ~0u;
    std::unordered_set<std::string> m_otherwise; // without their spaces
    struct Listed {
        std::string compact, text;
    };
    std::vector<Listed> m_first;
    std::size_t m_firstLine = 0;
};

// The lines the reader walks: a list of them (ParseStrings) or a text cut
// as the reader goes (ParseText), so that a large file needs no list. A
// position is a line's index in the list or the offset of its start in the
// text.
class QifLines {
public:
    QifLines() = default;
    explicit QifLines(std::span<const std::string_view> list) : m_list(list), m_isList(true) { }
    explicit QifLines(std::string_view text) : m_text(text) { }

    // The position after the last line.
    std::size_t end() const { return m_isList ? m_list.size() : m_text.size(); }
    // The line at position at; at moves to the next line.
    std::string_view next(std::size_t& at) const { return m_isList ? m_list[at++] : NextLine(m_text, at); }
    // The line before position at (at > 0); at moves to it.
    std::string_view previous(std::size_t& at) const { return m_isList ? m_list[--at] : PreviousLine(m_text, at); }
    std::string_view line(std::size_t at) const { return next(at); }
    // Where the line at position at starts in the text; null for a list.
    const char* address(std::size_t at) const { return m_isList ? nullptr : m_text.data() + at; }
    // The first line at or after the middle.
    std::size_t middle() const
    {
        if (m_isList)
            return m_list.size() / 2;
        std::size_t at = m_text.size() / 2;
        const bool lineStart = at == 0 || m_text[at - 1] == '\n' || (m_text[at - 1] == '\r' && m_text[at] != '\n');
        if (!lineStart)
            NextLine(m_text, at);
        return at;
    }
    // Bytes from the line at position at to the end; 0 when the lines of the
    // list do not follow one another in memory.
    std::size_t bytesFrom(std::size_t at) const
    {
        if (!m_isList)
            return m_text.size() - at;
        if (at >= m_list.size() || m_list.back().data() < m_list[at].data())
            return 0;
        return static_cast<std::size_t>(m_list.back().data() + m_list.back().size() - m_list[at].data());
    }

private:
    std::span<const std::string_view> m_list;
    std::string_view m_text;
    bool m_isList = false;
};

// The working state of one call.
class QifReader {
public:
    QifReader(std::string_view filename, const TLoadCallback& load, const TImportItemCallback& view,
        const TImportCategoryItemCallback& viewCategory, const TImportMemorizedItemCallback& viewMemorized,
        std::string_view dateFormat, std::string_view currency)
        : m_fileName(NamePart(filename)), m_load(load), m_view(view), m_viewCategory(viewCategory),
          m_viewMemorized(viewMemorized), m_dateFormat(dateFormat), m_currency(currency),
          m_orders(TDateHelper::GetDateFormatIndex(dateFormat))
    {
    }

    // What makes the receivers drop everything this reader gave them, so that
    // the file can be read once more; none keeps the first reading.
    void setReset(const TImportResetCallback* reset) { m_reset = reset; }

    // With release, the text behind the reader is given back as it reads.
    void read(const QifLines& lines, const StatementSplitting& splitting, TextRelease* release = nullptr);
    // One reading of the lines; with splitting, a large file's later part
    // may be read by a tail reader on a second thread.
    void readLines(const QifLines& lines, const StatementSplitting* splitting);
    void readAgain(const QifLines& lines, std::string_view order);
    std::string_view orderOfEveryDate(const QifLines& lines) const;

    // Where the reader tells what it could not read; none tells nothing.
    void setNotes(LoadNotes* notes, std::string_view filename)
    {
        m_notes = notes;
        m_noteFile = filename;
    }
    void giveBackBefore(std::size_t line)
    {
        if (m_release && m_release->Due(m_lines.address(line)))
            m_release->ReadUpTo(m_lines.address(line));
    }

    // Reads from line from on as a tail reader (see QifTail): first
    // transaction records of the reader's account, detached, up to the next
    // header line; from an account block on, the rest of the file with
    // accounts of its own, its deliveries kept in order for the reader.
    void readTail(const QifLines& lines, std::size_t from, bool investment, const std::atomic<bool>& stop)
    {
        m_tail = true;
        m_tailInvestment = investment;
        m_section = Section::Transactions;
        m_lines = lines;
        std::size_t recordStart = from;
        // The unreadable dates of the records read whole, which the reader
        // takes over.
        std::uint64_t datesAtRecordStart = 0;
        std::size_t count = 0;
        // Line numbers count from the tail's first line here.
        m_lineNumber = 1;
        std::size_t recordStartLine = 1;
        for (m_line = from; m_line < lines.end(); m_line = m_next, ++m_lineNumber) {
            if ((count++ & 1023) == 0 && stop.load(std::memory_order_relaxed))
                return;
            m_next = m_line;
            const TQIFParser::TagValue tv = TQIFParser::SplitTagValue(lines.next(m_next));
            if (!m_tailOwn) {
                if (tv.Tag != "!") {
                    fieldLine(tv);
                    if (tv.Tag == "^") {
                        recordStart = m_next;
                        recordStartLine = m_lineNumber + 1;
                        datesAtRecordStart = m_unreadableDates;
                    }
                    continue;
                }
                // Only an account block starts afresh, and only after a whole record.
                if (m_record || !tv.SubTag.empty() || !EqualsIgnoreCaseAscii(tv.Value, "ACCOUNT"))
                    break;
                m_tailOwn = true;
            }
            if (tv.Tag == "!" && header(tv))
                continue;
            fieldLine(tv);
        }
        if (m_tailOwn) {
            m_tailEnd = lines.end();
            return;
        }
        // A record still open is read again by the reader, its dates too.
        m_record.reset();
        m_splitPart = nullptr;
        m_tailEnd = recordStart;
        m_tailEndLine = recordStartLine;
        m_unreadableDates = datesAtRecordStart;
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
    friend class QifTail;

    std::unique_ptr<QifTail> startTail(const QifLines& lines);
    std::size_t joinTail(QifTail& tail);
    bool investment() const { return m_account ? m_account->AccountType == kAccountTypeInvestment : m_tailInvestment; }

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
        if (!m_account && (!m_tail || m_tailOwn))
            createAccount(m_section == Section::Memorized ? kMemorizedFileName : m_fileName);
        if (tv.Tag == "^") {
            endRecord();
            m_splitPart = nullptr;
            return;
        }
        if (!m_record) {
            m_record = TParsedTransaction::Make(m_account);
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
            if (investment()) {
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
        std::size_t at = m_line;
        for (int n = 0; n < 64 && at < m_lines.end(); ++n) {
            const std::string_view line = m_lines.next(at);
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
    // cannot be read is left blank (0).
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
        unsigned orders = 0;
        const bool read = TDateHelper::ConvertDate(compact, date, m_dateFormat, 0, &orders, m_orders.everyOrder);
        m_orders.add(orders, compact, value, m_lineNumber);
        if (!read) {
            // A date the file does not give is none: the record keeps no
            // date, and the first such line is told.
            r.SetDate(0);
            if (m_unreadableDates++ == 0) {
                m_firstUnreadableDate.assign(TrimBlanks(value));
                m_firstUnreadableDateLine = m_lineNumber;
            }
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
        auto part = TParsedTransaction::Make(r.Account());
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
        // Investment totals are written positive: an action that spends cash
        // makes a positive total money out.
        if (investment() && r->AmountIn() > 0 && QifActionCashEffect(r->RawInvestmentAction()) == CashEffect::Out)
            setInOut(*r, -r->AmountIn());
        if (m_tail && !m_tailOwn)
            m_detached.push_back(std::move(r));
        else
            deliverRecord(std::move(r));
    }

    void deliverRecord(std::unique_ptr<TParsedTransaction> r)
    {
        r->SetRow(++m_delivered);
        m_account->Balance += CashDelta(*r);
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
        m_madeAccounts.reserve(m_madeAccounts.size() + 1);
        m_account = TParsedAccount::Create(fileName);
        m_account->Currency.assign(m_currency);
        m_madeAccounts.push_back(m_account);
    }

    void destroyAccount(TParsedAccount* account)
    {
        std::erase(m_madeAccounts, account);
        TParsedAccount::Destroy(account);
    }

    void finishAccount()
    {
        if (!m_account)
            return;
        TParsedAccount* account = std::exchange(m_account, nullptr);
        if (account->HasTransactions())
            account->ApplyBalance(true, false);
        else
            destroyAccount(account);
    }

    void discardEmptyAccount()
    {
        if (m_account && !m_account->HasTransactions())
            destroyAccount(std::exchange(m_account, nullptr));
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
    // For the notes: dates that could not be read (the first one's text and
    // position), whether any line, header and record end was seen, and
    // whether the reading was stopped.
    LoadNotes* m_notes = nullptr;
    const TImportResetCallback* m_reset = nullptr;
    std::string_view m_noteFile;
    std::uint64_t m_unreadableDates = 0;
    FileDateOrders m_orders;
    std::string m_firstUnreadableDate;
    std::size_t m_firstUnreadableDateLine = 0; // 1-based
    std::string m_start; // the file's first lines, kept when its text goes
    // The file's first lines, up to about 4096 bytes.
    std::string startText() const
    {
        std::string start;
        for (std::size_t at = 0; at < m_lines.end() && start.size() < 4096;) {
            start.append(m_lines.next(at));
            start.push_back('\n');
        }
        return start;
    }
    bool m_sawContent = false;
    bool m_sawStructure = false; // a "!" header or a "^"
    bool m_stopped = false;
    void noteEnd();
    bool m_ended = false;
    QifLines m_lines;
    // Gives back the text behind the reader (not a tail's: a tail's part is
    // read again when its work cannot be used).
    TextRelease* m_release = nullptr;
    std::size_t m_line = 0; // the position of the line being read
    std::size_t m_next = 0; // the position of the line after it
    // The 1-based number of the line at m_line: counted as the lines are
    // read, since the text before them may have been given back.
    std::size_t m_lineNumber = 1;

    // A tail reader keeps its records here, without an account, row or
    // balance, and the reader goes on from line m_tailEnd after them.
    bool m_tail = false;
    bool m_tailInvestment = false;
    bool m_tailOwn = false; // reading accounts of its own since an account block
    std::vector<std::unique_ptr<TParsedTransaction>> m_detached;
    std::size_t m_tailEnd = 0;
    std::size_t m_tailEndLine = 1; // the number of line m_tailEnd, from the tail's first line
    std::vector<TParsedAccount*> m_madeAccounts; // made by this reader (or taken over from its tail) and not destroyed
    struct DateCache {
        std::string text;
        DateValue date = 0;
        bool valid = false;
    };
    std::array<DateCache, 8> m_dates;
};

// The later part of a large file, read on a second thread while the reader
// reads the part before it. The tail reader starts at an account block after
// the middle of the file, or else at the first record after the middle, and
// first assumes it reads transaction records of the reader's account (an
// investment account or not, as the last "!Type:" line before the cut says),
// keeping them without an account. It stops at the next header line unless
// that starts an account block, from where it reads the rest of the file with
// accounts of its own, keeping what it would hand on, in order. Where the
// reader reaches the cut in the state the tail assumed, it takes the tail's
// records over: it lists and hands on the detached ones, then does what the
// account block does to its own state, hands on the rest with rows counted on
// from its own, and goes on in the state the tail ended in. Otherwise the
// tail's work is dropped and the reader reads on alone, so the records are
// always those of a reading in one go.
class QifTail {
public:
    QifTail(const QifReader& reader, const QifLines& lines, std::size_t cut, bool investmentAccount, std::size_t bytes)
        : from(cut), investment(investmentAccount), m_lines(lines), m_bytes(bytes),
          m_view(reader.m_view ? TImportItemCallback([this](std::unique_ptr<TParsedTransaction> t) {
              m_records.push_back(std::move(t));
          })
                               : TImportItemCallback()),
          m_viewMemorized(reader.m_viewMemorized
                  ? TImportMemorizedItemCallback([this](std::unique_ptr<TParsedTransaction> t) {
                        m_others.push_back({m_records.size(), std::move(t), {}});
                    })
                  : TImportMemorizedItemCallback()),
          m_viewCategory(reader.m_viewCategory
                  ? TImportCategoryItemCallback([this](std::unique_ptr<TParsedCategory> c) {
                        m_others.push_back({m_records.size(), {}, std::move(c)});
                    })
                  : TImportCategoryItemCallback()),
          m_reader(reader.m_fileName, m_noLoad, m_view, m_viewCategory, m_viewMemorized, reader.m_dateFormat,
              reader.m_currency)
    {
    }
    ~QifTail()
    {
        // What was not taken over goes, and the accounts it leaves empty.
        m_thread.Stop();
        dropWork(false);
    }
    QifTail(const QifTail&) = delete;
    QifTail& operator=(const QifTail&) = delete;

    // False when no thread could be made.
    bool start()
    {
        return m_thread.Start(m_bytes, [this] {
            // Securities go to the process's registry in the file's order: a
            // file with a securities section after the cut is read in one go.
            // The tail looks for one here rather than delay the reader.
            for (std::size_t at = from; at < m_lines.end();) {
                const std::string_view line = TrimBlanks(m_lines.next(at));
                if (line.empty() || line.front() != '!')
                    continue;
                const TQIFParser::TagValue tv = TQIFParser::SplitTagValue(line);
                if (EqualsIgnoreCaseAscii(tv.SubTag, "TYPE") && EqualsIgnoreCaseAscii(tv.Value, "SECURITY")) {
                    m_securitiesFollow = true;
                    return;
                }
            }
            m_reader.readTail(m_lines, from, investment, m_thread.StopFlag());
        });
    }

    // Waits for the tail; true when its work can be used.
    bool finish() { return m_thread.Finish() && !m_securitiesFollow; }

    // Drops all of the tail's work, its accounts with it.
    void discard()
    {
        m_thread.Finish();
        dropWork(true);
        m_reader.m_account = nullptr;
    }

    // What the tail would hand on from its account block on, in order: the
    // transactions, and between them (before the transaction at position)
    // the few memorized transactions and categories. A million transactions
    // take a pointer each.
    struct Other {
        std::size_t position;
        std::unique_ptr<TParsedTransaction> memorized;
        std::unique_ptr<TParsedCategory> category;
    };

    QifReader& reader() { return m_reader; }
    std::vector<std::unique_ptr<TParsedTransaction>>& records() { return m_records; }
    std::vector<Other>& others() { return m_others; }

    const std::size_t from;
    const bool investment;

private:
    const QifLines m_lines;
    const std::size_t m_bytes; // of the text from the cut on, about
    std::vector<std::unique_ptr<TParsedTransaction>> m_records;
    std::vector<Other> m_others;
    const TLoadCallback m_noLoad;
    const TImportItemCallback m_view;
    const TImportMemorizedItemCallback m_viewMemorized;
    const TImportCategoryItemCallback m_viewCategory;
    bool m_securitiesFollow = false; // set by the tail's thread before it ends
    QifReader m_reader;
    TailThread m_thread; // last: stopped and joined before the reader goes

    // Drops the records and categories not taken over, and the tail's accounts:
    // all of them, or only those left empty.
    void dropWork(bool allAccounts)
    {
        m_records.clear();
        m_others.clear();
        m_reader.m_detached.clear();
        m_reader.m_record.reset();
        m_reader.m_category.reset();
        for (TParsedAccount* account : std::exchange(m_reader.m_madeAccounts, {}))
            if (allAccounts || !account->HasTransactions())
                TParsedAccount::Destroy(account);
    }
};

void QifReader::read(const QifLines& lines, const StatementSplitting& splitting, TextRelease* release)
{
    progress(0, 0);
    m_lines = lines;
    m_release = release;
    // What the notes tell of the file's start is taken before its text goes.
    if (m_notes && m_release)
        m_start = startText();
    readLines(lines, &splitting);
    // A file whose dates all read in another order than the chosen one is
    // read once more in that order; text given back comes back for it.
    if (m_orders.readOtherwise() && m_reset && *m_reset && !m_stopped && (!m_release || m_release->Restore())) {
        if (const std::string_view order = orderOfEveryDate(lines); !order.empty()) {
            readAgain(lines, order);
            return;
        }
    }
    endOfInput();
    noteEnd();
}

std::string_view QifReader::orderOfEveryDate(const QifLines& lines) const
{
    // The reading noted only which dates the chosen order does not read: a
    // reading without receivers learns every order of every date.
    static const TLoadCallback noLoad;
    static const TImportItemCallback noView;
    static const TImportCategoryItemCallback noCategory;
    static const TImportMemorizedItemCallback noMemorized;
    QifReader dry(m_fileName, noLoad, noView, noCategory, noMemorized, m_dateFormat, m_currency);
    dry.m_orders.everyOrder = true;
    const auto dropAll = [&dry] {
        dry.m_splitPart = nullptr;
        dry.m_record.reset();
        dry.m_category.reset();
        for (TParsedAccount* account : std::exchange(dry.m_madeAccounts, {}))
            TParsedAccount::Destroy(account);
    };
    try {
        dry.readLines(lines, nullptr);
    } catch (...) {
        dropAll();
        throw;
    }
    dropAll();
    return dry.m_orders.fileOrder();
}

void QifReader::readLines(const QifLines& lines, const StatementSplitting* splitting)
{
    m_lines = lines;
    std::optional<RunningReader> running;
    if (splitting)
        running.emplace(*splitting);
    std::unique_ptr<QifTail> tail;
    if (const std::size_t bytes = lines.bytesFrom(0); running && bytes > 0 && running->MaySplit(bytes))
        tail = startTail(lines);
    for (m_line = 0; m_line < lines.end(); m_line = m_next, ++m_lineNumber) {
        if (tail && m_line == tail->from) {
            m_line = joinTail(*tail);
            tail.reset();
            if (m_line >= lines.end())
                break;
        }
        // Nothing before this line is read again (a tail reads after it).
        giveBackBefore(m_line);
        if (!progress(1, m_delivered)) {
            m_stopped = true;
            break;
        }
        m_next = m_line;
        const TQIFParser::TagValue tv = TQIFParser::SplitTagValue(lines.next(m_next));
        if (!tv.Tag.empty()) {
            m_sawContent = true;
            if (tv.Tag == "!" || tv.Tag == "^")
                m_sawStructure = true;
        }
        if (tv.Tag == "!" && header(tv))
            continue;
        fieldLine(tv);
    }
}

void QifReader::readAgain(const QifLines& lines, std::string_view order)
{
    // What the first reading made goes: the records the receivers hold, then
    // what is still open here, then the accounts.
    m_splitPart = nullptr;
    m_record.reset();
    m_category.reset();
    (*m_reset)();
    for (TParsedAccount* account : std::exchange(m_madeAccounts, {}))
        TParsedAccount::Destroy(account);
    m_account = nullptr;
    m_ended = true; // the second reader ends the reading
    QifReader again(m_fileName, m_load, m_view, m_viewCategory, m_viewMemorized, order, m_currency);
    again.setNotes(m_notes, m_noteFile);
    try {
        again.readLines(lines, nullptr);
        again.endOfInput();
    } catch (...) {
        again.abandon();
        throw;
    }
    m_delivered = again.m_delivered;
    if (m_notes)
        m_notes->Add(NoteCode::DatesReadInOrder, m_noteFile, 0, {std::string(order)});
    again.noteEnd();
}

void QifReader::noteEnd()
{
    if (!m_notes)
        return;
    // Lines without a single header or record end are no QIF file (a CSV
    // table, a page saved under the name): that alone is told. A stopped
    // reading is not judged.
    if (m_sawContent && !m_sawStructure && !m_stopped) {
        std::string look(ContentLook(m_release ? m_start : startText()));
        if (look == "qif")
            look.clear();
        m_notes->Add(NoteCode::NotQifStatement, m_noteFile, 0, {look});
        return;
    }
    // The dates read otherwise than in the chosen order, when no one order
    // reads them all (or the file could not be read again).
    if (m_orders.readOtherwise()) {
        std::vector<std::string> args{std::string(m_orders.chosen())};
        const std::vector<std::string> first = m_orders.first();
        args.insert(args.end(), first.begin(), first.end());
        m_notes->Add(NoteCode::DatesReadOtherwise, m_noteFile, static_cast<int>(m_orders.firstLine()), std::move(args),
            m_orders.count());
    }
    // One note for all the dates that could not be read, with their count.
    if (m_unreadableDates > 0)
        m_notes->Add(NoteCode::UnreadableDate, m_noteFile, static_cast<int>(m_firstUnreadableDateLine),
            {m_firstUnreadableDate}, m_unreadableDates);
}

namespace {

bool isAccountBlock(std::string_view line)
{
    line = TrimBlanks(line);
    if (line.empty() || line.front() != '!')
        return false;
    const TQIFParser::TagValue tv = TQIFParser::SplitTagValue(line);
    return tv.SubTag.empty() && EqualsIgnoreCaseAscii(tv.Value, "ACCOUNT");
}

} // namespace

std::unique_ptr<QifTail> QifReader::startTail(const QifLines& lines)
{
    // An account block between the middle and three quarters of the file, or
    // else the first record that starts after the middle.
    const std::size_t middle = lines.middle();
    std::size_t cut = 0;
    for (std::size_t at = middle; at < middle + lines.end() / 4 && at < lines.end();) {
        const std::size_t lineAt = at;
        if (isAccountBlock(lines.next(at))) {
            cut = lineAt;
            break;
        }
    }
    if (cut == 0 && middle < lines.end()) {
        std::size_t at = middle;
        std::string_view before;
        if (middle == 0) {
            before = TrimBlanks(lines.next(at));
        } else {
            std::size_t previous = middle;
            before = TrimBlanks(lines.previous(previous));
        }
        for (int n = 0; cut == 0 && at < lines.end() && n < 4096; ++n) {
            const std::size_t lineAt = at;
            const std::string_view line = TrimBlanks(lines.next(at));
            if (!before.empty() && before.front() == '^' && (line.empty() || line.front() != '!'))
                cut = lineAt;
            before = line;
        }
    }
    if (cut == 0)
        return nullptr;
    // The last section header before the cut tells the kind of account.
    bool investment = false;
    for (std::size_t at = cut; at > 0;) {
        const std::string_view line = TrimBlanks(lines.previous(at));
        if (line.empty() || line.front() != '!')
            continue;
        const TQIFParser::TagValue tv = TQIFParser::SplitTagValue(line);
        std::uint8_t type = kAccountTypeNone;
        if (EqualsIgnoreCaseAscii(tv.SubTag, "TYPE") && accountTypeOfWord(tv.Value, type)) {
            investment = type == kAccountTypeInvestment;
            break;
        }
    }
    const std::size_t bytes = lines.bytesFrom(cut);
    // Dates are read on both threads: the date recogniser's lists are made
    // before the second one starts.
    TDateHelper::PrepareForThreads();
    auto tail = std::make_unique<QifTail>(*this, lines, cut, investment, bytes);
    if (!tail->start())
        return nullptr;
    return tail;
}

std::size_t QifReader::joinTail(QifTail& tail)
{
    const bool atAccountBlock = isAccountBlock(m_lines.line(tail.from));
    const bool fits = atAccountBlock ? !m_record
                                     : m_section == Section::Transactions && m_account && !m_record && !m_category &&
            investment() == tail.investment;
    if (!tail.finish() || !fits) {
        tail.discard();
        return m_line; // read on here as if there were no tail
    }
    QifReader& other = tail.reader();
    // The tail's line numbers count from its first line, the reader's line.
    const std::size_t fromLine = m_lineNumber;
    m_lineNumber = fromLine + other.m_tailEndLine - 1;
    // The tail starts after a record end or at an account block.
    m_sawContent = m_sawStructure = true;
    if (other.m_unreadableDates > 0 && m_unreadableDates == 0) {
        m_firstUnreadableDate = other.m_firstUnreadableDate;
        m_firstUnreadableDateLine = fromLine + other.m_firstUnreadableDateLine - 1;
    }
    m_unreadableDates += other.m_unreadableDates;
    m_orders.take(other.m_orders, fromLine);
    // The tail's text is done with: it goes before its records are handed on.
    giveBackBefore(other.m_tailEnd);
    for (auto& r : other.m_detached) {
        // Listed in the account as if made here: the record, then its parts.
        m_account->AddTransaction(r.get());
        for (TParsedTransaction* part : r->Split())
            m_account->AddTransaction(part);
        deliverRecord(std::move(r));
    }
    other.m_detached.clear();
    if (!other.m_tailOwn)
        return other.m_tailEnd;

    // The account block: the account read so far is done with, and an open
    // category is handed on.
    finishAccount();
    if (m_category)
        deliverCategory();
    const int rows = m_delivered;
    const int categories = m_categoriesCreated;
    std::vector<std::unique_ptr<TParsedTransaction>>& records = tail.records();
    std::vector<QifTail::Other>& others = tail.others();
    std::size_t next = 0;
    auto othersUpTo = [&](std::size_t position) {
        for (; next < others.size() && others[next].position <= position; ++next) {
            QifTail::Other& late = others[next];
            if (late.memorized) {
                late.memorized->SetRow(late.memorized->Row() + rows);
                m_viewMemorized(std::move(late.memorized));
            } else {
                late.category->Row += categories;
                m_viewCategory(std::move(late.category));
            }
        }
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        othersUpTo(i);
        records[i]->SetRow(records[i]->Row() + rows);
        m_view(std::move(records[i]));
    }
    othersUpTo(records.size());
    records.clear();
    others.clear();
    // On in the state the tail ended in.
    m_delivered += other.m_delivered;
    m_categoriesCreated += other.m_categoriesCreated;
    m_account = std::exchange(other.m_account, nullptr);
    m_record = std::move(other.m_record);
    m_splitPart = std::exchange(other.m_splitPart, nullptr);
    m_category = std::move(other.m_category);
    if (m_category)
        m_category->Row += categories;
    m_section = other.m_section;
    m_madeAccounts.insert(m_madeAccounts.end(), other.m_madeAccounts.begin(), other.m_madeAccounts.end());
    other.m_madeAccounts.clear();
    return other.m_tailEnd;
}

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
    const TImportResetCallback& ResetCallback, std::string_view aDateFormat, std::string_view aCurrency,
    LoadNotes* Notes, const StatementSplitting& splitting)
{
    QifReader reader(
        filename, LoadCallback, ViewCallback, ViewCategoryCallback, ViewMemorizedCallback, aDateFormat, aCurrency);
    reader.setNotes(Notes, filename);
    reader.setReset(&ResetCallback);
    try {
        reader.read(QifLines(list), splitting);
    } catch (...) {
        reader.abandon();
        throw;
    }
    return reader.delivered();
}

int TQIFParser::ParseText(std::string_view text, std::string_view filename, const TLoadCallback& LoadCallback,
    const TImportItemCallback& ViewCallback, const TImportCategoryItemCallback& ViewCategoryCallback,
    const TImportMemorizedItemCallback& ViewMemorizedCallback, std::string_view aDateFormat, std::string_view aCurrency,
    LoadNotes* Notes, const StatementSplitting& splitting, TextRelease* release,
    const TImportResetCallback& ResetCallback)
{
    QifReader reader(
        filename, LoadCallback, ViewCallback, ViewCategoryCallback, ViewMemorizedCallback, aDateFormat, aCurrency);
    reader.setNotes(Notes, filename);
    reader.setReset(&ResetCallback);
    try {
        reader.read(QifLines(text), splitting, release);
    } catch (...) {
        reader.abandon();
        throw;
    }
    return reader.delivered();
}

} // namespace ledgerlift
