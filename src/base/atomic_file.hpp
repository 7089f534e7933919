#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

// Whether a replacement waits until the bytes are on the disk. What the user keeps (situation,
// programs, drawings, exported files) does; a batch run's results, made again by running
// again, may skip it: the replacement stays one step for readers, and the run does not wait for
// the disk (a few milliseconds each time).
enum class FileSync { ToDisk, Skip };

// Replaces the file's content as one step: the bytes go to a temporary file in the same
// folder, are flushed to disk, and the temporary is renamed over the file. On failure
// (folder missing or read-only, disk full, target read-only or a folder) the old file is
// left as it was, the temporary is removed, `error` (when given) says why, and the result
// is false. A symbolic link is followed: the file it points to is replaced. The old file's
// permission bits are kept.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error = nullptr, FileSync sync = FileSync::ToDisk);

// The same replacement for content of any size: the caller appends to buffer() and calls
// spill() now and then, which writes the buffer out once it is large; commit() puts the file
// in place. A writer destroyed without a commit removes its temporary. After a false result
// error() says why.
class AtomicFileWriter {
 public:
  // The buffer grows as the caller appends: a small file costs a small one.
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool open(const std::filesystem::path& path, FileSync sync = FileSync::ToDisk);
  std::string& buffer() { return buffer_; }
  bool spill() { return buffer_.size() < kBufferSize || flush(); }
  // Replaces bytes already given (written out or still in the buffer) at offset from the
  // file's start: a count known only at the end goes into a header written first.
  bool patch(uint64_t offset, std::string_view bytes);
  bool commit();
  const std::string& error() const { return error_; }

 private:
  static constexpr size_t kBufferSize = size_t{1} << 20;

  bool flush();
  bool fail(const std::filesystem::path& path, const char* what, int err);
  bool failAndAbandon(const char* what);
  void abandon();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  uint64_t flushed_ = 0;  // bytes written to fd_
  bool hadOld_ = false;
  FileSync sync_ = FileSync::ToDisk;
  unsigned oldMode_ = 0;
  std::string buffer_;
  std::string error_;
};

// The whole content of a regular file; nullopt when it cannot be read or is a folder.
std::optional<std::string> readFileBytes(const std::filesystem::path& path);

}  // namespace tarvelo
