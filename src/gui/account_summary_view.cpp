/*
 * Builds the account summary window and keeps it filled. Refresh takes new summaries into
 * m_summaries and writes one table row for each, so a row number is also the index by which
 * showAccount finds the account for the chart and the month table. Texts come in two steps:
 * Translate stores a value, and PostTranslate puts the stored values on the widgets. The menu
 * command refreshes before it shows the window, so a hidden window may hold older rows.
 */
#include "gui/account_summary_view.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "gui/task_texts.h"

#include "workspace/account_summary.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

namespace {

constexpr std::uint16_t kTitleKey = 10702;
constexpr std::uint16_t kFirstCaptionKey = 10703;
// Must match the captions in the constructor and the cells in Refresh. It also sizes the range of
// caption keys: 10703 + 13 ends just before 10716, the first of the continuity texts.
constexpr int kColumns = 13;
constexpr int kContinuityColumn = 11;

QString qs(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr std::uint16_t kFirstChartKey = 10900;
constexpr int kMonthColumns = 4;
constexpr int kMonthTableMostWidth = 440;

QTableWidget* newTable(int columns, const char* name, QWidget* parent)
{
    auto* table = new QTableWidget(0, columns, parent);
    table->setObjectName(QLatin1String(name));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    return table;
}

// The item has no owner until the caller hands it to setItem; from then on the table deletes it.
QTableWidgetItem* cellOf(const std::string& text, bool figure)
{
    auto* item = new QTableWidgetItem(qs(text));
    if (figure)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

AccountSummaryView::AccountSummaryView(TParsedFilePresenter& presenter, QMenu& menu, QWidget* parent)
    : QDialog(parent), m_presenter(presenter), m_captions{"Account", "Type", "Currency", "First date", "Last date",
                                                   "Count in", "Total in", "Count out", "Total out", "Opening balance",
                                                   "Closing balance", "Continuity", "Duplicates"}
{
    setObjectName(QStringLiteral("fmAccountSummary"));
    auto* splitter = new QSplitter(Qt::Vertical, this);
    // A widget made with a splitter as its parent joins it as the next pane, so the order of these
    // lines puts the table on top and the chart to the left of the months.
    m_table = newTable(kColumns, "tbAccountSummary", splitter);
    m_below = new QSplitter(Qt::Horizontal, splitter);
    m_chart = new BalanceChart(m_below);
    m_months = newTable(kMonthColumns, "tbSummaryMonths", m_below);
    m_months->horizontalHeader()->setStretchLastSection(true);
    m_below->setStretchFactor(0, 3);
    m_below->setStretchFactor(1, 1);
    m_below->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    splitter->setChildrenCollapsible(false);
    m_gaps = new QLabel(this);
    m_gaps->setObjectName(QStringLiteral("laSummaryGaps"));
    m_gaps->setWordWrap(true);
    m_gaps->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addWidget(m_gaps);
    resize(1000, 600);
    splitter->setSizes({140, 460});
    m_below->setSizes({680, 320});
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row) { showAccount(row); });
    m_command = menu.addAction(QString());
    m_command->setObjectName(QStringLiteral("mnAccountSummary"));
    connect(m_command, &QAction::triggered, this, [this] {
        Refresh();
        show();
        raise();
    });
    // Comes last because PostTranslate uses the command, both tables and the chart, which must
    // exist by then.
    Translator().Translate(this);
}

// Keys outside the tested ranges change nothing. Example: 10705 gives index 2, the currency
// caption.
void AccountSummaryView::Translate(std::uint16_t iKey, const std::string& value)
{
    if (iKey == kTitleKey)
        m_title = value;
    else if (iKey >= kFirstCaptionKey && iKey < kFirstCaptionKey + kColumns)
        m_captions[iKey - kFirstCaptionKey] = value;
    else if (iKey == 10716)
        m_continuous = value;
    else if (iKey == 10717)
        m_withGaps = value;
    else if (iKey == 10718)
        m_unknown = value;
    else if (iKey >= kFirstChartKey && iKey < kFirstChartKey + 10) {
        // The order of the pointers is the order of the keys: 10905 is index 5, the balance
        // caption. The range test above allows ten keys, one for each entry.
        std::string* texts[] = {&m_chartTexts.name, &m_chartTexts.description, &m_chartTexts.noBalanceDescription,
            &m_chartTexts.empty, &m_chartTexts.noBalance, &m_chartTexts.balance, &m_chartTexts.in, &m_chartTexts.out,
            &m_chartTexts.pointLabel, &m_chartTexts.monthLabel};
        *texts[iKey - kFirstChartKey] = value;
    } else if (iKey == 10910)
        m_monthCaption = value;
    else if (iKey == 10911)
        m_monthEndCaption = value;
    else if (iKey == 10912)
        m_monthsName = value;
    else if (iKey == 10913)
        m_gapText = value;
}

void AccountSummaryView::PostTranslate()
{
    setWindowTitle(qs(m_title));
    // A menu command keeps a keyboard key; the window moves one that clashes.
    m_command->setText(m_title.find('&') == std::string::npos ? u'&' + qs(m_title) : qs(m_title));
    m_table->setAccessibleName(qs(m_title));
    QStringList captions;
    for (const std::string& caption : m_captions)
        captions << qs(caption);
    m_table->setHorizontalHeaderLabels(captions);
    m_months->setHorizontalHeaderLabels(
        {qs(m_monthCaption), qs(m_chartTexts.in), qs(m_chartTexts.out), qs(m_monthEndCaption)});
    m_chart->SetTexts(m_chartTexts);
    // The continuity marks and the gap lines are built from translated texts, so a visible window
    // is filled anew. For a hidden one the account's part is enough, as the command calls Refresh
    // before showing it.
    if (isVisible())
        Refresh();
    else
        showAccount(m_table->currentRow());
}

void AccountSummaryView::Refresh()
{
    m_summaries = SummarizeAccounts(m_presenter);
    const std::vector<AccountSummary>& summaries = m_summaries;
    // Read before the row count changes, as a smaller count can move the current row. The clamp
    // below turns -1 into 0, and 4 into 2 when three accounts are left.
    const int current = m_table->currentRow();
    // Without this, changing the rows and the current cell could call showAccount midway; it is
    // called once at the end instead.
    const QSignalBlocker quiet(m_table);
    m_table->setRowCount(static_cast<int>(summaries.size()));
    QStringList gaps;
    for (int row = 0; row < static_cast<int>(summaries.size()); ++row) {
        const AccountSummary& s = summaries[static_cast<std::size_t>(row)];
        const std::string continuity = s.continuity == Continuity::Continuous ? "\u2713 " + m_continuous
            : s.continuity == Continuity::Gaps                                ? m_withGaps
                                                                              : m_unknown;
        // Same order as the captions. An unknown opening or closing balance stays empty instead of
        // reading as zero.
        const std::string cells[kColumns] = {s.account, s.type, s.currency, SummaryDate(s.firstDate),
            SummaryDate(s.lastDate), std::to_string(s.countIn), SummaryMoney(s.totalIn), std::to_string(s.countOut),
            SummaryMoney(s.totalOut), s.hasOpening ? SummaryMoney(s.opening) : "",
            s.hasClosing ? SummaryMoney(s.closing) : "", continuity, std::to_string(s.duplicates)};
        for (int column = 0; column < kColumns; ++column) {
            auto* item = cellOf(cells[column], column >= 5 && column != kContinuityColumn);
            // Green that reads on a light and a dark palette alike.
            if (column == kContinuityColumn && s.continuity == Continuity::Continuous)
                item->setForeground(QColor(0x2e, 0xa0, 0x43));
            m_table->setItem(row, column, item);
        }
        for (const SummaryGap& gap : s.gaps) {
            // Passing all six values to one arg call fills the places in a single pass, so a %1
            // inside an account's name is not replaced in turn. GapFigures has to return at least
            // six entries.
            const std::vector<std::string> f = GapFigures(s, gap);
            gaps << qs(m_gapText).arg(qs(f[0]), qs(f[1]), qs(f[2]), qs(f[3]), qs(f[4]), qs(f[5]));
        }
    }
    m_table->resizeColumnsToContents();
    m_gaps->setText(gaps.join(u'\n'));
    m_gaps->setVisible(!gaps.isEmpty());
    // The account shown stays; the first at the start.
    const int row = summaries.empty() ? -1 : std::clamp(current, 0, static_cast<int>(summaries.size()) - 1);
    m_table->setCurrentCell(row, 0);
    showAccount(row);
}

void AccountSummaryView::showAccount(int row)
{
    // Any row outside the summaries, -1 included, empties the chart and the month table.
    const bool shown = row >= 0 && row < static_cast<int>(m_summaries.size());
    std::optional<AccountSummary> account;
    if (shown)
        account = m_summaries[static_cast<std::size_t>(row)];
    m_chart->SetAccount(account);
    m_months->setRowCount(shown ? static_cast<int>(account->months.size()) : 0);
    m_months->setAccessibleName(qs(shown ? WithValue(m_monthsName, account->account) : m_monthCaption));
    for (int r = 0; shown && r < static_cast<int>(account->months.size()); ++r) {
        const MonthTotals& m = account->months[static_cast<std::size_t>(r)];
        m_months->setItem(r, 0, cellOf(SummaryMonth(m), false));
        m_months->setItem(r, 1, cellOf(SummaryMoney(m.in), true));
        m_months->setItem(r, 2, cellOf(SummaryMoney(m.out), true));
        m_months->setItem(r, 3, cellOf(m.hasBalance ? SummaryMoney(m.balance) : "", true));
    }
    // The month table as wide as its captions and figures, within reason.
    m_months->horizontalHeader()->setStretchLastSection(false);
    // Stretching is off while measuring; otherwise the last column would count with the width it
    // was stretched to.
    m_months->resizeColumnsToContents();
    int needed = 2 * m_months->frameWidth() + m_months->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < kMonthColumns; ++column)
        needed += m_months->columnWidth(column);
    m_months->horizontalHeader()->setStretchLastSection(true);
    // A minimum, so the splitter cannot make the table narrower than its content: 300 needed gives
    // 300, but 600 gives 440 and the table scrolls sideways.
    m_months->setMinimumWidth(std::min(needed, kMonthTableMostWidth));
}

} // namespace ledgerlift
