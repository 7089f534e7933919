// The 3-D view's stock drawing on a 1 000 000-node stock, drawn offscreen by OSMesa (llvmpipe,
// as on a machine without a GPU): the coarse list's frame (what a run and a rotation show),
// the fine list's build (the end of a run) and the fine list's frame. Plain timing, medians.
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
#include "ports/memory_ports.hpp"
#include "render/offscreen_context.hpp"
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

// 1000 x 1000 nodes, 1 mm apart. "pocketed": flat top with rectangular pockets of three tool
// colours (most squares flat, as after roughing); "sculpted": every node at its own height (a
// finishing pass over a free-form surface), the worst case for the list.
void makeStock(Session& session, bool sculpted) {
  session.stock.setup.lengthX = 999;
  session.stock.setup.lengthY = 999;
  session.stock.setup.heightZ = 50;
  session.stock.IncrementCourant = 1;
  ReinitStock(session);
  StockGrid& grid = session.stock.grid;
  const uint32_t colours[3] = {0x38FFFE, 0xFF00FF, 0x00FFFF};
  for (int32_t i = 0; i < grid.countX(); ++i) {
    for (int32_t j = 0; j < grid.countY(); ++j) {
      StockCell c = grid.cell(i, j);
      if (sculpted) {
        c.height = 30 + 10 * std::sin(i * 0.02) * std::cos(j * 0.015);
        c.colour = colours[(i / 200 + j / 300) % 3];
        c.linePosition = 1 + i;
      } else if ((i / 100) % 2 == 1 && (j / 100) % 2 == 1) {
        c.height = 50 - 5 * ((i / 100 + j / 100) % 4 + 1);
        c.colour = colours[(i / 100) % 3];
        c.linePosition = 1 + i / 100;
      }
      grid.setCell(i, j, c);
    }
  }
}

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
  std::printf("%-10s %-26s %10s\n", "stock", "work", "median ms");
  for (const bool sculpted : {false, true}) {
    RecordingUi ui;
    Session session(ui);
    makeStock(session, sculpted);
    // The default orientation, the whole stock in view.
    session.display.view.zoom = 0.016f;
    session.display.view.posX = -500;
    session.display.view.posY = -500;
    session.display.view.posZ = -25;
    Scene scene;
    scene.InitOpenGL(session, context.width(), context.height());
    const char* name = sculpted ? "sculpted" : "pocketed";
    std::vector<double> coarseBuild, coarseFrame, fineBuild, fineFrame;
    for (int r = 0; r < rounds; ++r) {
      coarseBuild.push_back(milliseconds([&] { scene.RebuildStock(session, true); }));
      coarseFrame.push_back(milliseconds([&] { scene.PaintScene(session, true, false); }));
      fineBuild.push_back(milliseconds([&] { scene.RebuildStock(session, false); }));
      fineFrame.push_back(milliseconds([&] { scene.PaintScene(session, true, false); }));
    }
    std::printf("%-10s %-26s %10.1f\n", name, "coarse list build", median(coarseBuild));
    std::printf("%-10s %-26s %10.1f\n", name, "coarse frame", median(coarseFrame));
    std::printf("%-10s %-26s %10.1f\n", name, "fine list build", median(fineBuild));
    std::printf("%-10s %-26s %10.1f\n", name, "fine frame", median(fineFrame));
    std::printf("%-10s %-26s %10d\n", name, "fine triangles",
                countStockTriangles(session.stock.grid, {1, 1}));
  }
  return 0;
}
