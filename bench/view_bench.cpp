// The 3-D view's stock drawing on a 1 000 000-node stock and a 5 000 000-node one (0.05 mm on
// 111.8 x 111.8 mm: at 112 mm the stock's resolution limit of 5 000 000 squares coarsens the
// increment to 0.5 mm), drawn offscreen by OSMesa (llvmpipe, as on a machine without a GPU): the
// coarse list's frame (what a run and a rotation show), the fine list's build (the end of a
// run), the fine list's frame, and a pick in the middle of the view (the two selection passes,
// then the rebuild of the current list that marks the picked line). Plain timing, medians.
//
//   tarvelo_view_bench [--rounds N]

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "app/session.hpp"
#include "app/stock_commands.hpp"
#include "app/view_model.hpp"
#include "ports/memory_ports.hpp"
#include "render/offscreen_context.hpp"
#include "render/picking.hpp"
#include "render/scene.hpp"
#include "stock/stock_grid.hpp"

namespace {

using namespace tarvelo;
using Clock = std::chrono::steady_clock;

double milliseconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  glFinish();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// n x n nodes, `increment` mm apart. "pocketed": flat top with rectangular pockets of three
// tool colours on a 10 x 10 pattern (most squares flat, as after roughing); "sculpted": every
// node at its own height (a finishing pass over a free-form surface), the worst case for the
// list.
void makeStock(Session& session, bool sculpted, int32_t n, double increment) {
  const double length = (n - 1) * increment;
  session.stock.setup.lengthX = length;
  session.stock.setup.lengthY = length;
  session.stock.setup.heightZ = 50;
  session.stock.IncrementCourant = increment;
  ReinitStock(session.stock, session.setup.user, session.channel());
  StockGrid& grid = session.stock.grid;
  const uint32_t colours[3] = {0x38FFFE, 0xFF00FF, 0x00FFFF};
  const int32_t block = std::max(n / 10, 1);
  for (int32_t i = 0; i < grid.countX(); ++i) {
    for (int32_t j = 0; j < grid.countY(); ++j) {
      StockCell c = grid.cell(i, j);
      if (sculpted) {
        c.height = 30 + 10 * std::sin(i * 0.02) * std::cos(j * 0.015);
        c.colour = colours[(i / 200 + j / 300) % 3];
        c.linePosition = 1 + i;
      } else if ((i / block) % 2 == 1 && (j / block) % 2 == 1) {
        c.height = 50 - 5 * ((i / block + j / block) % 4 + 1);
        c.colour = colours[(i / block) % 3];
        c.linePosition = 1 + i / block;
      }
      grid.setCell(i, j, c);
    }
  }
}

struct Case {
  const char* name;
  bool sculpted;
  int32_t nodes;  // along each side
  double increment;
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  for (int a = 1; a + 1 < argc; ++a) {
    if (std::strcmp(argv[a], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[a + 1]));
  }
  OffscreenContext context(1024, 746);
  if (!context.ok()) {
    std::fprintf(stderr, "no offscreen context: %s\n", context.error().c_str());
    return 1;
  }
  std::printf("%-14s %-26s %10s\n", "stock", "work", "median ms");
  const Case cases[] = {{"pocketed 1M", false, 1000, 1},
                        {"sculpted 1M", true, 1000, 1},
                        {"pocketed 5M", false, 2237, 0.05}};
  for (const Case& c : cases) {
    RecordingUi ui;
    Session session(ui);
    makeStock(session, c.sculpted, c.nodes, c.increment);
    // The default orientation, the whole stock in view.
    const double length = (c.nodes - 1) * c.increment;
    session.display.view.zoom = static_cast<float>(16 / length);
    session.display.view.posX = static_cast<float>(-length / 2);
    session.display.view.posY = static_cast<float>(-length / 2);
    session.display.view.posZ = -25;
    Scene scene;
    scene.InitOpenGL(viewModelOf(session), context.width(), context.height());
    std::vector<double> coarseBuild, coarseFrame, fineBuild, fineFrame, select, pick;
    for (int r = 0; r < rounds; ++r) {
      coarseBuild.push_back(milliseconds([&] { scene.RebuildStock(viewModelOf(session), true); }));
      coarseFrame.push_back(
          milliseconds([&] { scene.PaintScene(viewModelOf(session), true, false); }));
      fineBuild.push_back(milliseconds([&] { scene.RebuildStock(viewModelOf(session), false); }));
      fineFrame.push_back(
          milliseconds([&] { scene.PaintScene(viewModelOf(session), true, false); }));
      select.push_back(milliseconds([&] {
        FindPickedElement(scene, viewModelOf(session), context.width() / 2.0 + r,
                          context.height() / 2.0);
      }));
      pick.push_back(milliseconds([&] {
        PickElement(scene, viewModelOf(session), context.width() / 2.0 + r, context.height() / 2.0);
      }));
    }
    std::printf("%-14s %-26s %10.1f\n", c.name, "coarse list build", median(coarseBuild));
    std::printf("%-14s %-26s %10.1f\n", c.name, "coarse frame", median(coarseFrame));
    std::printf("%-14s %-26s %10.1f\n", c.name, "fine list build", median(fineBuild));
    std::printf("%-14s %-26s %10.1f\n", c.name, "fine frame", median(fineFrame));
    std::printf("%-14s %-26s %10.1f\n", c.name, "pick with list rebuild", median(pick));
    std::printf("%-14s %-26s %10.1f\n", c.name, "pick, selection alone", median(select));
    std::printf("%-14s %-26s %10d\n", c.name, "fine triangles (numbered)",
                countStockTriangles(session.stock.grid, {c.increment, 1}));
  }
  return 0;
}
