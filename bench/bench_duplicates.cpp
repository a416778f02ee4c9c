// What finding duplicates costs beside the conversion it is part of: a
// statement of 1,000,000 transactions (or COUNT) cut into two downloads that
// overlap by a fifth of it (the first 60 % and the last 60 %), converted as
// the command line does (both loaded, the copies found and unchecked, the
// CSV written), then the finder alone over the same rows, by FITID and, with
// the FITIDs taken away, by day, amount and payee. Prints each time and the
// finder's share of the conversion. The files live in a folder of their own,
// removed at the end.
//   bench_duplicates [COUNT]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export/csv_writer.h"
#include "statement_generator.h"
#include "workspace/duplicate_finder.h"
#include "workspace/main_options.h"
#include "workspace/parallel_load.h"
#include "workspace/parsed_file_presenter.h"

using namespace ledgerlift;
namespace fs = std::filesystem;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The statement with only the transactions [from, to).
std::string slice(const std::string& ofx, std::size_t from, std::size_t to)
{
    std::vector<std::size_t> starts;
    for (std::size_t at = ofx.find("<STMTTRN>"); at != std::string::npos; at = ofx.find("<STMTTRN>", at + 1))
        starts.push_back(at);
    const std::size_t end = ofx.find("</BANKTRANLIST>");
    starts.push_back(end);
    return ofx.substr(0, starts.front()) + ofx.substr(starts[from], starts[to] - starts[from]) + ofx.substr(end);
}

// The best of three runs of the finder over the rows in two inputs.
double timeFinder(const std::vector<const TParsedTransaction*>& rows, std::size_t firstInput, std::size_t& found)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        DuplicateFinder finder;
        const auto start = std::chrono::steady_clock::now();
        finder.AddInput(std::span(rows).first(firstInput));
        finder.AddInput(std::span(rows).subspan(firstInput));
        best = std::min(best, secondsSince(start));
        found = finder.DuplicateCount();
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const std::size_t cutA = count * 6 / 10, cutB = count - cutA;
    const std::string ofx = bench::GenerateStatement(bench::StatementForm::Sgml, count);
    char pattern[] = "/tmp/bench-duplicates-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    const std::string first = (folder / "first.ofx").string(), second = (folder / "second.ofx").string();
    std::ofstream(first, std::ios::binary) << slice(ofx, 0, cutA);
    std::ofstream(second, std::ios::binary) << slice(ofx, cutB, count);

    TMainOptions options;
    TParsedFilePresenter& presenter = ParsedFilePresenter();
    options.ApplyPatterns(presenter);
    const auto start = std::chrono::steady_clock::now();
    LoadFilesInParallel(presenter, {first, second}, options.QIFDateFormatIndex, {});
    const double loaded = secondsSince(start);
    SaveCSVFile(presenter, options, (folder / "out.csv").string(), nullptr, FormattingThreads{});
    const double conversion = secondsSince(start);
    const RowList& list = presenter.ListView();
    std::vector<const TParsedTransaction*> rows;
    for (std::size_t i = 0; i < list.Count(); ++i)
        rows.push_back(list[i].transaction.get());
    std::size_t byFitid = 0, byFields = 0;
    const double fitidTime = timeFinder(rows, cutA, byFitid);
    for (std::size_t i = 0; i < list.Count(); ++i)
        list[i].transaction->SetReference("");
    const double fieldsTime = timeFinder(rows, cutA, byFields);
    fs::remove_all(folder);

    std::printf("rows %zu (%zu transactions, %zu overlapping)\n", rows.size(), count, cutA - cutB);
    std::printf("conversion: load %.3f s, total %.3f s, %zu duplicates left out\n", loaded, conversion,
        presenter.DuplicateCount());
    std::printf("finder by FITID:              %.3f s (%zu duplicates), %.1f %% of the conversion\n", fitidTime,
        byFitid, 100 * fitidTime / conversion);
    std::printf("finder by day, amount, payee: %.3f s (%zu duplicates), %.1f %% of the conversion\n", fieldsTime,
        byFields, 100 * fieldsTime / conversion);
    // The rows stay: the process ends next.
    std::fflush(stdout);
    std::quick_exit(0);
}
