#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/point3.hpp"

namespace tarvelo {

// The two layouts of an STL file: text, or an 80-byte header, a count and 50-byte records.
enum class StlFormat { Ascii, Binary };

struct MeshBox {
  Point3 min;
  Point3 max;
  friend bool operator==(const MeshBox&, const MeshBox&) = default;
};

// The one part mesh the program holds: facet k has normal k and vertices 3k, 3k + 1, 3k + 2,
// so vertices always holds three times as many entries as normals.
struct MeshRecord {
  // Counts are 32-bit and the vertex count, three per facet, must fit too.
  static constexpr int32_t kMaxFacets = std::numeric_limits<int32_t>::max() / 3;

  std::string name;
  std::vector<Point3> normals;
  std::vector<Point3> vertices;
  // Placement given when the part was loaded; recorded with the simulation events.
  Point3 position;
  double angle = 0;
  Point3 axis{0, 0, 1};
  // Part colour, each component 0..1 (light grey until a situation file sets it).
  double red = 192.0 / 255;
  double green = 192.0 / 255;
  double blue = 192.0 / 255;
  double scale = 1;
  bool visible = false;

  int32_t facetCount() const { return static_cast<int32_t>(normals.size()); }
  int32_t vertexCount() const { return static_cast<int32_t>(vertices.size()); }
  bool empty() const { return vertices.empty(); }

  void addFacet(const Point3& normal, const Point3& a, const Point3& b, const Point3& c) {
    normals.push_back(normal);
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
  }

  // Facets only: name, placement and colour stay.
  void clearFacets() {
    normals.clear();
    vertices.clear();
  }
};

}  // namespace tarvelo
