#include "readers/ofx_parser.h"
#include "platform/paths.h"
#include "platform/text_trim.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "model/amount_helper.h"
#include "model/format_patterns.h"
#include "model/parsed_number.h"
#include "platform/locale_facts.h"
#include "platform/unicode_case.h"
#include "readers/ofx_lexer.h"
#include "readers/reader_threads.h"

namespace ledgerlift {

namespace {

using ofx::kMaxKnownTag;
using ofx::LineStream;
using ofx::Tag;
using ofx::TagInfo;
using ofx::tagTable;
using ofx::TextSlot;

enum TxnText : std::uint8_t {
    kTrnType,
    kDtPosted,
    kDtSettle,
    kDtUser,
    kDtTrade,
    kAmount,
    kFitId,
    kName,
    kMemo,
    kCheckNum,
    kUniqueId,
    kUniqueIdType,
    kUnits,
    kUnitPrice,
    kMarkup,
    kCommission,
    kOptSellType,
    kOptBuyType,
    kFees,
    kCurSym, // of the transaction's CURRENCY: the currency its amounts are in
    kOrigSym, // of its ORIGCURRENCY: the currency they were converted from
    kOrigRate,
    kTxnTextCount,
};

enum SecText : std::uint8_t { kSecUniqueId, kSecUniqueIdType, kSecName, kSecTicker, kSecTextCount };

class TailParts;

class OfxReader {
public:
    OfxReader(std::span<const std::string_view> list, std::string_view filename, const TLoadCallback& load,
        const TImportItemCallback& view, const StatementSplitting& splitting = {})
        : m_list(list), m_fileName(NamePart(filename)), m_load(load), m_view(view), m_splitting(splitting)
    {
    }

    ~OfxReader() { abandon(); }

    // Where the reader tells what it could not read; none tells nothing.
    void setNotes(LoadNotes* notes, std::string_view filename)
    {
        m_notes = notes;
        m_noteFile = filename;
    }
    // Has the text behind the reader given back as it reads (null: none).
    void giveBackAsRead(TextRelease* release) { m_release = release; }

    int run()
    {
        scan();
        noteEnd();
        deliver();
        discardEmptyCurrent();
        if (m_notes && m_payeesFromMemo > 0)
            m_notes->Add(NoteCode::PayeeFromMemo, m_noteFile, 0, {m_firstPayeeFromMemo}, m_payeesFromMemo);
        return m_kept;
    }

    // Whatever was not handed over stays with its account (which then owns
    // it); an empty current account is discarded. Safe to call twice.
    void abandon() noexcept
    {
        for (LoadAccount& entry : m_accounts) {
            for (auto& t : entry.owned) {
                if (!t)
                    continue;
                try {
                    entry.account->keepTransaction(std::move(t));
                } catch (...) {
                    // Out of memory while keeping it: it was destroyed instead.
                }
            }
        }
        discardEmptyCurrent();
    }

private:
    friend class TailParts;

    struct LoadAccount {
        TParsedAccount* account = nullptr;
        std::vector<std::unique_ptr<TParsedTransaction>> owned;
        // Memos enhanced already: owned[0, enhanced) by this reader while it
        // waited for the tail readers, and the ranges [from, to) joined from
        // tail readers, which enhanced their own (in order).
        std::size_t enhanced = 0;
        std::vector<std::pair<std::size_t, std::size_t>> enhancedByTails;
        // Whether owned[i]'s memo was enhanced already.
        bool isEnhanced(std::size_t i) const
        {
            if (i < enhanced)
                return true;
            return std::any_of(enhancedByTails.begin(), enhancedByTails.end(),
                [i](const auto& range) { return i >= range.first && i < range.second; });
        }
    };
    // A transaction whose memo was enhanced out of turn (the last one read,
    // which a note names as the records will show it).
    const TParsedTransaction* m_enhancedEarly = nullptr;

    bool progress()
    {
        if (m_tailStop)
            return !m_tailStop->load(std::memory_order_relaxed);
        if (m_load(1, m_kept))
            return true;
        m_stopped = true;
        return false;
    }

    void scan();
    void readTags(LineStream& stream, LineStream::Pos pos, TailParts* parts);
    LineStream::Pos joinTail(TailParts& parts, std::size_t index, LineStream::Pos pos);
    void giveBackBefore(LineStream& stream, LineStream::Pos pos);
    void enhanceKept(const TailParts* until);
    void readTail(LineStream stream, LineStream::Pos from);
    static bool endsTail(Tag id);
    // One tag in four steps: the security list, the statements' bounds, the
    // account's tags and transaction bounds, the open transaction's texts.
    void handle();
    void handleSecurityList(Tag id);
    void handleStatus(Tag id);
    void finishStatus();
    void noteEnd();
    void note(NoteCode code, std::vector<std::string> args = {})
    {
        if (m_notes)
            m_notes->Add(code, m_noteFile, 0, std::move(args));
    }
    void handleStatementBounds(Tag id);
    void handleAccountTag(Tag id);
    void storeTransactionText(Tag id);
    void deliver();
    void completeTransaction();
    void clearTransactionTexts()
    {
        for (TextSlot& t : m_txn)
            t.clear();
    }
    void clearSecurityTexts()
    {
        for (TextSlot& t : m_sec)
            t.clear();
    }
    TParsedAccount& ensureAccount()
    {
        if (m_current < 0)
            newAccount();
        return *m_accounts[static_cast<std::size_t>(m_current)].account;
    }
    TParsedAccount& newAccount()
    {
        m_accounts.emplace_back();
        m_accounts.back().account = TParsedAccount::Create(m_fileName);
        m_current = static_cast<std::ptrdiff_t>(m_accounts.size()) - 1;
        return *m_accounts.back().account;
    }
    TParsedAccount* current() const
    {
        return m_current < 0 ? nullptr : m_accounts[static_cast<std::size_t>(m_current)].account;
    }
    void discardEmptyCurrent() noexcept
    {
        if (m_current < 0)
            return;
        LoadAccount& entry = m_accounts[static_cast<std::size_t>(m_current)];
        if (entry.account->HasTransactions())
            return;
        // Nothing is listed, so nothing of this load is left in entry.owned.
        TParsedAccount::Destroy(entry.account);
        m_accounts.erase(m_accounts.begin() + m_current);
        m_current = -1;
    }
    void closeStatement()
    {
        m_inStatement = false;
        m_txnOpen = false;
        m_inCardTransfer = false;
        m_inBankTransfer = false;
    }
    // A text as the file's form escapes it: XML texts may hold any entity
    // (but a CDATA section none), SGML texts only "&amp;".
    void storeDecoded(TextSlot& slot)
    {
        if (m_value.find('&') == std::string_view::npos || (m_xmlForm && m_valueInCdata))
            storeValue(slot);
        else
            slot.assignOwned(m_xmlForm ? DecodeXmlEntities(m_value) : DecodeAmpersands(m_value));
    }
    void handleSignOn(Tag id);
    void fillFromSignOn();
    void noteSecurities();
    void storeValue(TextSlot& slot) { slot.assign(m_value, !m_valueJoined); }
    void subAccount();

