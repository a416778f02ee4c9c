// Time and peak memory of writing the transaction report as PDF. Peak memory
// is the process's, so run one size a process to read it:
//   bench_report --benchmark_filter=Pdf/1000000
// Runs on Qt's offscreen platform; no display needed.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/folders.h"
#include "report/report_renderer.h"
#include "report/report_template.h"
#include "report/transaction_printer.h"

namespace {

using namespace ledgerlift;

const char* const kPayees[] = {"AMAZON MKTPLACE PMTS", "SHELL OIL 57442", "Café Müller", "PAYROLL ACME CORP",
    "TRANSFER TO SAVINGS", "CITY UTILITIES", "Сбербанк", "STARBUCKS #1182", "RENT JULY", "ATM WITHDRAWAL"};

// Every value follows from the row number, so a given count produces the same rows on each run.
void fill(TReportDataset& dataset, std::size_t count)
{
    std::string memo;
    for (std::size_t n = 1; n <= count; ++n) {
        TReportDataset::Values v;
        v.date = 45000 + static_cast<double>(n % 700);
        // The remainder is made signed before the subtraction; in size_t it would wrap instead of
        // going negative. Row 1 gives 7919 - 125000 = -117081, an outflow of 1170.81; row 16 gives
        // 1704, an inflow of 17.04.
        const long cents = static_cast<long>((n * 7919) % 250000) - 125000;
        v.amount = cents / 100.0;
        (cents < 0 ? v.outflow : v.inflow) = std::abs(cents) / 100.0;
        v.balance = 10000 + static_cast<double>(n % 5000) * 1.25;
        // The divisor must match the number of names in kPayees.
        v.payee = kPayees[n % 10];
        // Every seventh memo runs over two lines.
        memo = "POS PURCHASE TERMINAL " + std::to_string(n % 977) + " REF " + std::to_string(n * 31);
        if (n % 7 == 0)
            memo += " CARD ENDING 1234 MERCHANT CATEGORY 5411 GROCERY STORES SUPERMARKETS";
        v.memo = memo;
        v.checknum = n % 5 == 0 ? std::string_view("1042") : std::string_view();
        // Splits the rows between two files near the middle: of 1000 rows, 1 to 499 go to the
        // first and 500 to 1000 to the second.
        v.fileName = n * 2 < count ? "statement-one.qfx" : "statement-two.qfx";
        dataset.Append(v);
    }
}

// A high-water mark for the whole process, in kilobytes on Linux.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Filling the dataset is not timed, but its memory does count in the peak. The process id in the
// path keeps parallel runs from writing to the same file.
void Pdf(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string path = TempFolder() + "ledgerlift-bench-report-" + std::to_string(::getpid()) + ".pdf";
    const ReportTemplate report = ReportTemplate::FromResource(kTransactionReport);
    TReportDataset dataset;
    fill(dataset, count);
    for (auto _ : state)
        WriteReportPdf(report, dataset, path, "", 46000);
    // The size is the offset of the file's end; it stays 0 if the file cannot be opened. The file
    // can only be removed after this.
    FILE* file = std::fopen(path.c_str(), "rb");
    long bytes = 0;
    if (file) {
        std::fseek(file, 0, SEEK_END);
        bytes = std::ftell(file);
        std::fclose(file);
    }
    std::remove(path.c_str());
    // This flag multiplies the rows by the iterations before dividing by the time, so count stands
    // for one report.
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = static_cast<double>(peakKilobytes()) / 1024.0;
    state.counters["pdf_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
// One iteration writes each report once, instead of repeating small sizes until a minimum time is
// reached.
BENCHMARK(Pdf)->Arg(1000)->Arg(20000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt sees only the program name, leaving the benchmark flags for Initialize. QGuiApplication
    // keeps a reference to this variable, so it must outlive app.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
