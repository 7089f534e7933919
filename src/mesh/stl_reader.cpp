/*
 * Reads STL files, text or binary, into the one MeshRecord and computes the box around their
 * vertices; it also scales a mesh. ReadStlFile empties the facets, peeks at up to 596 bytes, and
 * looksBinary chooses readBinary or readAscii. Both readers append through addFacet, feed each
 * vertex to a BoxBuilder, and on failure set a ReadError status and a message from the TextTable
 * in StlReadResult. Facets read before an error are kept. LoadPartMesh adds the name and
 * placement, and scaleMesh and the unit conversions multiply the vertices and the box together.
 */
#include "mesh/stl_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <system_error>

#include "base/line_reader.hpp"
#include "base/text.hpp"

namespace tarvelo {

namespace {

// What stopped a reading, as the error box says it.
constexpr int32_t kReadError = 23400;
constexpr int32_t kPastEnd = 23401;
constexpr int32_t kTooManyFacets = 23402;
constexpr int32_t kHeaderTruncated = 23403;
constexpr int32_t kFacetsTruncated = 23404;
constexpr int32_t kOutOfMemory = 23405;

constexpr size_t kBinaryHeaderSize = 80;
// 84 bytes: the 80-byte header followed by the 4-byte facet count.
constexpr size_t kBinaryPreambleSize = kBinaryHeaderSize + 4;
constexpr size_t kBinaryRecordSize = 50;
// The corners start far outside any real coordinate, so the first vertex replaces both.
constexpr double kBoxStart = 9E+99;

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Keywords are matched whatever their case: exporters write "FACET NORMAL" and "ENDSOLID".
size_t findNoCase(std::string_view text, std::string_view keyword) {
  // Compares with both sides folded to lower case and returns the offset of the first match; only
  // ASCII letters fold.
  const auto it = std::search(text.begin(), text.end(), keyword.begin(), keyword.end(),
                              [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
  return it == text.end() ? std::string_view::npos : static_cast<size_t>(it - text.begin());
}

bool containsNoCase(std::string_view text, std::string_view keyword) {
  return findNoCase(text, keyword) != std::string_view::npos;
}

// "solid name" gives "name"; a line without a space ("endsolid") gives itself.
std::string solidName(std::string_view line) {
  // Tabs become spaces and line breaks are dropped before the split. "solid\tpart 1\r" gives "part
  // 1".
  std::string text;
  text.reserve(line.size());
  for (char c : line) {
    if (c == '\r' || c == '\n') continue;
    text.push_back(c == '\t' ? ' ' : c);
  }
  const std::string_view trimmed = trim(text);
  const size_t space = trimmed.find(' ');
  if (space == std::string_view::npos) return std::string(trimmed);
  return std::string(trimLeft(trimmed.substr(space + 1)));
}

std::string facetsText(const MeshRecord& mesh, const TextTable& texts) {
  return texts.Msg(20402, {std::to_string(mesh.facetCount())});
}

class BoxBuilder {
 public:
  void add(const Point3& p) {
    any_ = true;
    // Written as comparisons so that a NaN coordinate leaves the box alone.
    if (p.x < box_.min.x) box_.min.x = p.x;
    if (p.y < box_.min.y) box_.min.y = p.y;
    if (p.z < box_.min.z) box_.min.z = p.z;
    if (p.x > box_.max.x) box_.max.x = p.x;
    if (p.y > box_.max.y) box_.max.y = p.y;
    if (p.z > box_.max.z) box_.max.z = p.z;
  }

  // A file without vertices gives an empty box at the origin rather than ±9E+99 corners,
  // from which a stock would be sized absurdly.
  MeshBox result() const { return any_ ? box_ : MeshBox{}; }

 private:
  MeshBox box_{{kBoxStart, kBoxStart, kBoxStart}, {-kBoxStart, -kBoxStart, -kBoxStart}};
  bool any_ = false;
};

void readAscii(std::istream& in, MeshRecord& mesh, BoxBuilder& box, StlReadResult& result,
               const TextTable& texts) {
  LineReader lines(in);
  std::string line;
  std::string vertexLine;
  Point3 normal;
  // Separates a stream failure from a file that simply ends in the middle of a facet.
  const auto pastEnd = [&] {
    result.status = StlReadStatus::ReadError;
    result.error = texts.Msg(lines.failed() ? kReadError : kPastEnd);
  };
  while (lines.next(line)) {
    // Every line holding "solid", the closing "endsolid" line included, sets the name, so the last
    // such line decides it.
    if (containsNoCase(line, "solid")) result.name = solidName(line);
    // The line after "facet normal" is read at once and tested for "outer loop" in the same pass
    // of the loop.
    if (containsNoCase(line, "facet normal")) {
      normal = ParseStlNumbers(line).value;
      if (!lines.next(line)) return pastEnd();
    }
    if (containsNoCase(line, "outer loop")) {
      // The three lines after "outer loop" are read as vertices whatever keyword they hold.
      std::array<Point3, 3> corners;
      for (auto& corner : corners) {
        if (!lines.next(vertexLine)) return pastEnd();
        corner = ParseStlNumbers(vertexLine).value;
      }
      // The check comes before the facet is added, so the count never passes kMaxFacets.
      if (mesh.facetCount() == MeshRecord::kMaxFacets) {
        result.status = StlReadStatus::ReadError;
        result.error = texts.Msg(kTooManyFacets);
        return;
      }
      // A loop without its own "facet normal" line gets a zero normal instead of the
      // previous facet's, so that normals and vertex triples always pair up.
      mesh.addFacet(normal, corners[0], corners[1], corners[2]);
      normal = Point3{};
      for (const auto& corner : corners)
        box.add(corner);
    }
  }
  // The end of the input is normal; only a stream failure is an error.
  if (lines.failed()) {
    result.status = StlReadStatus::ReadError;
    result.error = texts.Msg(kReadError);
  }
}

// The bytes are assembled least significant first, so the result does not depend on the host byte
// order.
uint32_t littleEndian32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

Point3 littleEndianPoint(const unsigned char* bytes) {
  // Three 4-byte floats, 12 bytes per point, each widened to double.
  return {std::bit_cast<float>(littleEndian32(bytes)),
          std::bit_cast<float>(littleEndian32(bytes + 4)),
          std::bit_cast<float>(littleEndian32(bytes + 8))};
}

// Text never holds control characters other than line breaks, tabs and form feeds, whereas
// a binary file's count and floats hold NULs within their first bytes; and a binary file's
// size is the header plus its count of 50-byte records. Either test is enough: a file whose
// header starts with "solid" is still recognised, and so is one with bytes after its facets.
bool looksBinary(const std::vector<unsigned char>& start, uint64_t fileSize) {
  // For example, two facets give 84 + 2 × 50 = 184 bytes, and a file of exactly that size with a
  // count of 2 is binary.
  if (start.size() >= kBinaryPreambleSize) {
    const uint64_t count = littleEndian32(start.data() + kBinaryHeaderSize);
    if (fileSize == kBinaryPreambleSize + kBinaryRecordSize * count) return true;
  }
  return std::any_of(start.begin(), start.end(), [](unsigned char c) {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v';
  });
}

std::string headerName(const unsigned char* header) {
  std::string text;
  // The header is read up to its first NUL, at most 80 bytes, with control bytes turned into
  // spaces.
  for (size_t i = 0; i < kBinaryHeaderSize && header[i] != 0; ++i) {
    text.push_back(header[i] < 0x20 ? ' ' : static_cast<char>(header[i]));
  }
  const std::string_view trimmed = trim(text);
  if (findNoCase(trimmed, "solid") == 0) return solidName(trimmed);
  return std::string(trimmed);
}

void readBinary(std::istream& in, uint64_t fileSize, MeshRecord& mesh, BoxBuilder& box,
                StlReadResult& result, const TextTable& texts) {
  result.format = StlFormat::Binary;
  std::array<unsigned char, kBinaryPreambleSize> preamble{};
  // A file shorter than the preamble gives the truncated-header error and no facets.
  if (fileSize < kBinaryPreambleSize ||
      !in.read(reinterpret_cast<char*>(preamble.data()), preamble.size())) {
    result.status = StlReadStatus::ReadError;
    result.error = texts.Msg(kHeaderTruncated);
    return;
  }
  result.name = headerName(preamble.data());
  const uint64_t declared = littleEndian32(preamble.data() + kBinaryHeaderSize);
  // present counts only the whole records after the preamble: a 210-byte file holds (210 − 84) /
  // 50 = 2, and the 26 bytes left over are ignored.
  const uint64_t present = (fileSize - kBinaryPreambleSize) / kBinaryRecordSize;
  // The error is recorded, but the facets that fit are still read and kept.
  uint64_t wanted = std::min(declared, present);
  if (wanted > static_cast<uint64_t>(MeshRecord::kMaxFacets)) {
    wanted = MeshRecord::kMaxFacets;
    result.status = StlReadStatus::ReadError;
    result.error = texts.Msg(kTooManyFacets);
  } else if (present < declared) {
    result.status = StlReadStatus::ReadError;
    result.error = texts.Msg(kFacetsTruncated, {std::to_string(present), std::to_string(declared)});
  }
  // A reserve too large throws bad_alloc, which ReadStlFile turns into the out-of-memory message.
  mesh.normals.reserve(wanted);
  mesh.vertices.reserve(3 * wanted);

  // Records are read 4096 at a time, 204800 bytes per read.
  constexpr size_t kRecordsPerBlock = 4096;
  std::vector<unsigned char> block(kRecordsPerBlock * kBinaryRecordSize);
  uint64_t done = 0;
  while (done < wanted) {
    const size_t records = static_cast<size_t>(std::min<uint64_t>(kRecordsPerBlock, wanted - done));
    if (!in.read(reinterpret_cast<char*>(block.data()),
                 static_cast<std::streamsize>(records * kBinaryRecordSize))) {
      result.status = StlReadStatus::ReadError;
      result.error = texts.Msg(kReadError);
      return;
    }
    for (size_t r = 0; r < records; ++r) {
      const unsigned char* record = block.data() + r * kBinaryRecordSize;
      // Record layout: normal at bytes 0–11, vertices at 12, 24 and 36; the 2-byte attribute at 48
      // is skipped.
      const Point3 a = littleEndianPoint(record + 12);
      const Point3 b = littleEndianPoint(record + 24);
      const Point3 c = littleEndianPoint(record + 36);
      mesh.addFacet(littleEndianPoint(record), a, b, c);
      box.add(a);
      box.add(b);
      box.add(c);
    }
    done += records;
  }
}

}  // namespace

StlNumbers ParseStlNumbers(std::string_view line) {
  std::string text(line);
  std::replace(text.begin(), text.end(), '\t', ' ');
  StlNumbers out;
  std::string_view rest = text;
  // "vertex" is tried before "normal", and the numbers are read after the first keyword found.
  // Without either keyword they are read from the start of the line and found stays false.
  for (std::string_view keyword : {"vertex", "normal"}) {
    const size_t at = findNoCase(text, keyword);
    if (at == std::string_view::npos) continue;
    out.found = true;
    rest = rest.substr(at + keyword.size());
    break;
  }
  // Leading spaces are skipped and each number ends at the next space, so runs of spaces work; a
  // missing number is read from an empty view. "  vertex 1  -2.5 3" gives 1, −2.5, 3.
  const auto take = [&rest] {
    rest = trimLeft(rest);
    const size_t space = rest.find(' ');
    const double value = readNumber(rest.substr(0, space));
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return value;
  };
  out.value.x = take();
  out.value.y = take();
  out.value.z = take();
  return out;
}

StlReadResult ReadStlFile(const std::filesystem::path& path, MeshRecord& mesh, MeshBox& box,
                          const TextTable& texts) {
  StlReadResult result;
  const std::string pathText = path.string();
  result.statusTexts.push_back(texts.Msg(20400, {pathText}));
  // The facets are emptied before the open, so a failed open leaves the mesh empty.
  mesh.clearFacets();

  std::error_code ec;
  // The error_code overloads report a missing file without throwing; a folder is not a regular
  // file and ends in CannotOpen.
  const bool regular = std::filesystem::is_regular_file(path, ec);
  const uint64_t fileSize = regular ? std::filesystem::file_size(path, ec) : 0;
  std::ifstream in;
  if (regular && !ec) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    result.status = StlReadStatus::CannotOpen;
    result.statusTexts.push_back(texts.Msg(20401));
    result.statusTexts.push_back(pathText);
    return result;
  }

  BoxBuilder extent;
  try {
    std::vector<unsigned char> start(
        static_cast<size_t>(std::min<uint64_t>(fileSize, kBinaryPreambleSize + 512)));
    in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<size_t>(in.gcount()));
    // The flags set by a short peek are cleared before seeking back to 0; the reader then starts
    // from the first byte.
    in.clear();
    in.seekg(0);
    if (looksBinary(start, fileSize)) {
      readBinary(in, fileSize, mesh, extent, result, texts);
    } else {
      readAscii(in, mesh, extent, result, texts);
    }
  } catch (const std::bad_alloc&) {
    result.status = StlReadStatus::ReadError;
    result.error = texts.Msg(kOutOfMemory);
  }
  // An interrupted facet never reaches the mesh, so the two arrays stay paired.
  box = extent.result();
  if (result.ok()) result.statusTexts.push_back(facetsText(mesh, texts));
  return result;
}

StlReadResult LoadPartMesh(const std::filesystem::path& path, double angle, const Point3& position,
                           MeshRecord& mesh, MeshBox& box, const TextTable& texts) {
  StlReadResult result = ReadStlFile(path, mesh, box, texts);
  mesh.name = result.name;
  mesh.position = position;
  mesh.angle = angle;
  mesh.axis.z = 1;
  return result;
}

void scaleMesh(MeshRecord& mesh, MeshBox& box, double factor) {
  if (mesh.empty()) return;
  for (auto& v : mesh.vertices)
    v = v * factor;
  // The box follows the vertices: a stock sized from it must fit the scaled part.
  box.min = box.min * factor;
  box.max = box.max * factor;
  // A negative factor turns each corner into the other: with min 1, max 3 and factor −2, the
  // corners become −2 and −6 and are swapped back to min −6, max −2.
  if (factor < 0) std::swap(box.min, box.max);
}

void convertMeshToMetric(MeshRecord& mesh, MeshBox& box) {
  scaleMesh(mesh, box, kMillimetresPerInch);
}

void convertMeshToInch(MeshRecord& mesh, MeshBox& box) {
  scaleMesh(mesh, box, 1 / kMillimetresPerInch);
}

}  // namespace tarvelo
