#include "mesh/stl_writer.hpp"

#include <algorithm>
#include <string_view>

#include "base/text.hpp"

namespace tarvelo {

namespace fs = std::filesystem;

void stl_text::appendNumber(std::string& out, std::string_view text) {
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

std::string stlSolidName(const fs::path& path) {
  std::error_code ec;
  const fs::path full = fs::absolute(path, ec);
  std::string text = (ec ? path : full).string();
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

StlWriteResult WriteMeshStl(const fs::path& path, const MeshRecord& mesh) {
  return writeStl(path, kWriteMeshStlTitle, [&](std::string& out, auto&& spill) {
    const size_t count = std::min(mesh.normals.size(), mesh.vertices.size() / 3);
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
