#pragma once

#include <cstdint>
#include <vector>

#include "base/point3.hpp"

namespace tarvelo {

// One step of a drilling cycle, in mm in the frame of the moves.
struct CycleStep {
  enum class Kind : uint8_t { Rapid, Feed, Dwell };
  Kind kind = Kind::Rapid;
  Point3 to;
  double seconds = 0;     // Dwell
  double feedFactor = 1;  // Feed: times the programmed feed (Siemens FRF)
};

// What a drilling cycle does at the bottom of the hole and on its way out.
enum class DrillPattern : uint8_t {
  Drill,      // G81, G82: feed in, dwell, rapid out
  DeepPeck,   // G83: pecks, each followed by a rapid retract to R
  ChipBreak,  // G73: pecks, each followed by a short retract
  FeedOut,    // G84, G74, G85, G89: feed in, dwell, feed out to R (or to the clear level)
  RapidOut,   // G86, G88, G76: feed in, dwell, rapid out with the spindle stopped
  BackBore,   // G87: in offset, down, back, bore upwards, out offset
};

// One hole of a drilling cycle. Levels are coordinates along the drilling axis (`normal`:
// 0 X, 1 Y, 2 Z); the hole's position is `hole`'s coordinates across it.
struct DrillHole {
  DrillPattern pattern = DrillPattern::Drill;
  int normal = 2;
  Point3 hole;
  double clear = 0;   // where the tool goes after the hole (G98: the initial level, G99: R)
  double r = 0;       // the R level, where feeding starts
  double bottom = 0;  // the bottom of the hole
  double peck = 0;    // DeepPeck, ChipBreak: the depth of each peck (> 0)
  double dwell = 0;   // seconds at the bottom
  // FeedOut: feed all the way to the clear level (RS274NGC's G84 and G89) rather than to R
  // then rapid.
  bool feedOutToClear = false;
  // From at or below R, go in one rapid to the hole at the clear level, then down to R
  // (RS274NGC); otherwise the tool is taken up to R first and crosses there.
  bool straightToClear = false;
  // BackBore: the shift across the axis, and the level the boring feeds up to.
  Point3 shift;
  double backBoreTop = 0;
};

// The small retract of G73 and the distance G83 rapids back down short of the last depth
// (0.010 inch, as LinuxCNC's interpreter takes).
inline constexpr double kPeckClearance = 0.254;

// The steps of one hole from `from`: up to R if below it (or, with straightToClear, straight
// to the clear level), across at that level, down to R, the pattern, out to the clear level.
std::vector<CycleStep> drillHoleSteps(const DrillHole& hole, const Point3& from);

// Siemens CYCLE83 at the tool's position: rapid to the approach level, pecks (the first
// down to `firstLevel`, each next one `degression` shorter but never shorter than it), then
// rapid to the return plane. Chip breaking retracts 1 mm after each peck; swarf removal
// goes back to the approach level, dwells `startDwell` and rapids down to just short of the
// last depth (0.6 mm, or a fiftieth of the depth on holes under 30 mm).
struct SiemensDeepDrill {
  int normal = 2;
  double returnPlane = 0;  // RTP
  double approach = 0;     // RFP + SDIS
  double reference = 0;    // RFP
  double bottom = 0;
  double firstLevel = 0;       // the level of the first peck
  double degression = 0;       // DAM
  double bottomDwell = 0;      // DTB, seconds
  double startDwell = 0;       // DTS, seconds
  double firstFeedFactor = 1;  // FRF
  bool swarfRemoval = false;   // VARI = 1
};
std::vector<CycleStep> siemensDeepDrillSteps(const SiemensDeepDrill& cycle, const Point3& from);

}  // namespace tarvelo
