#include "render/stock_drawing.hpp"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "app/stock_commands.hpp"
#include "app/view_model.hpp"
#include "ports/memory_ports.hpp"
#include "render/offscreen_context.hpp"
#include "render/picking.hpp"
#include "render/render_pictures.hpp"
#include "render/scene.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr uint32_t kBackground = 0x000000;
// Tool colours as node colours (red + 256 green + 65536 blue).
constexpr uint32_t kCyan = 0xFFFF00;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kYellow = 0x00FFFF;
// The spot cut through the stock: x from, to, y from, to (mm), nodes 100..104 x 5..9.
constexpr double kHole[4] = {24.75, 26.25, 0.75, 2.5};

// A 30 x 20 mm stock, 0.25 mm apart, machined as a few passes would leave it: a floor cut by
// many lines (one per column), a neighbour at the same depth in another colour, a pocket with
// a deeper pocket inside, a ramp, and a spot removed down to nothing.
class StockDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context.ok()) << context.error();
    session.stock.setup.lengthX = 30;
    session.stock.setup.lengthY = 20;
    session.stock.setup.heightZ = 8;
    session.stock.IncrementCourant = 0.25;
    ReinitStock(session.stock, session.setup.user, session.channel());
    cut(10, 50, 10, 40, [](int i, int) { return StockCell{kCyan, 6, 10 + i / 4}; });
    cut(10, 30, 41, 45, [](int, int) { return StockCell{kYellow, 6, 50}; });
    cut(60, 110, 20, 70, [](int, int) { return StockCell{kMagenta, 4, 20}; });
    cut(70, 90, 30, 50, [](int, int) { return StockCell{kYellow, 2, 30}; });
    cut(20, 40, 50, 75, [](int i, int) { return StockCell{kCyan, 7.5 - 0.05 * (i - 20), 40}; });
    cut(100, 104, 5, 9, [](int, int) { return StockCell{kCyan, kRemovedBlockHeight, 60}; });
  }

  template <class Cell>
  void cut(int i0, int i1, int j0, int j1, Cell&& cell) {
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j)
        session.stock.grid.setCell(i, j, cell(i, j));
  }

  std::vector<uint32_t> render(StockSurfaceDrawing drawing) {
    scene.surfaceDrawing = drawing;
    scene.InitOpenGL(viewModelOf(session), kWidth, kHeight);
    scene.RebuildStock(viewModelOf(session), false);
    scene.PaintScene(viewModelOf(session), false, false);
    std::vector<uint32_t> pixels;
    pixels.reserve(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        pixels.push_back(context.pixel(x, y));
    return pixels;
  }

  // Window position (x right, y down) of a world point in the last frame.
  void project(double x, double y, double z, double& px, double& py) const {
    double wz = 0;
    gluProject(x, y, z, scene.captured.modelview.data(), scene.captured.projection.data(),
               scene.captured.viewport.data(), &px, &py, &wz);
    py = kHeight - py;
  }

  // Background pixels whose centre lies more than a pixel inside the outline of the stock's
  // base (z = 0), outside the through hole's box: from above, something of the stock covers
  // every one of them.
  int holesInFootprint(const std::vector<uint32_t>& pixels) const {
    double hx0 = kWidth, hx1 = 0, hy0 = kHeight, hy1 = 0;
    for (const double x : {kHole[0], kHole[1]})
      for (const double y : {kHole[2], kHole[3]})
        for (const double z : {0.0, 8.0}) {
          double px = 0, py = 0;
          project(x, y, z, px, py);
          hx0 = std::min(hx0, px - 1), hx1 = std::max(hx1, px + 1);
          hy0 = std::min(hy0, py - 1), hy1 = std::max(hy1, py + 1);
        }
    double cx[4], cy[4];
    const double X = session.stock.grid.lengthX, Y = session.stock.grid.lengthY;
    const double corner[4][2] = {{0, 0}, {X, 0}, {X, Y}, {0, Y}};
    for (int k = 0; k < 4; ++k)
      project(corner[k][0], corner[k][1], 0, cx[k], cy[k]);
    int holes = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        // Inside a convex outline: the same side of every edge, a pixel away from each.
        int inside = 0;
        for (int k = 0; k < 4; ++k) {
          const double ex = cx[(k + 1) % 4] - cx[k], ey = cy[(k + 1) % 4] - cy[k];
          const double d = ((px - cx[k]) * ey - (py - cy[k]) * ex) / std::hypot(ex, ey);
          inside += d > 1.5 ? 1 : d < -1.5 ? -1 : 0;
        }
        const bool overHole = px > hx0 && px < hx1 && py > hy0 && py < hy1;
        if (std::abs(inside) == 4 && !overHole &&
            pixels[static_cast<size_t>(y * kWidth + x)] == kBackground)
          ++holes;
      }
    }
    return holes;
  }

  OffscreenContext context{kWidth, kHeight};
  RecordingUi ui;
  Session session{ui};
  Scene scene;
};

