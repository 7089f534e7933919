#include "motion/linear_move.hpp"

#include "app/session.hpp"

namespace tarvelo {

bool Execute_Deplacement_Lineaire(Session& session, const Point3& start, const Point3& end,
                                  int32_t linePosition, int32_t lineNumber, bool rapid) {
  ++session.counters.moves;
  if (session.moveTrace) {
    session.moveTrace->push_back({start, end, linePosition, lineNumber, rapid});
  }
  // Removal and collision reporting come with the Z-map; the move already yields so that a
  // stop request can arrive between moves.
  session.ui.processEvents();
  return true;
}

}  // namespace tarvelo
