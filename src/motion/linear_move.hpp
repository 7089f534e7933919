#pragma once

#include <cstdint>

#include "base/point3.hpp"

namespace tarvelo {

struct Session;

// One straight move from start to end (program coordinates) cut by the mounted tool.
// linePosition is the character offset of the program line, lineNumber its number in the
// run. The points go to stock coordinates (less the stock origin, the tool's LG_Prog added),
// the line position is stamped into what the move cuts, and the removal of the current mode
// runs. In exact mode a rapid move through material is a tool collision, and with the holder
// test on every holder section that meets material is a holder collision, which also requests
// the stop of the run; both hang a node under "Event_" + CleFichier, count in
// session.collisions and append to session.runEvents. Then the view follows when live update
// is on, and pending user events run. Always true.
bool Execute_Deplacement_Lineaire(Session& session, const Point3& start, const Point3& end,
                                  int32_t linePosition, int32_t lineNumber, bool rapid);

}  // namespace tarvelo
