/*
 * Collects the notes of a load, merges repeats into counts, and renders a note as an English
 * sentence, a command line or JSON. LoadNotes::Add fixes a note's kind from its code and hands it
 * to the private add, which Append uses too, so the merging rule lives in one place. NoteLine and
 * NoteJson both build on NoteText, which words the stored arguments by their position. SetMark and
 * BackTo undo what came after a point by means of a small journal of earlier counts.
 */
#include "model/load_notes.h"

#include <algorithm>

#include "platform/json_text.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

// An argument the note does not have reads as empty, so the texts below can ask for any position
// without checking the size. The view points into the note and must not outlive it.
std::string_view arg(const LoadNote& note, std::size_t index)
{
    return index < note.args.size() ? std::string_view(note.args[index]) : std::string_view();
}

// Takes the names ContentLook returns; the two must be kept in step. An unknown or empty name
// gives empty text, and NoteText then leaves out its "it looks like" part.
std::string_view lookText(std::string_view look)
{
    if (look == "html")
        return "an HTML page";
    if (look == "pdf")
        return "a PDF document";
    if (look == "csv")
        return "a CSV table";
    if (look == "ofx")
        return "an OFX statement";
    if (look == "qif")
        return "a QIF statement";
    if (look == "binary")
        return "a binary file";
    return {};
}

// "code 2000 (General Server Error)"
std::string bankAnswer(const LoadNote& note)
{
    std::string text = "code ";
    text += arg(note, 0);
    // The message may be empty; the answer is then just "code 2000", without empty brackets.
    if (!arg(note, 1).empty()) {
        text += " (";
        text += arg(note, 1);
        text += ')';
    }
    return text;
}

// "day/month/year" for "d/m/y"
std::string orderText(std::string_view order)
{
    std::string text;
    for (const char c : order) {
        switch (c) {
        case 'd':
        case 'D': text += "day"; break;
        case 'm':
        case 'M': text += "month"; break;
        case 'y':
        case 'Y': text += "year"; break;
        // Separators are kept as they stand, so "m.d.y" becomes "month.day.year".
        default: text.push_back(c); break;
        }
    }
    return text;
}

// "; the last transaction read: 2017-01-15, -10.00, Payee"
std::string lastTransaction(const LoadNote& note)
{
    // No arguments at all means that no transaction was read; a transaction with a blank date
    // still has arguments and is told with "no date".
    if (note.args.empty())
        return "; no transaction was read";
    std::string text = "; the last transaction read: ";
    text += arg(note, 0).empty() ? std::string_view("no date") : arg(note, 0);
    text += ", ";
    text += arg(note, 1);
    if (!arg(note, 2).empty()) {
        text += ", ";
        text += arg(note, 2);
    }
    return text;
}

} // namespace

NoteKind NoteKindOf(NoteCode code)
{
    switch (code) {
    case NoteCode::BankError:
    case NoteCode::NotOfxStatement:
    case NoteCode::NotQifStatement: return NoteKind::Failure;
    case NoteCode::NoStatements:
    case NoteCode::DuplicateTransactions: return NoteKind::Information;
    case NoteCode::PayeeFromMemo:
    case NoteCode::SecurityNotListed: return NoteKind::Information;
    case NoteCode::BankWarning:
    case NoteCode::EndsInTransaction:
    case NoteCode::EndsInStatement:
    case NoteCode::EndsBeforeOfxEnd:
    case NoteCode::UnreadableDate:
    case NoteCode::DatesReadInOrder:
    case NoteCode::DatesReadOtherwise: return NoteKind::Warning;
    }
    // Reached just for a value outside the enumeration. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a new code.
    return NoteKind::Warning;
}

// Must agree with NoteText: the codes listed here are those whose sentence contains note.file. If
// a new one is left out, NoteLine puts the file in front of a sentence that already names it.
bool NoteNamesFile(NoteCode code)
{
    switch (code) {
    case NoteCode::BankError:
    case NoteCode::NotOfxStatement:
    case NoteCode::NotQifStatement:
    case NoteCode::NoStatements: return true;
    default: return false;
    }
}

