// The exact engine against a reference that finds the same heights by numerical search (no code
// or closed form in common), on thousands of random moves of every type and case, each from the
// same stock, itself left by earlier random moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/worker_pool.hpp"
#include "stock/exact_reference.hpp"
#include "stock/exact_removal.hpp"

namespace tarvelo {
namespace {

constexpr double kTop = 20;
constexpr double kSide = 20;
// The reference searches each node's lowest height: its golden-section bracket closes below a
// double's precision of the move, and where the height along the move is level an error dt
// there costs only dt^2; where the lowest point is an end of the part under the tool, bisection
// puts that end within rounding too. Any height it gives is one the tool reaches. What is left
// is rounding of the profile near the rim, where the surface is vertical: nodes within 1E-9 mm
// of the rim are left out, and beyond that it is below 1E-11 mm; and the start tolerance of
// 1E-9 mm, by which the engine may leave a node the start pose reaches.
constexpr double kHeightTolerance = 1e-8;
// The torus engine finds the silhouette with a solver that stops on a step of 1E-3 rad and
// polishes once: on moves steeper than the corner, near the tool's rim, that leaves it up to
// 5.3E-6 mm above the lowest height (the reference reaches lower there, on the 8 mm tool of
// these cases). It may be that much above, never below.
double engineAboveTolerance(const ToolShape& tool) {
  return tool.type == kToolTorus ? 2e-5 : kHeightTolerance;
}

struct Tool {
  const char* name;
  ToolShape shape;
};

void PrintTo(const Tool& tool, std::ostream* os) {
  *os << tool.name;
}

const Tool kTools[] = {
    {"ball", {kToolBall, 6, 3, 0, 0}},
    {"flat", {kToolFlat, 5, 0, 0, 0}},
    {"torus", {kToolTorus, 8, 1.5, 0, 0}},
    {"bull", {kToolTorus, 4, 1.9, 0, 0}},
    {"cone", {kToolCone, 8, 0, 2, 3}},
    {"cone steep", {kToolCone, 6, 0, 1, 9}},
    {"drill", {kToolDrill, 4, 0, 0, 1.2016}},
    {"drill steep", {kToolDrill, 3, 0, 0, 6}},
    {"ball small", {kToolBall, 1.1, 0.55, 0, 0}},
};

enum class Kind { Level, Rising, Falling, Steep, VerticalDown, VerticalUp };
constexpr Kind kKinds[] = {Kind::Level, Kind::Rising,       Kind::Falling,
                           Kind::Steep, Kind::VerticalDown, Kind::VerticalUp};

class Moves {
 public:
  Moves(uint32_t seed, double inc) : rng_(seed), inc_(inc) {}

  // A point on the stock or a little off it: on a node, halfway between nodes, or anywhere.
  double coordinate() {
    const double v = std::uniform_real_distribution<double>(-2, kSide + 2)(rng_);
    switch (std::uniform_int_distribution<int>(0, 2)(rng_)) {
      case 0:
        return std::round(v / inc_) * inc_;
      case 1:
        return (std::floor(v / inc_) + 0.5) * inc_;
      default:
        return v;
    }
  }
  double height() { return std::uniform_real_distribution<double>(kTop - 6, kTop + 1)(rng_); }
  double length() { return std::uniform_real_distribution<double>(0.05, 12)(rng_); }

  std::pair<Point3, Point3> make(Kind kind) {
    const Point3 s{coordinate(), coordinate(), height()};
    const double angle = std::uniform_real_distribution<double>(-180, 180)(rng_);
    // Along an axis now and then, so that moves run exactly along rows of nodes.
    const double a = std::uniform_int_distribution<int>(0, 3)(rng_) == 0
                         ? std::round(angle / 90) * 90 * std::numbers::pi / 180
                         : angle * std::numbers::pi / 180;
    const double l = std::uniform_int_distribution<int>(0, 4)(rng_) == 0 ? 0.5 : length();
    Point3 e{s.x + l * std::cos(a), s.y + l * std::sin(a), s.z};
    const double rise = std::uniform_real_distribution<double>(0.001, 3)(rng_);
    switch (kind) {
      case Kind::Level:
        break;
      case Kind::Rising:
        e.z = s.z + rise;
        break;
      case Kind::Falling:
        e.z = s.z - rise;
        break;
      case Kind::Steep:
        e = {s.x + 0.1 * std::cos(a), s.y + 0.1 * std::sin(a), s.z - 4 * rise};
        break;
      case Kind::VerticalDown:
        e = {s.x, s.y, s.z - rise};
        break;
      case Kind::VerticalUp:
        e = {s.x, s.y, s.z + rise};
        break;
    }
    return {s, e};
  }

  std::mt19937& rng() { return rng_; }

