/*
 * Turns a holder record into a drawn profile and back, and builds such a profile from loose
 * selected lines. Loading clears the drafting and puts the holder's points in polyline 0 of the
 * main drawing. Storing reads polyline 0 back, with heights taken from its first vertex. Chaining
 * removes the selected lines and joins them end to end, from their lowest point, into one polyline
 * that storing can then read.
 */
#include "drafting/holder_profile.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "motion/geometry.hpp"

namespace tarvelo {

namespace {

constexpr uint32_t kChainColour = 255;  // red

// Compares in 3D, z included; the extra 1e-6 lets ends exactly kChainTolerance apart still join
// despite float rounding.
bool near(const PointEntity& a, const PointEntity& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz) <= kChainTolerance + 1e-6;
}

bool touchesAnother(const PointEntity& end, const std::vector<LineEntity>& lines, size_t self) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (i != self && (near(end, lines[i].start) || near(end, lines[i].end))) return true;
  return false;
}

}  // namespace

bool loadHolderIntoDrawing(const HolderRecord& holder, Drafting& drafting) {
  drafting.clear();
  drafting.layers.resetToHolderLayer();
  // The two slots are made before the empty check, so they exist even when false is returned.
  drafting.main().polylines.resize(2);
  if (holder.points.empty()) return false;
  PolylineEntity& profile = drafting.main().polylines[0];
  profile.attributes = holderLayerAttributes();
  for (const HolderPoint& p : holder.points)
    profile.vertices.push_back(
        {static_cast<float>(p.x), static_cast<float>(p.y), 0, holderLayerAttributes()});
  return true;
}

std::optional<std::vector<HolderPoint>> holderPointsFromProfile(
    std::span<const HolderPoint> vertices) {
  if (vertices.size() < 3) return std::nullopt;
  std::vector<HolderPoint> points;
  points.reserve(vertices.size());
  // Heights become relative to the first vertex: with base 5.0, a vertex at y 7.26 gives 2.26
  // before Arrondi; x stays absolute.
  const double base = vertices.front().y;
  for (const HolderPoint& v : vertices)
    points.push_back({Arrondi(v.x, 1), Arrondi(v.y - base, 1)});
  return points;
}

bool storeHolderFromDrawing(Drafting& drafting, HolderRecord& holder) {
  auto& polylines = drafting.main().polylines;
  if (polylines.empty()) return false;
  PolylineEntity& profile = polylines[0];
  std::vector<HolderPoint> drawn;
  for (const PointEntity& v : profile.vertices)
    drawn.push_back({v.x, v.y});
  const auto points = holderPointsFromProfile(drawn);
  if (points) holder.points = *points;
  const bool stored = points.has_value();
  profile.attributes.colour = kHolderColour;
  profile.attributes.width = kHolderWidth;
  return stored;
}

bool chainSelectedLines(Drafting& drafting) {
  Drawing& drawing = drafting.main();
  // The selected lines in selection order, each once.
  std::vector<LineEntity> work;
  // Descending order, so removing the highest index first leaves the lower indices still pointing
  // at their lines; a repeated entry fails the insert and is skipped.
  std::set<int, std::greater<>> indices;
  for (const SelectionEntry& e : drafting.selection.entries) {
    if (!e.live() || e.kind != kindName(EntityKind::Line)) continue;
    if (static_cast<size_t>(e.index) >= drawing.lines.size() || !indices.insert(e.index).second)
      continue;
    work.push_back(drawing.lines[static_cast<size_t>(e.index)]);
  }
  if (work.empty()) return false;

  // The lowest end; on a tie the earlier one, the start before the end.
  size_t first = 0;
  bool startIsLowest = true;
  float lowest = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < work.size(); ++i) {
    if (work[i].start.y < lowest) {
      lowest = work[i].start.y;
      first = i;
      startIsLowest = true;
    }
    if (work[i].end.y < lowest) {
      lowest = work[i].end.y;
      first = i;
      startIsLowest = false;
    }
  }
  LineEntity line = work[first];
  // The chain grows from the lower end. A level first line starts from its end that no other
  // line touches, so that the chain can run through the rest.
  bool reverse = !startIsLowest;
  // For a level line whose start touches another line and whose end does not, the swap puts the
  // free end first, so the chain runs from there into the touched end.
  if (line.start.y == line.end.y && touchesAnother(line.start, work, first) &&
      !touchesAnother(line.end, work, first))
    reverse = true;
  if (reverse) std::swap(line.start, line.end);
  work.erase(work.begin() + static_cast<std::ptrdiff_t>(first));

  for (int index : indices)
    drawing.remove(EntityKind::Line, index);

  PolylineEntity chain;
  chain.attributes = line.attributes;
  chain.attributes.colour = kChainColour;
  chain.vertices = {line.start, line.end};
  // Each pass finds a line with an end near the chain's last vertex, appends its far end and
  // restarts; a pass with no join ends the loop, and lines left in `work` are dropped. Example:
  // first line (0,0)-(0,5), then (0,5.05)-(3,5) joins by its start and adds (3,5).
  for (bool joined = true; joined && !work.empty();) {
    joined = false;
    for (size_t i = 0; i < work.size(); ++i) {
      const PointEntity& last = chain.vertices.back();
      if (near(work[i].start, last)) {
        chain.vertices.push_back(work[i].end);
      } else if (near(work[i].end, last)) {
        chain.vertices.push_back(work[i].start);
      } else {
        continue;
      }
      work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
      joined = true;
      break;
    }
  }

  auto& polylines = drawing.polylines;
  // A single polyline is overwritten; with none the chain becomes polyline 0, with two or more it
  // is appended after them.
  if (polylines.size() == 1) {
    polylines[0] = std::move(chain);
  } else {
    polylines.push_back(std::move(chain));
  }
  drafting.selection.clear();
  return true;
}

}  // namespace tarvelo
