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
void appendNumber(std::string& out, std::string_view text) {
  if (text.front() != '-') out.push_back(' ');
  out += text;
  out.push_back(' ');
}

void appendPoint(std::string& out, const Point3& p) {
  appendNumber(out, numberText(p.x));
  appendNumber(out, numberText(p.y));
  appendNumber(out, numberText(p.z));
}

constexpr std::string_view kFacetStart = " facet normal  ";
constexpr std::string_view kLoopStart = "\r\n    outer loop\r\n";
constexpr std::string_view kVertexStart = "        vertex ";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kFacetEnd = "    endloop\r\n  endfacet\r\n";

void appendFacet(std::string& out, const Point3& normal, const Point3& a, const Point3& b,
                 const Point3& c) {
  out += kFacetStart;
  appendPoint(out, normal);
  out += kLoopStart;
  for (const Point3* v : {&a, &b, &c}) {
    out += kVertexStart;
    appendPoint(out, *v);
    out += kLineEnd;
  }
  out += kFacetEnd;
}

// The texts of the numbers of the stock's facets. A node belongs to up to six facets and a
// coordinate to a whole column or row of them; each text is made once for the square being
// written and the one before it, which share most of their nodes. Consecutive facets of a
// level area share their normal.
class StockFacetTexts {
 public:
  std::string_view x(const TopVertex& v) { return lookup(xs_[v.i & 1], v.i, 0, v.point.x); }
  std::string_view y(const TopVertex& v) { return lookup(ys_[v.j & 1], v.j, 0, v.point.y); }
  std::string_view z(const TopVertex& v) {
    return lookup(zs_[(v.i & 1) * 2 + (v.j & 1)], v.i, v.j, v.point.z);
  }

  const std::string& normal(const Point3& n) {
    if (!haveNormal_ || !(n == lastNormal_)) {
      normalText_.clear();
      appendPoint(normalText_, n);
      lastNormal_ = n;
      haveNormal_ = true;
    }
    return normalText_;
  }

 private:
  struct Slot {
    int32_t a = -1;
    int32_t b = -1;
    std::string text;
  };

  static std::string_view lookup(Slot& slot, int32_t a, int32_t b, double value) {
    if (slot.a != a || slot.b != b) {
      slot.a = a;
      slot.b = b;
      slot.text = numberText(value);
    }
    return slot.text;
  }

  Slot xs_[2];
  Slot ys_[2];
  Slot zs_[4];
  Point3 lastNormal_;
  bool haveNormal_ = false;
  std::string normalText_;
};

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
    StockFacetTexts texts;
    bool ok = true;
    forEachTopSurfaceFacet(grid, [&](const TopVertex& a, const TopVertex& b, const TopVertex& c) {
      if (!ok) return;
      out += kFacetStart;
      out += texts.normal(upwardFacetNormal(a.point, b.point, c.point));
      out += kLoopStart;
      for (const TopVertex* v : {&a, &b, &c}) {
        out += kVertexStart;
        appendNumber(out, texts.x(*v));
        appendNumber(out, texts.y(*v));
        appendNumber(out, texts.z(*v));
        out += kLineEnd;
      }
      out += kFacetEnd;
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
