#pragma once
// Counting heap allocations: a benchmark that links lumora_bench_support has the global
// operator new and delete replaced by ones that count every allocation, so that it can report
// how many a frame makes once warmed up.

namespace bench {

// Allocations made through operator new since the program started.
long long HeapAllocations();

}  // namespace bench
