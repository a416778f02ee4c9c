// Throughput of the amount recogniser on the shapes banks write.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/amount_helper.h"

namespace {
const std::vector<std::string> kAmounts = {
    "-12.34", "1234.56", "1,234.56", "$1,234.56", "(12.34)", "12.34 DR", "1.234,56", "-0.01", "100", "US$ 99.99"};

// Takes the shapes in turn, so the figure is an average over them. The results are only kept from
// being optimised away, not compared with expected amounts.
void BM_StrToAmount(benchmark::State& state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ledgerlift::StrToAmount(kAmounts[i]));
        // Wraps from the last shape back to the first.
        i = (i + 1) % kAmounts.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrToAmount);
} // namespace

BENCHMARK_MAIN();
