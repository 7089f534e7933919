#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/point3.hpp"
#include "base/text_table.hpp"
#include "mesh/mesh_record.hpp"

namespace tarvelo {

inline constexpr double kMillimetresPerInch = 25.4;

enum class StlReadStatus {
  Ok,
  // Missing, a folder, or not readable: the mesh is left empty.
  CannotOpen,
  // The reading stopped early; the facets read until then are kept.
  ReadError,
};

struct StlReadResult {
  StlReadStatus status = StlReadStatus::Ok;
  StlFormat format = StlFormat::Ascii;
  // The solid's name: from the last line holding "solid", or from a binary file's header.
  std::string name;
  // The status texts a load shows, in order, in the language it was given; the last one is the
  // one left on screen.
  std::vector<std::string> statusTexts;
  // What stopped the reading, for the error box (ReadError only), in the language it was given.
  std::string error;

  bool ok() const { return status == StlReadStatus::Ok; }
};

struct StlNumbers {
  Point3 value;
  // The line held "normal" or "vertex".
  bool found = false;
};

// The three numbers after the "normal" or "vertex" keyword of an ASCII STL line; tabs and
// runs of spaces separate them, a number that cannot be read is 0.
StlNumbers ParseStlNumbers(std::string_view line);

// Replaces the facets of mesh with those of the file (ASCII, or binary recognised by its
// layout) and sets box to their extent; name, placement and colour of mesh are not touched.
StlReadResult ReadStlFile(const std::filesystem::path& path, MeshRecord& mesh, MeshBox& box,
                          const TextTable& texts = defaultTexts());

// ReadStlFile, then the name and placement of the part.
StlReadResult LoadPartMesh(const std::filesystem::path& path, double angle, const Point3& position,
                           MeshRecord& mesh, MeshBox& box, const TextTable& texts = defaultTexts());

// Multiplies every vertex and the box by factor; normals keep their direction.
void scaleMesh(MeshRecord& mesh, MeshBox& box, double factor);
// Inches to millimetres, and back.
void convertMeshToMetric(MeshRecord& mesh, MeshBox& box);
void convertMeshToInch(MeshRecord& mesh, MeshBox& box);

}  // namespace tarvelo
