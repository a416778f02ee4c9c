// Cost of writing one cell with a compiled number or date pattern: the table and
// every writer format each amount and date of a statement this way.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/format_patterns.h"
#include "platform/date_value.h"

namespace {

// Fixed values with varied digits, so runs are comparable. Every third is negative: i = 1 gives
// 79.19, i = 3 gives -237.57. The remainder makes large products wrap: 127 * 7919 = 1005713
// becomes 5710, so 57.10. No magnitude exceeds 10000.02.
std::vector<double> amounts()
{
    std::vector<double> v;
    for (int i = 0; i < 1024; ++i)
        v.push_back((i % 3 == 0 ? -1 : 1) * (i * 7919 % 1000003) / 100.0);
    return v;
}

// The pattern is compiled once outside the loop, and clearing the string normally keeps its
// capacity, so the figure is mostly formatting rather than compiling or allocating.
void BM_NumberPattern(benchmark::State& state, const char* pattern)
{
    const auto compiled = ledgerlift::NumberPattern::Compile(pattern);
    const ledgerlift::NumberSeparators separators{".", ","};
    const auto values = amounts();
    std::string out;
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        compiled.AppendTo(out, values[i], separators);
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) % values.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_NumberPattern, money, "0.00;-0.00");
BENCHMARK_CAPTURE(BM_NumberPattern, grouped, ",0.00;-,0.00");
BENCHMARK_CAPTURE(BM_NumberPattern, shares, ",#.0000;(,#.0000)");

// Uses the pattern of the "grouped" run above, but takes the result from Format instead of
// appending to a reused string; the gap between the two is the price of that convenience.
void BM_NumberPatternFormat(benchmark::State& state)
{
    const auto compiled = ledgerlift::NumberPattern::Compile(",0.00;-,0.00");
    const auto values = amounts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(compiled.Format(values[i]));
        i = (i + 1) % values.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberPatternFormat);

void BM_DatePattern(benchmark::State& state, const char* pattern)
{
    const auto compiled = ledgerlift::DatePattern::Compile(pattern);
    const ledgerlift::DateSeparators separators{"/", ":"};
    std::vector<double> dates;
    // The step of 3.7 varies the fraction as well as the whole part: i = 10 adds 37, i = 1023 adds
    // 3785.1.
    for (int i = 0; i < 1024; ++i)
        dates.push_back(ledgerlift::EncodeDate(2017, 1, 1) + i * 3.7);
    std::string out;
    std::size_t i = 0;
    for (auto _ : state) {
        out.clear();
        compiled.AppendTo(out, dates[i], separators);
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) % dates.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_DatePattern, iso, "yyyy-mm-dd");
BENCHMARK_CAPTURE(BM_DatePattern, mint, "m/dd/yyyy");

// The one benchmark here that compiles inside the loop, showing what the others save by compiling
// beforehand.
void BM_CompileNumberPattern(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ledgerlift::NumberPattern::Compile(",0.00;-,0.00"));
}
BENCHMARK(BM_CompileNumberPattern);

} // namespace

BENCHMARK_MAIN();
