#pragma once

// The sharing of a move's rows among the grid's worker threads.

#include <algorithm>
#include <array>

#include "base/worker_pool.hpp"
#include "stock/exact_removal_footprint.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo::exact_engine {

constexpr int kMaxShares = 64;

// How the rows of a footprint are shared: all its rows, among `threads` threads when `share`
// (the footprint is large enough to pay for it; a posted move pays sooner).
struct RowSharing {
  RowRange all;
  int threads = 1;
  bool share = false;
};
RowSharing planSharing(const StockGrid& grid, const Footprint& fp, bool post);

// Runs scanRows(rows) over the rows of the footprint, shared among the grid's worker threads
// when the footprint is large enough, each thread its own blocks of rows (forEachOwnedRows).
// Each node is computed by one thread with the same code whatever the sharing, so the grid ends
// the same bit for bit with any number of threads. Returns the greatest collision length.
//
// A move with no result to wait for (no collision length) may be posted: each worker lowers its
// own rows of it when done with the moves posted before, while the caller lowers its rows and
// goes on to the next move. Every thread then takes the moves over its rows in program order,
// so the grid ends the same as if the moves had waited; the rows cost each thread its own time
// rather than the slower one's at every move. Anything else that touches the nodes, a move
// computed on one thread included, first settles the grid.
template <class ScanRows>
double shareRows(StockGrid& grid, const Footprint& fp, bool post, const ScanRows& scanRows) {
  // Plain names, not a structured binding: the lambdas below capture them.
  const RowSharing plan = planSharing(grid, fp, post);
  const RowRange all = plan.all;
  const int threads = plan.threads;
  const bool share = plan.share;
  if (share && post) {
    const auto part = [scanRows, all, threads](int t) {
      forEachOwnedRows(all.first, all.last, t, threads, [&](int32_t from, int32_t to) {
        scanRows(RowRange{from, to});
      });
    };
    grid.workers->post(part);
    part(0);
    return 0;
  }
  grid.settle();
  if (!share) return scanRows(all);
  std::array<double, kMaxShares> lengths{};
  auto task = [&](int t) {
    double length = 0;
    forEachOwnedRows(all.first, all.last, t, threads, [&](int32_t from, int32_t to) {
      length = std::max(length, scanRows(RowRange{from, to}));
    });
    lengths[t] = length;
  };
  grid.workers->runOnEach(task);
  return *std::max_element(lengths.begin(), lengths.begin() + threads);
}

}  // namespace tarvelo::exact_engine
