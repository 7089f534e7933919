#include "stock/stock_grid.hpp"

#include "stock/stock_setup.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "base/text.hpp"
#include "base/worker_pool.hpp"

namespace tarvelo {

namespace {

// task(0) .. task(parts - 1), shared among the threads when there are some.
template <class Task>
void runParts(WorkerPool* workers, size_t parts, Task& task) {
  if (workers && parts <= static_cast<size_t>(WorkerPool::kMaxParts)) {
    workers->run(static_cast<int>(parts), task);
    return;
  }
  for (size_t part = 0; part < parts; ++part)
    task(static_cast<int>(part));
}

}  // namespace

int32_t CellIndex(double coordinate, double increment) {
  return roundToInt32(coordinate / increment);
}

int32_t lastNodeIndex(double length, double increment) {
  if (!(increment > 0) || !(length >= 0)) return -1;
  const double n = std::floor(length / increment + 1e-9);
  if (!(n < static_cast<double>(std::numeric_limits<int32_t>::max()))) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(n);
}

int32_t StockGrid::lastNodeX() const {
  return std::min(lastNodeIndex(lengthX, increment), countX_ - 1);
}

int32_t StockGrid::lastNodeY() const {
  return std::min(lastNodeIndex(lengthY, increment), countY_ - 1);
}

StockGrid::StockGrid(const StockGrid& other) {
  takeFrom(other);
}

StockGrid::StockGrid(StockGrid&& other) noexcept {
  takeFrom(std::move(other));
}

StockGrid& StockGrid::operator=(const StockGrid& other) {
  if (this != &other) takeFrom(other);
  return *this;
}

StockGrid& StockGrid::operator=(StockGrid&& other) noexcept {
  if (this != &other) takeFrom(std::move(other));
  return *this;
}

// Copies (from an lvalue) or moves (from an rvalue) everything once both grids are settled.
template <class Other>
void StockGrid::takeFrom(Other&& other) {
  settle();
  other.settle();
  lengthX = other.lengthX;
  lengthY = other.lengthY;
  heightZ = other.heightZ;
  increment = other.increment;
  currentCutColour = other.currentCutColour;
  currentLinePosition = other.currentLinePosition;
  workers = other.workers;
  countX_ = other.countX_;
  countY_ = other.countY_;
  ceiling_ = other.ceiling_;
  toolRest_ = other.toolRest_;
  heights_ = std::forward<Other>(other).heights_;
  colourIndices_ = std::forward<Other>(other).colourIndices_;
  linePositions_ = std::forward<Other>(other).linePositions_;
  palette_ = std::forward<Other>(other).palette_;
}

StockCell StockGrid::cell(int32_t i, int32_t j) const {
  settle();
  if (!contains(i, j)) return {};
  const int32_t k = index(i, j);
  return {palette_[colourIndices_[k]], heights_[k], linePositions_[k]};
}

void StockGrid::setCell(int32_t i, int32_t j, const StockCell& c) {
  if (!contains(i, j)) return;
  settle();
  forgetHeights();
  const uint8_t colour = colourIndex(c.colour);
  const int32_t k = index(i, j);
  colourIndices_[k] = colour;
  heights_[k] = c.height;
  linePositions_[k] = c.linePosition;
}

void StockGrid::replaceCells(int32_t countX, int32_t countY) {
  replaceCells(countX, countY, 0.0, 0);
}

void StockGrid::replaceCells(int32_t countX, int32_t countY, double height, uint32_t colour) {
  settle();
  countX_ = std::max(countX, 0);
  countY_ = std::max(countY, 0);
  const size_t n = static_cast<size_t>(countX_) * static_cast<size_t>(countY_);
  // Fresh vectors rather than assign(): the old arrays may be large and are released at once.
  // Cleared first, so that the old and the new arrays are never held together.
  heights_ = {};
  colourIndices_ = {};
  linePositions_ = {};
  heights_ = NodeArray<double>(n);
  colourIndices_ = NodeArray<uint8_t>(n);
  linePositions_ = NodeArray<int32_t>(n);
  // Every node's colour is index 0.
  palette_.assign(1, colour);
  // Filled by slices of whole large pages, shared among the threads: writing fresh memory is
  // mostly the system's page faults, which each thread then takes for its own slices. Colour
  // indices and line positions on fresh large pages are zero already, and their pages are
  // made where a move first stamps them.
  const bool linesAreZero = LargePageAllocator<int32_t>::zeroOnAllocation(n);
  const bool indicesAreZero = LargePageAllocator<uint8_t>::zeroOnAllocation(n);
  forgetHeights();
  // A height that is not a number bounds nothing.
  ceiling_ = std::isnan(height) ? std::numeric_limits<double>::infinity() : height;
  constexpr size_t kSlice = kLargePageThreshold / sizeof(double);
  const size_t slices = (n + kSlice - 1) / kSlice;
  auto fill = [&](int slice) {
    const size_t from = static_cast<size_t>(slice) * kSlice;
    const size_t to = std::min(n, from + kSlice);
    std::fill(heights_.begin() + from, heights_.begin() + to, height);
    if (!indicesAreZero) std::fill(colourIndices_.begin() + from, colourIndices_.begin() + to, 0);
    if (!linesAreZero) std::fill(linePositions_.begin() + from, linePositions_.begin() + to, 0);
  };
  runParts(workers, slices, fill);
}

uint8_t StockGrid::colourIndex(uint32_t colour) {
  const auto indexOf = [&](auto at) { return static_cast<uint8_t>(at - palette_.begin()); };
  const auto found = std::find(palette_.begin(), palette_.end(), colour);
  if (found != palette_.end()) return indexOf(found);
  if (palette_.size() == kMaxColours) compactPalette();
  if (palette_.size() < kMaxColours) {
    palette_.push_back(colour);
    return indexOf(palette_.end() - 1);
  }
  // Components red + 256 green + 65536 blue: the nearest by the sum of their squared
  // differences.
  const auto distance = [colour](uint32_t other) {
    int64_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int64_t d = static_cast<int64_t>((colour >> shift) & 0xFF) -
                        static_cast<int64_t>((other >> shift) & 0xFF);
      sum += d * d;
    }
    return sum;
  };
  return indexOf(std::min_element(palette_.begin(), palette_.end(), [&](uint32_t a, uint32_t b) {
    return distance(a) < distance(b);
  }));
}

