// The lexer of the OFX reader: the table that classifies tags, the text slots
// that hold values, and the stream that reads the file's trimmed lines as one
// text. The reader's state machine (ofx_parser.cpp) sits on top of it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/text_file.h"

namespace ledgerlift::ofx {

// Aggregates whose opening tag starts an investment transaction: a tag whose
// name is any part of this text starts one (so INCOME does, INCOMETYPE not).
inline constexpr std::string_view kActionList =
    "BUYDEBT,BUYMF,BUYOPT,BUYOTHER,BUYSTOCK,CLOSUREOPT,INCOME,INVEXPENSE,"
    "JRNLFUND,JRNLSEC,MARGININTEREST,REINVEST,RETOFCAP,SELLDEBT,SELLMF,SELLOPT,"
    "SELLOTHER,SELLSTOCK,SPLIT,TRANSFER";

// Tag names longer than this are not part of anything the reader knows.
inline constexpr std::size_t kMaxKnownTag = kActionList.size() + 3;

enum class Tag : std::uint8_t {
    Other,
    StmtRs,
    CcStmtRs,
    InvStmtRs,
    StmtRsEnd,
    CcStmtRsEnd,
    InvStmtRsEnd,
    SecList,
    SecListEnd,
    SecInfo,
    SecInfoEnd,
    UniqueId,
    UniqueIdType,
    SecName,
    Ticker,
    AcctId,
    CcAcctTo,
    CcAcctToEnd,
    BankAcctTo,
    BankAcctToEnd,
    Currency,
    OrigCurrency,
    CurRate,
    CurSym,
    BankId,
    BranchId,
    IntuBid,
    Org,
    Fid,
    AcctType,
    CurDef,
    LedgerBal,
    AvailBal,
    LedgerBalEnd,
    BalAmt,
    StmtTrn,
    TrnType,
    DtPosted,
    DtSettle,
    DtUser,
    DtTrade,
    TrnAmt,
    Total,
    FitId,
    Name,
    Memo,
    CheckNum,
    Units,
    UnitPrice,
    Markup,
    Commission,
    OptSellType,
    OptBuyType,
    Fees,
    Status,
    StatusEnd,
    Code,
    Severity,
    Message,
    OfxEnd,
    DtStart,
    DtEnd,
    DtAsOf,
};

struct TagInfo {
    Tag id = Tag::Other;
    bool starts = false; // opens a transaction
    bool ends = false; // closes one (never together with starts)
};

// The transaction boundary rules for any upper-case tag text ("<NAME>",
// "</NAME>"): whether it opens or closes a transaction.
TagInfo classifyBoundary(std::string_view tag, Tag id);

// Open-addressing table of the tags met in statements, so that most tags are
// classified by one hash and one comparison.
class TagTable {
public:
    TagTable();

    TagInfo classify(std::string_view tag) const
    {
        if (const TagInfo* info = lookup(tag))
            return *info;
        return classifyBoundary(tag, Tag::Other);
    }

private:
    static constexpr std::size_t kSlots = 1024;
    struct Slot {
        std::string key;
        TagInfo info;
        bool used = false;
    };

    static std::size_t hash(std::string_view s)
    {
        std::size_t h = 1469598103934665603ull;
        for (char c : s)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return h;
    }

    const TagInfo* lookup(std::string_view tag) const
    {
        for (std::size_t i = hash(tag) & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
            const Slot& slot = m_slots[i];
            if (!slot.used)
                return nullptr;
            if (slot.key == tag)
                return &slot.info;
        }
    }

    void insert(const std::string& tag, TagInfo info)
    {
        for (std::size_t i = hash(tag) & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
            Slot& slot = m_slots[i];
            if (!slot.used) {
                slot.key = tag;
                slot.info = info;
                slot.used = true;
                return;
            }
            if (slot.key == tag)
                return;
        }
    }

    std::array<Slot, kSlots> m_slots{};
};

// The one table, built on first use.
const TagTable& tagTable();

// A text read from the file: a view into the file's lines, or into own
// storage when it had to be joined from pieces of several lines or decoded.
class TextSlot {
public:
    TextSlot() = default;
    TextSlot(const TextSlot&) = delete;
    TextSlot& operator=(const TextSlot&) = delete;

    std::string_view view() const { return m_view; }
    bool present() const { return !m_view.empty(); }
    void clear() { m_view = {}; }
    // Keeps a view when text lives in the file, copies it otherwise.
    void assign(std::string_view text, bool fromFile)
    {
        if (fromFile) {
            m_view = text;
        } else {
            m_own.assign(text);
            m_view = m_own;
        }
    }
    void assignOwned(std::string&& text)
    {
        m_own = std::move(text);
        m_view = m_own;
    }
    // Takes other's text; other is left empty.
    void takeFrom(TextSlot& other)
    {
        if (other.m_view.data() == other.m_own.data() && !other.m_view.empty())
            assignOwned(std::move(other.m_own));
        else
            m_view = other.m_view;
        other.clear();
    }

private:
    std::string_view m_view;
    std::string m_own;
};

// The lines after the start of the data, read as one stream of text: each
// line's JoinedLinePart, with nothing between them (as a document joined by
// SplitLinesJoiningFrom holds them). Positions are (line, offset in the trimmed
// line); the stream never copies a line, and every search moves forward.
class LineStream {
public:
    struct Pos {
        std::size_t line = 0;
        std::size_t off = 0;
        friend bool operator<(const Pos& a, const Pos& b)
        {
            return a.line < b.line || (a.line == b.line && a.off < b.off);
        }
        friend bool operator==(const Pos& a, const Pos& b) = default;
    };

