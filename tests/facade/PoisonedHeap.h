// The facade tests' operator new and delete: freed blocks are overwritten, live blocks counted.
#pragma once

#include <cstddef>

// Blocks from operator new not yet deleted, in the whole test program. A freed block is filled
// with 0xDD before it goes back to the heap, so a virtual call on a deleted object jumps
// through a pointer that cannot be mapped and ends the program where the fault is.
std::size_t LiveHeapBlocks();
