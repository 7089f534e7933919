#include "iso/block_table.hpp"

#include <limits>

namespace tarvelo {

void BlockTable::store(int32_t n, std::string text) {
  // A negative number sizes no table.
  if (n < 0) return;
  blocks_.erase(blocks_.upper_bound(n), blocks_.end());
  blocks_[n] = std::move(text);
}

const std::string& BlockTable::at(int64_t n) const {
  static const std::string kEmpty;
  if (n < 0 || n > std::numeric_limits<int32_t>::max()) return kEmpty;
  auto it = blocks_.find(static_cast<int32_t>(n));
  return it == blocks_.end() ? kEmpty : it->second;
}

int64_t BlockTable::nextFrom(int64_t n) const {
  if (n > std::numeric_limits<int32_t>::max()) return -1;
  if (n < 0) n = 0;
  auto it = blocks_.lower_bound(static_cast<int32_t>(n));
  return it == blocks_.end() ? -1 : it->first;
}

}  // namespace tarvelo
