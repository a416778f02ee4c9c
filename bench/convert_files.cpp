// The quiet conversion's work without the program around it: statement files
// loaded into the workspace and written as one plain CSV file (or XLSX, or
// JSON lines), as the command line does, with the parallel paths on or off.
// Prints the time of each phase.
//   convert_files [--threads N] [--one-by-one] [--xlsx | --json] [--load-only] INPUT... OUTPUT
// --threads 1 with --one-by-one is the sequential run: ShowFile per file and
// each file read and the CSV lines formatted on the calling thread.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "export/csv_writer.h"
#include "export/json_writer.h"
#include "export/workbook_export.h"
#include "readers/reader_threads.h"
#include "workspace/main_options.h"
#include "workspace/parallel_load.h"
#include "workspace/parsed_file_presenter.h"

using namespace ledgerlift;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    unsigned threads = 0;
    bool oneByOne = false;
    bool xlsx = false;
    bool json = false;
    bool loadOnly = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = static_cast<unsigned>(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--one-by-one") == 0)
            oneByOne = true;
        else if (std::strcmp(argv[i], "--xlsx") == 0)
            xlsx = true;
        else if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else if (std::strcmp(argv[i], "--load-only") == 0)
            loadOnly = true;
        else
            paths.emplace_back(argv[i]);
    }
    if (paths.size() < 2) {
        std::fprintf(stderr,
            "usage: convert_files [--threads N] [--one-by-one] [--xlsx | --json] [--load-only] INPUT... OUTPUT\n");
        return 2;
    }
    const std::string output = paths.back();
    paths.pop_back();

    TMainOptions options;
    TParsedFilePresenter& presenter = ParsedFilePresenter();
    options.ApplyPatterns(presenter);
    const StatementSplitting splitting{threads};
    const auto start = std::chrono::steady_clock::now();
    if (oneByOne) {
        for (const std::string& file : paths)
            presenter.ShowFile(file, "", options.QIFDateFormatIndex, splitting);
    } else {
        ParallelLoadOptions load;
        load.threads = threads;
        load.splitting = splitting;
        LoadFilesInParallel(presenter, paths, options.QIFDateFormatIndex, load);
    }
    const double loaded = secondsSince(start);
    if (loadOnly) {
        std::fprintf(stderr, "rows %zu  load %.3f s\n", presenter.ListView().Count(), loaded);
        std::quick_exit(0);
    }
    const FormattingThreads formatting{threads};
    const bool written = xlsx ? SaveXLSFile(presenter, options, output, nullptr)
        : json ? SaveJSONFile(presenter, options, ActiveSection::Transactions, output, nullptr, formatting)
               : SaveCSVFile(presenter, options, output, nullptr, formatting);
    const double total = secondsSince(start);
    std::fprintf(stderr, "rows %zu  load %.3f s  write %.3f s  total %.3f s\n", presenter.ListView().Count(), loaded,
        total - loaded, total);
    // The rows stay: the process ends next (as the command line does).
    std::quick_exit(written ? 0 : 1);
}
