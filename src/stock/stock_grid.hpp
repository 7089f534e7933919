#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "base/large_page_allocator.hpp"
#include "base/point3.hpp"
#include "base/worker_pool.hpp"
#include "tools/tool_profile.hpp"

namespace tarvelo {

// Colours of stock nodes (red + 256 green + 65536 blue).
inline constexpr uint32_t kUntouchedColour = 16711680;   // &HFF0000, blue
inline constexpr uint32_t kCollisionColour = 255;        // red
inline constexpr uint32_t kDefaultCutColour = 16711480;  // &HFEFF38, a tool of colour 0
inline constexpr uint32_t kClearedColour = 0;            // node of a removed block

inline constexpr double kRemovedBlockHeight = -9999;

// (length X / increment) x (length Y / increment) may not exceed this by default; the user
// setting of the limit may move it up to kMaxResolutionLimit.
inline constexpr double kResolutionLimit = 5'000'000;
// At 13 bytes a node, 6.5 GB; twice as many cells still count in an int32.
inline constexpr double kMaxResolutionLimit = 500'000'000;
// The grid of lengthX x lengthY at this increment passes the limit: the product above, or the
// cells of the arrays beyond twice the limit (the product alone lets a stock a fraction of an
// increment wide have any length: 0 x 1E9 passes it).
bool exceedsResolutionLimit(double lengthX, double lengthY, double increment,
                            double limit = kResolutionLimit);
// The number of the text shown when the limit coarsens the grid.
inline constexpr int32_t kResolutionLimitMessage = 20300;

// The node of a stock coordinate: round(coordinate / increment), halves to even.
int32_t CellIndex(double coordinate, double increment);

// One node, as a value (the grid stores its fields in separate arrays, the colour as an index
// into the grid's palette).
struct StockCell {
  uint32_t colour = 0;
  double height = 0;         // mm above the stock bottom; below 0 means no material
  int32_t linePosition = 0;  // character offset of the program line that last lowered it
};

// The Z-map: nodes over the stock's X-Y footprint, X index 0..NX, Y index 0..NY, each field in
// one contiguous array with Y running fastest.
class StockGrid {
 public:
  double lengthX = 0;
  double lengthY = 0;
  double heightZ = 0;
  double increment = 0;
  // Stamped into every node that a move lowers: set at tool change and before each move.
  uint32_t currentCutColour = kDefaultCutColour;
  int32_t currentLinePosition = 0;
  // Threads that share the rows of a large move; none computes every move on the caller's.
  // Not owned; it outlives the grid, and a grid changes it only when settled (settle()).
  WorkerPool* workers = nullptr;

  StockGrid() = default;
  // Copies, moves and the end of a grid wait for the rows posted to the workers (settle()).
  StockGrid(const StockGrid& other);
  StockGrid(StockGrid&& other) noexcept;
  StockGrid& operator=(const StockGrid& other);
  StockGrid& operator=(StockGrid&& other) noexcept;
  ~StockGrid() { settle(); }

  // Waits for the rows of moves posted to the workers (postedNodes): every reader and writer of
  // the nodes below does so first, so that they see the grid as if the moves had been computed
  // on the caller's thread.
  void settle() const {
    if (workers) workers->settle();
  }

  // Array dimensions NX + 1 and NY + 1.
  int32_t countX() const { return countX_; }
  int32_t countY() const { return countY_; }
  // Last index whose node lies within the stock length (i * increment <= length); nodes beyond
  // it, when the length is not a multiple of the increment, are outside the stock. -1 when none.
  int32_t lastNodeX() const;
  int32_t lastNodeY() const;

  bool contains(int32_t i, int32_t j) const {
    return i >= 0 && j >= 0 && i < countX_ && j < countY_;
  }
  int32_t index(int32_t i, int32_t j) const { return i * countY_ + j; }

  StockCell cell(int32_t i, int32_t j) const;
  void setCell(int32_t i, int32_t j, const StockCell& c);

  // What the removal engines know of the heights, which holds as long as heights are only
  // lowered: no node is above ceiling(), and no node under the tool standing at toolRest()
  // is above the tool's cutting surface there (see ExactRemove). Any change of the heights
  // but a removal engine's (heights(), setCell, replaceCells) forgets both.
  struct ToolRest {
    Point3 at;
    ToolShape tool;
  };
  double ceiling() const { return ceiling_; }
  const std::optional<ToolRest>& toolRest() const { return toolRest_; }
  void setToolRest(const ToolRest& rest) { toolRest_ = rest; }

  // The node arrays for a removal engine, which only lowers heights: what is known of them
  // holds. Taken once by the calling thread before the rows are shared out; the colours are
  // palette indices (colourIndex).
  struct NodeArrays {
    double* heights;
    uint8_t* colours;
    int32_t* lines;
  };
  NodeArrays lowerNodes() {
    settle();
    return postedNodes();
  }
  // The same for an engine that posts its rows to the workers, each thread lowering rows of its
  // own in the order posted: nothing is waited for.
  NodeArrays postedNodes() {
    return {heights_.data(), colourIndices_.data(), linePositions_.data()};
  }

