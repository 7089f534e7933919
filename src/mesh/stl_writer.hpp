#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/atomic_file.hpp"
#include "base/point3.hpp"
#include "base/text_table.hpp"
#include "mesh/mesh_record.hpp"

namespace tarvelo {

// The numbers of the texts: the title of the error box of each writer, the box of "Sauver STL"
// with no mesh held, the title and filter of its file dialog.
inline constexpr int32_t kWriteMeshStlTitle = 20403;
inline constexpr int32_t kWriteStockStlTitle = 20404;
inline constexpr int32_t kNoMeshToSaveText = 20405;
inline constexpr int32_t kSaveStlDialogTitle = 20406;
inline constexpr int32_t kSaveStlDialogFilter = 20407;

struct StlWriteResult {
  bool ok = false;
  // What went wrong, for the error box (empty on success), and the number of the title of that
  // box.
  std::string error;
  int32_t title = 0;
};

// Writes the mesh as ASCII STL: a "solid " line with the file's full path, seven lines per
// facet, an "endsolid " line; lines end with CR LF and every number is its shortest decimal
// text between a leading space (or its minus sign) and a trailing space. The file is written
// under a temporary name beside it and renamed over it when complete, so a failed write
// leaves the old file as it was.
StlWriteResult WriteMeshStl(const std::filesystem::path& path, const MeshRecord& mesh,
                            StlFormat format = StlFormat::Ascii);

// The pieces of the ASCII STL text, for writers that build facets their own way.
namespace stl_text {
inline constexpr std::string_view kFacetStart = " facet normal  ";
inline constexpr std::string_view kLoopStart = "\r\n    outer loop\r\n";
inline constexpr std::string_view kVertexStart = "        vertex ";
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kFacetEnd = "    endloop\r\n  endfacet\r\n";
// " 2.5 ", "-1 ": a space or the minus sign, the number, a space.
void appendNumber(std::string& out, std::string_view text);
void appendPoint(std::string& out, const Point3& p);
void appendFacet(std::string& out, const Point3& normal, const Point3& a, const Point3& b,
                 const Point3& c);
}  // namespace stl_text

// The pieces of a binary STL file: an 80-byte header, the facet count (uint32), then per facet
// the normal and the three vertices as float32 and a uint16 attribute (0); little endian.
namespace stl_binary {
inline constexpr size_t kHeaderSize = 80;
inline constexpr size_t kRecordSize = 50;
// The header: the file's full path (stlSolidName), cut to 80 bytes and padded with NULs.
std::string header(const std::filesystem::path& path);
void appendFacet(std::string& out, const Point3& normal, const Point3& a, const Point3& b,
                 const Point3& c);
// The count in its four bytes.
std::string countBytes(uint32_t count);
}  // namespace stl_binary

// The full path of the file, on one line.
std::string stlSolidName(const std::filesystem::path& path);

// Opens the file, writes the "solid" line, lets facets(out, spill) add the facets, writes the
// "endsolid" line and puts the file in place.
template <class Facets>
StlWriteResult writeStl(const std::filesystem::path& path, int32_t title, Facets&& facets,
                        FileSync sync = FileSync::ToDisk) {
  StlWriteResult result;
  result.title = title;
  AtomicFileWriter file;
  const std::string name = stlSolidName(path);
  if (!file.open(path, sync)) {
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

// The binary file: the header, a count of 0 put right once facets(add) has called
// add(normal, a, b, c) for every facet (add returns false once a write has failed; facets
// then returns false), records gathered in the writer's buffer. Atomic as writeStl.
template <class Facets>
StlWriteResult writeBinaryStl(const std::filesystem::path& path, int32_t title, Facets&& facets,
                              FileSync sync = FileSync::ToDisk) {
  StlWriteResult result;
  result.title = title;
  AtomicFileWriter file;
  if (!file.open(path, sync)) {
    result.error = file.error();
    return result;
  }
  std::string& out = file.buffer();
  out += stl_binary::header(path);
  out += stl_binary::countBytes(0);
  uint64_t count = 0;
  const auto add = [&](const Point3& n, const Point3& a, const Point3& b, const Point3& c) {
    stl_binary::appendFacet(out, n, a, b, c);
    ++count;
    return file.spill();
  };
  if (!facets(add)) {
    result.error = file.error();
    return result;
  }
  if (count > UINT32_MAX) {
    result.error = path.string() + ": too many facets for a binary STL file";
    return result;
  }
  if (!file.patch(stl_binary::kHeaderSize, stl_binary::countBytes(static_cast<uint32_t>(count))) ||
      !file.commit()) {
    result.error = file.error();
    return result;
  }
  result.ok = true;
  return result;
}

// The status texts of "Sauver STL" and of "Exporter STL" once written (or not).
std::string saveStlStatusText(bool ok, const std::filesystem::path& path,
                              const TextTable& texts = defaultTexts());
std::string exportStlStatusText(bool ok, const std::filesystem::path& path,
                                const TextTable& texts = defaultTexts());

}  // namespace tarvelo
