/*
 * Turns the notes of a load into words and shows them as a sortable table. NotesTexts::Translate
 * first replaces the built-in English patterns by key; NoteWindowText then picks a note's pattern
 * by its code, fills in its arguments, and supplies the last column when SetNotes rebuilds the
 * rows. NotesCountText sums the same notes up by kind for a one-line summary. Since the user may
 * re-sort the table, clicks and copying work from the cells as shown, not from positions in the
 * notes.
 */
#include "gui/notes_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>
#include <cstdlib>

#include "i18n/plural_forms.h"

namespace ledgerlift {

namespace {

constexpr std::size_t kKinds = 3;
constexpr std::size_t kPlainTexts = 5; // tab and column captions

// A missing argument reads as empty, so callers need no length check. The view points into the
// note and is valid only as long as the note's arguments are.
std::string_view arg(const LoadNote& note, std::size_t index)
{
    return index < note.args.size() ? std::string_view(note.args[index]) : std::string_view();
}

void replaceAll(std::string& text, std::string_view what, std::string_view with)
{
    // The search resumes after the inserted text, so an argument that itself contains the
    // placeholder is not expanded again. The placeholder must not be empty.
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
}

// What a file that is no statement looks like, in words every language
// writes alike.
std::string lookWord(std::string_view look)
{
    // Without a telling word the "%1" simply vanishes from the sentence. Otherwise "html" becomes
    // " (HTML)", with its own leading space because the pattern has none before "%1".
    if (look.empty() || look == "binary")
        return {};
    std::string word(look);
    std::transform(word.begin(), word.end(), word.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    return " (" + word + ")";
}

std::string joined(const LoadNote& note, std::size_t from)
{
    std::string text;
    for (std::size_t i = from; i < note.args.size(); ++i) {
        if (note.args[i].empty())
            continue;
        if (!text.empty())
            text += ", ";
        text += note.args[i];
    }
    return text;
}

// "DD/MM/YYYY" for "d/m/y", as the QIF date box names the orders.
std::string orderWords(std::string_view order)
{
    std::string text;
    for (const char c : order)
        text += c == 'd' ? "DD" : c == 'm' ? "MM" : c == 'y' ? "YYYY" : std::string(1, c);
    return text;
}

} // namespace

// Keys run on from kFirstKey through the captions, kinds, counts and codes, and each step
// subtracts the group just passed. Key 10759 gives 9, then 4 after the five captions, then 1 after
// the three kinds, so it replaces counts[1], the warnings. Entries are replaced but not added, so
// the group sizes, and with them the key ranges, stay fixed.
bool NotesTexts::Translate(std::uint16_t key, const std::string& value)
{
    if (key < kFirstKey)
        return false;
    std::size_t index = key - kFirstKey;
    if (index < kPlainTexts) {
        // The order of these pointers is the key order and must match kPlainTexts.
        QString* fields[] = {&tab, &file, &line, &kind, &text};
        *fields[index] = QString::fromStdString(value);
        return true;
    }
    index -= kPlainTexts;
    if (index < kinds.size()) {
        kinds[index] = value;
        return true;
    }
    index -= kinds.size();
    if (index < counts.size()) {
        counts[index] = value;
        return true;
    }
    index -= counts.size();
    if (index < codes.size()) {
        codes[index] = value;
        return true;
    }
    return false;
}

std::string NoteWindowText(const LoadNote& note, const NotesTexts& texts, const std::string& language)
{
    // The code doubles as the index into the patterns, so a code beyond them has to leave here,
    // before the lookup below.
    const auto code = static_cast<std::size_t>(note.code);
    if (code >= texts.codes.size())
        return NoteText(note);
    std::string first, second;
    switch (note.code) {
    case NoteCode::BankError:
    case NoteCode::BankWarning:
        first = arg(note, 0);
        if (!arg(note, 1).empty())
            first += " (" + std::string(arg(note, 1)) + ")";
        break;
    case NoteCode::NotOfxStatement:
    case NoteCode::NotQifStatement: first = lookWord(arg(note, 0)); break;
    case NoteCode::EndsInTransaction:
    case NoteCode::EndsInStatement:
    // A dash stands in when no last transaction was recorded, so the sentence does not break off
    // after its colon.
    case NoteCode::EndsBeforeOfxEnd: first = note.args.empty() ? std::string("-") : joined(note, 0); break;
    case NoteCode::DatesReadInOrder: first = orderWords(arg(note, 0)); break;
    case NoteCode::DatesReadOtherwise:
        first = orderWords(arg(note, 0));
        second = joined(note, 1);
        // The arguments after the first are sample dates. With two samples and a count of 5, 5 > 2
        // adds the ellipsis to show that more dates were affected.
        if (note.args.size() > 1 && note.count > note.args.size() - 1)
            second += ", ...";
        break;
    case NoteCode::DuplicateTransactions: first = arg(note, 1); break;
    default: first = arg(note, 0); break;
    }
    // A note of copies counts them in its first argument.
    long long count = static_cast<long long>(note.count);
    if (note.code == NoteCode::DuplicateTransactions)
        count = std::atoll(std::string(arg(note, 0)).c_str());
    // The plural form is chosen before the arguments go in, so a "|" or "%d" inside a payee or
    // file name is not taken for part of the pattern.
    std::string text = CountText(texts.codes[code], language, count);
    replaceAll(text, "%1", first);
    replaceAll(text, "%2", second);
    return text;
}

std::string NotesCountText(const LoadNotes& notes, const NotesTexts& texts, const std::string& language)
{
    std::string text;
    // Going through the kinds by number fixes the order of the summary, whatever order the notes
    // came in. Kinds without notes are left out.
    for (std::size_t kind = 0; kind < kKinds; ++kind) {
        const auto count = std::count_if(notes.All().begin(), notes.All().end(),
            [&](const LoadNote& note) { return static_cast<std::size_t>(note.kind) == kind; });
        if (count == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += CountText(texts.counts[kind], language, count);
    }
    return text;
}

NotesView::NotesView(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(4);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(true);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int) {
        const QTableWidgetItem* file = item(row, 0);
        const QTableWidgetItem* line = item(row, 1);
        if (!file || !line || !m_chosen)
            return;
        // A note without a line has an empty cell, which converts to 0, so clicking it calls
        // nothing.
        const int number = line->data(Qt::DisplayRole).toInt();
        if (number > 0)
            m_chosen(file->text().toStdString(), number);
    });
}

void NotesView::SetNotes(const LoadNotes& notes, const NotesTexts& texts, const std::string& language)
{
    // With sorting on, setting a cell in the sorted column could move the row at once, and the
    // remaining cells of that note would land in another row. Sorting comes back on only when all
    // rows are filled, which also reapplies the user's chosen order.
    setSortingEnabled(false);
    clearContents();
    setHorizontalHeaderLabels({texts.file, texts.line, texts.kind, texts.text});
    setRowCount(static_cast<int>(notes.Size()));
    int row = 0;
    for (const LoadNote& note : notes.All()) {
        auto* line = new QTableWidgetItem;
        if (note.line > 0)
            line->setData(Qt::DisplayRole, note.line); // sorts as a number
        const auto kind = static_cast<std::size_t>(note.kind);
        setItem(row, 0, new QTableWidgetItem(QString::fromStdString(note.file)));
        setItem(row, 1, line);
        setItem(
            row, 2, new QTableWidgetItem(QString::fromStdString(kind < texts.kinds.size() ? texts.kinds[kind] : "")));
        setItem(row, 3, new QTableWidgetItem(QString::fromStdString(NoteWindowText(note, texts, language))));
        ++row;
    }
    setSortingEnabled(true);
    resizeColumnsToContents();
}

QString NotesView::SelectedText() const
{
    QStringList lines;
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    std::vector<int> chosen;
    for (const QModelIndex& index : rows)
        chosen.push_back(index.row());
    // The selection model need not list rows from top to bottom, so they are sorted to copy in the
    // order on screen.
    std::sort(chosen.begin(), chosen.end());
    for (const int row : chosen) {
        QStringList cells;
        for (int column = 0; column < columnCount(); ++column)
            cells << (item(row, column) ? item(row, column)->text() : QString());
        lines << cells.join(u'\t');
    }
    return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

void NotesView::keyPressEvent(QKeyEvent* event)
{
    // Handled before the base class, whose own copy takes just the current cell rather than the
    // chosen rows.
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(SelectedText());
        return;
    }
    QTableWidget::keyPressEvent(event);
}

} // namespace ledgerlift
