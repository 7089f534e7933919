#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/point3.hpp"
#include "stock/stock_grid.hpp"
#include "tools/tool_profile.hpp"

namespace tarvelo {

struct EnvelopeTriangle {
  Point3 a, b, c;
  friend bool operator==(const EnvelopeTriangle&, const EnvelopeTriangle&) = default;
};

// The largest envelope of one move: a torus on a gentle descent, its 684 triangles at the end,
// then 34 pieces of silhouette (steps of 10 degrees around the move and around the tube), each
// two triangles swept and one capping it at the end.
inline constexpr int32_t kMaxEnvelopeTriangles = 684 + 3 * 34;

// The triangles that approximate the lower surface swept by the tool in one move, in stock
// coordinates. The caller keeps one list for the whole run: it is replaced by every move and
// keeps its storage, so that a warm list never allocates; the last move's envelope stays for
// drawing.
class EnvelopeList {
 public:
  std::span<const EnvelopeTriangle> triangles() const { return triangles_; }
  int32_t size() const { return static_cast<int32_t>(triangles_.size()); }
  bool empty() const { return triangles_.empty(); }

  void clear() { triangles_.clear(); }
  void add(const Point3& a, const Point3& b, const Point3& c) { triangles_.push_back({a, b, c}); }
  void reserve(int32_t n) { triangles_.reserve(static_cast<size_t>(n)); }

 private:
  std::vector<EnvelopeTriangle> triangles_;
};

// Replaces the list with the envelope of the tool's reference point moving from s to e (stock
// coordinates), built in 10 degree steps: the tool's lower half at e, plus the part swept on
// the way. A vertical move upwards, a tool that cannot cut (empty slot, unknown type, negative
// diameter) and points that are not finite give an empty list. The tool's dimensions are taken
// as its radial profile brings them into range, so that both removal modes cut the same tool.
void BuildMeshEnvelope(EnvelopeList& list, const Point3& s, const Point3& e, const ToolShape& tool);

// Lowers every node of the grid within the stock that lies under a triangle of the list to
// the triangle's height there, and stamps it with the grid's current cut colour and line
// position; a node already at exactly that height is stamped again. Triangles only lower.
void ApplyEnvelopeToStock(StockGrid& grid, const EnvelopeList& list);

// The mesh-mode removal of one straight move: the envelope, then the stock update.
void removeWithMeshEnvelope(StockGrid& grid, EnvelopeList& list, const Point3& s, const Point3& e,
                            const ToolShape& tool);

}  // namespace tarvelo
