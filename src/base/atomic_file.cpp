#include "base/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

bool fail(std::string* error, const fs::path& path, const char* what, int err) {
  if (error) *error = path.string() + ": " + what + ": " + std::strerror(err);
  return false;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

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

void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the rename itself is durable only once the folder is synced; best effort
  ::close(fd);
}

}  // namespace

bool writeFileAtomically(const fs::path& path, std::string_view bytes, std::string* error) {
  fs::path target = path;
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    fs::path resolved = fs::canonical(path, ec);
    if (!ec) target = resolved;
  }

  struct stat old {};
  const bool hadOld = ::stat(target.c_str(), &old) == 0;
  if (hadOld) {
    if (S_ISDIR(old.st_mode)) return fail(error, target, "cannot replace", EISDIR);
    // The rename would replace a read-only file; the user made it read-only to protect it.
    if (::access(target.c_str(), W_OK) != 0) return fail(error, target, "not writable", errno);
  }

  fs::path tempPath;
  const int fd = createTemporary(target, tempPath);
  if (fd < 0) return fail(error, target, "cannot create a temporary file", errno);

  const auto abandon = [&](const char* what) {
    const int err = errno;
    ::close(fd);
    ::unlink(tempPath.c_str());
    return fail(error, target, what, err);
  };
  if (!writeAll(fd, bytes)) return abandon("cannot write");
  if (hadOld) ::fchmod(fd, old.st_mode & 07777);  // best effort: we may not own the file
  if (::fsync(fd) != 0) return abandon("cannot flush");
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tempPath.c_str());
    return fail(error, target, "cannot close", err);
  }
  if (::rename(tempPath.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(tempPath.c_str());
    return fail(error, target, "cannot replace", err);
  }
  syncFolder(target.parent_path());
  return true;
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
