/*
 * Decides whether a tag's text opens or closes a transaction, and precomputes that answer for the
 * tags the reader expects to meet. The constructor fills the hash table by running every entry
 * through classifyBoundary, and classify falls back to the same function for a tag it does not
 * find, so both routes apply the same boundary rules. Only tags found in the table can carry an id
 * other than Tag::Other. After construction the table is only read, through one shared instance.
 */
#include "readers/ofx_lexer.h"

namespace ledgerlift::ofx {

// The transaction boundary rules for any upper-case tag text.
TagInfo classifyBoundary(std::string_view tag, Tag id)
{
    TagInfo info;
    info.id = id;
    // The limit is the length of the whole action list plus 3 for "</" and ">", so a longer tag
    // cannot hold a part of the list. It keeps its id and has neither flag set.
    if (tag.size() > kMaxKnownTag)
        return info;
    // Strips the brackets: "<BUYMF>" has 7 characters, so substr(1, 5) gives "BUYMF". "<>" gives
    // an empty name, which find would report as a match at 0, hence the empty test below.
    const std::string_view name = tag.size() >= 2 ? tag.substr(1, tag.size() - 2) : std::string_view();
    // STMTTRN is compared by itself because the action list does not contain it. For a closing tag
    // the name still begins with "/", which the list never contains, so a closing tag cannot start
    // a transaction.
    info.starts = tag == "<STMTTRN>" || (!name.empty() && kActionList.find(name) != std::string_view::npos);
    if (!info.starts && tag.starts_with("</")) {
        // Here three characters go: "</BUYMF>" has 8, so substr(2, 5) gives "BUYMF".
        const std::string_view closed = tag.size() >= 3 ? tag.substr(2, tag.size() - 3) : std::string_view();
        info.ends = tag == "</STMTTRN>" || (!closed.empty() && kActionList.find(closed) != std::string_view::npos);
    }
    return info;
}

// The order of the passes matters: insert keeps the first entry for a key, so the tags with an id
// of their own must go in before those added as Tag::Other. Lookups end only at a match or a free
// slot, so the entries must stay fewer than kSlots.
TagTable::TagTable()
{
    // Names are written without brackets; a leading "/" makes the entry a closing tag.
    struct Known {
        std::string_view name;
        Tag id;
    };
    // clang-format off
    static constexpr Known known[] = {
        {"STMTRS", Tag::StmtRs}, {"CCSTMTRS", Tag::CcStmtRs}, {"INVSTMTRS", Tag::InvStmtRs},
        {"/STMTRS", Tag::StmtRsEnd}, {"/CCSTMTRS", Tag::CcStmtRsEnd}, {"/INVSTMTRS", Tag::InvStmtRsEnd},
        {"SECLIST", Tag::SecList}, {"/SECLIST", Tag::SecListEnd}, {"SECINFO", Tag::SecInfo},
        {"/SECINFO", Tag::SecInfoEnd}, {"UNIQUEID", Tag::UniqueId}, {"UNIQUEIDTYPE", Tag::UniqueIdType},
        {"SECNAME", Tag::SecName}, {"TICKER", Tag::Ticker}, {"ACCTID", Tag::AcctId},
        {"CCACCTTO", Tag::CcAcctTo}, {"/CCACCTTO", Tag::CcAcctToEnd}, {"BANKACCTTO", Tag::BankAcctTo},
        {"/BANKACCTTO", Tag::BankAcctToEnd},
        {"CURRENCY", Tag::Currency}, {"ORIGCURRENCY", Tag::OrigCurrency}, {"CURRATE", Tag::CurRate},
        {"CURSYM", Tag::CurSym}, {"BANKID", Tag::BankId},
        {"BRANCHID", Tag::BranchId}, {"INTU.BID", Tag::IntuBid}, {"ORG", Tag::Org}, {"FID", Tag::Fid},
        {"ACCTTYPE", Tag::AcctType}, {"CURDEF", Tag::CurDef}, {"LEDGERBAL", Tag::LedgerBal},
        {"AVAILBAL", Tag::AvailBal}, {"/LEDGERBAL", Tag::LedgerBalEnd}, {"BALAMT", Tag::BalAmt},
        {"STMTTRN", Tag::StmtTrn}, {"TRNTYPE", Tag::TrnType}, {"DTPOSTED", Tag::DtPosted},
        {"DTSETTLE", Tag::DtSettle}, {"DTUSER", Tag::DtUser}, {"DTTRADE", Tag::DtTrade},
        {"TRNAMT", Tag::TrnAmt}, {"TOTAL", Tag::Total}, {"FITID", Tag::FitId}, {"NAME", Tag::Name},
        {"MEMO", Tag::Memo}, {"CHECKNUM", Tag::CheckNum}, {"UNITS", Tag::Units},
        {"UNITPRICE", Tag::UnitPrice}, {"MARKUP", Tag::Markup}, {"COMMISSION", Tag::Commission},
        {"OPTSELLTYPE", Tag::OptSellType}, {"OPTBUYTYPE", Tag::OptBuyType}, {"FEES", Tag::Fees},
        {"STATUS", Tag::Status}, {"/STATUS", Tag::StatusEnd}, {"CODE", Tag::Code}, {"SEVERITY", Tag::Severity},
        {"MESSAGE", Tag::Message}, {"/OFX", Tag::OfxEnd}, {"DTSTART", Tag::DtStart}, {"DTEND", Tag::DtEnd},
        {"DTASOF", Tag::DtAsOf},
    };
    // Common elements and aggregates that the reader ignores; listed so
    // that they, and every closing tag, skip the boundary search.
    static constexpr std::string_view common[] = {
        "OFX", "SIGNONMSGSRSV1", "SONRS", "STATUS", "CODE", "SEVERITY", "MESSAGE", "DTSERVER", "LANGUAGE",
        "FI", "DTPROFUP", "DTACCTUP", "SESSCOOKIE", "INTU.USERID", "BANKMSGSRSV1", "CREDITCARDMSGSRSV1",
        "INVSTMTMSGSRSV1", "SECLISTMSGSRSV1", "STMTTRNRS", "CCSTMTTRNRS", "INVSTMTTRNRS", "TRNUID",
        "CLTCOOKIE", "BANKACCTFROM", "CCACCTFROM", "INVACCTFROM", "BROKERID", "BANKTRANLIST",
        "INVTRANLIST", "SIC", "PAYEEID", "PAYEE", "SRVRTID",
        "INVTRAN", "SECID", "INVBANKTRAN", "SUBACCTFUND", "SUBACCTSEC",
        "INCOMETYPE", "BUYTYPE", "SELLTYPE", "INVPOSLIST", "POSSTOCK", "POSMF", "POSDEBT", "POSOPT",
        "POSOTHER", "INVPOS", "HELDINACCT", "POSTYPE", "MKTVAL", "DTPRICEASOF", "INVBAL", "AVAILCASH",
        "MARGINBALANCE", "SHORTBALANCE", "BUYPOWER", "BALLIST", "BAL", "DESC", "BALTYPE", "VALUE",
        "STOCKINFO", "MFINFO", "OPTINFO", "DEBTINFO", "OTHERINFO", "FIID", "RATING", "YIELD", "STOCKTYPE",
        "MFTYPE", "ASSETCLASS", "PARVALUE", "DEBTTYPE", "DTMAT", "COUPONRT", "OPTTYPE", "STRIKEPRICE",
        "DTEXPIRE", "SHPERCTRCT", "INV401KSOURCE", "LOANID", "TAXES", "WITHHOLDING", "LOAD", "GAIN",
        "ACCRDINT", "TFERACTION", "POSTYPE", "AVGCOSTBASIS", "UNITPRICE", "INVACCTTYPE", "MKTGINFO",
        "CORRECTFITID", "CORRECTACTION", "EXTDNAME", "ADDR1", "ADDR2", "CITY", "STATE", "POSTALCODE",
        "COUNTRY", "PHONE", "INV401K", "INV401KBAL", "OPENORDERS", "INCBAL",
    };
    // clang-format on
    std::string text;
    for (const Known& k : known) {
        text = "<" + std::string(k.name) + ">";
        insert(text, classifyBoundary(text, k.id));
    }
    for (const Known& k : known) {
        text = "</" + std::string(k.name) + ">";
        // Names that already have a slash would become "<//STMTRS>", and "</STMTRS>" already has
        // its StmtRsEnd id from the first pass.
        if (!k.name.starts_with("/") && !lookup(text))
            insert(text, classifyBoundary(text, Tag::Other));
    }
    for (const std::string_view name : common) {
        for (const char* prefix : {"<", "</"}) {
            text = prefix + std::string(name) + ">";
            // STATUS and CODE, for example, are in both lists and keep the id they have.
            if (!lookup(text))
                insert(text, classifyBoundary(text, Tag::Other));
        }
    }
    const std::string_view actions = kActionList;
    std::size_t begin = 0;
    // Cuts the list at its commas: the first round takes 0 to 7, "BUYDEBT", and the next begins at
    // 8. After the last name, end is the list's size, so begin passes it and the loop stops.
    // Partial names such as "<BUY>" get no entry and are left to the fallback in classify.
    while (begin < actions.size()) {
        std::size_t end = actions.find(',', begin);
        if (end == std::string_view::npos)
            end = actions.size();
        for (const char* prefix : {"<", "</"}) {
            text = prefix + std::string(actions.substr(begin, end - begin)) + ">";
            if (!lookup(text))
                insert(text, classifyBoundary(text, Tag::Other));
        }
        begin = end + 1;
    }
}

const TagTable& tagTable()
{
    // Tail readers may ask for the table from a second thread; C++ initializes a local static
    // once, with other callers waiting until it is complete.
    static const TagTable table;
    return table;
}

} // namespace ledgerlift::ofx