void StockGrid::compactPalette() {
  settle();
  std::array<bool, kMaxColours> used{};
  for (uint8_t c : colourIndices_)
    used[c] = true;
  std::array<uint8_t, kMaxColours> renumbered{};
  std::vector<uint32_t> kept;
  for (size_t c = 0; c < palette_.size(); ++c) {
    if (!used[c]) continue;
    renumbered[c] = static_cast<uint8_t>(kept.size());
    kept.push_back(palette_[c]);
  }
  if (kept.size() == palette_.size()) return;
  for (uint8_t& c : colourIndices_)
    c = renumbered[c];
  palette_ = std::move(kept);
}

namespace {

double sanitisedLength(double length) {
  return std::isfinite(length) ? std::fabs(length) : 0;
}

void fillSampledColours(StockGrid& grid) {
  const int32_t lastX = grid.lastNodeX();
  const int32_t lastY = grid.lastNodeY();
  const uint8_t untouched = grid.colourIndex(kUntouchedColour);
  auto colours = grid.colourIndices();
  for (int32_t i = 0; i <= lastX; ++i) {
    for (int32_t j = 0; j <= lastY; ++j)
      colours[grid.index(i, j)] = untouched;
  }
}

}  // namespace

bool exceedsResolutionLimit(double lengthX, double lengthY, double increment, double limit) {
  const double nx = std::nearbyint(lengthX / increment);
  const double ny = std::nearbyint(lengthY / increment);
  return (lengthX / increment) * (lengthY / increment) > limit || (nx + 1) * (ny + 1) > 2 * limit;
}

