// Notes of a load: what a reader repaired, guessed, skipped or could not read,
// told beside the records it delivers. A note is a code with its arguments
// (so that a face may word it in its own language) and an English rendering
// for the command line. Notes are cheap: a clean file makes none, and a fault
// that repeats makes one note per code and file, with a count.
//
// Threads: a LoadNotes belongs to the one reader (or load) that fills it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ledgerlift {

enum class NoteKind : std::uint8_t { Failure, Warning, Information };

// What a note says; each code has one kind (the command line's --strict makes
// warnings failures). The arguments are listed per code.
enum class NoteCode : std::uint8_t {
    BankError, // the bank's answer is an error: code, message (may be empty)
    BankWarning, // the bank's answer is a warning: code, message (may be empty)
    NotOfxStatement, // an OFX file without OFX data: what it looks like (a ContentLook name)
    NotQifStatement, // a QIF file without QIF records: what it looks like
    NoStatements, // OFX data without any statement
    EndsInTransaction, // the data ends inside a transaction: the last transaction read
    EndsInStatement, // the data ends before the end of a statement: the last transaction read
    EndsBeforeOfxEnd, // the data ends before the end of the OFX element: the last transaction read
    UnreadableDate, // a date that cannot be read, kept blank: the text
    DatesReadInOrder, // every date of a file read in another order than the chosen one: that order ("d/m/y")
    DatesReadOtherwise, // no one order reads every date: the chosen order, then the first dates read otherwise
    DuplicateTransactions, // rows an earlier input of the batch held: count, the earlier files, "kept" or empty
    PayeeFromMemo, // transactions without a payee took it from their memo: the first memo
    SecurityNotListed, // security ids no securities list names, kept without name and ticker: the first id
};

NoteKind NoteKindOf(NoteCode code);

struct LoadNote {
    NoteKind kind = NoteKind::Warning;
    NoteCode code = NoteCode::UnreadableDate;
    std::string file; // the name the rows show
    int line = 0; // 1-based; 0 when not known
    std::vector<std::string> args; // of the first occurrence
    std::uint64_t count = 1; // occurrences
};

// The English sentence of a note, without the file and line in front; a
// sentence that names the file itself is told by NoteNamesFile.
std::string NoteText(const LoadNote& note);
bool NoteNamesFile(NoteCode code);
// "FILE:LINE: text", "FILE: text", or the text alone when it names the file.
std::string NoteLine(const LoadNote& note);
// One JSON object on one line: file, line, kind, text, count.
std::string NoteJson(const LoadNote& note);
// "failure", "warning", "information".
std::string_view NoteKindName(NoteKind kind);

// What a file that is no statement looks like, as NotOfxStatement and
// NotQifStatement name it: "html", "pdf", "csv", "ofx", "qif", or empty when
// it looks like nothing known. Looks at the decoded start of the text.
std::string_view ContentLook(std::string_view text);

// The notes of one load, one per code and file: a repeat counts.
class LoadNotes {
public:
    // A note of code's kind, or one more count (count more) of the note of
    // the same code and file.
    void Add(
        NoteCode code, std::string_view file, int line, std::vector<std::string> args = {}, std::uint64_t count = 1);
    // Takes other's notes in, counting repeats of those already here.
    void Append(const LoadNotes& other);
    const std::vector<LoadNote>& All() const { return m_notes; }
    bool Empty() const { return m_notes.empty(); }
    std::size_t Size() const { return m_notes.size(); }
    bool Has(NoteKind kind) const;
    void Clear();

    // A point the notes can go back to, such as the start of a load that may
    // be undone: the notes then, and how far the record of the counts raised
    // since went. Going back costs what came after, not what came before.
    struct Mark {
        std::size_t notes = 0, raised = 0;
    };
    Mark SetMark();
    // The notes as they were at mark (one set here, not yet gone back past).
    void BackTo(const Mark& mark);

private:
    void add(LoadNote note);
    std::vector<LoadNote> m_notes;
    // The notes before the last mark: where add raises one of their counts,
    // the count before is recorded in m_raised (place, count).
    std::size_t m_guarded = 0;
    std::vector<std::pair<std::size_t, std::uint64_t>> m_raised;
};

} // namespace ledgerlift
