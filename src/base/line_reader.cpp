#include "base/line_reader.hpp"

#include "base/encoding.hpp"

namespace tarvelo {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

LineReader::LineReader(const std::filesystem::path& path) : buffer_(1 << 16) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return;
  file_ = std::fopen(path.c_str(), "rb");
  const auto size = std::filesystem::file_size(path, ec);
  size_ = ec ? 0 : static_cast<int64_t>(size);
}

LineReader::LineReader(std::istream& in) : stream_(&in), buffer_(1 << 16) {}

LineReader::~LineReader() {
  if (file_) std::fclose(file_);
}

bool LineReader::fill() {
  pos_ = 0;
  end_ = 0;
  if (stream_) {
    if (!*stream_) return false;
    stream_->read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    end_ = static_cast<size_t>(stream_->gcount());
    if (stream_->bad()) failed_ = true;
  } else if (file_) {
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (std::ferror(file_)) failed_ = true;
  }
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

TextLineReader::TextLineReader(const std::filesystem::path& path) : reader_(path) {
  if (!reader_.isOpen()) return;
  LineReader scan(path);
  std::string line;
  while (scan.next(line)) {
    if (!isValidUtf8(line)) {
      windows1252_ = true;
      break;
    }
  }
}

bool TextLineReader::next(std::string& line) {
  if (!reader_.next(bytes_)) {
    line.clear();
    return false;
  }
  std::string_view text = bytes_;
  if (first_ && !windows1252_ && text.starts_with(kBom)) text.remove_prefix(kBom.size());
  first_ = false;
  if (windows1252_) {
    line = cp1252ToUtf8(text);
  } else {
    line.assign(text);
  }
  return true;
}

}  // namespace tarvelo
