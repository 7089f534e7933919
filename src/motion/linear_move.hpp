#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/point3.hpp"
#include "base/text_table.hpp"
#include "motion/cutting.hpp"
#include "stock/mesh_removal.hpp"
#include "stock/stock_grid.hpp"
#include "tools/magazine.hpp"

namespace tarvelo {

// What one straight move cuts with and where it reports.
struct CuttingContext {
  StockGrid& grid;
  // The last mesh-mode envelope, replaced by each mesh-mode move.
  EnvelopeList& envelope;
  // The mounted tool, its holder's lift and sections, the colour it stamps.
  const Magazine& magazine;
  // Program coordinates of the stock's lower corner.
  Point3 stockOrigin;
  bool exactMode = true;
  bool testHolder = false;
  CollisionLog& collisions;
  // Set by a holder collision: the run stops.
  bool& stopRequested;
  // The language of the events and messages.
  const TextTable& texts;
};

// One straight move from start to end (program coordinates) cut by the mounted tool.
// linePosition is the character offset of the program line, lineNumber its number in the
// run, block its text. The points go to stock coordinates (less the stock origin, the tool's
// LG_Prog added), the line position is stamped into what the move cuts, and the removal of
// the current mode runs. In exact mode a rapid move through material is a tool collision,
// and with the holder test on every holder section that meets material is a holder
// collision, which also requests the stop of the run; both count in the log and append to
// its events. Returns what the contact solver reported when it gave up on nodes (empty
// otherwise).
std::string cutStraightMove(CuttingContext& context, const Point3& start, const Point3& end,
                            int32_t linePosition, int32_t lineNumber, bool rapid,
                            std::string_view block);

// A rapid as a control moves it when each axis runs at its own full speed, all axes equally
// fast: every axis that moves starts at once, the ones with less to travel arrive first, so
// the move is a chain of up to three straight legs. Returns the points after start, the last
// being end; a move along one axis, or on an equal diagonal, is one leg.
std::vector<Point3> dogLegPoints(const Point3& start, const Point3& end);

}  // namespace tarvelo