std::string NoteText(const LoadNote& note)
{
    const std::string count = std::to_string(note.count);
    switch (note.code) {
    case NoteCode::BankError:
        if (note.count > 1)
            return count + " error responses from the bank in " + note.file + "; the first: " + bankAnswer(note);
        return "error response from the bank in " + note.file + ": " + bankAnswer(note);
    case NoteCode::BankWarning:
        if (note.count > 1)
            return "the bank answered with " + count + " warnings; the first: " + bankAnswer(note);
        return "the bank answered with a warning: " + bankAnswer(note);
    case NoteCode::NotOfxStatement:
    case NoteCode::NotQifStatement: {
        std::string text = note.code == NoteCode::NotOfxStatement ? "not an OFX statement: " : "not a QIF statement: ";
        text += note.file;
        if (const std::string_view look = lookText(arg(note, 0)); !look.empty()) {
            text += " (it looks like ";
            text += look;
            text += ')';
        }
        return text;
    }
    case NoteCode::NoStatements: return "no statements in " + note.file;
    case NoteCode::EndsInTransaction: return "the file ends inside a transaction" + lastTransaction(note);
    case NoteCode::EndsInStatement: return "the file ends before the end of its statement" + lastTransaction(note);
    case NoteCode::EndsBeforeOfxEnd: return "the file ends before the end of its OFX data" + lastTransaction(note);
    case NoteCode::UnreadableDate:
        if (note.count > 1)
            return count + " dates could not be read and are left blank (the first: \"" + std::string(arg(note, 0)) +
                "\")";
        return "the date \"" + std::string(arg(note, 0)) + "\" could not be read and is left blank";
    case NoteCode::DatesReadInOrder: return "dates read as " + orderText(arg(note, 0));
    case NoteCode::DatesReadOtherwise: {
        std::string text = "no one date order reads every date; read otherwise than " + orderText(arg(note, 0)) + ": ";
        for (std::size_t i = 1; i < note.args.size(); ++i) {
            if (i > 1)
                text += ", ";
            text += note.args[i];
        }
        // The first argument is the order, so size - 1 dates are listed: with a count of 5 and
        // three dates the text ends in " and 2 more". The test for more than one argument keeps
        // that ending from following an empty list.
        if (note.args.size() > 1 && note.count > note.args.size() - 1)
            text += " and " + std::to_string(note.count - (note.args.size() - 1)) + " more";
        return text;
    }
    case NoteCode::DuplicateTransactions:
        // "2 transactions already read from jan.qfx, left out"
        return std::string(arg(note, 0)) + (arg(note, 0) == "1" ? " transaction" : " transactions") +
            " already read from " + std::string(arg(note, 1)) + (arg(note, 2) == "kept" ? ", kept" : ", left out");
    case NoteCode::PayeeFromMemo:
        if (note.count > 1)
            return count + " transactions without a payee took it from their memo (the first: \"" +
                std::string(arg(note, 0)) + "\")";
        return "a transaction without a payee took it from its memo: \"" + std::string(arg(note, 0)) + "\"";
    case NoteCode::SecurityNotListed:
        if (note.count > 1)
            return count + " transactions name securities that no securities list describes (the first: \"" +
                std::string(arg(note, 0)) + "\"): their names and tickers are blank";
        return "the security \"" + std::string(arg(note, 0)) +
            "\" is not in any securities list: its name and ticker are blank";
    }
    return {};
}

std::string NoteLine(const LoadNote& note)
{
    if (NoteNamesFile(note.code))
        return NoteText(note);
    std::string text = note.file;
    if (note.line > 0)
        text += ':' + std::to_string(note.line);
    text += ": ";
    text += NoteText(note);
    return text;
}

std::string_view NoteKindName(NoteKind kind)
{
    switch (kind) {
    case NoteKind::Failure: return "failure";
    case NoteKind::Warning: return "warning";
    case NoteKind::Information: return "information";
    }
    return {};
}

