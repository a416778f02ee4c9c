// Memory for the records of a large load.
//
// A million-transaction statement makes millions of small allocations (the
// records, their texts, the rows); faulting their pages in one 4 KB page at a
// time costs as much as reading the statement. PrepareRecordMemory makes the
// calling thread's heap ready for that: it grows it at once and asks the
// system for large pages on it, so the records of the load land on 2 MB pages
// that are faulted in a few hundred times instead of a hundred thousand. Each
// thread that reads keeps its own heap (one heap shared by two readers would
// make them wait for each other on every allocation), so each reading thread
// prepares its own. Freed memory stays with the process instead of being
// returned.
//
// Threads: any thread may call either function for its own heap. It is meant
// for a process that loads once and ends (the command line); the memory stays
// with the process.
#pragma once

#include <cstddef>

namespace ledgerlift {

// Lets every heap grow in large steps and keep freed memory in the process
// from now on, and prepares at least bytes of the calling thread's heap
// (rounded up; nothing below 32 MB, nor what this thread has prepared already).
void PrepareRecordMemory(std::size_t bytes);

// The same for a thread that reads part of a load, but only in a process
// whose load has called PrepareRecordMemory: elsewhere (a window that loads
// and unloads files) the heap is left to itself. Below 32 MB, where large
// pages would mostly be wasted, the calls of a thread add up instead, and its
// heap is faulted in ahead for them in steps of 256 KB, from where its next
// records go.
void PrepareThreadRecordMemory(std::size_t bytes);

} // namespace ledgerlift
