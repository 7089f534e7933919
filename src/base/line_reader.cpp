#include "base/line_reader.hpp"

namespace tarvelo {

LineReader::LineReader(const std::filesystem::path& path) : buffer_(1 << 16) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return;
  file_ = std::fopen(path.c_str(), "rb");
  const auto size = std::filesystem::file_size(path, ec);
  size_ = ec ? 0 : static_cast<int64_t>(size);
}

LineReader::~LineReader() {
  if (file_) std::fclose(file_);
}

bool LineReader::fill() {
  if (!file_) return false;
  pos_ = 0;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  return end_ > 0;
}

bool LineReader::next(std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    if (pos_ == end_ && !fill()) return any;
    if (skipLf_) {
      skipLf_ = false;
      if (buffer_[pos_] == '\n') {
        ++pos_;
        ++consumed_;
        continue;
      }
    }
    any = true;
    const size_t start = pos_;
    while (pos_ < end_ && buffer_[pos_] != '\n' && buffer_[pos_] != '\r')
      ++pos_;
    line.append(buffer_.data() + start, pos_ - start);
    consumed_ += static_cast<int64_t>(pos_ - start);
    if (pos_ < end_) {
      skipLf_ = buffer_[pos_] == '\r';
      ++pos_;
      ++consumed_;
      return true;
    }
  }
}

}  // namespace tarvelo
