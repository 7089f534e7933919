#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace tarvelo {

// Places arrays of a large page (2 MB) or more on the system's large pages where it offers
// them, so a stock of millions of nodes is mapped with a few hundred page faults instead of
// tens of thousands (each costs microseconds under a hypervisor), and its rows stay within
// reach of the translation cache. Smaller arrays, and systems without large pages, get
// ordinary memory.
//
// Elements made without a value are left as the memory holds them (no write): an array of a
// large page or more then reads as zero, since fresh anonymous pages are zero, and its pages
// cost nothing until first written, so the threads that fill it share the page faults.
void* allocateLargePages(std::size_t bytes);
void freeLargePages(void* p, std::size_t bytes);
inline constexpr std::size_t kLargePageThreshold = std::size_t{2} << 20;

template <class T>
struct LargePageAllocator {
  using value_type = T;

  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargePageThreshold) return std::allocator<T>().allocate(n);
    return static_cast<T*>(allocateLargePages(bytes));
  }
  void deallocate(T* p, std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargePageThreshold) {
      std::allocator<T>().deallocate(p, n);
    } else {
      freeLargePages(p, bytes);
    }
  }
  // No write for an element made without a value; see above.
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(p)) U;
    } else {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  }
  // Whether an array of n elements from allocate() reads as zero before any write.
  static bool zeroOnAllocation(std::size_t n) { return n * sizeof(T) >= kLargePageThreshold; }
  template <class U>
  bool operator==(const LargePageAllocator<U>&) const {
    return true;
  }
};

}  // namespace tarvelo
