// The stock update of the mesh mode against the straightforward one (every candidate node that
// TriangleCoverage proposes, triangle by triangle) on the envelopes of random moves: the same
// nodes, to the last bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>

#include "base/worker_pool.hpp"

#include "stock/mesh_coverage.hpp"
#include "stock/mesh_removal.hpp"

namespace tarvelo {
namespace {

void referenceApplyEnvelope(StockGrid& grid, const EnvelopeList& list) {
  double* heights = grid.heights().data();
  const uint8_t colour = grid.colourIndex(grid.currentCutColour);
  uint8_t* colours = grid.colourIndices().data();
  int32_t* lines = grid.linePositions().data();
  for (const EnvelopeTriangle& tri : list.triangles()) {
    const TriangleCoverage cover(tri.a, tri.b, tri.c);
    cover.forEachCandidate(grid, [&](int32_t k, double x, double y) {
      double z = 0;
      if (!cover.heightAt(x, y, z) || !(heights[k] >= z)) return;
      heights[k] = z;
      colours[k] = colour;
      lines[k] = grid.currentLinePosition;
    });
  }
}

StockGrid freshStock(double side, double inc) {
  StockGrid g;
  g.lengthX = side;
  g.lengthY = side + 0.37;  // not a multiple of the increment
  g.heightZ = 20;
  ReinitStock(g, inc);
  return g;
}

bool sameBits(const StockGrid& a, const StockGrid& b) {
  const auto bytes = [](auto span) { return span.size() * sizeof(span[0]); };
  return std::memcmp(a.heights().data(), b.heights().data(), bytes(a.heights())) == 0 &&
         std::ranges::equal(a.colourIndices(), b.colourIndices()) &&
         std::ranges::equal(a.palette(), b.palette()) &&
         std::memcmp(a.linePositions().data(), b.linePositions().data(),
                     bytes(a.linePositions())) == 0;
}

TEST(ApplyEnvelopeToStock, SameNodesAsEveryCandidateOfEveryTriangle) {
  const ToolShape tools[] = {
      {kToolBall, 6, 3, 0, 0}, {kToolFlat, 5, 0, 0, 0},    {kToolTorus, 8, 1.5, 0, 0},
      {kToolCone, 8, 0, 2, 3}, {kToolDrill, 3, 0, 0, 0.9}, {kToolBall, 0.7, 0.35, 0, 0},
  };
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> coord(-3, 23);
  std::uniform_real_distribution<double> height(12, 21);
  EnvelopeList list;
  for (const double inc : {0.1, 0.25, 0.3}) {
    StockGrid engine = freshStock(20, inc);
    StockGrid ref = engine;
    for (int n = 0; n < 600; ++n) {
      const ToolShape& tool = tools[n % std::size(tools)];
      Point3 s{coord(rng), coord(rng), height(rng)};
      Point3 e{coord(rng), coord(rng), height(rng)};
      // Short moves, moves along the axes, level and vertical ones, ends on nodes.
      switch (n % 5) {
        case 0:
          e = s + Point3{0.5 * std::cos(n), 0.5 * std::sin(n), -0.1};
          break;
        case 1:
          e.y = s.y;
          break;
        case 2:
          e.z = s.z;
          break;
        case 3:
          e.x = s.x;
          e.y = s.y;
          break;
        default:
          s = {std::round(s.x / inc) * inc, std::round(s.y / inc) * inc, s.z};
          e = {std::round(e.x / inc) * inc, std::round(e.y / inc) * inc, e.z};
          break;
      }
      engine.currentLinePosition = ref.currentLinePosition = n + 1;
      BuildMeshEnvelope(list, s, e, tool);
      ApplyEnvelopeToStock(engine, list);
      referenceApplyEnvelope(ref, list);
      ASSERT_TRUE(sameBits(engine, ref)) << "increment " << inc << ", move " << n;
    }
  }
}

// Shared among threads by rows, the stock update gives what it gives on one thread, to the last
// bit, for moves small and large (the long moves of the flat ends are shared at 0.1 mm).
TEST(ApplyEnvelopeToStock, SharedAmongThreadsGivesTheSameBits) {
  const ToolShape tools[] = {{kToolFlat, 10, 0, 0, 0}, {kToolBall, 6, 3, 0, 0},
                             {kToolFlat, 6, 0, 0, 0},  {kToolTorus, 8, 1.5, 0, 0},
                             {kToolCone, 8, 0, 2, 3},  {kToolBall, 0.7, 0.35, 0, 0}};
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> coord(-3, 23);
  std::uniform_real_distribution<double> height(12, 21);
  EnvelopeList list;
  for (const int threads : {2, 3}) {
    WorkerPool pool(threads);
    StockGrid alone = freshStock(20, 0.1);
    StockGrid shared = alone;
    shared.workers = &pool;
    for (int n = 0; n < 200; ++n) {
      const ToolShape& tool = tools[n % std::size(tools)];
      const Point3 s{coord(rng), coord(rng), height(rng)};
      Point3 e{coord(rng), coord(rng), height(rng)};
      if (n / std::size(tools) % 2 == 0) e = s + Point3{2 * std::cos(n), 2 * std::sin(n), -0.5};
      alone.currentLinePosition = shared.currentLinePosition = n + 1;
      BuildMeshEnvelope(list, s, e, tool);
      ApplyEnvelopeToStock(alone, list);
      ApplyEnvelopeToStock(shared, list);
      ASSERT_TRUE(sameBits(alone, shared)) << threads << " threads, move " << n;
    }
  }
}

}  // namespace
}  // namespace tarvelo
