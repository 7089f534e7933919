#include "motion/cycle_time.hpp"

#include "motion/geometry.hpp"

namespace tarvelo {

double moveSeconds(const Point3& from, const Point3& to, bool rapid, double feed,
                   const CycleRates& rates) {
  const double rate = rapid || !(feed > 0) ? rates.rapidRate : feed;
  if (!(rate > 0)) return 0;
  return Distance_Points(from, to) / rate * 60;
}

}  // namespace tarvelo
