#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tarvelo {

// The program's blocks by N number (TableBlocsN). Storing an N drops every entry above it,
// as a table resized to 0..N would; only the numbers met take memory, so N99999999 costs
// one entry.
class BlockTable {
 public:
  void store(int32_t n, std::string text);
  // "" for a number without a block.
  const std::string& at(int64_t n) const;
  // The smallest number >= n that holds a block, or -1 when none.
  int64_t nextFrom(int64_t n) const;
  void clear() { blocks_.clear(); }
  size_t size() const { return blocks_.size(); }

 private:
  std::map<int32_t, std::string> blocks_;
};

}  // namespace tarvelo
