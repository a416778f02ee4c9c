// The Notes tab lists what the last load's readers told, in the window's
// language, sortable and copyable; a note's line shows in Source; the status
// bar counts the notes.
#include <QHeaderView>
#include <QTabWidget>
#include <string>

#include "gui/main_window_features.h"
#include "gui/notes_view.h"
#include "gui/source_text_view.h"
#include "gui_fixture.h"
#include "ui_form_main.h"

using namespace ledgerlift;
using namespace ledgerlift::test;

namespace {

class Notes : public GuiTest { };

// Day-first dates under the month-first order, and a date that is none.
constexpr const char* kWarned = "!Type:Bank\nD03/07/2024\nT-1\nPShop\n^\nD15/07/2024\nT-2\nPPay\n^\nDsoon\nT-3\n^\n";

std::string cell(const NotesView& view, int row, int column)
{
    const QTableWidgetItem* item = view.item(row, column);
    return item ? item->text().toStdString() : std::string();
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST_F(Notes, TheTabListsTheLastLoadsNotesAndShowsTheirLines)
{
    const std::string warned = WriteFile("warned.qif", kWarned);
    const std::string clean = WriteFile("clean.qif", "!Type:Bank\nD01/05/2024\nT-1\n^\n");
    auto window = OpenWindow();
    NotesView& view = window->Features().Notes();
    QTabWidget& tabs = *window->Form().pcMain;
    EXPECT_EQ(tabs.indexOf(window->Features().NotesTab()), tabs.indexOf(window->Form().tsFile) + 1);
    EXPECT_EQ(tabs.tabText(tabs.indexOf(window->Features().NotesTab())).toStdString(), "Notes");

    window->LoadFiles({warned});
    EXPECT_NE(window->StatusText().toStdString().find("; 2 warnings"), std::string::npos)
        << window->StatusText().toStdString();
    ASSERT_EQ(view.rowCount(), 2);
    EXPECT_EQ(view.horizontalHeaderItem(0)->text().toStdString(), "File");
    EXPECT_EQ(view.horizontalHeaderItem(3)->text().toStdString(), "Text");
    EXPECT_TRUE(endsWith(cell(view, 0, 0), "warned.qif")) << cell(view, 0, 0);
    EXPECT_EQ(cell(view, 0, 1), "");
    EXPECT_EQ(cell(view, 0, 2), "warning");
    EXPECT_EQ(cell(view, 0, 3), "Dates read as DD/MM/YYYY");
    EXPECT_EQ(cell(view, 1, 1), "10");
    EXPECT_EQ(cell(view, 1, 3), "1 date could not be read and is left blank: \"soon\"");

    // Sorted by line, the note with a line first when descending.
    view.sortItems(1, Qt::DescendingOrder);
    EXPECT_EQ(cell(view, 0, 1), "10");
    // Copied as tab-separated lines, in the order shown.
    view.selectAll();
    const std::string copied = view.SelectedText().toStdString();
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 2) << copied;
    EXPECT_NE(copied.find("\t10\twarning\t1 date could not be read"), std::string::npos) << copied;
    EXPECT_LT(copied.find("\t10\t"), copied.find("Dates read as")) << copied;

    // A note with a line shows it in Source; one without changes nothing.
    tabs.setCurrentWidget(window->Features().NotesTab());
    emit view.cellClicked(1, 0);
    EXPECT_EQ(tabs.currentWidget(), window->Features().NotesTab());
    emit view.cellClicked(0, 3);
    EXPECT_EQ(tabs.currentWidget(), window->Form().tsFile);
    EXPECT_EQ(window->SourceView()->MatchLine(), 9u);
    EXPECT_EQ(window->SourceView()->Line(9), "Dsoon");

    // In German, and a clean load afterwards tells of no notes.
    window->ChooseLanguage("de");
    EXPECT_EQ(view.horizontalHeaderItem(0)->text().toStdString(), "Datei");
    EXPECT_EQ(tabs.tabText(tabs.indexOf(window->Features().NotesTab())).toStdString(), "Hinweise");
    view.sortItems(1, Qt::AscendingOrder);
    EXPECT_EQ(cell(view, 0, 3), "Daten gelesen als DD/MM/YYYY");
    EXPECT_EQ(cell(view, 0, 2), "Warnung");
    window->LoadFiles({warned});
    EXPECT_NE(window->StatusText().toStdString().find("; 2 Warnungen"), std::string::npos)
        << window->StatusText().toStdString();
    window->LoadFiles({clean});
    EXPECT_EQ(view.rowCount(), 0);
    EXPECT_EQ(window->StatusText().toStdString().find("Warnung"), std::string::npos)
        << window->StatusText().toStdString();
    window->ChooseLanguage("en");
}

// Undoing a load takes its notes with it: those of the loads before stay.
TEST_F(Notes, UndoingALoadTakesItsNotesAway)
{
    const std::string warned = WriteFile("warned.qif", kWarned);
    const std::string clean = WriteFile("clean.qif", "!Type:Bank\nD01/05/2024\nT-1\n^\n");
    auto window = OpenWindow();
    NotesView& view = window->Features().Notes();
    window->LoadFiles({warned, clean});
    ASSERT_EQ(view.rowCount(), 2);
    window->UndoLastLoad(); // clean.qif, which told nothing
    EXPECT_EQ(view.rowCount(), 2);
    EXPECT_NE(window->StatusText().toStdString().find("; 2 warnings"), std::string::npos)
        << window->StatusText().toStdString();
    window->UndoLastLoad(); // warned.qif
    EXPECT_EQ(view.rowCount(), 0);
    EXPECT_TRUE(ParsedFilePresenter().Notes().Empty());

    window->LoadFiles({clean, warned});
    ASSERT_EQ(view.rowCount(), 2);
    window->UndoLastLoad();
    EXPECT_EQ(view.rowCount(), 0);
    EXPECT_EQ(window->StatusText().toStdString().find("warning"), std::string::npos)
        << window->StatusText().toStdString();
}

// Every note code has a text of its own in every language, with its
// arguments in place and the counted forms chosen by the count.
TEST(NoteWindowTexts, ArgumentsAndCountsFillTheCodesTexts)
{
    const NotesTexts texts;
    // clang-format off
    const struct { NoteCode code; std::vector<std::string> args; std::uint64_t count; const char* text; } cases[] = {
        {NoteCode::BankError, {"2000", "General error"}, 1, "Error response from the bank: code 2000 (General error)"},
        {NoteCode::BankWarning, {"3000", ""}, 1, "The bank answered with a warning: code 3000"},
        {NoteCode::NotOfxStatement, {"html"}, 1, "Not an OFX statement (HTML)"},
        {NoteCode::NotQifStatement, {""}, 1, "Not a QIF statement"},
        {NoteCode::EndsInTransaction, {"2024-01-06", "40.00", "Salary"}, 1,
            "The file ends inside a transaction; the last one read: 2024-01-06, 40.00, Salary"},
        {NoteCode::UnreadableDate, {"31/31/2024"}, 3,
            "3 dates could not be read and are left blank (the first: \"31/31/2024\")"},
        {NoteCode::DatesReadOtherwise, {"m/d/y", "15/07/2024", "16/07/2024"}, 4,
            "No one date order reads every date; read otherwise than MM/DD/YYYY: 15/07/2024, 16/07/2024, ..."},
        // Copies count in their first argument, not in the note's count.
        {NoteCode::DuplicateTransactions, {"1", "jan.qfx", ""}, 1, "1 transaction already read from jan.qfx"},
        {NoteCode::DuplicateTransactions, {"5", "jan.qfx, feb.qfx", "kept"}, 1,
            "5 transactions already read from jan.qfx, feb.qfx"},
        {NoteCode::PayeeFromMemo, {"ATM 5TH AVE"}, 2,
            "2 transactions without a payee took it from their memo (the first: \"ATM 5TH AVE\")"},
        {NoteCode::SecurityNotListed, {"037833100"}, 1,
            "1 transaction names a security that no securities list describes: \"037833100\"; its name and ticker are blank"},
    };
    // clang-format on
    for (const auto& c : cases) {
        LoadNote note;
        note.code = c.code;
        note.args = c.args;
        note.count = c.count;
        EXPECT_EQ(NoteWindowText(note, texts, "en"), c.text);
    }
}
