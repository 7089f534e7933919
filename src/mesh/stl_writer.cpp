#include "mesh/stl_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>

#include "base/text.hpp"
#include "mesh/zmap_mesh.hpp"

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

// Writes a file of any size through a buffer into a temporary file beside the target, and
// renames it over the target once everything is on disk.
class ReplacingFile {
 public:
  ReplacingFile() { buffer_.reserve(kBufferSize + 1024); }
  ~ReplacingFile() { abandon(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool open(const fs::path& path) {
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
      if (::access(target_.c_str(), W_OK) != 0) return fail(target_, "not writable", errno);
      oldMode_ = old.st_mode & 07777;
    }
    const std::string stem = target_.filename().string().substr(0, 100);
    std::random_device random;
    for (int attempt = 0; attempt < 32; ++attempt) {
      temp_ = target_.parent_path() /
              ("." + stem + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(random()));
      fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) return fail(target_, "cannot create a temporary file", errno);
    return true;
  }

  std::string& buffer() { return buffer_; }

  // Sends the buffer to the file once it is full.
  bool spill() { return buffer_.size() < kBufferSize || flush(); }

  bool commit() {
    if (!flush()) return false;
    if (hadOld_) ::fchmod(fd_, oldMode_);  // best effort: we may not own the file
    if (::fsync(fd_) != 0) return failAndAbandon("cannot flush");
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return failAndAbandon("cannot close");
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return failAndAbandon("cannot replace");
    temp_.clear();
    const fs::path folder = target_.parent_path();
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);  // makes the rename durable; best effort
      ::close(dir);
    }
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  static constexpr size_t kBufferSize = size_t{1} << 20;

  bool flush() {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
      const ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return failAndAbandon("cannot write");
      }
      rest.remove_prefix(static_cast<size_t>(n));
    }
    buffer_.clear();
    return true;
  }

  bool fail(const fs::path& path, const char* what, int err) {
    error_ = path.string() + ": " + what + ": " + std::strerror(err);
    return false;
  }

  bool failAndAbandon(const char* what) {
    const int err = errno;
    abandon();
    return fail(target_, what, err);
  }

  void abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
  }

  fs::path target_;
  fs::path temp_;
  int fd_ = -1;
  bool hadOld_ = false;
  mode_t oldMode_ = 0;
  std::string buffer_;
  std::string error_;
};

// " 2.5 ", "-1 ": a space or the minus sign, the number, a space.
void appendNumber(std::string& out, double value) {
  const std::string text = numberText(value);
  if (text.front() != '-') out.push_back(' ');
  out += text;
  out.push_back(' ');
}

void appendPoint(std::string& out, const Point3& p) {
  appendNumber(out, p.x);
  appendNumber(out, p.y);
  appendNumber(out, p.z);
}

void appendFacet(std::string& out, const Point3& normal, const Point3& a, const Point3& b,
                 const Point3& c) {
  out += " facet normal  ";
  appendPoint(out, normal);
  out += "\r\n    outer loop\r\n";
  for (const Point3* v : {&a, &b, &c}) {
    out += "        vertex ";
    appendPoint(out, *v);
    out += "\r\n";
  }
  out += "    endloop\r\n  endfacet\r\n";
}

// The full path of the file, on one line.
std::string solidName(const fs::path& path) {
  std::error_code ec;
  const fs::path full = fs::absolute(path, ec);
  std::string text = (ec ? path : full).string();
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

// Opens the file, writes the "solid" line, lets facets(out, spill) add the facets, writes the
// "endsolid" line and puts the file in place.
template <class Facets>
StlWriteResult writeStl(const fs::path& path, const char* title, Facets&& facets) {
  StlWriteResult result;
  result.title = title;
  ReplacingFile file;
  const std::string name = solidName(path);
  if (!file.open(path)) {
    result.error = file.error();
    return result;
  }
  std::string& out = file.buffer();
  out += "solid " + name + "\r\n";
  if (!facets(out, [&file] { return file.spill(); })) {
    result.error = file.error();
    return result;
  }
  out += "endsolid " + name + "\r\n";
  if (!file.commit()) {
    result.error = file.error();
    return result;
  }
  result.ok = true;
  result.title.clear();
  return result;
}

}  // namespace

StlWriteResult WriteMeshStl(const fs::path& path, const MeshRecord& mesh) {
  return writeStl(path, kWriteMeshStlTitle, [&](std::string& out, auto&& spill) {
    const size_t count = std::min(mesh.normals.size(), mesh.vertices.size() / 3);
    for (size_t k = 0; k < count; ++k) {
      appendFacet(out, mesh.normals[k], mesh.vertices[3 * k], mesh.vertices[3 * k + 1],
                  mesh.vertices[3 * k + 2]);
      if (!spill()) return false;
    }
    return true;
  });
}

StlWriteResult WriteStockStl(const fs::path& path, const StockGrid& grid) {
  return writeStl(path, kWriteStockStlTitle, [&](std::string& out, auto&& spill) {
    bool ok = true;
    forEachTopSurfaceFacet(grid, [&](const Point3& a, const Point3& b, const Point3& c) {
      if (!ok) return;
      appendFacet(out, upwardFacetNormal(a, b, c), a, b, c);
      ok = spill();
    });
    return ok;
  });
}

std::string saveStlStatusText(bool ok, const fs::path& path) {
  return (ok ? "Fin Ecriture fichier STL :" : "Erreur Ecriture fichier STL :") + path.string();
}

std::string exportStlStatusText(bool ok, const fs::path& path) {
  return (ok ? "Fin Ecriture Fichier STL :" : "Erreur Ecriture Fichier STL :") + path.string();
}

}  // namespace tarvelo
