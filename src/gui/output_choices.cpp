/*
 * Two controllers that keep their data in the widgets themselves. In the column list the row order
 * is the column order and the check marks are the choice; in the account table the cells hold the
 * ids and names. Show fills a widget, and Chosen or Names reads it back when asked. Edits come in
 * through itemChanged: the list uses it to keep one column checked, the table to run Check, which
 * writes its first finding to the label. Code that would set off itemChanged by itself blocks the
 * widget's signals first.
 */
#include "gui/output_choices.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>
#include <numeric>

#include "export/column_choice.h"
#include "export/journal_writer.h"
#include "platform/text_trim.h"
#include "platform/unicode_case.h"
#include "workspace/settings_choices.h"

namespace ledgerlift {

namespace {

// Each item carries its column index under this role, because its row changes whenever the list is
// reordered.
constexpr int kColumnRole = Qt::UserRole;

// The columns 0 to kTransactionColumnCount - 1 in order. ChoosableColumnNames may hold more; those
// are not part of the default.
std::vector<int> fullLayout()
{
    std::vector<int> columns(kTransactionColumnCount);
    std::iota(columns.begin(), columns.end(), 0);
    return columns;
}

int columnOf(const QListWidgetItem* item)
{
    return item->data(kColumnRole).toInt();
}

// A cell that never got an item gives a null pointer and reads as empty, the same as a cell of
// blanks.
std::string cellText(const QTableWidget& table, int row, int column)
{
    const QTableWidgetItem* item = table.item(row, column);
    return item ? std::string(TrimBlanks(item->text().toStdString())) : std::string();
}

} // namespace

// The list becomes the QObject parent and so deletes this object. The items are made once here and
// only reordered later. itemChanged is connected last, after the list is filled.
ColumnChoiceList::ColumnChoiceList(
    QListWidget& list, QAbstractButton& up, QAbstractButton& down, QAbstractButton& reset)
    : QObject(&list), m_list(list)
{
    m_list.setSelectionMode(QAbstractItemView::SingleSelection);
    m_list.setUniformItemSizes(true);
    for (std::size_t c = 0; c < ChoosableColumnNames().size(); ++c) {
        auto* item = new QListWidgetItem(&m_list);
        item->setData(kColumnRole, static_cast<int>(c));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    }
    Retranslate();
    Show({});
    m_list.installEventFilter(this);
    connect(&m_list, &QListWidget::itemChanged, this, &ColumnChoiceList::itemChanged);
    connect(&up, &QAbstractButton::clicked, this, [this] { MoveCurrent(-1); });
    connect(&down, &QAbstractButton::clicked, this, [this] { MoveCurrent(1); });
    connect(&reset, &QAbstractButton::clicked, this, [this] { Show({}); });
}

// Takes the existing items out and puts them back sorted, so their texts and flags survive. A
// column named twice in the choice still has one item, placed where it is named first.
void ColumnChoiceList::Show(const std::vector<int>& columns)
{
    const std::vector<int> chosen = columns.empty() ? fullLayout() : columns;
    std::vector<QListWidgetItem*> items;
    // takeItem hands the item to the caller; until addItem below gives it back, only this vector
    // holds it.
    while (m_list.count() > 0)
        items.push_back(m_list.takeItem(0));
    // The chosen columns first, in their order; the others after them in the
    // full layout's order.
    std::stable_sort(items.begin(), items.end(), [&chosen](const QListWidgetItem* a, const QListWidgetItem* b) {
        // With {3, 1} chosen out of five columns, 3 and 1 get ranks 0 and 1, while 0, 2 and 4 get
        // 2 + 0, 2 + 2 and 2 + 4, so the rows read 3, 1, 0, 2, 4.
        const auto rank = [&chosen](const QListWidgetItem* item) {
            const auto at = std::find(chosen.begin(), chosen.end(), columnOf(item));
            return at == chosen.end() ? chosen.size() + static_cast<std::size_t>(columnOf(item))
                                      : static_cast<std::size_t>(at - chosen.begin());
        };
        return rank(a) < rank(b);
    });
    const QSignalBlocker block(&m_list);
    for (QListWidgetItem* item : items) {
        const bool checked = std::find(chosen.begin(), chosen.end(), columnOf(item)) != chosen.end();
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        m_list.addItem(item);
    }
    m_list.setCurrentRow(0);
}

std::vector<int> ColumnChoiceList::Chosen() const
{
    std::vector<int> columns;
    for (int row = 0; row < m_list.count(); ++row)
        if (m_list.item(row)->checkState() == Qt::Checked)
            columns.push_back(columnOf(m_list.item(row)));
    // Empty stands for the full layout, as it does in Show. The comparison includes the order, so
    // all the default columns with two of them swapped are returned as a list.
    if (columns == fullLayout())
        columns.clear();
    return columns;
}

void ColumnChoiceList::MoveCurrent(int step)
{
    const int row = m_list.currentRow();
    const int to = std::clamp(row + step, 0, m_list.count() - 1);
    // No current row, or a step past either end, which the clamp turned into the same row.
    if (row < 0 || to == row)
        return;
    const QSignalBlocker block(&m_list);
    QListWidgetItem* item = m_list.takeItem(row);
    // The index is right after the removal as well: row 2 moved down is taken out and inserted at
    // 3, and ends up as row 3.
    m_list.insertItem(to, item);
    // Taking the item out made a neighbour current. Without this a second press of the button
    // would move a different column.
    m_list.setCurrentItem(item);
}

void ColumnChoiceList::Retranslate()
{
    std::vector<int> all(ChoosableColumnNames().size());
    std::iota(all.begin(), all.end(), 0);
    // Asked for with every column in index order, so captions[c] belongs to column c, whatever row
    // the item is in now.
    const std::vector<std::string> captions = ChosenHeader(all);
    const QSignalBlocker block(&m_list);
    for (int row = 0; row < m_list.count(); ++row) {
        QListWidgetItem* item = m_list.item(row);
        const auto c = static_cast<std::size_t>(columnOf(item));
        // The caption the file's header gives the column, and the name the
        // command line knows it by.
        item->setText(QString::fromStdString(captions[c] + " (" + ChoosableColumnNames()[c] + ")"));
    }
}

bool ColumnChoiceList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            MoveCurrent(key->key() == Qt::Key_Up ? -1 : 1);
            // Stops the event here; otherwise the list would handle the arrow key too and shift
            // its current item.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Runs after any change of an item, a new check mark or text alike. Only an unchecked item with no
// other checked row gets as far as the restoring step.
void ColumnChoiceList::itemChanged(QListWidgetItem* item)
{
    if (item->checkState() == Qt::Checked)
        return;
    for (int row = 0; row < m_list.count(); ++row)
        if (m_list.item(row)->checkState() == Qt::Checked)
            return;
    {
        // Keeps the restored check mark from coming back here as another change.
        const QSignalBlocker block(&m_list);
        item->setCheckState(Qt::Checked);
    }
    emit lastColumnKept();
}

JournalAccountTable::JournalAccountTable(
    QTableWidget& table, QAbstractButton& add, QAbstractButton& remove, QLabel& word)
    : QObject(&table), m_table(table), m_word(word)
{
    m_table.setColumnCount(2);
    m_table.setHorizontalHeaderLabels({QStringLiteral("Account id"), QStringLiteral("Journal account")});
    m_table.horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_table.horizontalHeader()->setStretchLastSection(true);
    m_table.verticalHeader()->setVisible(false);
    m_table.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table.setColumnWidth(0, 150);
    m_word.setVisible(false);
    connect(&m_table, &QTableWidget::itemChanged, this, [this] { Check(); });
    connect(&add, &QAbstractButton::clicked, this, &JournalAccountTable::addRow);
    connect(&remove, &QAbstractButton::clicked, this, &JournalAccountTable::removeRows);
}

// Rows come in the map's order, by id. Signals are blocked while filling, since Check would
// otherwise run on half-filled rows; it runs once at the end.
void JournalAccountTable::Show(const std::map<std::string, std::string>& names)
{
    {
        const QSignalBlocker block(&m_table);
        m_table.setRowCount(0);
        for (const auto& [id, name] : names) {
            const int row = m_table.rowCount();
            m_table.insertRow(row);
            m_table.setItem(row, 0, new QTableWidgetItem(QString::fromStdString(id)));
            m_table.setItem(row, 1, new QTableWidgetItem(QString::fromStdString(name)));
        }
    }
    Check();
}

std::map<std::string, std::string> JournalAccountTable::Names() const
{
    std::map<std::string, std::string> names;
    for (int row = 0; row < m_table.rowCount(); ++row) {
        const std::string id = cellText(m_table, row, 0);
        const std::string name = cellText(m_table, row, 1);
        if (!id.empty() && !name.empty())
            names.emplace(LowerCaseFull(id), name);
    }
    return names;
}

void JournalAccountTable::SetDialect(JournalDialect dialect, const std::string& name)
{
    m_dialect = dialect;
    m_dialectName = name;
    // What JournalAccountName makes of a name depends on the dialect, so the label has to be
    // worked out again.
    Check();
}

// Goes down the rows and stops at the first finding: a half-filled row, then an id seen before in
// any letter case, then a name the journal would write differently. With nothing found the label
// is hidden.
void JournalAccountTable::Check()
{
    std::string word;
    std::vector<std::string> ids;
    for (int row = 0; row < m_table.rowCount() && word.empty(); ++row) {
        const std::string id = cellText(m_table, row, 0);
        const std::string name = cellText(m_table, row, 1);
        if (id.empty() && name.empty())
            continue; // a row just added
        if (id.empty() || name.empty()) {
            // Rows are counted from 1 for the reader, blank rows included: an id alone below one
            // blank row is reported as row 2.
            word = FillIn(m_words.incomplete, {std::to_string(row + 1)});
            break;
        }
        const std::string key = LowerCaseFull(id);
        if (std::find(ids.begin(), ids.end(), key) != ids.end()) {
            word = FillIn(m_words.twice, {id});
            break;
        }
        ids.push_back(key);
        // The same function decides how the name is written, so any difference from the cell's
        // text is worth telling.
        const std::string written = JournalAccountName(name, m_dialect);
        if (written != name)
            word = FillIn(m_words.rewritten, {name, written, m_dialectName});
    }
    m_word.setText(QString::fromStdString(word));
    m_word.setVisible(!word.empty());
}

void JournalAccountTable::addRow()
{
    const int row = m_table.rowCount();
    {
        const QSignalBlocker block(&m_table);
        m_table.insertRow(row);
        // The cells need items at once, because editItem below is given the item of the first one.
        m_table.setItem(row, 0, new QTableWidgetItem);
        m_table.setItem(row, 1, new QTableWidgetItem);
    }
    m_table.setFocus();
    m_table.setCurrentCell(row, 0);
    m_table.editItem(m_table.item(row, 0));
}

void JournalAccountTable::removeRows()
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_table.selectionModel()->selectedRows())
        rows.push_back(index.row());
    // With no whole row selected, the row of the current cell is removed.
    if (rows.empty() && m_table.currentRow() >= 0)
        rows.push_back(m_table.currentRow());
    // Sorting through reverse iterators puts the highest row first. To remove rows 1 and 3, 3 goes
    // first; the other way round, old row 3 would have become 2.
    std::sort(rows.rbegin(), rows.rend());
    for (const int row : rows)
        m_table.removeRow(row);
    // Removing rows does not raise itemChanged, so the label is brought up to date here.
    Check();
}

} // namespace ledgerlift