ReinitResult ReinitStock(StockGrid& grid, double& incrementCourant, double resolutionLimit) {
  ReinitResult result;
  grid.lengthX = sanitisedLength(grid.lengthX);
  grid.lengthY = sanitisedLength(grid.lengthY);
  if (!std::isfinite(grid.heightZ)) grid.heightZ = 0;
  if (grid.lengthX == 0 && grid.lengthY == 0) {
    grid.lengthX = 100;
    grid.lengthY = 100;
    grid.heightZ = 100;
  }

  double nx = 0;
  double ny = 0;
  for (;;) {
    if (!std::isfinite(incrementCourant) || incrementCourant == 0) incrementCourant = 1;
    // A negative increment would make every sampling loop run away from the stock.
    incrementCourant = std::fabs(incrementCourant);
    grid.increment = incrementCourant;
    nx = std::nearbyint(grid.lengthX / grid.increment);
    ny = std::nearbyint(grid.lengthY / grid.increment);
    if (exceedsResolutionLimit(grid.lengthX, grid.lengthY, grid.increment, resolutionLimit)) {
      ++result.resolutionCoarsenings;
      incrementCourant *= 10;
      continue;
    }
    break;
  }

  // Every cell as the samples leave it, then the last row or column that no sample reaches
  // (a length not a multiple of the increment) back to 0.
  grid.replaceCells(static_cast<int32_t>(nx) + 1, static_cast<int32_t>(ny) + 1, grid.heightZ,
                    kUntouchedColour);
  const int32_t lastX = grid.lastNodeX();
  const int32_t lastY = grid.lastNodeY();
  // Zero is no higher than a stock's top: the grid's ceiling holds unless the top is below it.
  double* heights = grid.heightZ >= 0 ? grid.lowerNodes().heights : grid.heights().data();
  const uint8_t none = grid.colourIndex(0);
  auto colours = grid.colourIndices();
  for (int32_t i = 0; i < grid.countX(); ++i) {
    const int32_t from = i <= lastX ? lastY + 1 : 0;
    for (int32_t j = from; j < grid.countY(); ++j) {
      const int32_t k = grid.index(i, j);
      heights[k] = 0;
      colours[k] = none;
    }
  }
  return result;
}

namespace {

// Four sums side by side in two pairs of vector lanes (the compiler keeps a scalar sum in
// order); their order is fixed, so the result does not depend on the machine. A node cut below
// the stock's bottom removed the whole column, not more: the drop is at most the stock's height.
typedef double Pair __attribute__((vector_size(16)));

double loweredInRow(const double* heights, int32_t count, double top) {
  Pair low = {0, 0};
  Pair high = {0, 0};
  const Pair tops = {top, top};
  int32_t j = 0;
  for (; j + 4 <= count; j += 4) {
    Pair a;
    Pair b;
    std::memcpy(&a, heights + j, sizeof a);
    std::memcpy(&b, heights + j + 2, sizeof b);
    const Pair dropA = tops - a;
    const Pair dropB = tops - b;
    const Pair keptA = dropA > tops ? tops : dropA;
    const Pair keptB = dropB > tops ? tops : dropB;
    low += keptA > 0 ? keptA : 0;
    high += keptB > 0 ? keptB : 0;
  }
  double sum = (low[0] + low[1]) + (high[0] + high[1]);
  for (; j < count; ++j)
    sum += std::clamp(top - heights[j], 0.0, std::max(top, 0.0));
  return sum;
}

}  // namespace

double removedVolume(const StockGrid& grid) {
  const int32_t rows = grid.lastNodeX() + 1;
  const int32_t count = grid.lastNodeY() + 1;
  if (rows <= 0 || count <= 0) return 0;
  std::vector<double> rowSums(static_cast<size_t>(rows));
  const double* heights = grid.heights().data();
  constexpr int32_t kRowsPerPart = 64;
  const int32_t parts = (rows + kRowsPerPart - 1) / kRowsPerPart;
  auto sumRows = [&](int part) {
    const int32_t to = std::min(rows, (part + 1) * kRowsPerPart);
    for (int32_t i = part * kRowsPerPart; i < to; ++i)
      rowSums[static_cast<size_t>(i)] =
          loweredInRow(heights + grid.index(i, 0), count, grid.heightZ);
  };
  runParts(grid.workers, static_cast<size_t>(parts), sumRows);
  double sum = 0;
  for (double s : rowSums)
    sum += s;
  return sum * grid.increment * grid.increment;
}