    LineStream(std::span<const std::string_view> lines, std::size_t startLine, std::size_t startOffset)
        : m_lines(lines), m_startLine(startLine), m_startOffset(startOffset)
    {
        if (startLine < lines.size() && lines.size() - startLine <= kFixedLines) {
            for (std::size_t line = startLine; line < lines.size(); ++line)
                m_fixed[line - startLine] = trimmed(line);
            m_fixedCount = lines.size() - startLine;
        }
    }

    // Whether the trimmed lines were all taken when the stream was made (data
    // joined into a few lines, as a large statement's usually is): the
    // stream and its copies then never look at a line's start again, so the
    // text before a position may go (TextRelease) while they read after it.
    bool Fixed() const { return m_fixedCount > 0; }

    Pos end() const { return Pos{m_lines.size(), 0}; }
    bool atEnd(const Pos& p) const { return p.line >= m_lines.size(); }

    // A position moved past empty rests of lines, so that positions compare.
    Pos normalize(Pos p)
    {
        while (p.line < m_lines.size() && p.off >= segment(p.line).size()) {
            ++p.line;
            p.off = 0;
        }
        if (p.line >= m_lines.size())
            return end();
        return p;
    }

    Pos begin() { return normalize(Pos{m_startLine, 0}); }

    Pos next(Pos p) { return normalize(Pos{p.line, p.off + 1}); }

    // The trimmed text of a line that positions count in.
    std::string_view lineText(std::size_t line) { return segment(line); }

    // Where p lies in memory (p not at the end).
    const char* address(Pos p) { return segment(p.line).data() + p.off; }

    // The first c at or after from, or end().
    Pos find(char c, Pos from)
    {
        for (Pos p = from; p.line < m_lines.size(); p = Pos{p.line + 1, 0}) {
            const std::string_view s = segment(p.line);
            if (p.off < s.size()) {
                if (const void* hit = std::memchr(s.data() + p.off, c, s.size() - p.off))
                    return Pos{p.line, static_cast<std::size_t>(static_cast<const char*>(hit) - s.data())};
            }
        }
        return end();
    }

    // Whether the stream reads literal from p on (across the joins of lines);
    // after is then the position that follows it.
    bool startsWith(Pos p, std::string_view literal, Pos& after)
    {
        p = normalize(p);
        for (const char c : literal) {
            if (atEnd(p) || segment(p.line)[p.off] != c)
                return false;
            p = next(p);
        }
        after = p;
        return true;
    }

    // The first occurrence of literal (not empty) at or after from, or end().
    Pos find(std::string_view literal, Pos from)
    {
        Pos after;
        for (Pos p = find(literal.front(), from); !atEnd(p); p = find(literal.front(), next(p)))
            if (startsWith(p, literal, after))
                return p;
        return end();
    }

    // The text from a up to b (exclusive). A view into the line when it lies
    // in one line (or all but one of its pieces are empty); otherwise joined
    // into scratch. joined tells which.
    std::string_view slice(Pos a, Pos b, std::string& scratch, bool& joined)
    {
        joined = false;
        if (a.line >= m_lines.size() || !(a < b))
            return {};
        if (a.line == b.line)
            return segment(a.line).substr(a.off, b.off - a.off);
        // The usual case in the SGML form: a value runs to the end of its line
        // and the next line starts with the next tag.
        if (b.line == a.line + 1 && b.off == 0)
            return segment(a.line).substr(a.off);
        std::string_view only;
        std::size_t pieces = 0;
        auto visit = [&](std::string_view piece, bool collect) {
            if (piece.empty())
                return;
            if (collect) {
                scratch.append(piece);
            } else {
                ++pieces;
                only = piece;
            }
        };
        auto walk = [&](bool collect) {
            for (std::size_t line = a.line; line <= b.line && line < m_lines.size(); ++line) {
                std::string_view s = segment(line);
                if (line == b.line)
                    s = s.substr(0, b.off);
                if (line == a.line)
                    s = s.substr(std::min(a.off, s.size()));
                visit(s, collect);
            }
        };
        walk(false);
        if (pieces <= 1)
            return only;
        scratch.clear();
        walk(true);
        joined = true;
        return scratch;
    }

private:
    static constexpr std::size_t kFixedLines = 16;

    std::string_view trimmed(std::size_t line) const
    {
        std::string_view s = m_lines[line];
        if (line == m_startLine)
            s = s.substr(std::min(m_startOffset, s.size()));
        return JoinedLinePart(s);
    }
    std::string_view segment(std::size_t line)
    {
        if (m_fixedCount > 0)
            return m_fixed[line - m_startLine];
        if (line != m_cachedLine) {
            m_cached = trimmed(line);
            m_cachedLine = line;
        }
        return m_cached;
    }

    std::span<const std::string_view> m_lines;
    std::size_t m_startLine;
    std::size_t m_startOffset;
    std::size_t m_cachedLine = static_cast<std::size_t>(-1);
    std::string_view m_cached;
    std::array<std::string_view, kFixedLines> m_fixed{};
    std::size_t m_fixedCount = 0;
};

} // namespace ledgerlift::ofx
