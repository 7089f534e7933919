#include "base/large_page_allocator.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace tarvelo {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t roundedUp(std::size_t bytes) {
  return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

}  // namespace

void* allocateLargePages(std::size_t bytes) {
  // Anonymous memory is zero and aligned by the system; the extra page gives room to start on a
  // large-page boundary, which only whole aligned pages can use.
  const std::size_t mapped = roundedUp(bytes) + kLargePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
  // Give back the unaligned head and the unused tail, so that free knows the exact mapping.
  if (aligned > start) munmap(raw, aligned - start);
  const std::size_t tail = start + mapped - (aligned + roundedUp(bytes));
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + roundedUp(bytes)), tail);
  void* p = reinterpret_cast<void*>(aligned);
  madvise(p, roundedUp(bytes), MADV_HUGEPAGE);  // advice only: ordinary pages when refused
  return p;
}

void freeLargePages(void* p, std::size_t bytes) {
  if (p) munmap(p, roundedUp(bytes));
}

}  // namespace tarvelo