  std::span<double> heights() {
    settle();
    forgetHeights();
    return heights_;
  }
  std::span<const double> heights() const {
    settle();
    return heights_;
  }
  // Node colours are kept as indices into a palette of the colours the grid has been given
  // (a stock shows a handful: untouched, each tool's, collisions), a byte a node rather than
  // four: less memory to fill and to write on every pass. A fresh grid's nodes are index 0,
  // the colour it was made with, on pages the system hands out zeroed: nothing to fill.
  std::span<uint8_t> colourIndices() {
    settle();
    return colourIndices_;
  }
  std::span<const uint8_t> colourIndices() const {
    settle();
    return colourIndices_;
  }
  std::span<const uint32_t> palette() const { return palette_; }
  // The palette index of a colour, added when new. A palette that is full first drops the
  // colours no node has any more; a 257th colour on the stock at once takes the nearest one.
  uint8_t colourIndex(uint32_t colour);
  static constexpr size_t kMaxColours = 256;
  std::span<int32_t> linePositions() {
    settle();
    return linePositions_;
  }
  std::span<const int32_t> linePositions() const {
    settle();
    return linePositions_;
  }

  // New arrays of countX by countY cells, every field 0.
  void replaceCells(int32_t countX, int32_t countY);
  // New arrays of countX by countY cells of the given height and colour, line position 0.
  void replaceCells(int32_t countX, int32_t countY, double height, uint32_t colour);

 private:
  template <class Other>
  void takeFrom(Other&& other);
  void forgetHeights() {
    ceiling_ = std::numeric_limits<double>::infinity();
    toolRest_.reset();
  }
  void compactPalette();

  int32_t countX_ = 0;
  int32_t countY_ = 0;
  double ceiling_ = std::numeric_limits<double>::infinity();
  std::optional<ToolRest> toolRest_;
  template <class T>
  using NodeArray = std::vector<T, LargePageAllocator<T>>;
  NodeArray<double> heights_;
  NodeArray<uint8_t> colourIndices_;
  NodeArray<int32_t> linePositions_;
  std::vector<uint32_t> palette_;
};

// The rows of a move shared among threads go out in blocks of kSharedRowBlock rows by their
// place in the grid, in cycles: kCallerBlocks for the caller (thread 0), then kWorkerBlocks for
// each worker. A row is lowered by the same thread move after move and stays in that core's
// cache; the caller, which also reads the program and posts the moves, takes a little less
// (the raster program at 0.1 mm: 10 % sooner than with equal shares). Short cycles keep a
// small footprint, a drill's plunge, on both threads.
inline constexpr int32_t kSharedRowBlock = 2;
inline constexpr int32_t kCallerBlocks = 6;
inline constexpr int32_t kWorkerBlocks = 7;

// Calls rows(from, to) for each stretch of the rows first..last (from 0) that thread t of
// `threads` takes. Called for every triangle of a move's envelope: one division at most.
template <class Rows>
void forEachOwnedRows(int32_t first, int32_t last, int t, int threads, Rows&& rows) {
  if (first > last || threads < 1) return;
  if (threads == 1) {
    rows(first, last);
    return;
  }
  const int32_t cycle = kCallerBlocks + kWorkerBlocks * (threads - 1);
  const int32_t own = t == 0 ? 0 : kCallerBlocks + kWorkerBlocks * (t - 1);
  const int32_t owned = t == 0 ? kCallerBlocks : kWorkerBlocks;
  const int32_t firstBlock = first / kSharedRowBlock;
  const int32_t lastBlock = last / kSharedRowBlock;
  for (int32_t c = firstBlock - firstBlock % cycle + own; c <= lastBlock; c += cycle) {
    const int32_t from = std::max(first, c * kSharedRowBlock);
    const int32_t to = std::min(last, (c + owned) * kSharedRowBlock - 1);
    if (from <= to) rows(from, to);
  }
}

// Last node index within [0, length] for the increment: nodes i with i * increment <= length,
// allowing a billionth of an increment for the decimal lengths that binary doubles miss.
int32_t lastNodeIndex(double length, double increment);

struct ReinitResult {
  // How many times the increment was multiplied by 10; the caller shows
  // kResolutionLimitMessage once for each.
  int32_t resolutionCoarsenings = 0;
};

// Rebuilds the grid from its lengths, its height and the working increment (which the
// resolution check may coarsen, in place, until the grid is within `resolutionLimit`). Display
// lists are the caller's.
ReinitResult ReinitStock(StockGrid& grid, double& incrementCourant,
                         double resolutionLimit = kResolutionLimit);

// Material removed since the stock was made (mm³ in the grid's units): the height lowered at
// every node within the stock times the cell area. The stock starts flat at heightZ, so no copy
// of it is needed. Rows are summed apart and then in order: the same bits on any thread count.
double removedVolume(const StockGrid& grid);

// Every node within the stock back to the untouched colour; heights and lines kept.
void ResetStockColours(StockGrid& grid);

// Replaces the grid by its part inside [x0, x1] x [y0, y1] (stock coordinates, x0 <= x1,
// y0 <= y1): heights and colours kept, line positions 0; the lengths become the rectangle's.
void CropStockToZone(StockGrid& grid, double x0, double y0, double x1, double y1);

// Clears (height kRemovedBlockHeight, colour kClearedColour) the material connected to the
// node nearest (x, y): that node whatever its height, then every node of height >= 0 reachable
// from it through neighbours, diagonals included, within the stock.
void RemoveCutBlock(StockGrid& grid, double x, double y);

}  // namespace tarvelo
