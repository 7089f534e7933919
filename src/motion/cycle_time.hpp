#pragma once

#include "base/point3.hpp"

namespace tarvelo {

// What the machine's moves and tool changes cost in time.
struct CycleRates {
  double rapidRate = 10000;       // mm/min, rapids and moves with no feed programmed
  double toolChangeSeconds = 10;  // one tool change
};

// Seconds of the straight move from `from` to `to` (mm) at `feed` mm/min; a rapid, or a
// move with no feed programmed (feed 0 or below), at the rapid rate.
double moveSeconds(const Point3& from, const Point3& to, bool rapid, double feed,
                   const CycleRates& rates);

}  // namespace tarvelo