    std::span<const std::string_view> m_list;
    // Gives back the text behind the reader (the reader of the file's start
    // only: a tail reader's part may be read again).
    TextRelease* m_release = nullptr;
    std::string m_fileName;
    const TLoadCallback& m_load;
    const TImportItemCallback& m_view;
    const StatementSplitting m_splitting;

    std::vector<LoadAccount> m_accounts;
    std::ptrdiff_t m_current = -1;
    int m_kept = 0;

    // The tag and value in hand.
    TagInfo m_tag;
    std::array<char, kMaxKnownTag + 1> m_tagBuffer{};
    std::string_view m_tagUpper;
    std::string_view m_value;
    bool m_valueJoined = false;
    bool m_valueInCdata = false; // written as a CDATA section
    std::string m_valueScratch;
    std::string m_tagScratch;
    bool m_reprocess = false;

    bool m_inStatement = false;
    bool m_inBalance = false;
    bool m_inCardTransfer = false;
    bool m_inBankTransfer = false; // BANKACCTTO: the other side of a transfer
    bool m_inSecurityList = false;
    bool m_securityComplete = false;
    bool m_txnOpen = false;
    bool m_emitPending = false;
    bool m_clearPending = false;
    std::string m_action;
    bool m_originalCurrency = false; // CURSYM and CURRATE now are ORIGCURRENCY's
    bool m_txnCurrency = false; // the open transaction has a CURSYM
    std::array<TextSlot, kTxnTextCount> m_txn;
    std::array<TextSlot, kSecTextCount> m_sec;

    // What the notes need: the bank's status answers, whether the data and a
    // statement were found, whether a statement is open and whether the OFX
    // element was closed.
    LoadNotes* m_notes = nullptr;
    std::string_view m_noteFile;
    bool m_dataFound = false;
    bool m_stopped = false;
    bool m_statementSeen = false;
    bool m_statementOpen = false;
    bool m_ofxClosed = false;
    bool m_bankError = false;
    bool m_inStatus = false;
    std::string m_statusCode, m_statusSeverity, m_statusMessage;
    // Payees taken from memos: how many, and the first (a tail reader counts
    // its own; the reader adds them when it joins the part).
    std::uint64_t m_payeesFromMemo = 0;
    bool m_securityIds = false; // some transaction names a security
    std::string m_firstPayeeFromMemo;

    // The file is in XML form (OFX 2): its texts may hold any XML entity.
    bool m_xmlForm = false;
    // The sign-on block's institution, for the accounts that name none.
    std::string m_signOnOrg, m_signOnFid, m_signOnBid;

    // A tail reader (reading a later part of the file on another thread)
    // keeps its transactions here, without an account, and stops where the
    // next part starts (m_tailLimit) or at the first tag that needs more than
    // the state of a transaction list.
    const std::atomic<bool>* m_tailStop = nullptr;
    LineStream::Pos m_tailLimit;
    std::vector<std::unique_ptr<TParsedTransaction>> m_detached;
    LineStream::Pos m_tailEnd;
};

// The later parts of a large statement, each read by a tail reader of its
// own on a second thread while the reader reads what comes before. Each part
// starts at a transaction's opening tag and ends where the next one starts.
// The reader takes the parts from the front and the second thread from the
// back, each part once, so that the faster of the two reads more. The reader
// joins a part the second thread read where it reaches it, if its state there
// is the one a tail reader assumes (inside a statement with an account,
// outside any security list); otherwise that part's work is dropped and the
// reader reads on, so the records are always those of a reading in one go.
class TailParts {
public:
    TailParts(std::span<const std::string_view> list, std::string_view fileName,
        const std::vector<LineStream::Pos>& starts, LineStream::Pos end, std::size_t bytes, bool shared, bool xmlForm)
        : m_bytes(bytes), m_shared(shared)
    {
        m_parts.reserve(starts.size());
        for (std::size_t i = 0; i < starts.size(); ++i) {
            m_parts.push_back(std::make_unique<Part>(list, fileName, starts[i], m_noLoad, m_noView));
            OfxReader& reader = m_parts.back()->reader;
            reader.m_tailStop = &m_thread.StopFlag();
            reader.m_xmlForm = xmlForm;
            reader.m_tailLimit = i + 1 < starts.size() ? starts[i + 1] : end;
        }
    }
    TailParts(const TailParts&) = delete;
    TailParts& operator=(const TailParts&) = delete;

    // False when no thread could be made.
    bool start(const LineStream& stream)
    {
        return m_thread.Start(m_bytes, [this, stream] {
            for (std::size_t i = m_parts.size(); i-- > 0;) {
                Part& part = *m_parts[i];
                if (!part.claim(kSecondThread))
                    return; // the reader has come this far
                part.reader.readTail(stream, part.at);
                // Memos are enhanced one by one, so the tail does its own.
                for (auto& t : part.reader.m_detached)
                    t->EnhanceMemo();
            }
        });
    }