void ResetStockColours(StockGrid& grid) {
  fillSampledColours(grid);
}

void CropStockToZone(StockGrid& grid, double x0, double y0, double x1, double y1) {
  const double inc = grid.increment;
  if (!(inc > 0) || !(x1 >= x0) || !(y1 >= y0) || !std::isfinite(x1 - x0) ||
      !std::isfinite(y1 - y0)) {
    return;
  }
  const double nx = std::nearbyint((x1 - x0) / inc);
  const double ny = std::nearbyint((y1 - y0) / inc);
  if ((nx + 1) * (ny + 1) > 2 * kMaxResolutionLimit) return;

  StockGrid cropped;
  cropped.lengthX = x1 - x0;
  cropped.lengthY = y1 - y0;
  cropped.heightZ = grid.heightZ;
  cropped.increment = inc;
  cropped.currentCutColour = grid.currentCutColour;
  cropped.currentLinePosition = grid.currentLinePosition;
  cropped.workers = grid.workers;
  cropped.replaceCells(static_cast<int32_t>(nx) + 1, static_cast<int32_t>(ny) + 1);

  const int32_t lastG = std::min(lastNodeIndex(x1 - x0, inc), cropped.countX() - 1);
  const int32_t lastO = std::min(lastNodeIndex(y1 - y0, inc), cropped.countY() - 1);
  for (int32_t g = 0; g <= lastG; ++g) {
    const int32_t oi = CellIndex(x0 + g * inc, inc);
    for (int32_t o = 0; o <= lastO; ++o) {
      const int32_t oj = CellIndex(y0 + o * inc, inc);
      if (!grid.contains(oi, oj)) continue;
      const StockCell old = grid.cell(oi, oj);
      cropped.setCell(g, o, {old.colour, old.height, 0});
    }
  }
  grid = std::move(cropped);
}

void CropStockToSelection(StockState& stock, double ax, double ay, double bx, double by) {
  StockGrid& grid = stock.grid;
  Point3& stockOrigin = stock.setup.origin;
  const double x0 = std::clamp(std::min(ax, bx), 0.0, grid.lengthX);
  const double x1 = std::clamp(std::max(ax, bx), 0.0, grid.lengthX);
  const double y0 = std::clamp(std::min(ay, by), 0.0, grid.lengthY);
  const double y1 = std::clamp(std::max(ay, by), 0.0, grid.lengthY);
  if (!(x1 >= x0) || !(y1 >= y0)) return;
  stockOrigin.x += x0;
  stockOrigin.y += y0;
  CropStockToZone(grid, x0, y0, x1, y1);
  stock.adoptGrid();
}

void RemoveCutBlock(StockGrid& grid, double x, double y) {
  const int32_t lastX = grid.lastNodeX();
  const int32_t lastY = grid.lastNodeY();
  const int32_t i0 = CellIndex(x, grid.increment);
  const int32_t j0 = CellIndex(y, grid.increment);
  if (i0 < 0 || j0 < 0 || i0 > lastX || j0 > lastY) return;

  auto heights = grid.heights();
  auto colours = grid.colourIndices();
  const uint8_t cleared = grid.colourIndex(kClearedColour);
  auto clear = [&](int32_t k) {
    heights[k] = kRemovedBlockHeight;
    colours[k] = cleared;
  };
  // A cleared node has a negative height, so it is never queued twice.
  std::vector<int32_t> pending;
  clear(grid.index(i0, j0));
  pending.push_back(grid.index(i0, j0));
  const int32_t countY = grid.countY();
  while (!pending.empty()) {
    const int32_t k = pending.back();
    pending.pop_back();
    const int32_t i = k / countY;
    const int32_t j = k % countY;
    for (int32_t di = -1; di <= 1; ++di) {
      for (int32_t dj = -1; dj <= 1; ++dj) {
        const int32_t ni = i + di;
        const int32_t nj = j + dj;
        if (ni < 0 || nj < 0 || ni > lastX || nj > lastY) continue;
        const int32_t nk = grid.index(ni, nj);
        if (heights[nk] < 0) continue;
        clear(nk);
        pending.push_back(nk);
      }
    }
  }
}

}  // namespace tarvelo