// The text is NoteText, not NoteLine, since file and line have members of their own. The kind is
// the one stored in the note, not derived again from its code.
std::string NoteJson(const LoadNote& note)
{
    std::string out = "{\"file\":";
    AppendJsonString(out, note.file);
    out += ",\"line\":" + std::to_string(note.line);
    out += ",\"kind\":";
    AppendJsonString(out, NoteKindName(note.kind));
    out += ",\"text\":";
    AppendJsonString(out, NoteText(note));
    out += ",\"count\":" + std::to_string(note.count) + "}";
    return out;
}

// The tests run from the most telling sign to the weakest and the first hit decides: a PDF or a
// text with an OFX tag is named as such even if it holds zero bytes, and a table is guessed last.
std::string_view ContentLook(std::string_view text)
{
    // Signs beyond the first 4096 bytes are not seen, which bounds the cost for large files.
    const std::string_view start = text.substr(0, 4096);
    if (start.starts_with("%PDF-"))
        return "pdf";
    const std::string upper = UpperCaseAscii(start);
    if (upper.find("<HTML") != std::string::npos || upper.find("<!DOCTYPE HTML") != std::string::npos)
        return "html";
    if (upper.find("OFXHEADER") != std::string::npos || upper.find("<OFX>") != std::string::npos)
        return "ofx";
    if (upper.find("!TYPE:") != std::string::npos)
        return "qif";
    if (std::any_of(start.begin(), start.end(), [](char c) { return c == '\0'; }))
        return "binary";
    // A first line of several fields parted by commas, semicolons or tabs.
    const std::string_view first = start.substr(0, start.find_first_of("\r\n"));
    for (const char separator : {',', ';', '\t'})
        if (std::count(first.begin(), first.end(), separator) >= 2)
            return "csv";
    return {};
}

void LoadNotes::Add(NoteCode code, std::string_view file, int line, std::vector<std::string> args, std::uint64_t count)
{
    LoadNote note;
    note.kind = NoteKindOf(code);
    note.code = code;
    note.file = std::string(file);
    note.line = line;
    note.args = std::move(args);
    note.count = count;
    add(std::move(note));
}

// The first occurrence keeps its line and arguments; a repeat just adds to its count. The search
// is linear, which suits a list with one entry per code and file.
void LoadNotes::add(LoadNote note)
{
    for (std::size_t i = 0; i < m_notes.size(); ++i) {
        LoadNote& n = m_notes[i];
        if (n.code == note.code && n.file == note.file) {
            // Notes added after the last mark need no record, because BackTo removes them whole.
            // For an older note the count must be saved before it is raised.
            if (i < m_guarded)
                m_raised.emplace_back(i, n.count);
            n.count += note.count;
            return;
        }
    }
    m_notes.push_back(std::move(note));
}

// Marks set earlier mean nothing after this, as the journal they point into is emptied too.
void LoadNotes::Clear()
{
    m_notes.clear();
    m_raised.clear();
    m_guarded = 0;
}

// The journal is kept, not emptied, so that an earlier mark can still be gone back to after a
// later one.
LoadNotes::Mark LoadNotes::SetMark()
{
    m_guarded = m_notes.size();
    return {m_notes.size(), m_raised.size()};
}

// Undoes the raised counts first, then cuts off the newer notes. A count that went 1, 2, 3 since
// the mark left 1 and then 2 in the journal; taken from the end, they restore 2 and then 1.
void LoadNotes::BackTo(const Mark& mark)
{
    // The latest raise of a note first, so that its earliest count is the one
    // left.
    while (m_raised.size() > mark.raised) {
        const auto [place, count] = m_raised.back();
        m_raised.pop_back();
        if (place < m_notes.size())
            m_notes[place].count = count;
    }
    if (m_notes.size() > mark.notes)
        m_notes.resize(mark.notes);
    // Notes of marks set before this one stay guarded: they are among these.
    m_guarded = m_notes.size();
}

// Goes through add, so a note with count 3 that meets one with count 2 makes 5, and the raise is
// recorded if the note here is guarded.
void LoadNotes::Append(const LoadNotes& other)
{
    for (const LoadNote& n : other.m_notes)
        add(n);
}

bool LoadNotes::Has(NoteKind kind) const
{
    return std::any_of(m_notes.begin(), m_notes.end(), [kind](const LoadNote& n) { return n.kind == kind; });
}

} // namespace ledgerlift
