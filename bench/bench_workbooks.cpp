// Time and peak memory of writing statement-shaped workbooks: 32 text columns a
// row, as a bank export fills them. Peak memory is the process's, so run one
// case a process to read it: bench_workbooks --benchmark_filter=Xlsx/1000000
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "export/xls_writer.h"
#include "export/xlsx_writer.h"

namespace {

using namespace ledgerlift;

// Some names hold accented and Cyrillic letters, so the writers also handle text beyond ASCII.
// NextRow picks by n % 10, which relies on there being ten entries.
const char* const kPayees[] = {"AMAZON MKTPLACE PMTS", "SHELL OIL 57442", "Café Müller", "PAYROLL ACME CORP",
    "TRANSFER TO SAVINGS", "CITY UTILITIES", "Сбербанк", "STARBUCKS #1182", "RENT JULY", "ATM WITHDRAWAL"};

// Produces the rows one at a time, so the whole sheet is never held here. A row depends on its
// number alone, so every run writes the same content. A source can be read through only once.
class StatementRows : public SheetSource {
public:
    explicit StatementRows(std::size_t count) : m_count(count), m_texts(32) { }
    std::size_t RowCountHint() const override { return m_count; }
    bool NextRow(std::vector<std::string_view>& cells) override
    {
        if (m_row == m_count)
            return false;
        const std::size_t n = ++m_row;
        char buf[64];
        // Empties all 32 columns first; otherwise an amount left in column 4 or 5 by the previous
        // row could remain beside the new one.
        m_texts.assign(32, std::string());
        m_texts[0] = std::to_string(n);
        // The remainders keep the month in 1 to 12 and the day in 1 to 28, valid in any month: row
        // 30 gives 07/03/2024.
        std::snprintf(buf, sizeof buf, "%02zu/%02zu/2024", 1 + n % 12, 1 + n % 28);
        m_texts[1] = buf;
        m_texts[2] = kPayees[n % 10];
        // Ranges from -125000 to 124999. Row 1 gives 7919 - 125000 = -117081, so column 3 holds
        // "-1170.81" and column 5 "1170.81" without the sign; zero and above go to column 4.
        const long cents = static_cast<long>((n * 7919) % 250000) - 125000;
        std::snprintf(buf, sizeof buf, "%.2f", cents / 100.0);
        m_texts[3] = buf;
        m_texts[cents < 0 ? 5 : 4] = buf[0] == '-' ? buf + 1 : buf;
        std::snprintf(buf, sizeof buf, "%.2f", 10000 + (n % 5000) * 1.25);
        m_texts[6] = buf;
        m_texts[7] = "USD";
        m_texts[8] = "POS PURCHASE TERMINAL " + std::to_string(n % 977) + " REF " + std::to_string(n * 31);
        m_texts[10] = std::to_string(202400000000000 + n);
        m_texts[11] = cents < 0 ? "DEBIT" : "CREDIT";
        m_texts[24] = "000123456789";
        m_texts[25] = "CHECKING";
        m_texts[26] = "021000021";
        m_texts[28] = "Example Bank";
        m_texts[29] = "1234";
        m_texts[30] = "12345";
        m_texts[31] = "statement.qfx";
        // The cells are views into m_texts, valid only until the next call or the end of this
        // object.
        cells.assign(m_texts.begin(), m_texts.end());
        return true;
    }

private:
    std::size_t m_count;
    std::size_t m_row = 0;
    std::vector<std::string> m_texts;
};

double peakMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

template <void (*Write)(const std::string&, SheetSource&)> void BM_Write(benchmark::State& state, const char* extension)
{
    const auto rows = static_cast<std::size_t>(state.range(0));
    // The process number keeps runs at the same time from writing to one file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench_workbook_" + std::to_string(::getpid()) + extension))
            .string();
    for (auto _ : state) {
        // A new source for each iteration, as a used one has no rows left.
        StatementRows source(rows);
        Write(path, source);
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
    // Read after the loop and before the removal, while the last workbook written is still there.
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
    state.counters["peak_rss_MB"] = peakMegabytes();
    std::filesystem::remove(path);
}

// The cost of making the rows alone, to set against the writers.
void BM_RowsOnly(benchmark::State& state)
{
    std::vector<std::string_view> cells;
    for (auto _ : state) {
        StatementRows source(static_cast<std::size_t>(state.range(0)));
        while (source.NextRow(cells))
            benchmark::DoNotOptimize(cells.data());
    }
}

void BM_Xls(benchmark::State& state)
{
    BM_Write<WriteXlsWorkbook>(state, ".xls");
}
// BM_Write accepts only a function of exactly this type, which this wrapper provides.
void writeXlsx(const std::string& path, SheetSource& rows)
{
    WriteXlsxWorkbook(path, rows);
}
void BM_Xlsx(benchmark::State& state)
{
    BM_Write<writeXlsx>(state, ".xlsx");
}

BENCHMARK(BM_RowsOnly)->Arg(65000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
// Stops at 65,000 rows because an .xls sheet holds at most 65,536.
BENCHMARK(BM_Xls)->Arg(65000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Xlsx)->Arg(65000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