    std::size_t count() const { return m_parts.size(); }
    LineStream::Pos at(std::size_t index) const { return m_parts[index]->at; }
    // Whether the reader reads part index itself: the second thread has not
    // come to it (and splitting is not forced).
    bool take(std::size_t index) { return m_shared && m_parts[index]->claim(kReader); }
    // Waits for the second thread; true when the parts it read can be used.
    bool finish()
    {
        if (!m_finished) {
            m_usable = m_thread.Finish();
            m_finished = true;
        }
        return m_usable;
    }
    bool done() const { return m_thread.Done(); }
    OfxReader& reader(std::size_t index) { return m_parts[index]->reader; }

private:
    static constexpr int kNobody = 0, kReader = 1, kSecondThread = 2;
    struct Part {
        Part(std::span<const std::string_view> list, std::string_view fileName, LineStream::Pos from,
            const TLoadCallback& load, const TImportItemCallback& view)
            : at(from), reader(list, fileName, load, view)
        {
        }
        const LineStream::Pos at;
        OfxReader reader;
        std::atomic<int> owner{kNobody};
        // True for the first of the reader and the second thread to ask.
        bool claim(int who)
        {
            int nobody = kNobody;
            return owner.compare_exchange_strong(nobody, who);
        }
    };

    const TLoadCallback m_noLoad = [](int, int) { return true; };
    const TImportItemCallback m_noView = [](std::unique_ptr<TParsedTransaction>) {};
    const std::size_t m_bytes; // of the text the second thread may read, about
    const bool m_shared;
    std::vector<std::unique_ptr<Part>> m_parts;
    bool m_finished = false;
    bool m_usable = false;
    TailThread m_thread; // last: stopped and joined before the parts go
};

void OfxReader::scan()
{
    // Until the data starts, lines are only searched for the opening tag; the
    // header block and any XML declaration never reach the scanner.
    std::size_t startLine = m_list.size();
    std::size_t startOffset = 0;
    for (std::size_t i = 0; i < m_list.size(); ++i) {
        if (!progress())
            return;
        std::size_t at = m_list[i].find("<OFX>");
        if (at == std::string_view::npos)
            at = m_list[i].find("<OFC>");
        if (at != std::string_view::npos) {
            startLine = i;
            startOffset = at + 5;
            break;
        }
    }
    if (startLine == m_list.size()) {
        if (m_notes) {
            // What the file looks like, from its first lines.
            std::string start;
            for (std::size_t i = 0; i < m_list.size() && start.size() < 4096; ++i) {
                start.append(m_list[i]);
                start.push_back('\n');
            }
            std::string look(ContentLook(start));
            if (look == "ofx")
                look.clear(); // a header without data
            note(NoteCode::NotOfxStatement, {look});
        }
        return;
    }
    m_dataFound = true;
    // OFX 2 opens with an XML declaration or its "<?OFX ...?>" header.
    for (std::size_t i = 0; i <= startLine && !m_xmlForm; ++i) {
        const std::string_view line = i == startLine ? m_list[i].substr(0, startOffset) : m_list[i];
        m_xmlForm = line.find("<?") != std::string_view::npos;
    }

    LineStream stream(m_list, startLine, startOffset);
    const LineStream::Pos pos = stream.begin();

    // A large file's data is cut in parts, each from the first transaction
    // that opens after its share of the data; the later parts go to tail
    // readers (see TailParts).
    std::unique_ptr<TailParts> parts;
    const RunningReader running(m_splitting);
    const std::string_view first = m_list[startLine], last = m_list.back();
    const auto bytes = static_cast<std::size_t>(last.data() + last.size() - first.data());
    if (last.data() >= first.data() && running.MaySplit(bytes)) {
        constexpr std::size_t kParts = 8;
        // By lines, or for data on a few long lines (joined), by bytes.
        const std::size_t lines = m_list.size() - startLine;
        std::size_t dataBytes = 0;
        if (lines < kParts)
            for (std::size_t i = startLine; i < m_list.size(); ++i)
                dataBytes += stream.lineText(i).size();
        auto share = [&](std::size_t k) {
            if (lines >= kParts)
                return LineStream::Pos{startLine + lines * k / kParts, 0};
            std::size_t rest = dataBytes * k / kParts;
            std::size_t i = startLine;
            while (i + 1 < m_list.size() && rest >= stream.lineText(i).size())
                rest -= stream.lineText(i++).size();
            return LineStream::Pos{i, rest};
        };
        std::vector<LineStream::Pos> starts;
        for (std::size_t k = 1; k < kParts; ++k) {
            const LineStream::Pos at = stream.find("<STMTTRN>", share(k));
            if (stream.atEnd(at))
                break;
            if (starts.empty() || starts.back() < at)
                starts.push_back(at);
        }
        if (!starts.empty()) {
            parts = std::make_unique<TailParts>(
                m_list, m_fileName, starts, stream.end(), bytes / 2, running.SharesParts(), m_xmlForm);
            if (!parts->start(stream))
                parts.reset();
        }
    }
    readTags(stream, pos, parts.get());
}

void OfxReader::readTags(LineStream& stream, LineStream::Pos pos, TailParts* parts)
{
    // The next "<" and ">" found so far; still the next ones while pos has not
    // passed them, so no stretch of text is searched twice.
    LineStream::Pos nextLt{0, 0}, nextGt{0, 0};
    bool ltKnown = false, gtKnown = false;
    std::size_t nextPart = 0;
    auto findLt = [&] {
        if (!ltKnown || nextLt < pos) {
            nextLt = stream.find('<', pos);
            ltKnown = true;
        }
        return nextLt;
    };
    auto findGt = [&] {
        if (!gtKnown || nextGt < pos) {
            nextGt = stream.find('>', pos);
            gtKnown = true;
        }
        return nextGt;
    };

    for (;;) {
        if (m_reprocess) {
            if (!progress())
                return;
            m_reprocess = false;
            handle();
            continue;
        }
        // At the start of a later part: read on into it, or join what the
        // second thread read of it.
        while (parts && nextPart < parts->count() && !(pos < parts->at(nextPart))) {
            if (parts->take(nextPart)) {
                // As the second thread does after each part it reads.
                enhanceKept(nullptr);
            } else {
                pos = joinTail(*parts, nextPart, pos);
                ltKnown = gtKnown = false;
            }
            ++nextPart;
        }
        m_tailEnd = pos;
        if (m_tailStop && !(pos < m_tailLimit))
            return; // the next part starts here
        if (stream.atEnd(pos))
            return;
        if (m_release && stream.Fixed())
            giveBackBefore(stream, pos);

        // One step takes a tag (or drops text up to a stray ">").
        if (!progress())
            return;
        const LineStream::Pos lt = findLt();
        const LineStream::Pos gt = findGt();
        if (stream.atEnd(lt) && stream.atEnd(gt))
            return; // text without any tag left: nothing to read
        if (gt < lt) {
            pos = stream.next(gt);
            continue;
        }
        // A tag that the end of the input cuts off is no tag: read as one, its
        // clipped name could pass for an investment aggregate ("<TR" is part
        // of TRANSFER) and end the open transaction, which a file that simply
        // stops must not do.
        if (stream.atEnd(gt))
            return;
        const LineStream::Pos tagEnd = stream.next(gt);
        bool joined = false;
        const std::string_view tagText = stream.slice(lt, tagEnd, m_tagScratch, joined);
        pos = tagEnd;
        // (The "!" first: a byte compared, no call made, for every other tag.)
        if (tagText.size() >= 4 && tagText[1] == '!' && tagText.starts_with("<!--")) {
            // A comment, whatever it holds (tags too), up to the next "-->".
            if (tagText.size() < 7 || !tagText.ends_with("-->")) {
                LineStream::Pos content;
                stream.startsWith(lt, "<!--", content);
                const LineStream::Pos close = stream.find("-->", content);
                if (stream.atEnd(close))
                    return; // a comment to the end of the file
                stream.startsWith(close, "-->", pos);
            }
            continue;
        }
        if (tagText.size() <= kMaxKnownTag) {
            for (std::size_t i = 0; i < tagText.size(); ++i) {
                const char c = tagText[i];
                m_tagBuffer[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            }
            m_tagUpper = std::string_view(m_tagBuffer.data(), tagText.size());
            m_tag = tagTable().classify(m_tagUpper);
        } else {
            m_tagUpper = {};
            m_tag = TagInfo{};
        }
        if (m_tailStop && endsTail(m_tag.id))
            return; // m_tailEnd is where this tag starts

        // The next step takes its value and handles both.
        if (!progress())
            return;
        const LineStream::Pos valueEnd = findLt();
        m_value = TrimBlanks(stream.slice(pos, valueEnd, m_valueScratch, m_valueJoined));
        m_valueInCdata = false;
        pos = valueEnd;
        // A value written as a CDATA section (XML statements do that for texts
        // with "<" or "&" in them) is the section's content, whatever it holds;
        // text after the section up to the next tag is dropped like any text
        // outside an element.
        LineStream::Pos content;
        if (m_value.empty() && stream.startsWith(valueEnd, "<![CDATA[", content)) {
            const LineStream::Pos contentEnd = stream.find("]]>", content);
            m_value = TrimBlanks(stream.slice(content, contentEnd, m_valueScratch, m_valueJoined));
            m_valueInCdata = true;
            LineStream::Pos afterSection = contentEnd;
            stream.startsWith(contentEnd, "]]>", afterSection);
            pos = afterSection;
        }
        handle();
    }
}

// Tags that a tail reader leaves to the reader: those of statements,
// accounts, balances and security lists.
bool OfxReader::endsTail(Tag id)
{
    switch (id) {
    case Tag::StmtRs:
    case Tag::CcStmtRs:
    case Tag::InvStmtRs:
    case Tag::StmtRsEnd:
    case Tag::CcStmtRsEnd:
    case Tag::InvStmtRsEnd:
    case Tag::SecList:
    case Tag::SecListEnd:
    case Tag::SecInfo:
    case Tag::SecInfoEnd:
    case Tag::SecName:
    case Tag::Ticker:
    case Tag::Status:
    case Tag::StatusEnd:
    case Tag::OfxEnd:
    case Tag::AcctId:
    case Tag::CcAcctTo:
    case Tag::CcAcctToEnd:
    case Tag::BankAcctTo:
    case Tag::BankAcctToEnd:
    case Tag::BankId:
    case Tag::BranchId:
    case Tag::IntuBid:
    case Tag::Org:
    case Tag::Fid:
    case Tag::AcctType:
    case Tag::CurDef:
    case Tag::LedgerBal:
    case Tag::AvailBal:
    case Tag::LedgerBalEnd:
    case Tag::BalAmt:
    case Tag::DtStart:
    case Tag::DtEnd:
    case Tag::DtAsOf: return true;
    default: return false;
    }
}

void OfxReader::readTail(LineStream stream, LineStream::Pos from)
{
    m_inStatement = true;
    readTags(stream, from, nullptr);
}

// Memos are enhanced one by one, whenever: those of the transactions kept so
// far are done here, in steps, until all are or (when given) until the second
// thread has ended. No part joined from a tail reader is among them: once the
// reader joins one, it reads no part of its own any more.
void OfxReader::enhanceKept(const TailParts* until)
{
    for (LoadAccount& entry : m_accounts) {
        while (entry.enhanced < entry.owned.size() && !(until && until->done())) {
            const std::size_t end = std::min(entry.owned.size(), entry.enhanced + 1024);
            for (; entry.enhanced < end; ++entry.enhanced)
                entry.owned[entry.enhanced]->EnhanceMemo();
        }
    }
}

LineStream::Pos OfxReader::joinTail(TailParts& parts, std::size_t index, LineStream::Pos pos)
{
    // The second thread may still read: meanwhile, memos.
    enhanceKept(&parts);
    const bool usable = parts.finish();
    if (!usable || pos != parts.at(index) || !m_inStatement || m_current < 0 || m_inSecurityList ||
        m_sec[kSecUniqueId].present())
        return pos; // read on here as if there were no tail
    // The opening tag at the join would first complete the open transaction.
    if (m_txnOpen) {
        m_txnOpen = false;
        completeTransaction();
    }
    OfxReader& other = parts.reader(index);
    LoadAccount& entry = m_accounts[static_cast<std::size_t>(m_current)];
    entry.owned.reserve(entry.owned.size() + other.m_detached.size());
    const std::size_t from = entry.owned.size();
    for (auto& t : other.m_detached) {
        t->SetRow(++m_kept);
        TParsedTransaction* raw = t.get();
        entry.owned.push_back(std::move(t));
        entry.account->AddTransaction(raw);
    }
    entry.enhancedByTails.emplace_back(from, entry.owned.size());
    other.m_detached.clear();
    m_securityIds = m_securityIds || other.m_securityIds;
    if (other.m_payeesFromMemo > 0) {
        if (m_payeesFromMemo == 0)
            m_firstPayeeFromMemo = std::move(other.m_firstPayeeFromMemo);
        m_payeesFromMemo += other.m_payeesFromMemo;
    }
    // The transaction the tail left open goes on here.
    m_originalCurrency = other.m_originalCurrency;
    m_txnCurrency = other.m_txnCurrency;
    m_txnOpen = other.m_txnOpen;
    m_action = std::move(other.m_action);
    for (std::size_t k = 0; k < m_txn.size(); ++k)
        m_txn[k].takeFrom(other.m_txn[k]);
    return other.m_tailEnd;
}

void OfxReader::giveBackBefore(LineStream& stream, LineStream::Pos pos)
{
    // Nothing before pos is read again but the texts of the open transaction
    // and security, which may still view the file.
    auto at = reinterpret_cast<std::uintptr_t>(stream.address(pos));
    if (!m_release->Due(stream.address(pos)))
        return;
    auto lowest = [&](const TextSlot& slot) {
        if (slot.present() && m_release->Holds(slot.view().data()))
            at = std::min(at, reinterpret_cast<std::uintptr_t>(slot.view().data()));
    };
    std::for_each(m_txn.begin(), m_txn.end(), lowest);
    std::for_each(m_sec.begin(), m_sec.end(), lowest);
    m_release->ReadUpTo(reinterpret_cast<const char*>(at));
}

void OfxReader::handle()
{
    const Tag id = m_tag.id;
    handleSecurityList(id);
    handleStatus(id);
    handleStatementBounds(id);
    if (!m_inStatement) {
        handleSignOn(id);
        if (TParsedAccount* account = current(); account && !account->HasTransactions())
            discardEmptyCurrent();
        return;
    }
    handleAccountTag(id);
    if (m_emitPending) {
        m_emitPending = false;
        completeTransaction();
    }
    if (m_clearPending) {
        m_clearPending = false;
        clearTransactionTexts();
    }
    if (m_txnOpen)
        storeTransactionText(id);
}

// Security list, inside or outside statements.
void OfxReader::handleSecurityList(Tag id)
{
    switch (id) {
    case Tag::SecList:
        m_inSecurityList = true;
        clearSecurityTexts();
        break;
    case Tag::SecInfo: m_securityComplete = false; break;
    case Tag::SecInfoEnd: m_securityComplete = true; break;
    case Tag::SecListEnd:
        m_inSecurityList = false;
        m_securityComplete = true;
        break;
    case Tag::UniqueId:
        if (m_inSecurityList)
            storeValue(m_sec[kSecUniqueId]);
        break;
    case Tag::UniqueIdType:
        if (m_inSecurityList)
            storeValue(m_sec[kSecUniqueIdType]);
        break;
    case Tag::SecName:
        // Security names are escaped like payees ("S&amp;P 500").
        if (m_inSecurityList)
            storeDecoded(m_sec[kSecName]);
        break;
    case Tag::Ticker:
        if (m_inSecurityList)
            storeValue(m_sec[kSecTicker]);
        break;
    default: break;
    }
    if (m_securityComplete && m_sec[kSecUniqueId].present()) {
        TSecurityRegistry::AddSecurityById(m_sec[kSecUniqueId].view(), m_sec[kSecUniqueIdType].view(),
            m_sec[kSecName].view(), m_sec[kSecTicker].view());
        clearSecurityTexts();
        m_securityComplete = false;
    }
}

// A status answer (of the sign-on or of a statement request) with a code
// other than 0 is the bank's error or warning.
void OfxReader::handleStatus(Tag id)
{
    switch (id) {
    case Tag::Status:
        if (m_inStatus)
            finishStatus();
        m_inStatus = true;
        m_statusCode.clear();
        m_statusSeverity.clear();
        m_statusMessage.clear();
        break;
    case Tag::Code:
        if (m_inStatus)
            m_statusCode.assign(m_value);
        break;
    case Tag::Severity:
        if (m_inStatus)
            m_statusSeverity = UpperCaseAscii(m_value);
        break;
    case Tag::Message:
        if (m_inStatus)
            m_statusMessage =
                m_value.find('&') != std::string_view::npos ? DecodeAmpersands(m_value) : std::string(m_value);
        break;
    case Tag::StatusEnd:
        if (m_inStatus)
            finishStatus();
        break;
    case Tag::OfxEnd: m_ofxClosed = true; break;
    default: break;
    }
}

void OfxReader::finishStatus()
{
    m_inStatus = false;
    const bool zero = std::all_of(m_statusCode.begin(), m_statusCode.end(), [](char c) { return c == '0'; });
    if (m_statusCode.empty() || zero)
        return;
    if (m_statusSeverity == "ERROR") {
        m_bankError = true;
        note(NoteCode::BankError, {m_statusCode, m_statusMessage});
    } else if (m_statusSeverity == "WARN") {
        note(NoteCode::BankWarning, {m_statusCode, m_statusMessage});
    }
}

// At the end of the data: whether it ended where it should, and whether it
// held a statement. A load stopped by its user says nothing.
void OfxReader::noteEnd()
{
    if (!m_notes || !m_dataFound || m_stopped)
        return;
    if (m_inStatus)
        finishStatus();
    if (!m_statementSeen && m_kept == 0) {
        if (!m_bankError)
            note(NoteCode::NoStatements);
        return;
    }
    NoteCode code;
    if (m_txnOpen)
        code = NoteCode::EndsInTransaction;
    else if (m_statementOpen)
        code = NoteCode::EndsInStatement;
    else if (!m_ofxClosed)
        code = NoteCode::EndsBeforeOfxEnd;
    else
        return;
    // The last transaction completed: the current account's last, else the
    // last of the account made last that has one.
    LoadAccount* holder = nullptr;
    if (m_current >= 0 && !m_accounts[static_cast<std::size_t>(m_current)].owned.empty())
        holder = &m_accounts[static_cast<std::size_t>(m_current)];
    for (auto entry = m_accounts.rbegin(); !holder && entry != m_accounts.rend(); ++entry)
        if (!entry->owned.empty())
            holder = &*entry;
    const TParsedTransaction* last = holder ? holder->owned.back().get() : nullptr;
    // Named with its payee as the rows will show it, however the file was
    // shared out between threads.
    if (holder && !holder->isEnhanced(holder->owned.size() - 1)) {
        holder->owned.back()->EnhanceMemo();
        m_enhancedEarly = last;
    }
    std::vector<std::string> args;
    if (last) {
        char amount[64];
        std::snprintf(amount, sizeof amount, "%.2f", last->Amount());
        args = {last->Date() != 0 ? FormatDate("yyyy-mm-dd", last->Date()) : std::string(), amount,
            std::string(last->Payee())};
    }
    note(code, std::move(args));
}

void OfxReader::handleStatementBounds(Tag id)
{
    switch (id) {
    case Tag::StmtRs:
    case Tag::CcStmtRs:
    case Tag::InvStmtRs:
        if (!m_inStatement) {
            m_inStatement = true;
            m_statementSeen = m_statementOpen = true;
            TParsedAccount& account = newAccount();
            if (id == Tag::StmtRs) {
                account.AccountType = kAccountTypeBank;
                account.AccountRawType = "Bank";
            } else if (id == Tag::CcStmtRs) {
                account.AccountType = kAccountTypeCreditCard;
                account.AccountRawType = "Credit Card";
            } else {
                account.AccountType = kAccountTypeInvestment;
                account.AccountRawType = "Investment";
            }
        } else {
            // A statement that opens inside another closes the first one;
            // the tag then opens the new one in the next step.
            if (m_txnOpen)
                completeTransaction();
            closeStatement();
            m_reprocess = true;
        }
        m_inBalance = false;
        break;
    case Tag::StmtRsEnd:
    case Tag::CcStmtRsEnd:
    case Tag::InvStmtRsEnd:
        m_statementOpen = false;
        if (m_inStatement) {
            if (m_txnOpen)
                completeTransaction();
            closeStatement();
        } else {
            m_inStatement = true; // an account is made when something needs one
        }
        m_inBalance = false;
        m_inCardTransfer = false;
        break;
    default: break;
    }
}

// Account-level tags; anything else is a transaction boundary or text.
void OfxReader::handleAccountTag(Tag id)
{
    switch (id) {
    case Tag::AcctId:
        // Inside BANKACCTTO and CCACCTTO the tags describe a transfer's other
        // side, never the statement's account; a card's number there is the
        // card's sub-account.
        if (m_inCardTransfer)
            subAccount();
        else if (!m_inBankTransfer)
            ensureAccount().AccountID.assign(m_value);
        break;
    case Tag::CcAcctTo: m_inCardTransfer = true; break;
    case Tag::CcAcctToEnd: m_inCardTransfer = false; break;
    case Tag::BankAcctTo: m_inBankTransfer = true; break;
    case Tag::BankAcctToEnd: m_inBankTransfer = false; break;
    case Tag::BankId:
        if (!m_inCardTransfer && !m_inBankTransfer)
            ensureAccount().BankID.assign(m_value);
        break;
    case Tag::BranchId:
        if (!m_inCardTransfer && !m_inBankTransfer)
            ensureAccount().BranchID.assign(m_value);
        break;
    case Tag::IntuBid: ensureAccount().IntuBID.assign(m_value); break;
    case Tag::Org: ensureAccount().FinancialOrganization.assign(m_value); break;
    case Tag::Fid: ensureAccount().FinancialOrganizationID.assign(m_value); break;
    case Tag::AcctType: {
        if (m_inCardTransfer || m_inBankTransfer)
            break;
        TParsedAccount& account = ensureAccount();
        account.AccountName.assign(m_value);
        account.AccountRawType.assign(m_value);
        account.AccountType = TParsedAccount::GetAccountType(m_value);
        break;
    }
    case Tag::CurDef: ensureAccount().Currency.assign(m_value); break;
    // The range of the statement and the day of its closing balance: kept on
    // the account for the continuity of its statements, never shown.
    case Tag::DtStart: ensureAccount().StartDate = TOFXParser::OFXStrToDate(m_value); break;
    case Tag::DtEnd: ensureAccount().EndDate = TOFXParser::OFXStrToDate(m_value); break;
    case Tag::DtAsOf:
        if (m_inBalance)
            ensureAccount().BalanceDate = TOFXParser::OFXStrToDate(m_value);
        break;
    case Tag::LedgerBal: m_inBalance = true; break;
    case Tag::AvailBal:
    case Tag::LedgerBalEnd: m_inBalance = false; break;
    default:
        if (id == Tag::BalAmt && m_inBalance) {
            TParsedAccount& account = ensureAccount();
            account.RawBalance.assign(m_value);
            const std::string& sep = CurrentLocale().decimalSeparator;
            if (sep != ".") {
                const std::size_t dot = account.RawBalance.find('.');
                if (dot != std::string::npos)
                    account.RawBalance.replace(dot, 1, sep);
            }
            // Also read like a transaction amount: ApplyBalance keeps this
            // value when the raw text is not a plain number of the locale, as
            // "524,10" is not for a locale with a decimal point (banks that
            // write a decimal comma), so the running balances do not start
            // from 0. Plain numbers read the same both ways.
            account.Balance = StrToAmount(m_value);
            break;
        }
        if (m_tag.starts) {
            if (m_txnOpen) {
                // Finish the open one with its own action first.
                m_emitPending = true;
                m_txnOpen = false;
                m_reprocess = true;
            } else {
                m_txnOpen = true;
                m_action.assign(id == Tag::StmtTrn ? std::string_view() : m_tagUpper.substr(1, m_tagUpper.size() - 2));
                m_emitPending = false;
                m_clearPending = true;
            }
        } else if (m_tag.ends) {
            if (m_txnOpen) {
                m_emitPending = true;
                m_txnOpen = false;
            }
        }
        break;
    }
}

void OfxReader::storeTransactionText(Tag id)
{
    switch (id) {
    case Tag::TrnType: storeValue(m_txn[kTrnType]); break;
    case Tag::DtPosted: storeValue(m_txn[kDtPosted]); break;
    case Tag::DtSettle: storeValue(m_txn[kDtSettle]); break;
    case Tag::DtUser: storeValue(m_txn[kDtUser]); break;
    case Tag::DtTrade: storeValue(m_txn[kDtTrade]); break;
    case Tag::TrnAmt:
    case Tag::Total: storeValue(m_txn[kAmount]); break;
    case Tag::FitId: storeValue(m_txn[kFitId]); break;
    case Tag::Name: storeDecoded(m_txn[kName]); break;
    case Tag::Memo: storeDecoded(m_txn[kMemo]); break;
    case Tag::Currency: m_originalCurrency = false; break;
    case Tag::OrigCurrency: m_originalCurrency = true; break;
    case Tag::CurSym:
        storeValue(m_txn[m_originalCurrency ? kOrigSym : kCurSym]);
        m_txnCurrency = true;
        break;
    case Tag::CurRate:
        // A CURRENCY's rate converts amounts the record keeps in their own
        // currency: only ORIGCURRENCY's tells how they were converted.
        if (m_originalCurrency)
            storeValue(m_txn[kOrigRate]);
        break;
    case Tag::CheckNum: storeValue(m_txn[kCheckNum]); break;
    case Tag::UniqueId: storeValue(m_txn[kUniqueId]); break;
    case Tag::UniqueIdType: storeValue(m_txn[kUniqueIdType]); break;
    case Tag::Units: storeValue(m_txn[kUnits]); break;
    case Tag::UnitPrice: storeValue(m_txn[kUnitPrice]); break;
    case Tag::Markup: storeValue(m_txn[kMarkup]); break;
    case Tag::Commission: storeValue(m_txn[kCommission]); break;
    case Tag::OptSellType: storeValue(m_txn[kOptSellType]); break;
    case Tag::OptBuyType: storeValue(m_txn[kOptBuyType]); break;
    case Tag::Fees: storeValue(m_txn[kFees]); break;
    default: break;
    }
}

void OfxReader::subAccount()
{
    TParsedAccount& account = ensureAccount();
    if (account.SubAccountID.empty()) {
        account.SubAccountID.assign(m_value);
        return;
    }
    if (account.SubAccountID == m_value)
        return;
    // Another card of the same statement: its transactions get an account of
    // their own, described like the statement's.
    const TParsedAccount& previous = account;
    TParsedAccount& card = newAccount();
    card.AccountID = previous.AccountID;
    card.AccountName = previous.AccountName;
    card.AccountRawType = previous.AccountRawType;
    card.AccountType = previous.AccountType;
    card.Currency = previous.Currency;
    card.BankID = previous.BankID;
    card.BranchID = previous.BranchID;
    card.IntuBID = previous.IntuBID;
    card.SubAccountID.assign(m_value);
}

void OfxReader::completeTransaction()
{
    auto t = TParsedTransaction::Make();

    std::size_t textBytes = m_action.size();
    std::size_t textCount = m_action.empty() ? 0 : 1;
    for (TxnText k : {kMemo, kName, kCheckNum, kFitId, kTrnType, kUniqueId, kUniqueIdType, kOptSellType, kOptBuyType})
        if (m_txn[k].present()) {
            textBytes += m_txn[k].view().size();
            ++textCount;
        }
    for (TxnText k : {kUnitPrice, kCommission, kUnits, kFees, kMarkup})
        if (m_txn[k].present()) {
            textBytes += sizeof(double); // numbers share the text block
            ++textCount;
        }
    t->reserveTexts(textBytes, textCount);

    const TextSlot* dated = nullptr;
    for (TxnText k : {kDtPosted, kDtUser, kDtSettle, kDtTrade})
        if (m_txn[k].present()) {
            dated = &m_txn[k];
            break;
        }
    if (dated)
        t->SetDate(TOFXParser::OFXStrToDate(dated->view()));
    const DateValue date = t->Date();
    auto dateOr = [&](TxnText k) { return m_txn[k].present() ? TOFXParser::OFXStrToDate(m_txn[k].view()) : date; };
    t->SetInitiatedDate(dateOr(kDtUser));
    t->SetSettleDate(dateOr(kDtSettle));
    t->SetTradeDate(dateOr(kDtTrade));

    if (m_txn[kOptSellType].present())
        t->SetOptionSellType(m_txn[kOptSellType].view());
    if (m_txn[kOptBuyType].present())
        t->SetOptionBuyType(m_txn[kOptBuyType].view());
    if (m_txn[kAmount].present()) {
        const double amount = StrToAmount(m_txn[kAmount].view());
        if (amount <= 0)
            t->SetAmountOut(0.0 - amount);
        else
            t->SetAmountIn(amount);
    }
    if (m_txn[kMemo].present())
        t->SetMemo(m_txn[kMemo].view());
    if (m_txn[kName].present()) {
        t->SetPayee(m_txn[kName].view());
    } else if (m_txn[kMemo].present()) {
        // Some banks write the payee only as the memo.
        t->SetPayee(m_txn[kMemo].view());
        if (m_payeesFromMemo++ == 0)
            m_firstPayeeFromMemo.assign(m_txn[kMemo].view());
    }
    // Rare: the texts of currencies are not in the reservation above.
    if (m_txnCurrency) {
        if (m_txn[kCurSym].present())
            t->SetCurrency(m_txn[kCurSym].view());
        if (m_txn[kOrigSym].present()) {
            t->SetOriginalCurrency(m_txn[kOrigSym].view());
            if (m_txn[kOrigRate].present())
                t->SetCurrencyRate(StrToAmount(m_txn[kOrigRate].view()));
        }
    }
    if (m_txn[kCheckNum].present())
        t->SetCheckNum(m_txn[kCheckNum].view());
    if (m_txn[kFitId].present())
        t->SetReference(m_txn[kFitId].view());
    if (!m_action.empty())
        t->SetInvestmentAction(m_action);
    if (m_txn[kTrnType].present())
        t->SetTransType(m_txn[kTrnType].view());
    if (m_txn[kUniqueId].present()) {
        m_securityIds = true;
        t->SetSecurityID(m_txn[kUniqueId].view());
        t->SetSecurityType(m_txn[kUniqueIdType].view());
    }
    if (m_txn[kUnitPrice].present())
        t->SetPrice(StrToAmount(m_txn[kUnitPrice].view()));
    if (m_txn[kCommission].present())
        t->SetCommission(StrToAmount(m_txn[kCommission].view()));
    if (m_txn[kUnits].present())
        t->SetQuantity(StrToAmount(m_txn[kUnits].view()));
    if (m_txn[kFees].present())
        t->SetFees(StrToAmount(m_txn[kFees].view()));
    if (m_txn[kMarkup].present())
        t->SetMarkup(StrToAmount(m_txn[kMarkup].view()));

    m_inBankTransfer = false;
    m_originalCurrency = m_txnCurrency = false;
    ++m_kept;
    t->SetRow(m_kept);
    if (m_tailStop) {
        m_detached.push_back(std::move(t));
    } else {
        TParsedAccount& account = ensureAccount();
        LoadAccount& entry = m_accounts[static_cast<std::size_t>(m_current)];
        TParsedTransaction* raw = t.get();
        entry.owned.push_back(std::move(t));
        account.AddTransaction(raw);
    }
    clearTransactionTexts();
}

// The sign-on block's ORG, FID and INTU.BID, kept for the accounts.
void OfxReader::handleSignOn(Tag id)
{
    switch (id) {
    case Tag::Org: m_signOnOrg.assign(m_value); break;
    case Tag::Fid: m_signOnFid.assign(m_value); break;
    case Tag::IntuBid: m_signOnBid.assign(m_value); break;
    default: break;
    }
}

// The institution of the sign-on block describes every statement of the
// file; a statement's own values win.
void OfxReader::fillFromSignOn()
{
    for (LoadAccount& entry : m_accounts) {
        TParsedAccount& account = *entry.account;
        if (account.FinancialOrganization.empty())
            account.FinancialOrganization = m_signOnOrg;
        if (account.FinancialOrganizationID.empty())
            account.FinancialOrganizationID = m_signOnFid;
        if (account.IntuBID.empty())
            account.IntuBID = m_signOnBid;
    }
}

// Transactions whose security id no securities list (of this file or one
// read before) names keep the id, without name and ticker.
void OfxReader::noteSecurities()
{
    if (!m_notes || !m_securityIds)
        return;
    std::uint64_t count = 0;
    std::string first;
    for (const LoadAccount& entry : m_accounts)
        for (const auto& t : entry.owned)
            if (t && !t->SecurityID().empty() && t->SecurityName().empty() && t->Ticker().empty() && count++ == 0)
                first = t->SecurityID();
    if (count > 0)
        m_notes->Add(NoteCode::SecurityNotListed, m_noteFile, 0, {first}, count);
}

void OfxReader::deliver()
{
    fillFromSignOn();
    for (LoadAccount& entry : m_accounts) {
        TParsedAccount& account = *entry.account;
        const auto& list = account.Transactions();
        const bool newestFirst = list.size() >= 2 && list.front()->Date() > list.back()->Date();
        // Without a closing balance (no LEDGERBAL, or an empty BALAMT) there
        // is nothing to run the balances from.
        account.HasBalance = !account.RawBalance.empty();
        account.ApplyBalance(newestFirst, newestFirst);
        account.PopulateSecurities();
    }
    noteSecurities();
    for (LoadAccount& entry : m_accounts) {
        std::size_t range = 0;
        const auto& byTails = entry.enhancedByTails;
        for (std::size_t i = 0; i < entry.owned.size(); ++i) {
            while (range < byTails.size() && byTails[range].second <= i)
                ++range;
            const bool byTail = range < byTails.size() && i >= byTails[range].first;
            if (i >= entry.enhanced && !byTail && entry.owned[i].get() != m_enhancedEarly)
                entry.owned[i]->EnhanceMemo();
            m_view(std::move(entry.owned[i]));
            if (!m_load(1, static_cast<int>(i)))
                break;
        }
    }
}

} // namespace

int TOFXParser::ParseStrings(std::span<const std::string_view> list, std::string_view filename,
    const TLoadCallback& LoadCallback, const TImportItemCallback& ViewCallback, LoadNotes* Notes,
    const StatementSplitting& splitting, TextRelease* release)
{
    int kept = 0;
    try {
        LoadCallback(0, 0);
        OfxReader reader(list, filename, LoadCallback, ViewCallback, splitting);
        reader.setNotes(Notes, filename);
        reader.giveBackAsRead(release);
        kept = reader.run();
    } catch (...) {
        // The reader has left what it could not deliver with its accounts.
        LoadCallback(2, 0);
        throw;
    }
    LoadCallback(2, 0);
    return kept;
}

DateValue TOFXParser::OFXStrToDate(std::string_view text)
{
    std::string_view date = text.substr(0, text.find('['));
    int millisecond = 0;
    if (const std::size_t dot = date.find('.'); dot != std::string_view::npos) {
        // The usual ".000" is no millisecond whatever the locale makes of it.
        const std::string_view digits = date.substr(dot + 1);
        const bool zeros = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
        double fraction = 0;
        if (!zeros && TryParseLocaleNumber(date.substr(dot), fraction)) {
            // A small allowance keeps ".123" at 123 ms although 0.123 * 1000
            // is a hair below 123 in binary.
            const double ms = std::trunc(fraction * 1000.0 + 1e-7);
            millisecond = ms >= 0 && ms < 1000 ? static_cast<int>(ms) : 0;
        }
        date = date.substr(0, dot);
    }
    auto field = [&](std::size_t from, std::size_t count) {
        if (from >= date.size())
            return 0;
        const std::string_view part = date.substr(from, count);
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                return 0;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const int year = field(0, 4), month = field(4, 2), day = field(6, 2);
    const int hour = field(8, 2), minute = field(10, 2), second = field(12, 2);
    if (!IsValidDate(year, month, day) || hour >= 24 || minute >= 60 || second >= 60)
        return 0;
    return EncodeDateTime(year, month, day, hour, minute, second, millisecond);
}

} // namespace ledgerlift
