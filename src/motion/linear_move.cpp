#include "motion/linear_move.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/text.hpp"
#include "stock/exact_removal.hpp"

namespace tarvelo {

namespace {

ToolShape shapeOf(const ToolRecord& tool, double cornerRadius) {
  return {tool.Type, tool.Diametre, cornerRadius, tool.DiametreBou, tool.LgCone};
}

}  // namespace

std::string cutStraightMove(CuttingContext& context, const Point3& start, const Point3& end,
                            int32_t linePosition, int32_t lineNumber, bool rapid,
                            std::string_view block) {
  const Magazine& magazine = context.magazine;
  const ToolRecord& tool = magazine.mountedTool();
  Point3 S = start - context.stockOrigin;
  Point3 E = end - context.stockOrigin;
  S.z += tool.LG_Prog;
  E.z += tool.LG_Prog;

  StockGrid& grid = context.grid;
  grid.currentLinePosition = linePosition;
  grid.currentCutColour = magazine.cutColour;
  if (!context.exactMode) {
    // No collision is measured in this mode, and the holder is not tested.
    removeWithMeshEnvelope(grid, context.envelope, S, E, shapeOf(tool, tool.RayonCoin));
    return {};
  }

  // The contact-angle solver may give up on many nodes of one move: one box says it.
  std::string failure;
  const RemovalMessageSink onMessage = [&failure](const std::string& text) {
    if (failure.empty()) failure = text;
  };
  CollisionLog& log = context.collisions;
  const auto record = [&](int16_t section, std::string text, double depth) {
    const EventKind kind =
        section == 0 ? EventKind::RapidThroughMaterial : EventKind::HolderCollision;
    log.events.push_back(
        {kind, lineNumber, linePosition, section, std::move(text), end, depth, std::string(block)});
  };

  const double length =
      ExactRemove(grid, S, E, shapeOf(tool, tool.RayonCoin), rapid, onMessage, context.texts);
  if (length > 0) {
    ++log.tool;
    record(0, context.texts.Msg(20210, {std::to_string(lineNumber)}), length);
  }

  // The sections of the last holder built belong to no tool once the spindle is empty.
  if (context.testHolder && magazine.currentTool != 0) {
    const double decZ = magazine.holderLift();
    S.z += decZ;
    E.z += decZ;
    for (size_t i = 0; i < magazine.holderSections.size(); ++i) {
      const HolderSection& section = magazine.holderSections[i];
      const Point3 lift{0, 0, section.zOffset};
      const double met = ExactRemove(grid, S + lift, E + lift, shapeOf(section.tool, 0), true,
                                     onMessage, context.texts);
      if (!(met > 0)) continue;
      ++log.holder;
      record(static_cast<int16_t>(i + 1),
             context.texts.Msg(20211, {std::to_string(lineNumber), numberText(met)}), met);
      context.stopRequested = true;
    }
  }
  return failure;
}

std::vector<Point3> dogLegPoints(const Point3& start, const Point3& end) {
  const double from[3] = {start.x, start.y, start.z};
  const double to[3] = {end.x, end.y, end.z};
  // The distances at which an axis arrives, smallest first: each is a corner.
  double arrivals[3];
  for (int a = 0; a < 3; ++a)
    arrivals[a] = std::fabs(to[a] - from[a]);
  std::sort(arrivals, arrivals + 3);
  std::vector<Point3> points;
  for (const double travelled : arrivals) {
    if (!(travelled > 0)) continue;
    double p[3];
    for (int a = 0; a < 3; ++a) {
      const double d = to[a] - from[a];
      p[a] = std::fabs(d) <= travelled ? to[a] : from[a] + std::copysign(travelled, d);
    }
    const Point3 corner{p[0], p[1], p[2]};
    if (points.empty() || !(points.back() == corner)) points.push_back(corner);
  }
  if (points.empty() || !(points.back() == end)) points.push_back(end);
  return points;
}

}  // namespace tarvelo