 private:
  std::mt19937 rng_;
  double inc_;
};

StockGrid freshStock(double inc) {
  StockGrid g;
  g.lengthX = kSide;
  g.lengthY = kSide;
  g.heightZ = kTop;
  ReinitStock(g, inc);
  return g;
}

// Compares the engine's grid with the reference's after the same move from the same grid.
// Where either wrote a node the two agree on its height, the engine no more than `above` higher;
// they agree on its stamps where both took more than the tolerance off it (a smaller cut
// rounding may make or not). Nodes within a rounding error of the tool's rim are either side of
// it by chance and are left out.
void expectSameCut(const StockGrid& before, const StockGrid& engine, const StockGrid& ref,
                   const Point3& s, const Point3& e, double radius, double above,
                   const std::string& what) {
  for (int32_t i = 0; i < before.countX(); ++i) {
    for (int32_t j = 0; j < before.countY(); ++j) {
      const StockCell b = before.cell(i, j);
      const StockCell a = engine.cell(i, j);
      const StockCell r = ref.cell(i, j);
      const double d = SegmentDistanceXY({i * before.increment, j * before.increment, 0}, s, e);
      if (std::fabs(d - radius) <= 1e-9 * (1 + radius)) continue;
      const std::string where = what + ", node " + std::to_string(i) + " " + std::to_string(j);
      ASSERT_LE(a.height - r.height, above) << where;
      ASSERT_GE(a.height - r.height, -kHeightTolerance) << where;
      const bool deep = b.height - std::max(a.height, r.height) > kHeightTolerance;
      if (deep) {
        ASSERT_EQ(a.colour, r.colour) << where;
        ASSERT_EQ(a.linePosition, r.linePosition) << where;
      }
    }
  }
}

class ExactRemoveRandom : public testing::TestWithParam<Tool> {};

TEST_P(ExactRemoveRandom, AgreesWithTheReferenceOnRandomMoves) {
  const Tool& tool = GetParam();
  const double radius = tool.shape.Diametre / 2;
  int lowered = 0;
  for (const double inc : {0.25, 0.3}) {
    Moves moves(7 + static_cast<uint32_t>(tool.shape.type * 100 + inc * 10), inc);
    StockGrid grid = freshStock(inc);
    for (int n = 0; n < 300; ++n) {
      const Kind kind = kKinds[n % std::size(kKinds)];
      auto [s, e] = moves.make(kind);
      const bool collision = n % 3 == 0;
      StockGrid engine = grid;
      StockGrid ref = grid;
      engine.currentLinePosition = ref.currentLinePosition = n + 1;
      engine.currentCutColour = ref.currentCutColour = 0x10000u + static_cast<uint32_t>(n);
      const double la = ExactRemove(engine, s, e, tool.shape, collision);
      const double lr = referenceExactRemove(ref, s, e, tool.shape, collision);
      const std::string what = std::string(tool.name) + ", move " + std::to_string(n);
      EXPECT_LE(lr - la, engineAboveTolerance(tool.shape)) << what;
      EXPECT_LE(la - lr, kHeightTolerance) << what;
      expectSameCut(grid, engine, ref, s, e, radius, engineAboveTolerance(tool.shape), what);
      if (HasFatalFailure()) return;
      for (size_t k = 0; k < grid.heights().size(); ++k)
        lowered += engine.heights()[k] < grid.heights()[k];
      // Go on from the reference's stock; now and then start again from a fresh one.
      grid = n % 50 == 49 ? freshStock(inc) : ref;
    }
  }
  EXPECT_GT(lowered, 1000);
}

// A tool moving on from where it stopped, as along a program: the start pose was cut by the
// move before, and only a real cut may stamp a node again.
TEST_P(ExactRemoveRandom, AgreesWithTheReferenceAlongChainedMoves) {
  const Tool& tool = GetParam();
  const double radius = tool.shape.Diametre / 2;
  const double inc = 0.2;
  Moves moves(99 + static_cast<uint32_t>(tool.shape.type), inc);
  StockGrid grid = freshStock(inc);
  Point3 at{kSide / 2, kSide / 2, kTop - 1};
  for (int n = 0; n < 300; ++n) {
    auto [s, e] = moves.make(kKinds[std::uniform_int_distribution<int>(0, 5)(moves.rng())]);
    const Point3 step = e - s;
    e = at + step;
    // Kept over the stock and within its height.
    e.x = std::clamp(e.x, 0.0, kSide);
    e.y = std::clamp(e.y, 0.0, kSide);
    e.z = std::clamp(e.z, kTop - 8, kTop + 1);
    StockGrid engine = grid;
    StockGrid ref = grid;
    engine.currentLinePosition = ref.currentLinePosition = n + 1;
    ExactRemove(engine, at, e, tool.shape, false);
    referenceExactRemove(ref, at, e, tool.shape, false);
    expectSameCut(grid, engine, ref, at, e, radius, engineAboveTolerance(tool.shape),
                  std::string(tool.name) + ", chained move " + std::to_string(n));
    if (HasFatalFailure()) return;
    grid = ref;
    at = e;
  }
}

// A grid remembers where the tool rests after a move, and the next move from there skips what
// that pose already cut. Along chains of moves, random and as a raster of short steps over
// nodes, the grid must end the same bit for bit as one made to forget it before every move.
TEST_P(ExactRemoveRandom, WhereTheToolRestsNothingIsSkippedThatWouldBeCut) {
  const Tool& tool = GetParam();
  const double inc = 0.1;
  const auto forget = [](StockGrid& g) { g.setCell(0, 0, g.cell(0, 0)); };
  const auto expectSameBits = [](const StockGrid& a, const StockGrid& b, const std::string& what) {
    ASSERT_TRUE(std::ranges::equal(a.heights(), b.heights(), [](double x, double y) {
      return std::memcmp(&x, &y, sizeof x) == 0;
    })) << what;
    // By value: a move skipped on one grid adds its colour to that palette later.
    ASSERT_TRUE(std::ranges::equal(a.colourIndices(), b.colourIndices(), [&](uint8_t x, uint8_t y) {
      return a.palette()[x] == b.palette()[y];
    })) << what;
    ASSERT_TRUE(std::ranges::equal(a.linePositions(), b.linePositions())) << what;
  };
  // Random moves, each from where the last one ended but now and then from elsewhere, with
  // rapids now and then.
  Moves moves(4321 + static_cast<uint32_t>(tool.shape.type), inc);
  StockGrid resting = freshStock(inc);
  StockGrid forgetting = resting;
  Point3 at{kSide / 2, kSide / 2, kTop + 1};
  for (int n = 0; n < 200; ++n) {
    auto [s, e] = moves.make(kKinds[std::uniform_int_distribution<int>(0, 5)(moves.rng())]);
    if (n % 7 == 6) at = {s.x, s.y, std::min(s.z, kTop - 1)};
    e = at + (e - s);
    e.x = std::clamp(e.x, 0.0, kSide);
    e.y = std::clamp(e.y, 0.0, kSide);
    e.z = std::clamp(e.z, kTop - 8, kTop + 1);
    const bool rapid = n % 5 == 0;
    resting.currentLinePosition = forgetting.currentLinePosition = n + 1;
    forget(forgetting);
    const double lr = ExactRemove(resting, at, e, tool.shape, rapid);
    const double lf = ExactRemove(forgetting, at, e, tool.shape, rapid);
    const std::string what = std::string(tool.name) + ", chained move " + std::to_string(n);
    ASSERT_EQ(std::memcmp(&lr, &lf, sizeof lr), 0) << what;
    expectSameBits(resting, forgetting, what);
    at = e;
  }
  // A raster: steps of 0.5 mm along X over a wave, passes 0.7 mm apart, plunge and retract at
  // each end of a pass, as CAM programs write them.
  resting = freshStock(inc);
  forgetting = resting;
  int line = 0;
  for (double y = 1; y < kSide - 1; y += 0.7) {
    std::vector<Point3> pass{{0, y, kTop + 2}};
    for (double x = 0; x <= kSide; x += 0.5)
      pass.push_back({x, y, kTop - 2 + std::sin(x / 3 + y / 5)});
    pass.push_back({kSide, y, kTop + 2});
    for (size_t k = 1; k < pass.size(); ++k) {
      resting.currentLinePosition = forgetting.currentLinePosition = ++line;
      forget(forgetting);
      ExactRemove(resting, pass[k - 1], pass[k], tool.shape, false);
      ExactRemove(forgetting, pass[k - 1], pass[k], tool.shape, false);
    }
    expectSameBits(resting, forgetting,
                   std::string(tool.name) + ", raster pass at y " + std::to_string(y));
    if (HasFatalFailure()) return;
  }
}

// Large moves are shared among threads by rows: the grid must end the same bit for bit as on
// one thread, whatever the number of threads and however the rows divide.
TEST_P(ExactRemoveRandom, SharedAmongThreadsGivesTheSameBits) {
  const Tool& tool = GetParam();
  const double inc = 0.05;
  for (const int threads : {2, 3}) {
    WorkerPool pool(threads);
    Moves moves(1234 + static_cast<uint32_t>(tool.shape.type), inc);
    StockGrid alone = freshStock(inc);
    StockGrid shared = alone;
    shared.workers = &pool;
    for (int n = 0; n < 60; ++n) {
      const Kind kind = kKinds[n % std::size(kKinds)];
      const auto [s, e] = moves.make(kind);
      const bool collision = n % 4 == 0;
      alone.currentLinePosition = shared.currentLinePosition = n + 1;
      const double la = ExactRemove(alone, s, e, tool.shape, collision);
      const double ls = ExactRemove(shared, s, e, tool.shape, collision);
      const std::string what = std::string(tool.name) + ", " + std::to_string(threads) +
                               " threads, move " + std::to_string(n);
      ASSERT_EQ(std::memcmp(&la, &ls, sizeof la), 0) << what;
      ASSERT_TRUE(std::ranges::equal(alone.heights(), shared.heights(), [](double a, double b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
      })) << what;
      ASSERT_TRUE(std::ranges::equal(alone.colourIndices(), shared.colourIndices())) << what;
      ASSERT_TRUE(std::ranges::equal(alone.palette(), shared.palette())) << what;
      ASSERT_TRUE(std::ranges::equal(alone.linePositions(), shared.linePositions())) << what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllTools, ExactRemoveRandom, testing::ValuesIn(kTools),
                         [](const testing::TestParamInfo<Tool>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p) {
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return n;
                         });

}  // namespace
}  // namespace tarvelo
