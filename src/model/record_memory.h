// Memory for the records of a large load.
//
// A million-transaction statement makes millions of small allocations (the
// records, their texts, the rows); faulting their pages in one 4 KB page at a
// time costs as much as reading the statement. PrepareRecordMemory makes the
// allocator's heap ready for that: it grows it at once and asks the system for
// large pages on it, so the records of the load land on 2 MB pages that are
// faulted in a few hundred times instead of a hundred thousand. It also keeps
// every thread's allocations in that one heap (worker threads would otherwise
// get heaps of their own, grown in small steps) and keeps freed memory for
// the process instead of returning it.
//
// Threads: call it on one thread before the threads of a load start. It is
// meant for a process that loads once and ends (the command line); the memory
// stays with the process.
#pragma once

#include <cstddef>

namespace ledgerlift {

// Prepares at least bytes of heap (rounded up; only the one heap and its large
// steps for less than 32 MB or once that much is prepared already).
void PrepareRecordMemory(std::size_t bytes);

} // namespace ledgerlift
