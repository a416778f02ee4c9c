// Date recognition on the shapes statement files write.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/date_helper.h"
#include "platform/locale_facts.h"

namespace {

using namespace ledgerlift;

// QIF "D" values with their spaces removed, and the shapes of other exports.
const std::vector<std::string> kNumeric = {
    "12/31/2017", "1/5'17", "12/31'2017", "2017-12-31", "31.12.2017", "1/5/17", "20171231", "12-31-2017"};
// The texts mix month names, a weekday, a time of day, a non-ASCII letter and a range of two
// dates.
const std::vector<std::string> kWithWords = {"Dec 31, 2017", "31DEC2017", "31-Dec-2017", "5 f\u00e9vrier 2017",
    "01/05/2017 10:30 AM", "Mon 12/31/2017", "August 1, 2017", "DEC 05 - DEC 31"};

// Cycles through the texts, one conversion for each iteration, so the time reported is an average
// over the shapes in the list.
void run(benchmark::State& state, const std::vector<std::string>& texts)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    // Locale and helper state are set before the loop, so their cost stays out of the timing and
    // each benchmark starts from the same state.
    TDateHelper::ResetForTests(2017);
    std::size_t i = 0;
    std::size_t recognised = 0;
    for (auto _ : state) {
        DateValue d = 0;
        recognised += TDateHelper::ConvertDate(texts[i], d, "m/d/y") ? 1 : 0;
        benchmark::DoNotOptimize(d);
        i = (i + 1) % texts.size();
    }
    // Each iteration adds 1 or 0, so the two counts agree only if every text tried was recognised;
    // one miss marks the run as failed.
    if (recognised != static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("a date was not recognised");
    state.SetItemsProcessed(state.iterations());
}

void BM_ConvertDateNumeric(benchmark::State& state)
{
    run(state, kNumeric);
}
BENCHMARK(BM_ConvertDateNumeric);

void BM_ConvertDateWithWords(benchmark::State& state)
{
    run(state, kWithWords);
}
BENCHMARK(BM_ConvertDateWithWords);

void BM_ConvertDateMix(benchmark::State& state)
{
    std::vector<std::string> mix = kNumeric;
    mix.insert(mix.end(), kWithWords.begin(), kWithWords.end());
    run(state, mix);
}
BENCHMARK(BM_ConvertDateMix);

} // namespace

BENCHMARK_MAIN();
