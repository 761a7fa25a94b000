// Heap allocations made through operator new in this program, counted by its replaced allocator.
#pragma once

#include <cstdint>

// Every operator new and new[] since the program started, whatever their size.
uint64_t AllocationCount();