// Merged or square by square, the same pixels, from above, turned and close up, opaque and
// see-through, with a picked line and a picked triangle in red; and no crack in either.
TEST_F(StockDrawingTest, MergedPlanesDrawTheSamePictureWithoutCracks) {
  struct View {
    const char* name;
    ViewValues values;
  };
  const View views[] = {
      {"above", ViewValues{0, 0, 0, 0.6f, -15, -10, -4}},
      {"turned", ViewValues{-27.3f, 11.1f, 23.7f, 0.55f, -15, -10, -4}},
      {"default", ViewValues{30, 0, 160, 0.5f, -15, -10, -4}},
      {"close", ViewValues{-9.7f, 4.3f, 61.9f, 2.3f, -19.1f, -8.3f, -4}},
  };
  struct Marking {
    const char* name;
    int32_t element;  // picked triangle, 0 for none
    int32_t line;     // picked line when no triangle is
    float alpha;
  };
  // The triangle numbered from the square (i, j): 81 squares per column.
  const auto first = [](int i, int j) { return 2 * (i * 80 + j) + 1; };
  const Marking markings[] = {
      {"nothing picked", 0, 0, 1},
      {"floor line picked", 0, 14, 1},
      {"pocket picked by its triangle", first(80, 60) + 1, 0, 1},
      {"see-through", 0, 20, 0.6f},
  };
  for (const Marking& m : markings) {
    for (const View& v : views) {
      SCOPED_TRACE(std::string(m.name) + ", " + v.name);
      session.display.view = v.values;
      session.setup.config.globalAlpha = m.alpha;
      scene.picked = PickedSelection{m.element, m.line, 0, 0};
      const std::vector<uint32_t> merged = render(StockSurfaceDrawing::MergedPlanes);
      if (m.element == 0 && m.line == 14) writePicture(context, std::string("merged-") + v.name);
      const std::vector<uint32_t> squares = render(StockSurfaceDrawing::PerSquare);
      int differ = 0;
      for (size_t k = 0; k < merged.size(); ++k)
        differ += merged[k] != squares[k] ? 1 : 0;
      // The merged rectangles are drawn after the other squares. Where a hidden slope meets
      // the top at the silhouette, both lie at the same depth in the edge's pixels and the
      // later drawn shows: the top in one drawing, the slope in the other. Measured: one such
      // pixel in the default view, none elsewhere.
      EXPECT_LE(differ, 2);
      if (v.values.xm > -45 && v.values.xm < 45) {
        EXPECT_EQ(holesInFootprint(merged), 0);
        EXPECT_EQ(holesInFootprint(squares), 0);
      }
    }
  }
}

// The merged list changes no triangle number: a pick anywhere names the triangle of the square
// under the cursor, whose square the depth of the drawn (merged) surface also finds.
TEST_F(StockDrawingTest, PicksOnMergedPlanesNameTheSquareUnderTheCursor) {
  session.display.view = ViewValues{-20, 0, 15, 1.6f, -15, -10, -4};
  render(StockSurfaceDrawing::MergedPlanes);
  const StockGrid& grid = session.stock.grid;
  // 120 x 80 squares, two triangles each, but for the 4 x 4 squares of the through hole.
  EXPECT_EQ(countStockTriangles(grid, {0.25, 1}), 2 * 120 * 80 - 2 * 16);
  int picked = 0;
  for (int py = 20; py < kHeight; py += 37) {
    for (int px = 15; px < kWidth; px += 41) {
      scene.PaintScene(viewModelOf(session), false, false);
      bool onSomething = false;
      const Point3 p = UnprojectCursor(scene, px + 0.5, py + 0.5, &onSomething);
      const int32_t element = PickElement(scene, viewModelOf(session), px + 0.5, py + 0.5);
      if (!onSomething || p.z < 0.01) continue;  // background or a side wall
      const auto t = findStockTriangle(grid, {0.25, 1}, element);
      ASSERT_TRUE(t) << px << ", " << py;
      // Within the square, or a pixel (0.04 mm) beyond it: the selection takes the nearest
      // triangle anywhere in the pixel, on a steep slope a neighbour of the one at its middle.
      EXPECT_GT(p.x, t->x - 0.06);
      EXPECT_LT(p.x, t->x + 0.31);
      EXPECT_GT(p.y, t->y - 0.06);
      EXPECT_LT(p.y, t->y + 0.31);
      ++picked;
    }
  }
  EXPECT_GT(picked, 30);
}

}  // namespace
}  // namespace tarvelo
