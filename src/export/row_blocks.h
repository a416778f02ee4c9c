// Formatting the lines of many rows on a few threads: the rows are cut into
// blocks, each block's text is made on any thread, and the texts reach the
// consumer on the calling thread in row order, so the bytes written never
// depend on the threads. The CSV and JSON lines writers share it.
//
// Threads: call on the thread that owns the workspace. format(begin, end,
// text) runs on the workers and the calling thread at once, for different
// blocks; it may only read the rows, their records, the patterns and the
// locale facts, none of which may change meanwhile. consume runs on the
// calling thread only. What either throws comes out of FormatRowsInOrder.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "export/csv_writer.h"
#include "platform/ordered_pipeline.h"

namespace ledgerlift {

template <typename Format, typename Consume>
void FormatRowsInOrder(std::size_t rowCount, const FormattingThreads& formatting, std::size_t usualLineBytes,
    Format format, Consume consume)
{
    const unsigned threads = formatting.threads ? formatting.threads : ThreadsPerCore();
    // Blocks small enough that a few thousand rows are still shared out; small
    // blocks also touch less fresh memory, whose first touch is dear.
    const std::size_t blockRows = std::max<std::size_t>(
        1, std::min(formatting.rowsPerBlock, std::max<std::size_t>(256, rowCount / (32 * std::size_t{threads}))));
    const std::size_t blocks = (rowCount + blockRows - 1) / blockRows;
    using Range = std::pair<std::size_t, std::size_t>;
    OrderedPipelineOptions options;
    options.workers = blocks > 1 && threads > 1 ? threads - 1 : 0;
    options.window = options.workers > 0 ? 2 * static_cast<std::size_t>(threads) + 2 : 1;
    OrderedPipeline<Range, std::string> pipeline(
        [&](Range& range, std::string& text) {
            text.clear();
            format(range.first, range.second, text);
        },
        [&](Range&, std::string& text) { consume(text); }, options, {},
        // Each text has room from the start for a block of lines of the usual
        // length, so that no thread grows it step by step into fresh memory.
        [&](Range&, std::string& text) { text.reserve(blockRows * usualLineBytes); });
    for (std::size_t begin = 0; begin < rowCount; begin += blockRows)
        pipeline.Submit(Range{begin, std::min(rowCount, begin + blockRows)});
    pipeline.Finish();
}

} // namespace ledgerlift
