#include "stock/exact_removal_share.hpp"

#include <cmath>
#include <numbers>

namespace tarvelo::exact_engine {

// Footprints of fewer nodes than this are not worth sharing: below it the threads' meeting
// costs more than the second thread saves (a D6 ball at 0.1 mm is 3 000 nodes, at 0.05 mm
// 12 000; a D3 drill at 0.05 mm 2 800).
constexpr double kSharedFootprintNodes = 1500;
// A posted move costs no meeting, only its copy into the workers' queue: smaller ones pay (a
// D3 drill's plunge at 0.1 mm, 700 nodes, does).
constexpr double kPostedFootprintNodes = 400;

RowSharing planSharing(const StockGrid& grid, const Footprint& fp, bool post) {
  const RowRange all = RowRange::of(grid, fp);
  const int threads = grid.workers ? grid.workers->threads() : 1;
  bool share = threads > 1 && threads <= kMaxShares &&
               all.last / kSharedRowBlock > all.first / kSharedRowBlock;
  if (share) {
    const double length = std::hypot(fp.ex - fp.sx, fp.ey - fp.sy);
    const double nodes =
        (2 * fp.r * length + std::numbers::pi * fp.r * fp.r) / (grid.increment * grid.increment);
    share = nodes >= (post ? kPostedFootprintNodes : kSharedFootprintNodes);
  }
  return {all, threads, share};
}

}  // namespace tarvelo::exact_engine
