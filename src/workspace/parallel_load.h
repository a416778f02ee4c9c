// Loading a batch of statement files with their readers on worker threads.
//
// The files are read and parsed at the same time, several at once, and their
// records are appended to the workspace in the order of the batch, so the rows,
// row numbers, balances, load histories and outcomes are those of calling
// ShowFile on each file in turn.
//
// Threads: call it on the thread that owns the workspace, with no view bound
// (the command line). The files are read on workers (an OrderedPipeline) and
// appended to the workspace by the calling thread, one at a time and in the
// batch order, as each is read; while it waits for the next one it shows the
// progress window. The workers run the readers,
// which create accounts of their own (the account registry locks its list),
// read the locale facts and the date recogniser (made ready first, see
// TDateHelper::PrepareForThreads; nothing may change them during the call) and
// use the security registry only in batch order (registry_turns.h). With no
// worker to be had, the calling thread reads the files itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "readers/reader_threads.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

struct ParallelLoadOptions {
    // Worker threads; 0 takes one per core. With 1 the files are still read on
    // a worker, one after the other.
    unsigned threads = 0;
    // Whether one large file may be read on two threads (each reader still
    // splits only while a core is free, unless this forces it).
    StatementSplitting splitting{};
    // Told the outcome of each file, in batch order, as ShowFile would return
    // it (a CannotOpen file has had its message shown already). It is called
    // where the file is appended: on a worker, one file at a time.
    std::function<void(const std::string& file, LoadOutcome outcome)> onFile;
    // Where each file is read from, by batch index, when that is not its name
    // (a statement from standard input is read from an unlinked copy, while its
    // name chooses the reader and is what the rows and messages show). Empty:
    // every file is read from its name.
    std::vector<std::string> paths;
};

// Loads the files into presenter as one ShowFile per file, in order, would.
// DateFormatIndex as for ShowFile. Progress goes to TfmImportLoading from the
// calling thread while the workers read; a Stop there stops every file still
// being read. A reader's error is thrown again once the files before it are
// appended; the files after it are dropped.
void LoadFilesInParallel(TParsedFilePresenter& presenter, const std::vector<std::string>& files, int DateFormatIndex,
    const ParallelLoadOptions& options = {});

} // namespace ledgerlift
