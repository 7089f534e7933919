#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvelo {

// Reads a text file line by line in constant memory (beyond the longest line), taking
// CR LF, LF and CR alike as line ends. A file that shrinks or vanishes while it is read
// simply ends.
class LineReader {
 public:
  explicit LineReader(const std::filesystem::path& path);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  // The next line without its line end; false when the file has no more lines.
  bool next(std::string& line);
  int64_t bytesRead() const { return consumed_; }
  // Size of the file when it was opened (0 when unknown, as for a pipe).
  int64_t size() const { return size_; }

 private:
  bool fill();

  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  int64_t consumed_ = 0;
  int64_t size_ = 0;
  bool skipLf_ = false;  // the previous line ended with CR: a following LF belongs to it
};

}  // namespace tarvelo
