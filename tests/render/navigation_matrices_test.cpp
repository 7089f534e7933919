// The navigation computes the paint's matrices without GL; these tests hold its arithmetic
// against what GL itself builds from the same view values.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include "app/navigation.hpp"
#include "render/offscreen_context.hpp"
#include "stock/stock_setup.hpp"

namespace tarvelo {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// The paint's view transform, as GL calls.
void applyViewTransform(const ViewValues& v, int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double w = width;
  const double h = height;
  if (w < h) {
    glOrtho(-10, 10, -10 * h / w, 10 * h / w, -1000, 1000);
  } else {
    glOrtho(-10 * w / h, 10 * w / h, -10, 10, -1000, 1000);
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 0, 1, 0, 0, 0, 0, 1, 0);
  glScalef(v.zoom, v.zoom, v.zoom);
  glRotatef(v.xm, 1, 0, 0);
  glRotatef(v.ym, 0, 1, 0);
  glRotatef(v.zm, 0, 0, 1);
  glTranslatef(v.posX, v.posY, v.posZ);
}

ViewProjection capturedMatrices() {
  ViewProjection m;
  glGetIntegerv(GL_VIEWPORT, m.viewport.data());
  glGetDoublev(GL_MODELVIEW_MATRIX, m.modelview.data());
  glGetDoublev(GL_PROJECTION_MATRIX, m.projection.data());
  return m;
}

TEST(NavigationMatrices, AreThoseGlBuildsForTheView) {
  OffscreenContext context(kWidth, kHeight);
  ASSERT_TRUE(context.ok()) << context.error();
  const ViewValues views[] = {
      {30, 0, 160, 0.01f, -120, 40, 0},
      {-90, 0, 90, 0.2f, -60, -50, -15},
      {12.5f, -33, 7, 1.5f, 3, 4, 5},
  };
  for (const ViewValues& v : views) {
    for (const auto& [w, h] : {std::pair{kWidth, kHeight}, std::pair{kHeight, kWidth}}) {
      applyViewTransform(v, w, h);
      const ViewProjection gl = capturedMatrices();
      const ViewProjection ours = viewProjectionOf(v, w, h);
      EXPECT_EQ(ours.viewport, gl.viewport);
      for (int i = 0; i < 16; ++i) {
        // GL keeps its matrices in single precision.
        EXPECT_NEAR(ours.modelview[i], gl.modelview[i], 1e-5 * (1 + std::abs(gl.modelview[i])));
        EXPECT_NEAR(ours.projection[i], gl.projection[i], 1e-7);
      }
      // The same window point unprojects to the same world point.
      for (const Point3 window : {Point3{10, 20, 0.01}, Point3{80, 60, 0.5}, Point3{3, 110, 0.9}}) {
        double x = 0, y = 0, z = 0;
        ASSERT_EQ(gluUnProject(window.x, window.y, window.z, gl.modelview.data(),
                               gl.projection.data(), gl.viewport.data(), &x, &y, &z),
                  GL_TRUE);
        const auto p = unProjectPoint(ours, window);
        ASSERT_TRUE(p);
        const double tolerance = 1e-4 * (1 + std::abs(x) + std::abs(y) + std::abs(z));
        EXPECT_NEAR(p->x, x, tolerance);
        EXPECT_NEAR(p->y, y, tolerance);
        EXPECT_NEAR(p->z, z, tolerance);
      }
    }
  }
}

// Centring on the stock, drawn by GL: the stock's middle lands on the view's middle pixels (the
// scene draws the stock from its own corner; its origin is where program points are shifted).
TEST(NavigationMatrices, CentredStockMiddleIsDrawnAtTheViewCentre) {
  OffscreenContext context(kWidth, kHeight);
  ASSERT_TRUE(context.ok()) << context.error();
  const StockSetup stock{{-20, 35, 0}, 150, 80, 30, 2};
  ViewValues view{30, 0, 160, 0.01f, -120, 40, 0};
  NavigationState state;
  CentreOnStock(view, state, stock);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  applyViewTransform(view, kWidth, kHeight);
  glPointSize(2);
  glColor3f(1, 1, 0);
  glBegin(GL_POINTS);
  glVertex3d(75, 40, 15);
  glEnd();
  EXPECT_EQ(context.pixel(kWidth / 2, kHeight / 2), 0xFFFF00u);
  EXPECT_EQ(context.pixel(kWidth / 2 - 1, kHeight / 2 - 1), 0xFFFF00u);
  EXPECT_EQ(context.pixel(kWidth / 2 + 2, kHeight / 2), 0x000000u);
  EXPECT_EQ(context.pixel(kWidth / 2, kHeight / 2 - 3), 0x000000u);
}

}  // namespace
}  // namespace tarvelo
