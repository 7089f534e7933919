#pragma once

#include <cstdint>

#include "base/point3.hpp"

namespace tarvelo {

struct Session;

// One straight move from start to end (program coordinates) cut by the mounted tool.
// linePosition is the character offset of the program line, lineNumber its number in the
// run. A rapid move through material is reported as a collision. Always true.
bool Execute_Deplacement_Lineaire(Session& session, const Point3& start, const Point3& end,
                                  int32_t linePosition, int32_t lineNumber, bool rapid);

}  // namespace tarvelo
