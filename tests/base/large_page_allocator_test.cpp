#include "base/large_page_allocator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace tarvelo {
namespace {

template <class T>
using Array = std::vector<T, LargePageAllocator<T>>;

// Arrays on either side of the threshold hold, copy and grow like ordinary vectors; the large
// ones start on a large-page boundary, which the system needs to back them with large pages.
TEST(LargePageAllocator, SmallAndLargeArraysBehaveAsVectors) {
  for (const size_t n : {size_t{10}, kLargePageThreshold / sizeof(double) + 3}) {
    Array<double> a(n, 1.5);
    std::iota(a.begin(), a.end(), 0.0);
    Array<double> b = a;
    b.resize(2 * n, -1);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin())) << n;
    EXPECT_EQ(b.back(), -1) << n;
    if (n * sizeof(double) >= kLargePageThreshold) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data()) % (std::uintptr_t{2} << 20), 0u);
    }
  }
}

}  // namespace
}  // namespace tarvelo
