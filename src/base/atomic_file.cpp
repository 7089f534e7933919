#include "base/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

// Opens a new temporary file beside `target`, named after it so that a leftover is easy to
// recognise; the name is cut so that it stays a legal file name even for long targets.
int createTemporary(const fs::path& target, fs::path& tempPath) {
  std::string stem = target.filename().string().substr(0, 100);
  std::random_device random;
  for (int attempt = 0; attempt < 32; ++attempt) {
    tempPath = target.parent_path() /
               ("." + stem + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    // 0666 lets the umask decide the mode of a new file, as for any file the user creates.
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter() {
  abandon();
}

bool AtomicFileWriter::open(const fs::path& path, FileSync sync) {
  sync_ = sync;
  if (path.empty() || !path.has_filename()) return fail(path, "no file name", ENOENT);
  target_ = path;
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    fs::path resolved = fs::canonical(path, ec);
    if (!ec) target_ = resolved;
  }
  struct stat old {};
  hadOld_ = ::stat(target_.c_str(), &old) == 0;
  if (hadOld_) {
    if (S_ISDIR(old.st_mode)) return fail(target_, "cannot replace", EISDIR);
    // The rename would replace a read-only file; the user made it read-only to protect it.
    if (::access(target_.c_str(), W_OK) != 0) return fail(target_, "not writable", errno);
    oldMode_ = old.st_mode & 07777;
  }
  fd_ = createTemporary(target_, temp_);
  if (fd_ < 0) {
    const int err = errno;
    temp_.clear();
    return fail(target_, "cannot create a temporary file", err);
  }
  return true;
}

bool AtomicFileWriter::commit() {
  if (!flush()) return false;
  if (hadOld_) ::fchmod(fd_, static_cast<mode_t>(oldMode_));  // best effort: we may not own it
  if (sync_ == FileSync::ToDisk && ::fsync(fd_) != 0) return failAndAbandon("cannot flush");
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return failAndAbandon("cannot close");
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return failAndAbandon("cannot replace");
  temp_.clear();
  if (sync_ == FileSync::Skip) return true;
  const fs::path folder = target_.parent_path();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);  // the rename itself is durable only once the folder is synced; best effort
    ::close(dir);
  }
  return true;
}

bool AtomicFileWriter::flush() {
  std::string_view rest = buffer_;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd_, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return failAndAbandon("cannot write");
    }
    rest.remove_prefix(static_cast<size_t>(n));
    flushed_ += static_cast<uint64_t>(n);
  }
  buffer_.clear();
  return true;
}

bool AtomicFileWriter::patch(uint64_t offset, std::string_view bytes) {
  if (fd_ < 0) return false;
  if (offset + bytes.size() > flushed_ + buffer_.size())
    return fail(target_, "cannot patch", EINVAL);
  // The part already on disk, then the part still in the buffer.
  while (offset < flushed_ && !bytes.empty()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes.size(), flushed_ - offset));
    const ssize_t put = ::pwrite(fd_, bytes.data(), n, static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      return failAndAbandon("cannot write");
    }
    offset += static_cast<uint64_t>(put);
    bytes.remove_prefix(static_cast<size_t>(put));
  }
  if (!bytes.empty()) std::memcpy(buffer_.data() + (offset - flushed_), bytes.data(), bytes.size());
  return true;
}

bool AtomicFileWriter::fail(const fs::path& path, const char* what, int err) {
  error_ = path.string() + ": " + what + ": " + std::strerror(err);
  return false;
}

bool AtomicFileWriter::failAndAbandon(const char* what) {
  const int err = errno;
  abandon();
  return fail(target_, what, err);
}

void AtomicFileWriter::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool writeFileAtomically(const fs::path& path, std::string_view bytes, std::string* error,
                         FileSync sync) {
  AtomicFileWriter file;
  bool ok = file.open(path, sync);
  if (ok) {
    file.buffer().assign(bytes);
    ok = file.commit();
  }
  if (!ok && error) *error = file.error();
  return ok;
}

std::optional<std::string> readFileBytes(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace tarvelo
