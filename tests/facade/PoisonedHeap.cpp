// Replaces the program's operator new and delete: each block carries its size, so that delete
// can fill it before freeing it, and a count of blocks not yet deleted.
#include "tests/facade/PoisonedHeap.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr unsigned char kFreed = 0xDD;
// Keeps the block behind the size as aligned as malloc's own.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// The tests run on one thread; the count needs no lock.
std::size_t liveBlocks = 0;

void* Allocate(std::size_t size) noexcept {
  auto* raw = static_cast<unsigned char*>(std::malloc(kHeader + size));
  if (!raw) return nullptr;
  std::memcpy(raw, &size, sizeof size);
  ++liveBlocks;
  return raw + kHeader;
}

void Free(void* block) noexcept {
  if (!block) return;
  unsigned char* raw = static_cast<unsigned char*>(block) - kHeader;
  std::size_t size;
  std::memcpy(&size, raw, sizeof size);
  std::memset(block, kFreed, size);
  --liveBlocks;
  std::free(raw);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}

}  // namespace

std::size_t LiveHeapBlocks() { return liveBlocks; }

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }
