// Reading generated QIF statements held in memory, keeping every record, in
// MB/s of file text; beside it the floor, a memchr scan for the line ends of
// the same text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/date_helper.h"
#include "platform/text_file.h"
#include "qif_generator.h"
#include "readers/qif_parser.h"

namespace {

using namespace ledgerlift;

const std::string& statement(std::size_t records)
{
    static std::map<std::size_t, std::string> cache;
    auto it = cache.find(records);
    if (it == cache.end())
        it = cache.emplace(records, bench::GenerateQif({.records = records})).first;
    return it->second;
}

// Destroys what a load produced: records newest first, then its accounts.
void discard(std::vector<std::unique_ptr<TParsedTransaction>>& items, std::size_t accountsBefore)
{
    while (!items.empty())
        items.pop_back();
    while (AccountRegistry().Count() > accountsBefore)
        TParsedAccount::Destroy(AccountRegistry()[AccountRegistry().Count() - 1]);
}

int readQif(std::span<const std::string_view> lines, std::vector<std::unique_ptr<TParsedTransaction>>& items,
    std::vector<std::unique_ptr<TParsedCategory>>& categories)
{
    return TQIFParser::ParseStrings(
        lines, "/tmp/bench.qif", [](int, int) { return true; },
        [&](std::unique_ptr<TParsedTransaction> t) { items.push_back(std::move(t)); },
        [&](std::unique_ptr<TParsedCategory> c) { categories.push_back(std::move(c)); },
        [&](std::unique_ptr<TParsedTransaction> t) { items.push_back(std::move(t)); }, {}, "m/d/y", "");
}

// The first read of a process: the memory for the records is new to it, and
// on some machines the page faults cost more than the reading.
void BM_QifFirstRead(benchmark::State& state)
{
    TDateHelper::ResetForTests(2017);
    const std::size_t records = static_cast<std::size_t>(state.range(0));
    const std::string& text = statement(records);
    const std::vector<std::string_view> lines = SplitLines(text);
    for (auto _ : state) {
        const std::size_t accountsBefore = AccountRegistry().Count();
        std::vector<std::unique_ptr<TParsedTransaction>> items;
        std::vector<std::unique_ptr<TParsedCategory>> categories;
        items.reserve(records);
        readQif(lines, items, categories);
        state.PauseTiming();
        discard(items, accountsBefore);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_QifFirstRead)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The lines are split beforehand, as the workspace hands them over. One
// untimed read first, so that the figures are the reader's work rather than
// the system's first touch of new memory.
void BM_QifParseStrings(benchmark::State& state)
{
    TDateHelper::ResetForTests(2017);
    const std::size_t records = static_cast<std::size_t>(state.range(0));
    const std::string& text = statement(records);
    const std::vector<std::string_view> lines = SplitLines(text);
    {
        const std::size_t accountsBefore = AccountRegistry().Count();
        std::vector<std::unique_ptr<TParsedTransaction>> items;
        std::vector<std::unique_ptr<TParsedCategory>> categories;
        readQif(lines, items, categories);
        discard(items, accountsBefore);
    }
    for (auto _ : state) {
        const std::size_t accountsBefore = AccountRegistry().Count();
        std::vector<std::unique_ptr<TParsedTransaction>> items;
        std::vector<std::unique_ptr<TParsedCategory>> categories;
        items.reserve(records);
        const int n = readQif(lines, items, categories);
        if (n != static_cast<int>(records))
            state.SkipWithError("wrong record count");
        state.PauseTiming();
        discard(items, accountsBefore);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records));
}
BENCHMARK(BM_QifParseStrings)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// From the file's bytes: decoding check, line splitting and reading.
void BM_QifFromBytes(benchmark::State& state)
{
    TDateHelper::ResetForTests(2017);
    const std::size_t records = static_cast<std::size_t>(state.range(0));
    const std::string& text = statement(records);
    {
        const std::size_t accountsBefore = AccountRegistry().Count();
        std::vector<std::unique_ptr<TParsedTransaction>> items;
        std::vector<std::unique_ptr<TParsedCategory>> categories;
        const TextDocument doc = MakeTextDocument(std::string(text));
        readQif(doc.lines, items, categories);
        discard(items, accountsBefore);
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::string bytes = text;
        const std::size_t accountsBefore = AccountRegistry().Count();
        std::vector<std::unique_ptr<TParsedTransaction>> items;
        std::vector<std::unique_ptr<TParsedCategory>> categories;
        items.reserve(records);
        state.ResumeTiming();
        const TextDocument doc = MakeTextDocument(std::move(bytes));
        readQif(doc.lines, items, categories);
        state.PauseTiming();
        discard(items, accountsBefore);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_QifFromBytes)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The floor: finding every line end of the same text.
void BM_QifMemchrFloor(benchmark::State& state)
{
    const std::string& text = statement(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t lines = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            ++lines;
            p = static_cast<const char*>(hit) + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_QifMemchrFloor)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
