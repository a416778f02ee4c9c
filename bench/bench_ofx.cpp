// Reading speed and memory of the OFX reader on generated statements.
//
//   bench_ofx [benchmark flags]   throughput for 1,000 to 100,000 transactions
//   bench_ofx --read FILE N       one such read of FILE holding N transactions
//   bench_ofx --peak [N]          each form with N transactions (default
//                                 1,000,000) read in a child process from a
//                                 file: MB/s, transactions/s, the ratio to a
//                                 memchr scan for '<', and peak resident memory
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "model/parsed_transaction.h"
#include "platform/text_file.h"
#include "readers/ofx_parser.h"
#include "statement_generator.h"

using namespace ledgerlift;
using ledgerlift::bench::StatementForm;

namespace {

constexpr StatementForm kForms[] = {
    StatementForm::Sgml, StatementForm::Xml, StatementForm::XmlOneLine, StatementForm::Investment};

// The floor: one pass over the text looking for '<', as any tag reader must.
std::size_t memchrScan(std::string_view text)
{
    std::size_t count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const void* hit = std::memchr(p, '<', static_cast<std::size_t>(end - p));
        if (!hit)
            break;
        ++count;
        p = static_cast<const char*>(hit) + 1;
    }
    return count;
}

// Processor time of this process: the machine is shared, and wall time
// would mostly measure the other processes.
double cpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double wallNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct ReadResult {
    int kept = 0;
    std::vector<std::unique_ptr<TParsedTransaction>> records;
};

ReadResult readAll(const std::vector<std::string_view>& lines)
{
    ReadResult r;
    r.kept = TOFXParser::ParseStrings(
        lines, "bench.ofx", [](int, int) { return true; },
        [&](std::unique_ptr<TParsedTransaction> t) { r.records.push_back(std::move(t)); });
    return r;
}

void dropAccountsFrom(std::size_t count)
{
    while (AccountRegistry().Count() > count)
        TParsedAccount::Destroy(AccountRegistry()[AccountRegistry().Count() - 1]);
}

void BM_ReadOfx(benchmark::State& state)
{
    const auto form = kForms[state.range(0)];
    const auto n = static_cast<std::size_t>(state.range(1));
    const TextDocument doc = MakeTextDocument(bench::GenerateStatement(form, n));
    // The memchr floor over the same text, for the ratio.
    const double floorStart = cpuNow();
    int rounds = 0;
    do {
        benchmark::DoNotOptimize(memchrScan(doc.text));
        ++rounds;
    } while (cpuNow() - floorStart < 0.05);
    const double floorSeconds = (cpuNow() - floorStart) / rounds;

    double readSeconds = 0;
    for (auto _ : state) {
        const std::size_t accounts = AccountRegistry().Count();
        const double start = cpuNow();
        ReadResult r = readAll(doc.lines);
        readSeconds += cpuNow() - start;
        state.PauseTiming();
        if (r.kept != static_cast<int>(n))
            state.SkipWithError("wrong transaction count");
        r.records.clear();
        dropAccountsFrom(accounts);
        state.ResumeTiming();
    }
    state.SetLabel(bench::FormName(form));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.text.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["x_memchr"] = readSeconds / static_cast<double>(state.iterations()) / floorSeconds;
}
BENCHMARK(BM_ReadOfx)
    ->ArgsProduct({{0, 1, 2, 3}, {1000, 10000, 100000}})
    ->ArgNames({"form", "txns"})
    ->Unit(benchmark::kMillisecond);

// In a child process: read the file as the program does, keep every record,
// and print the figures. The parent reports the child's peak memory.
int peakChild(const std::string& path, StatementForm form, std::size_t n)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return 2;
    const std::size_t fileBytes = bytes.size();
    double start = cpuNow();
    const TextDocument doc = MakeTextDocument(std::move(bytes));
    const double splitSeconds = cpuNow() - start;

    start = cpuNow();
    std::size_t floorCount = 0;
    for (int i = 0; i < 5; ++i)
        floorCount += memchrScan(doc.text);
    benchmark::DoNotOptimize(floorCount);
    const double floorSeconds = (cpuNow() - start) / 5;

    start = cpuNow();
    const double wallStart = wallNow();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    ReadResult r = readAll(doc.lines);
    getrusage(RUSAGE_SELF, &after);
    const double readSeconds = cpuNow() - start;
    const double wallSeconds = wallNow() - wallStart;
    auto tv = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    const double systemSeconds = tv(after.ru_stime) - tv(before.ru_stime);
    if (r.kept != static_cast<int>(n))
        return 3;
    std::size_t recordBytes = 0;
    for (const auto& t : r.records)
        recordBytes += sizeof(TParsedTransaction) + t->heapBytes();
    std::printf("%-13s %9zu %8.1f %8zu %7.3f %7.3f %7.3f %7.3f %8.1f %10.0f %8.1f %8.1f %8.1f", bench::FormName(form),
        n, fileBytes / 1e6, doc.lines.size(), splitSeconds, readSeconds, systemSeconds, wallSeconds,
        fileBytes / 1e6 / readSeconds, n / readSeconds, readSeconds / floorSeconds,
        doc.lines.size() * sizeof(std::string_view) / 1e6, recordBytes / 1e6);
    std::fflush(stdout);
    return 0;
}

int peak(std::size_t n)
{
    std::printf("%-13s %9s %8s %8s %7s %7s %7s %7s %8s %10s %8s %8s %8s %8s\n", "form", "txns", "file MB", "lines",
        "split s", "read s", "of sys", "wall s", "MB/s", "txns/s", "x memchr", "views MB", "recs MB", "peak MB");
    std::printf("(seconds are processor time of the reading process unless marked wall; MB/s and txns/s from them)\n");
    for (const StatementForm form : kForms) {
        const std::string path = (std::filesystem::temp_directory_path() /
            ("ledgerlift-bench-" + std::to_string(getpid()) + "-" + bench::FormName(form) + ".ofx"))
                                     .string();
        {
            std::string text = bench::GenerateStatement(form, n);
            std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        }
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
            std::_Exit(peakChild(path, form, n));
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        std::remove(path.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("%s: the child failed (status %d)\n", bench::FormName(form), status);
            continue;
        }
        std::printf(" %8.1f\n", usage.ru_maxrss / 1024.0);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // --read FILE N: one cold read of a file as the --peak children do (for profiling).
    if (argc >= 4 && std::strcmp(argv[1], "--read") == 0) {
        const int rc = peakChild(argv[2], StatementForm::Sgml, std::strtoull(argv[3], nullptr, 10));
        std::printf("\n");
        return rc;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--peak") == 0)
        return peak(argc >= 3 ? std::strtoull(argv[2], nullptr, 10) : 1000000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
