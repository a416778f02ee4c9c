// The "Notes" tab beside Source: what the last load's readers repaired,
// guessed or could not read, one row per note with its file, line, kind and
// text, in the window's language. Sortable by any column; Ctrl+C copies the
// chosen rows as tab-separated lines. Choosing a note with a line asks for
// that line in Source.
#pragma once

#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

#include "model/load_notes.h"

namespace ledgerlift {

// The window's texts of the notes; the English ones are built in. Counted
// texts hold their plural forms (CountText); "%1", "%2" in a note's text are
// its arguments.
struct NotesTexts {
    QString tab = QStringLiteral("Notes");
    QString file = QStringLiteral("File");
    QString line = QStringLiteral("Line");
    QString kind = QStringLiteral("Kind");
    QString text = QStringLiteral("Text");
    std::vector<std::string> kinds = {"failure", "warning", "information"};
    // "2 warnings" in the status bar, by kind.
    std::vector<std::string> counts = {
        "%d failure|%d failures", "%d warning|%d warnings", "%d information note|%d information notes"};
    // By NoteCode, in the order of the codes.
    std::vector<std::string> codes = {
        "Error response from the bank: code %1",
        "The bank answered with a warning: code %1",
        "Not an OFX statement%1",
        "Not a QIF statement%1",
        "No statements in the file",
        "The file ends inside a transaction; the last one read: %1",
        "The file ends before the end of its statement; the last transaction read: %1",
        "The file ends before the end of its OFX data; the last transaction read: %1",
        "%d date could not be read and is left blank: \"%1\"|%d dates could not be read and are left blank (the "
        "first: \"%1\")",
        "Dates read as %1",
        "No one date order reads every date; read otherwise than %1: %2",
        "%d transaction already read from %1|%d transactions already read from %1",
        "%d transaction without a payee took it from its memo: \"%1\"|%d transactions without a payee took it from "
        "their memo (the first: \"%1\")",
        "%d transaction names a security that no securities list describes: \"%1\"; its name and ticker are blank|%d "
        "transactions name securities that no securities list describes (the first: \"%1\"); their names and tickers "
        "are blank",
    };
    // The first of the keys, in the order of the fields above (the kinds,
    // counts and codes one key each).
    static constexpr std::uint16_t kFirstKey = 10750;
    // Takes a translated text; false when the key is none of these.
    bool Translate(std::uint16_t key, const std::string& value);
};

// A note's text in the window's language: the code's text with its
// arguments, or the English sentence for a code without one.
std::string NoteWindowText(const LoadNote& note, const NotesTexts& texts, const std::string& language);
// "1 failure, 2 warnings"; empty without notes.
std::string NotesCountText(const LoadNotes& notes, const NotesTexts& texts, const std::string& language);

class NotesView : public QTableWidget {
    Q_OBJECT
public:
    explicit NotesView(QWidget* parent = nullptr);

    void SetNotes(const LoadNotes& notes, const NotesTexts& texts, const std::string& language);
    // The chosen rows as tab-separated lines, in the order shown.
    QString SelectedText() const;
    // Called with the file and 1-based line of a note chosen by a click.
    void SetLineChosen(std::function<void(const std::string& file, int line)> chosen) { m_chosen = std::move(chosen); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void(const std::string&, int)> m_chosen;
};

} // namespace ledgerlift
