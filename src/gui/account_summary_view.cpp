#include "gui/account_summary_view.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "workspace/account_summary.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

namespace {

constexpr std::uint16_t kTitleKey = 10702;
constexpr std::uint16_t kFirstCaptionKey = 10703;
constexpr int kColumns = 13;
constexpr int kContinuityColumn = 11;

QString qs(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string money(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

AccountSummaryView::AccountSummaryView(TParsedFilePresenter& presenter, QMenu& menu, QWidget* parent)
    : QDialog(parent), m_presenter(presenter), m_captions{"Account", "Type", "Currency", "First date", "Last date",
                                                   "Count in", "Total in", "Count out", "Total out", "Opening balance",
                                                   "Closing balance", "Continuity", "Duplicates"}
{
    setObjectName(QStringLiteral("fmAccountSummary"));
    m_table = new QTableWidget(0, kColumns, this);
    m_table->setObjectName(QStringLiteral("tbAccountSummary"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_gaps = new QLabel(this);
    m_gaps->setObjectName(QStringLiteral("laSummaryGaps"));
    m_gaps->setWordWrap(true);
    m_gaps->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(m_gaps);
    resize(900, 260);
    m_command = menu.addAction(QString());
    m_command->setObjectName(QStringLiteral("mnAccountSummary"));
    connect(m_command, &QAction::triggered, this, [this] {
        Refresh();
        show();
        raise();
    });
    Translator().Translate(this);
}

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
    if (isVisible())
        Refresh();
}

void AccountSummaryView::Refresh()
{
    const std::vector<AccountSummary> summaries = SummarizeAccounts(m_presenter);
    m_table->setRowCount(static_cast<int>(summaries.size()));
    QStringList gaps;
    for (int row = 0; row < static_cast<int>(summaries.size()); ++row) {
        const AccountSummary& s = summaries[static_cast<std::size_t>(row)];
        const std::string continuity = s.continuity == Continuity::Continuous ? "\u2713 " + m_continuous
            : s.continuity == Continuity::Gaps                                ? m_withGaps
                                                                              : m_unknown;
        const std::string cells[kColumns] = {s.account, s.type, s.currency, SummaryDate(s.firstDate),
            SummaryDate(s.lastDate), std::to_string(s.countIn), money(s.totalIn), std::to_string(s.countOut),
            money(s.totalOut), s.hasOpening ? money(s.opening) : "", s.hasClosing ? money(s.closing) : "", continuity,
            std::to_string(s.duplicates)};
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(qs(cells[column]));
            if (column >= 5 && column != kContinuityColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Green that reads on a light and a dark palette alike.
            if (column == kContinuityColumn && s.continuity == Continuity::Continuous)
                item->setForeground(QColor(0x2e, 0xa0, 0x43));
            m_table->setItem(row, column, item);
        }
        for (const std::string& gap : s.gaps)
            gaps << qs(gap);
    }
    m_table->resizeColumnsToContents();
    m_gaps->setText(gaps.join(u'\n'));
    m_gaps->setVisible(!gaps.isEmpty());
}

} // namespace ledgerlift
