/*
 * Turns a straight move from s to e into a Move and hands it to the removal kernel for its case: a
 * single pose for a vertical move, the ball kernel, a level sweep, or the inclined kernel of the
 * tool type. Vertical moves, ball moves and moves that stay above the grid's ceiling record in the
 * grid where the tool now rests. The next move of the same tool from that exact point can then
 * skip the nodes only its start pose reaches. Two planar helpers follow: a point's distance to a
 * segment, and the parameters where a moving axis comes within a radius of a point.
 */
#include "stock/exact_removal.hpp"

// The engine's entry: which case a move and a tool make. The cases are in exact_removal_*.cpp,
// the scans they share in exact_removal_scan.hpp.

#include <algorithm>
#include <cmath>
#include <optional>

#include "stock/exact_removal_footprint.hpp"
#include "stock/exact_removal_kernels.hpp"

namespace tarvelo {

namespace {

bool finite(const Point3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

double ExactRemove(StockGrid& grid, const Point3& s, const Point3& e, const ToolShape& shape,
                   bool collision, const RemovalMessageSink& onMessage, const TextTable& texts) {
  using namespace exact_engine;
  const ToolProfile tool = makeToolProfile(shape);
  // An invalid tool or a non-finite end removes nothing and leaves the recorded tool rest as it
  // was.
  if (!tool.valid() || !finite(s) || !finite(e)) return 0;

  Move mv;
  mv.sx = s.x;
  mv.sy = s.y;
  mv.sz = s.z;
  mv.vx = e.x - s.x;
  mv.vy = e.y - s.y;
  mv.dz = e.z - s.z;
  mv.l2 = mv.vx * mv.vx + mv.vy * mv.vy;
  mv.l = std::sqrt(mv.l2);
  // With no horizontal travel, l is 0 and slope is infinite or NaN. The vertical test below
  // catches this before any kernel reads slope.
  mv.slope = mv.dz / mv.l;
  // A horizontal travel too small to divide by is no travel.
  const bool vertical = (s.x == e.x && s.y == e.y) || !(mv.l > 0) || !std::isfinite(mv.slope) ||
                        !std::isfinite(1 / mv.l2);

  // A move whose lowest point stays above every node lowers none.
  if (std::min(s.z, e.z) + tool.lowestPoint() > grid.ceiling()) {
    grid.setToolRest({e, shape});
    return 0;
  }
  const std::optional<StockGrid::ToolRest>& rest = grid.toolRest();
  // The start must equal the resting point bit for bit, with the same shape; any other start looks
  // at the start pose's nodes again.
  const bool fromRest = rest && rest->at == s && rest->tool == shape;
  double length = 0;
  if (vertical) {
    // A vertical move upwards cuts with its start pose alone: nothing where the tool rests.
    if (s.z >= e.z)
      length = pose(grid, tool, e.x, e.y, e.z, collision, false);
    else if (!fromRest)
      length = pose(grid, tool, s.x, s.y, s.z, collision, true);
    grid.setToolRest({e, shape});
  } else if (tool.type == kToolBall) {
    length = ballMove(grid, tool, mv, collision, fromRest);
    grid.setToolRest({e, shape});
  } else if (s.z == e.z) {
    length = levelMove(grid, tool, mv, collision);
  } else {
    switch (tool.type) {
      case kToolFlat:
        length = flatInclined(grid, tool, mv, collision);
        break;
      case kToolTorus:
        length = torusInclined(grid, tool, mv, collision, onMessage, texts);
        break;
      case kToolCone:
      case kToolDrill:
        length = coneSweep(grid, tool, mv, collision);
        break;
      default:
        break;
    }
  }
  // Without collision the result is always 0. With it, a negative length from a kernel becomes 0.
  return collision ? std::max(length, 0.0) : 0.0;
}

double SegmentDistanceXY(const Point3& p, const Point3& s, const Point3& e) {
  const double vx = e.x - s.x;
  const double vy = e.y - s.y;
  const double wx = p.x - s.x;
  const double wy = p.y - s.y;
  const double c = wx * vx + wy * vy;
  if (c <= 0) return std::sqrt(wx * wx + wy * wy);
  const double vv = vx * vx + vy * vy;
  // For example, with s=(0,0), e=(2,0) and p=(1,1): c=2 and vv=4, so p's foot lies inside the
  // segment; t=0.5 gives an offset of (0,1) and a distance of 1.
  if (c >= vv) {
    const double ex = p.x - e.x;
    const double ey = p.y - e.y;
    return std::sqrt(ex * ex + ey * ey);
  }
  const double t = c / vv;
  const double dx = wx - t * vx;
  const double dy = wy - t * vy;
  return std::sqrt(dx * dx + dy * dy);
}

Crossings CircleCrossings(const Point3& p, const Point3& s, const Point3& e, double radius) {
  using exact_engine::solveCrossings;
  const double vx = e.x - s.x;
  const double vy = e.y - s.y;
  const double wx = p.x - s.x;
  const double wy = p.y - s.y;
  // The arguments are |v|², 2 w·v and |w|² − r², the coefficients obtained by expanding |w − τv|²
  // = r² in τ.
  return solveCrossings(vx * vx + vy * vy, 2 * (wx * vx + wy * vy),
                        wx * wx + wy * wy - radius * radius);
}

}  // namespace tarvelo
