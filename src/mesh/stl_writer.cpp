/*
 * Writes a mesh as STL in either layout. stl_text appends each facet as text lines, with numbers
 * from numberText laid out in columns. stl_binary builds the 80-byte header, the little-endian
 * count and the 50-byte records. WriteMeshStl walks the paired normals and vertex triples and
 * hands each facet to writeBinaryStl's add callback, or appends its text and calls spill; it stops
 * as soon as either returns false.
 */
#include "mesh/stl_writer.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

#include "base/text.hpp"

namespace tarvelo {

namespace fs = std::filesystem;

void stl_text::appendNumber(std::string& out, std::string_view text) {
  // A minus sign takes the place of the leading space, so negative and positive numbers line up: "
  // 1.5 " against "-1.5 ".
  if (text.front() != '-') out.push_back(' ');
  out += text;
  out.push_back(' ');
}

void stl_text::appendPoint(std::string& out, const Point3& p) {
  appendNumber(out, numberText(p.x));
  appendNumber(out, numberText(p.y));
  appendNumber(out, numberText(p.z));
}

void stl_text::appendFacet(std::string& out, const Point3& normal, const Point3& a, const Point3& b,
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

namespace {

void appendFloat(char*& at, double value) {
  // The value is narrowed to float and written least significant byte first.
  const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(value));
  for (int k = 0; k < 4; ++k)
    *at++ = static_cast<char>(bits >> (8 * k));
}

}  // namespace

std::string stl_binary::header(const fs::path& path) {
  // The name is cut to 80 bytes and padded with NULs, so the header is always exactly 80 bytes.
  std::string text = stlSolidName(path).substr(0, kHeaderSize);
  text.resize(kHeaderSize, '\0');
  return text;
}

void stl_binary::appendFacet(std::string& out, const Point3& normal, const Point3& a,
                             const Point3& b, const Point3& c) {
  char record[kRecordSize];
  char* at = record;
  for (const Point3* p : {&normal, &a, &b, &c}) {
    appendFloat(at, p->x);
    appendFloat(at, p->y);
    appendFloat(at, p->z);
  }
  // After four points of 12 bytes, at stands at byte 48, the last two bytes of the record.
  at[0] = at[1] = 0;  // the attribute
  out.append(record, kRecordSize);
}

std::string stl_binary::countBytes(uint32_t count) {
  std::string bytes(4, '\0');
  for (int k = 0; k < 4; ++k)
    bytes[static_cast<size_t>(k)] = static_cast<char>(count >> (8 * k));
  return bytes;
}

std::string stlSolidName(const fs::path& path) {
  std::error_code ec;
  // The absolute path is used when it can be formed, the given path otherwise; line breaks become
  // spaces so the name stays on one line.
  const fs::path full = fs::absolute(path, ec);
  std::string text = (ec ? path : full).string();
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

StlWriteResult WriteMeshStl(const fs::path& path, const MeshRecord& mesh, StlFormat format) {
  // The smaller of the two counts is used, so a facet is never read past the end of vertices.
  const size_t count = std::min(mesh.normals.size(), mesh.vertices.size() / 3);
  if (format == StlFormat::Binary) {
    return writeBinaryStl(path, kWriteMeshStlTitle, [&](auto&& add) {
      for (size_t k = 0; k < count; ++k) {
        if (!add(mesh.normals[k], mesh.vertices[3 * k], mesh.vertices[3 * k + 1],
                 mesh.vertices[3 * k + 2]))
          return false;
      }
      return true;
    });
  }
  return writeStl(path, kWriteMeshStlTitle, [&](std::string& out, auto&& spill) {
    for (size_t k = 0; k < count; ++k) {
      stl_text::appendFacet(out, mesh.normals[k], mesh.vertices[3 * k], mesh.vertices[3 * k + 1],
                            mesh.vertices[3 * k + 2]);
      if (!spill()) return false;
    }
    return true;
  });
}

std::string saveStlStatusText(bool ok, const fs::path& path, const TextTable& texts) {
  return texts.Msg(ok ? 20408 : 20409, {path.string()});
}

std::string exportStlStatusText(bool ok, const fs::path& path, const TextTable& texts) {
  return texts.Msg(ok ? 20410 : 20411, {path.string()});
}

}  // namespace tarvelo
