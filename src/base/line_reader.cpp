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

namespace {

// Whether the file holds a byte outside ASCII; most programs do not, and need no decoding.
bool hasNonAscii(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<unsigned char> buffer(1 << 16);
  bool found = false;
  for (size_t n; !found && (n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
    unsigned char any = 0;
    for (size_t i = 0; i < n; ++i)
      any |= buffer[i];
    found = (any & 0x80) != 0;
  }
  std::fclose(file);
  return found;
}

}  // namespace

TextLineReader::TextLineReader(const std::filesystem::path& path) : reader_(path) {
  if (!reader_.isOpen() || !hasNonAscii(path)) return;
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
  if (!windows1252_) {
    if (!reader_.next(line)) return false;
    if (first_ && std::string_view(line).starts_with(kBom)) line.erase(0, kBom.size());
    first_ = false;
    return true;
  }
  if (!reader_.next(bytes_)) {
    line.clear();
    return false;
  }
  line = cp1252ToUtf8(bytes_);
  return true;
}

}  // namespace tarvelo
