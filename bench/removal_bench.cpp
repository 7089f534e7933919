// Micro-benchmarks of the two removal engines, one straight move per iteration, on a
// 100 x 100 x 20 stock. Every case runs a list of moves that keeps cutting fresh material
// (plunges on a lattice, rows of level passes, ramps, the raster of the whole-run benchmark);
// when the list is used up the stock is rebuilt outside the timed region and the list starts
// again. The "node" counter is the time per node of the tool's swept footprint,
// (2 R L + pi R^2) / increment^2, the work no Z-map engine can avoid.

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "stock/exact_removal.hpp"
#include "stock/mesh_removal.hpp"
#include "stock/part_comparison.hpp"
#include "stock/stock_grid.hpp"
#include "tools/tool_profile.hpp"

namespace tarvelo {
namespace {

constexpr double kSide = 100;
constexpr double kTop = 20;

struct Move {
  Point3 s, e;
};

struct Case {
  ToolShape tool;
  std::vector<Move> moves;
};

StockGrid freshStock(double increment) {
  StockGrid g;
  g.lengthX = kSide;
  g.lengthY = kSide;
  g.heightZ = kTop;
  ReinitStock(g, increment);
  g.currentCutColour = 0x00FF00;
  return g;
}

// Reference-point height for the tip at z: the ball's centre is its radius above the tip.
double reference(const ToolShape& tool, double tipZ) {
  return tool.type == kToolBall ? tipZ + tool.Diametre / 2 : tipZ;
}

// Vertical plunges 5 mm into the stock on a lattice 1.5 diameters apart.
Case plunges(const ToolShape& tool) {
  Case c{tool, {}};
  const double pitch = tool.Diametre * 1.5;
  for (double x = tool.Diametre; x < kSide - tool.Diametre; x += pitch) {
    for (double y = tool.Diametre; y < kSide - tool.Diametre; y += pitch) {
      c.moves.push_back({{x, y, reference(tool, kTop + 1)}, {x, y, reference(tool, kTop - 5)}});
    }
  }
  return c;
}

// Level passes 10 mm long, side by side a radius apart, alternating in X, 1 mm deep.
Case levelRows(const ToolShape& tool) {
  Case c{tool, {}};
  const double r = tool.Diametre / 2;
  const double z = reference(tool, kTop - 1);
  bool forward = true;
  for (double y = r; y <= kSide - r; y += r) {
    for (double x = r; x + 10 <= kSide - r; x += 10) {
      const double x0 = forward ? x : kSide - x;
      const double x1 = forward ? x + 10 : kSide - x - 10;
      c.moves.push_back({{x0, y, z}, {x1, y, z}});
    }
    forward = !forward;
  }
  return c;
}

// Ramps 10 mm long going down 1 mm and back up, side by side a radius apart.
Case ramps(const ToolShape& tool) {
  Case c{tool, {}};
  const double r = tool.Diametre / 2;
  const double high = reference(tool, kTop - 0.5);
  const double low = reference(tool, kTop - 1.5);
  for (double y = r; y <= kSide - r; y += r) {
    bool down = true;
    for (double x = r; x + 10 <= kSide - r; x += 10) {
      c.moves.push_back({{x, y, down ? high : low}, {x + 10, y, down ? low : high}});
      down = !down;
    }
  }
  return c;
}

// The finishing raster of the whole-run benchmark: zig-zag along X, a point every 0.5 mm,
// 0.5 mm stepover, over the surface 15 + 3 sin(x/10) cos(y/15); its first passes.
Case raster(const ToolShape& tool, int passes) {
  Case c{tool, {}};
  const auto surface = [](double x, double y) {
    return 15 + 3 * std::sin(x / 10) * std::cos(y / 15);
  };
  Point3 last{};
  bool first = true;
  for (int j = 0; j < passes; ++j) {
    const double y = 20 + j * 0.5;
    for (int k = 0; k <= 200; ++k) {
      const double x = (j % 2 == 0 ? k : 200 - k) * 0.5;
      const Point3 p{x, y, reference(tool, surface(x, y))};
      if (!first) c.moves.push_back({last, p});
      first = false;
      last = p;
    }
  }
  return c;
}

double footprintNodes(const Case& c, double increment) {
  const double r = c.tool.Diametre / 2;
  double area = 0;
  for (const Move& m : c.moves) {
    area += 2 * r * std::hypot(m.e.x - m.s.x, m.e.y - m.s.y) + std::numbers::pi * r * r;
  }
  return area / (increment * increment);
}

using Engine = std::function<void(StockGrid&, const Move&, const ToolShape&)>;

void runCase(benchmark::State& state, const Case& c, const Engine& engine) {
  const double increment = static_cast<double>(state.range(0)) / 1000;
  StockGrid grid = freshStock(increment);
  size_t k = 0;
  for (auto _ : state) {
    if (k == c.moves.size()) {
      state.PauseTiming();
      grid = freshStock(increment);
      k = 0;
      state.ResumeTiming();
    }
    engine(grid, c.moves[k], c.tool);
    ++k;
  }
  const double perMove = footprintNodes(c, increment) / static_cast<double>(c.moves.size());
  state.counters["node"] =
      benchmark::Counter(perMove * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations());
}

void exactEngine(StockGrid& g, const Move& m, const ToolShape& tool) {
  benchmark::DoNotOptimize(ExactRemove(g, m.s, m.e, tool, false));
}

void meshEngine(StockGrid& g, const Move& m, const ToolShape& tool) {
  static EnvelopeList list;
  removeWithMeshEnvelope(g, list, m.s, m.e, tool);
  benchmark::ClobberMemory();
}

constexpr ToolShape kBall6{kToolBall, 6, 3, 0, 0};
constexpr ToolShape kFlat10{kToolFlat, 10, 0, 0, 0};
constexpr ToolShape kTorus10{kToolTorus, 10, 2, 0, 0};
constexpr ToolShape kCone10{kToolCone, 10, 0, 4, 3};
const ToolShape kDrill3{kToolDrill, 3, 0, 0, 1.5 / std::tan(59 * std::numbers::pi / 180)};

struct Registered {
  const char* name;
  std::function<Case()> make;
  std::vector<int64_t> stepsMicrons;
};

void registerAll() {
  const Registered cases[] = {
      {"plunge/flat10", [] { return plunges(kFlat10); }, {100}},
      {"plunge/ball6", [] { return plunges(kBall6); }, {100}},
      {"plunge/drill3", [] { return plunges(kDrill3); }, {100, 50}},
      {"level/flat10", [] { return levelRows(kFlat10); }, {500, 100, 50}},
      {"level/torus10", [] { return levelRows(kTorus10); }, {100}},
      {"ball/raster", [] { return raster(kBall6, 8); }, {500, 100, 50}},
      {"ball/ramp", [] { return ramps(kBall6); }, {100}},
      {"flat/inclined", [] { return ramps(kFlat10); }, {100}},
      {"cone/inclined", [] { return ramps(kCone10); }, {100}},
      {"drill/inclined", [] { return ramps(kDrill3); }, {100}},
      {"torus/inclined", [] { return ramps(kTorus10); }, {100}},
  };
  for (const Registered& r : cases) {
    auto c = std::make_shared<Case>(r.make());
    for (const auto& [prefix, engine] :
         {std::pair<std::string, Engine>{"exact/", exactEngine}, {"mesh/", meshEngine}}) {
      auto* b = benchmark::RegisterBenchmark(
          (prefix + r.name).c_str(),
          [c, engine = engine](benchmark::State& st) { runCase(st, *c, engine); });
      for (const int64_t step : r.stepsMicrons)
        b->Arg(step);
      b->ArgName("um")->Unit(benchmark::kMicrosecond);
    }
  }
}

// Re-initialisation of the largest grid the resolution limit allows.
void reinitLargest(benchmark::State& state) {
  StockGrid g;
  g.lengthX = 2236;
  g.lengthY = 2236;
  g.heightZ = 50;
  for (auto _ : state) {
    double increment = 1;
    ReinitStock(g, increment);
    benchmark::DoNotOptimize(g.heights().data());
  }
  state.counters["nodes"] = static_cast<double>(g.heights().size());
}
BENCHMARK(reinitLargest)->Unit(benchmark::kMillisecond);

// The largest grid against a wavy design part of 80 000 facets covering it: the part's top
// surface over every node (arg 0), then the comparison itself (arg 1).
void compareLargest(benchmark::State& state) {
  StockGrid g;
  g.lengthX = 2236;
  g.lengthY = 2236;
  g.heightZ = 50;
  double increment = 1;
  ReinitStock(g, increment);
  const auto surface = [](double x, double y) {
    return -5 + 3 * std::sin(x / 40) * std::cos(y / 55);
  };
  std::vector<Point3> part;
  const int n = 200;
  const double step = 2236.0 / n;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double x0 = i * step, x1 = x0 + step, y0 = j * step, y1 = y0 + step;
      const Point3 a{x0, y0, surface(x0, y0)}, b{x1, y0, surface(x1, y0)};
      const Point3 c{x1, y1, surface(x1, y1)}, d{x0, y1, surface(x0, y1)};
      part.insert(part.end(), {a, b, c, a, c, d});
    }
  }
  const Point3 origin{0, 0, -50};
  std::vector<double> top = PartTopHeights(g, part, origin);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      top = PartTopHeights(g, part, origin);
      benchmark::DoNotOptimize(top.data());
    } else {
      benchmark::DoNotOptimize(CompareStockWithPart(g, top, origin, 0.05).maxExcess);
    }
  }
  state.counters["nodes"] = static_cast<double>(g.heights().size());
}
BENCHMARK(compareLargest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

const int kRegistered = (registerAll(), 0);

}  // namespace
}  // namespace tarvelo
