#pragma once

#include <memory>

#include "base/point3.hpp"
#include "base/worker_pool.hpp"
#include "stock/mesh_removal.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo {

// What the stock is made from: the origin of its lower corner in program coordinates,
// its size and the step of its Z-map grid.
struct StockSetup {
  Point3 origin;
  double lengthX = 100;
  double lengthY = 100;
  double heightZ = 100;
  double increment = 2;
};

// The stock as a run cuts it: its set-up, the working increment, the Z-map built from them,
// the threads that share large moves and the last mesh-mode envelope.
struct StockState {
  StockSetup setup;
  // The increment the next re-initialisation builds the grid at.
  double IncrementCourant = 1;
  // Declared before the grid, which it outlives.
  std::unique_ptr<WorkerPool> workers;
  // Empty (increment 0) until the first re-initialisation.
  StockGrid grid;
  // The swept envelope of the last mesh-mode move, kept for drawing.
  EnvelopeList envelope;
  // The step the last grid was requested at, and how many times the resolution check multiplied it
  // by 10 (0: the grid has the step asked).
  double requestedIncrement = 0;
  int32_t resolutionCoarsenings = 0;

  // The set-up takes the size and step the grid was built with (a re-initialisation may
  // coarsen the step; a stock made from a part or cropped has its own size).
  void adoptGrid() {
    setup.lengthX = grid.lengthX;
    setup.lengthY = grid.lengthY;
    setup.heightZ = grid.heightZ;
    setup.increment = grid.increment;
  }

  // Large moves are computed on this many threads (the caller's included); 1 at first. The
  // stock ends the same whatever the count.
  void useThreads(int threads) {
    grid.settle();
    grid.workers = nullptr;
    workers.reset();
    if (threads > 1) workers = std::make_unique<WorkerPool>(threads);
    grid.workers = workers.get();
  }
};

// The crop of the toolbar: orders the two corners, keeps them on the stock, moves the stock
// origin to the rectangle's lower corner and crops; the set-up takes the new size.
void CropStockToSelection(StockState& stock, double ax, double ay, double bx, double by);

}  // namespace tarvelo
