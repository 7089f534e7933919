#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace tarvelo {

// Reads a text file line by line in constant memory (beyond the longest line), taking
// CR LF, LF and CR alike as line ends; the lines are the file's bytes. A file that shrinks or
// vanishes while it is read simply ends.
class LineReader {
 public:
  explicit LineReader(const std::filesystem::path& path);
  // The rest of an open stream; size() is then 0.
  explicit LineReader(std::istream& in);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  // The next line without its line end; false when the file has no more lines.
  bool next(std::string& line);
  int64_t bytesRead() const { return consumed_; }
  // Size of the file when it was opened (0 when unknown, as for a pipe).
  int64_t size() const { return size_; }
  // A read failed (rather than the file ending).
  bool failed() const { return failed_; }

 private:
  bool fill();

  std::FILE* file_ = nullptr;
  std::istream* stream_ = nullptr;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  int64_t consumed_ = 0;
  int64_t size_ = 0;
  bool skipLf_ = false;  // the previous line ended with CR: a following LF belongs to it
  bool failed_ = false;
};

// The lines of a program file as text, decoded as a whole file is decoded for the editor
// (decodeFileText): a file of valid UTF-8 is kept (its BOM removed), any other reads as
// Windows-1252. The file is scanned once on opening to tell which, so that the texts and
// character positions of a run match the editor's.
class TextLineReader {
 public:
  explicit TextLineReader(const std::filesystem::path& path);

  bool isOpen() const { return reader_.isOpen(); }
  bool next(std::string& line);
  int64_t bytesRead() const { return reader_.bytesRead(); }
  int64_t size() const { return reader_.size(); }

 private:
  LineReader reader_;
  std::string bytes_;  // a Windows-1252 line before decoding
  bool windows1252_ = false;
  bool first_ = true;
};

}  // namespace tarvelo
