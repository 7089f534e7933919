#include "render/scene.hpp"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/part_compare.hpp"
#include "app/pick_texts.hpp"
#include "app/session.hpp"
#include "app/simple_run.hpp"
#include "app/situation.hpp"
#include "app/stock_commands.hpp"
#include "app/view_model.hpp"
#include "ports/memory_ports.hpp"
#include "render/offscreen_context.hpp"
#include "render/picking.hpp"
#include "render/render_pictures.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kBackground = 0x000000;
// A tool colour number (red + 256 green + 65536 blue) drawn cyan.
constexpr uint32_t kCyanTool = 0xFFFF00;

struct ScreenPoint {
  int x = 0;  // pixels from the left
  int y = 0;  // pixels from the top
};

// A session with a stock and a GL context of its own, the scene initialised in it.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(context.ok()) << context.error(); }

  void makeStock(double lx, double ly, double height, double increment) {
    session.stock.setup.lengthX = lx;
    session.stock.setup.lengthY = ly;
    session.stock.setup.heightZ = height;
    session.stock.IncrementCourant = increment;
    ReinitStock(session.stock, session.setup.user, session.channel());
  }

  // Looking straight down (X right, Y up on screen), the point (cx, cy) of the stock in the
  // middle, `mmPerHalfHeight` millimetres from the middle to the top edge.
  void viewFromAbove(double cx, double cy, double mmPerHalfHeight) {
    session.display.view = ViewValues{0,
                                      0,
                                      0,
                                      static_cast<float>(10 / mmPerHalfHeight),
                                      static_cast<float>(-cx),
                                      static_cast<float>(-cy),
                                      0};
  }

  void draw(bool coarse = false, bool axes = false) {
    scene.InitOpenGL(viewModelOf(session), kWidth, kHeight);
    scene.RebuildStock(viewModelOf(session), coarse);
    scene.PaintScene(viewModelOf(session), axes, false);
  }

  // Where a world point of the last frame lands.
  ScreenPoint project(double x, double y, double z) const {
    double wx = 0, wy = 0, wz = 0;
    gluProject(x, y, z, scene.captured.modelview.data(), scene.captured.projection.data(),
               scene.captured.viewport.data(), &wx, &wy, &wz);
    return {static_cast<int>(std::floor(wx)), kHeight - 1 - static_cast<int>(std::floor(wy))};
  }
  uint32_t pixelAt(double x, double y, double z) {
    const ScreenPoint p = project(x, y, z);
    return context.pixel(p.x, p.y);
  }

  // Marks the nodes of [i0, i1] x [j0, j1] as cut to `height` by a tool of `colour` on the
  // program line at `line`.
  void cut(int i0, int i1, int j0, int j1, double height, uint32_t colour, int32_t line) {
    for (int i = i0; i <= i1; ++i)
      for (int j = j0; j <= j1; ++j)
        session.stock.grid.setCell(i, j, StockCell{colour, height, line});
  }

  // The first name of every hit record of a 1 x 1 pixel selection pass of the paint at p.
  std::vector<GLuint> selectAt(ScreenPoint p) {
    GLuint buffer[512] = {};
    glSelectBuffer(512, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    gluPickMatrix(p.x + 0.5, kHeight - 1 - p.y + 0.5, 1, 1, viewport);
    Scene::SetProjection(kWidth, kHeight);
    glMatrixMode(GL_MODELVIEW);
    scene.PaintScene(viewModelOf(session), false, false);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const GLint hits = glRenderMode(GL_RENDER);
    std::vector<GLuint> names;
    size_t k = 0;
    for (GLint h = 0; h < hits; ++h) {
      const GLuint count = buffer[k];
      if (count > 0) names.push_back(buffer[k + 3]);
      k += 3 + count;
    }
    return names;
  }

  OffscreenContext context{kWidth, kHeight};
  RecordingUi ui;
  Session session{ui};
  Scene scene;
};

uint32_t channel(uint32_t rgb, int shift) {
  return (rgb >> shift) & 0xFF;
}
// The strongest of red (0), green (1), blue (2).
int dominant(uint32_t rgb) {
  const uint32_t r = channel(rgb, 16), g = channel(rgb, 8), b = channel(rgb, 0);
  if (r > g && r > b) return 0;
  if (g > r && g > b) return 1;
  if (b > r && b > g) return 2;
  return -1;
}

// Seen from above, every node shows its own colour lit full on: untouched blue, a tool's cut
// colour, the red of a collision, and red over a tool colour for the picked program line.
TEST_F(SceneTest, TopSurfaceShowsEachNodesColour) {
  struct Case {
    const char* name;
    uint32_t colour;
    int32_t pickedLine;
    uint32_t expected;
  };
  const Case cases[] = {
      {"untouched", kUntouchedColour, 0, 0x0000FF},
      {"cut by a cyan tool", kCyanTool, 0, 0x00FFFF},
      {"collision", kCollisionColour, 0, 0xFF0000},
      {"picked line", kCyanTool, 77, 0xFF0000},
      {"another line picked", kCyanTool, 78, 0x00FFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeStock(40, 40, 20, 1);
    cut(10, 30, 10, 30, 12, c.colour, 77);
    scene.picked.linePosition = c.pickedLine;
    viewFromAbove(20, 20, 25);
    draw();
    EXPECT_EQ(pixelAt(20, 20, 12), c.expected);
    // Outside the patch the stock is untouched, unless its line is the picked one.
    EXPECT_EQ(pixelAt(4, 4, 20), 0x0000FFu);
    // Beyond the stock: the background.
    EXPECT_EQ(context.pixel(2, 2), kBackground);
  }
}

// The side walls are green; seen from the front (Y+), the wall y = 0 faces the eye, and it
// follows the heights of the first row.
TEST_F(SceneTest, SideWallsAreGreenUpToTheRowHeights) {
  makeStock(40, 20, 20, 1);
  cut(0, 15, 0, 20, 8, kCyanTool, 5);
  session.display.view = ViewValues{-90, 0, 0, 0.4f, -20, 0, -10};
  draw();
  writePicture(context, "walls-front");
  EXPECT_EQ(pixelAt(30, 0, 15), 0x00FF00u);   // full height part
  EXPECT_EQ(pixelAt(5, 0, 4), 0x00FF00u);     // below the cut
  EXPECT_EQ(pixelAt(5, 0, 14), kBackground);  // above the cut: nothing on this wall
}

// The axes marker at the program zero: red head on Z, green on Y, blue on X. With the default
// rotations, X points left on screen, Y down-left and Z down (the top faces the eye).
TEST_F(SceneTest, AxesMarkerHeadsAtTheirAxisEnds) {
  makeStock(60, 60, 30, 1);
  // No material: only the marker is drawn.
  for (double& h : session.stock.grid.heights())
    h = -1;
  session.stock.setup.origin = Point3{0, 0, 0};
  session.setup.config.PasGrille = 20;
  ViewValues v;  // default rotations
  v.zoom = 0.15f;
  v.posX = v.posY = v.posZ = 0;
  session.display.view = v;
  draw(false, true);
  writePicture(context, "axes");
  const double L = 20;
  const ScreenPoint origin = project(0, 0, 0);
  struct Case {
    const char* axis;
    double dx, dy, dz;
    int colour;  // dominant channel of the head
  };
  const Case cases[] = {{"Z", 0, 0, 1, 0}, {"Y", 0, 1, 0, 1}, {"X", 1, 0, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    const double at = 1.25 * L;  // inside the head's cone
    EXPECT_EQ(dominant(pixelAt(c.dx * at, c.dy * at, c.dz * at)), c.colour);
  }
  const ScreenPoint z = project(0, 0, 1.5 * L);
  const ScreenPoint x = project(1.5 * L, 0, 0);
  const ScreenPoint y = project(0, 1.5 * L, 0);
  EXPECT_GT(z.y, origin.y + 10);
  EXPECT_LT(x.x, origin.x - 10);
  EXPECT_LT(y.x, origin.x);
  EXPECT_GT(y.y, origin.y + 10);
}

// The coarse list samples every tenth node yet covers the same outline as the fine one.
TEST_F(SceneTest, CoarseAndFineListsDrawTheSameOutline) {
  makeStock(40, 30, 10, 1);
  cut(5, 25, 5, 20, 4, kCyanTool, 9);
  viewFromAbove(20, 15, 20);
  const auto outline = [&](bool coarse) {
    draw(coarse);
    std::vector<bool> mask(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        mask[static_cast<size_t>(y * kWidth + x)] = context.pixel(x, y) != kBackground;
    return mask;
  };
  const auto fine = outline(false);
  EXPECT_EQ(scene.stockDisplay.currentList, static_cast<int16_t>(kFineStockList));
  const auto coarse = outline(true);
  EXPECT_EQ(scene.stockDisplay.currentList, static_cast<int16_t>(kCoarseStockList));
  EXPECT_EQ(fine, coarse);
  // The corners of the stock are inside, a little beyond them outside.
  const ScreenPoint a = project(0.3, 0.3, 10), b = project(39.7, 29.7, 10);
  const ScreenPoint c = project(-1, -1, 10), d = project(41, 31, 10);
  for (const ScreenPoint& p : {a, b})
    EXPECT_TRUE(coarse[static_cast<size_t>(p.y * kWidth + p.x)]);
  for (const ScreenPoint& p : {c, d})
    EXPECT_FALSE(coarse[static_cast<size_t>(p.y * kWidth + p.x)]);
  EXPECT_EQ(countStockTriangles(session.stock.grid, {10, 10}), 2 * 4 * 3);
  EXPECT_EQ(countStockTriangles(session.stock.grid, {1, 1}), 2 * 40 * 30);
}

// Negative heights: a square with only one corner of material still draws its first
// triangle; a stock with no material draws nothing, walls included.
TEST_F(SceneTest, NegativeCornersAndEmptyStock) {
  makeStock(1, 1, 5, 1);
  for (double& h : session.stock.grid.heights())
    h = kRemovedBlockHeight;
  EXPECT_EQ(countStockTriangles(session.stock.grid, {1, 1}), 0);
  viewFromAbove(0.5, 0.5, 2);
  draw();
  EXPECT_EQ(pixelAt(0.3, 0.3, 0), kBackground);
  session.stock.grid.setCell(0, 0, StockCell{kUntouchedColour, 5, 0});
  EXPECT_EQ(countStockTriangles(session.stock.grid, {1, 1}), 1);
  draw();
  EXPECT_EQ(dominant(pixelAt(0.2, 0.2, 0)), 2);
  EXPECT_EQ(pixelAt(0.8, 0.8, 0), kBackground);
}

// A picked triangle number gives its square and the largest line position of its corners;
// the rebuild turns every triangle of that line red. A selection pass names the triangle
// under the cursor with the same number.
TEST_F(SceneTest, PickedTriangleMarksItsLineAndSelectionNamesMatch) {
  makeStock(20, 10, 10, 1);
  cut(12, 14, 3, 6, 6, kCyanTool, 300);
  viewFromAbove(10, 5, 8);
  scene.InitOpenGL(viewModelOf(session), kWidth, kHeight);
  scene.RebuildStock(viewModelOf(session), false);
  scene.PaintScene(viewModelOf(session), false, false);

  // The first triangle of square (13, 4): squares of 10 per column, two triangles each.
  const int32_t number = 2 * (13 * 10 + 4) + 1;
  const ScreenPoint p = project(13.2, 4.2, 6);
  EXPECT_EQ(selectAt(p), std::vector<GLuint>{static_cast<GLuint>(number)});
  // Two levels: the column under the cursor first, then the triangles of that column only.
  scene.selectionNaming.columns = true;
  EXPECT_EQ(selectAt(p), std::vector<GLuint>{14});
  scene.selectionNaming = SelectionNaming{false, 13, 13};
  EXPECT_EQ(selectAt(p), std::vector<GLuint>{static_cast<GLuint>(number)});
  scene.selectionNaming = SelectionNaming{false, 14, 20};
  EXPECT_TRUE(selectAt(p).empty());

  const auto t = scene.FindStockTriangle(session.stock.grid, number);
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->second);
  EXPECT_EQ(t->i, 13);
  EXPECT_EQ(t->j, 4);
  EXPECT_EQ(t->linePosition, 300);

  scene.picked.element = number;
  scene.RebuildStock(viewModelOf(session), false);
  EXPECT_EQ(scene.picked.linePosition, 300);
  EXPECT_DOUBLE_EQ(scene.picked.x, 13);
  EXPECT_DOUBLE_EQ(scene.picked.y, 4);
  scene.PaintScene(viewModelOf(session), false, false);
  EXPECT_EQ(pixelAt(12.5, 3.5, 6), 0xFF0000u);  // same line, another square
  EXPECT_EQ(pixelAt(17.5, 8.5, 10), 0x0000FFu);

  // Element 0 picks nothing: the red of the last line stays.
  scene.picked.element = 0;
  scene.RebuildStock(viewModelOf(session), false);
  EXPECT_EQ(scene.picked.linePosition, 300);
  EXPECT_FALSE(scene.FindStockTriangle(session.stock.grid, 0));
  EXPECT_FALSE(scene.FindStockTriangle(session.stock.grid, 2 * 20 * 10 + 1));
}

// The GL state of a fresh context, the lights of each light mode, and a zero-sized view that
// still gets a valid projection.
TEST_F(SceneTest, GlStateLightsAndZeroSizedView) {
  struct Case {
    int16_t lightMode;
    bool secondLight;
  };
  for (const Case c : {Case{2, true}, Case{1, false}, Case{0, false}}) {
    SCOPED_TRACE(c.lightMode);
    session.setup.config.lightMode = c.lightMode;
    scene.InitOpenGL(viewModelOf(session), kWidth, kHeight);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_EQ(glIsEnabled(GL_LIGHT1) == GL_TRUE, c.secondLight);
  }
  for (const GLenum cap : {GL_COLOR_MATERIAL, GL_BLEND, GL_DEPTH_TEST, GL_NORMALIZE})
    EXPECT_TRUE(glIsEnabled(cap)) << cap;
  GLint depthFunc = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  EXPECT_EQ(depthFunc, GL_LEQUAL);
  // Light 1 sits at (0, 0, 8000) in eye space whatever the view.
  GLfloat position[4];
  glGetLightfv(GL_LIGHT0, GL_POSITION, position);
  EXPECT_FLOAT_EQ(position[2], 8000);

  scene.Resize(0, 0);
  GLdouble m[16];
  glGetDoublev(GL_PROJECTION_MATRIX, m);
  EXPECT_NEAR(m[0], 0.1, 1e-6);  // 2 / (10 - -10)
  EXPECT_NEAR(m[5], 0.1, 1e-6);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A loaded part mesh is drawn in the part colour instead of the stock; its picked facet
// (named 3k + 1) is blue.
TEST_F(SceneTest, PartMeshReplacesTheStock) {
  makeStock(40, 40, 20, 1);
  MeshRecord& mesh = session.part.mesh;
  mesh.red = mesh.green = mesh.blue = 1;  // white: lit full on from above
  // Two facets over the left and the right half, 30 mm up.
  mesh.addFacet({0, 0, 1}, {0, 0, 30}, {20, 0, 30}, {0, 40, 30});
  mesh.addFacet({0, 0, 1}, {20, 0, 30}, {40, 0, 30}, {40, 40, 30});
  viewFromAbove(20, 20, 25);
  scene.InitOpenGL(viewModelOf(session), kWidth, kHeight);
  scene.PaintScene(viewModelOf(session), false, false);
  EXPECT_EQ(pixelAt(4, 10, 30), 0xFFFFFFu);
  EXPECT_EQ(pixelAt(36, 10, 30), 0xFFFFFFu);
  EXPECT_EQ(pixelAt(30, 35, 30), kBackground);  // no stock under the mesh's gap
  scene.picked.element = 4;                     // the second facet
  scene.BuildMeshList(viewModelOf(session));
  scene.PaintScene(viewModelOf(session), false, false);
  EXPECT_EQ(pixelAt(4, 10, 30), 0xFFFFFFu);
  EXPECT_EQ(pixelAt(36, 10, 30), 0x0000FFu);
}

// The example pocket run from its situation, pictured from the default view and from above;
// the floor of the pocket turns red when its last line is picked.
TEST_F(SceneTest, PocketExampleAfterARun) {
  const fs::path dir = fs::temp_directory_path() / "tarvelo-render-pocket";
  fs::create_directories(dir);
  fs::copy_file(fs::path(TARVELO_SOURCE_DIR) / "examples/Base.dat", dir / "Base.dat",
                fs::copy_options::overwrite_existing);
  loadSituationAtStartUp(session, dir / "Base.dat");
  session.run.SituationChargee = true;
  ASSERT_TRUE(Simuler_Fichier(session, fs::path(TARVELO_SOURCE_DIR) / "examples/pocket.nc"));
  const StockGrid& grid = session.stock.grid;
  const Point3 origin = session.stock.setup.origin;
  ASSERT_GT(grid.countX(), 100);

  scene.InitOpenGL(viewModelOf(session), kWidth, kHeight, true);
  session.display.view = ViewValues{};
  session.display.view.posX = static_cast<float>(-grid.lengthX / 2);
  session.display.view.posY = static_cast<float>(-grid.lengthY / 2);
  session.display.view.posZ = static_cast<float>(-grid.heightZ / 2);
  session.display.view.zoom = 0.15f;
  scene.PaintScene(viewModelOf(session), true, true);
  writePicture(context, "pocket-default-view");

  viewFromAbove(grid.lengthX / 2, grid.lengthY / 2, grid.lengthX / 2);
  scene.PaintScene(viewModelOf(session), true, true);
  writePicture(context, "pocket-from-above");
  // The pocket's middle (program X60 Y40) was cut below the top.
  const int32_t i = CellIndex(60 - origin.x, grid.increment);
  const int32_t j = CellIndex(40 - origin.y, grid.increment);
  const StockCell floor = grid.cell(i, j);
  EXPECT_LT(floor.height, grid.heightZ - 1);
  EXPECT_NE(floor.linePosition, 0);
  // In the colour of the tool that cut it, T1's yellow, not the untouched blue.
  const uint32_t floorPixel = pixelAt(60 - origin.x, 40 - origin.y, floor.height);
  EXPECT_GT(channel(floorPixel, 16), 120u);
  EXPECT_GT(channel(floorPixel, 8), 120u);
  EXPECT_LT(channel(floorPixel, 0), 60u);

  scene.picked.linePosition = floor.linePosition;
  scene.RebuildStock(viewModelOf(session), false);
  scene.PaintScene(viewModelOf(session), true, true);
  writePicture(context, "pocket-picked-line");
  EXPECT_EQ(pixelAt(60 - origin.x, 40 - origin.y, floor.height), 0xFF0000u);
  EXPECT_EQ(dominant(pixelAt(5, 5, grid.heightZ)), 2);  // outside the pocket
}

}  // namespace
}  // namespace tarvelo

namespace tarvelo {
namespace {

// The pick of a click: two passes (columns, then the triangles of the hit columns) must name
// the triangle that one pass naming every triangle names, on pixels all over a turned view.
TEST_F(SceneTest, TwoPassPickFindsWhatOnePassFinds) {
  makeStock(40, 30, 20, 1);
  cut(10, 20, 5, 15, 12, kCyanTool, 777);
  session.display.view = ViewValues{30, 0, 160, 0.4f, -20, -15, -10};
  draw();
  int named = 0;
  for (int py = 10; py < kHeight; py += 23) {
    for (int px = 10; px < kWidth; px += 29) {
      const double x = px + 0.5, y = py + 0.5;
      uint32_t one = selectNearestName(scene, viewModelOf(session), x, y);
      if (one > 0 && one < 100) one -= 1;
      const int32_t two = PickElement(scene, viewModelOf(session), x, y);
      EXPECT_EQ(two, static_cast<int32_t>(one)) << "pixel " << px << ", " << py;
      if (one != 0) ++named;
    }
  }
  EXPECT_GT(named, 20);
}

// A click on a spot cut by a line finds that line and paints what it cut red.
TEST_F(SceneTest, APickOnACutSpotFindsItsLine) {
  makeStock(40, 30, 20, 1);
  cut(10, 20, 5, 15, 12, kCyanTool, 777);
  viewFromAbove(20, 15, 20);
  draw();
  const ScreenPoint p = project(15, 10, 12);
  EXPECT_GT(PickElement(scene, viewModelOf(session), p.x + 0.5, p.y + 0.5), 0);
  EXPECT_EQ(scene.picked.linePosition, 777);
  scene.PaintScene(viewModelOf(session), false, false);
  EXPECT_EQ(context.pixel(p.x, p.y), 0xFF0000u);
  EXPECT_EQ(
      pickTooltip(defaultTexts(), scene.picked.element, 777),
      "Selection triangle N°" + std::to_string(scene.picked.element) + " Position Ligne N°777");
  // The point under the cursor lies on the floor of the cut.
  bool onSomething = false;
  const Point3 point = UnprojectCursor(scene, p.x + 0.5, p.y + 0.5, &onSomething);
  EXPECT_NEAR(point.z, 12, 0.2);
  EXPECT_TRUE(onSomething);
  // The background moves no marker, even where the far plane is nearer than 10 m.
  UnprojectCursor(scene, 1, 1, &onSomething);
  EXPECT_FALSE(onSomething);
}

// The caret's line in the editor marks what it cut, as a pick of one of its triangles would;
// a line that cut nothing clears the marking, and an unchanged marking rebuilds nothing.
TEST_F(SceneTest, MarkingALineShowsWhatItCut) {
  makeStock(40, 30, 20, 1);
  cut(5, 12, 5, 12, 12, kCyanTool, 700);
  cut(25, 32, 5, 12, 12, kCyanTool, 800);
  viewFromAbove(20, 15, 20);
  draw();
  const auto lineAt = [&](double x) {
    return context.pixel(project(x, 8, 12).x, project(x, 8, 12).y);
  };
  EXPECT_EQ(lineAt(8), 0x00FFFFu);
  EXPECT_TRUE(scene.MarkLine(viewModelOf(session), 700));
  scene.PaintScene(viewModelOf(session), false, false);
  EXPECT_EQ(lineAt(8), 0xFF0000u);
  EXPECT_EQ(lineAt(28), 0x00FFFFu);
  EXPECT_FALSE(scene.MarkLine(viewModelOf(session), 700));
  // A line that cut nothing (a comment, a rapid in the air) clears it.
  EXPECT_TRUE(scene.MarkLine(viewModelOf(session), 750));
  EXPECT_EQ(scene.picked.linePosition, 0);
  scene.PaintScene(viewModelOf(session), false, false);
  EXPECT_EQ(lineAt(8), 0x00FFFFu);
  EXPECT_FALSE(scene.MarkLine(viewModelOf(session), 0));
}

// "Supprimer bloc" takes away the piece a profile cut free through the full height, at the
// picked point.
TEST_F(SceneTest, RemovingThePickedBlockClearsThePieceCutFree) {
  makeStock(40, 30, 20, 1);
  cut(5, 30, 5, 5, -1, kCyanTool, 10);
  cut(5, 30, 20, 20, -1, kCyanTool, 10);
  cut(5, 5, 5, 20, -1, kCyanTool, 10);
  cut(30, 30, 5, 20, -1, kCyanTool, 10);
  viewFromAbove(20, 15, 20);
  draw();
  const ScreenPoint p = project(15.5, 12.5, 20);
  ASSERT_GT(PickElement(scene, viewModelOf(session), p.x + 0.5, p.y + 0.5), 0);
  removeCutBlockCommand(session.stock.grid, ui, scene.picked.x, scene.picked.y);
  EXPECT_EQ(ui.status, "CleanBloc= 15 12");
  const StockGrid& grid = session.stock.grid;
  EXPECT_EQ(grid.cell(15, 12).height, kRemovedBlockHeight);
  EXPECT_EQ(grid.cell(29, 19).height, kRemovedBlockHeight);
  EXPECT_EQ(grid.cell(2, 2).height, 20);
}

// After a comparison the view shows the map instead of the tools' colours: a cut below the
// part's top red, the untouched top above it blue.
TEST_F(SceneTest, ComparisonMapReplacesTheToolColours) {
  makeStock(40, 30, 20, 1);
  cut(5, 15, 5, 15, 12, kCyanTool, 10);
  MeshRecord part;
  const Point3 up{0, 0, 1};
  part.addFacet(up, {0, 0, 15}, {40, 0, 15}, {40, 30, 15});
  part.addFacet(up, {0, 0, 15}, {40, 30, 15}, {0, 30, 15});
  compareStockWithPart(session.compare, session.stock, session.run, session.channel(), part, 0.05,
                       nullptr);
  viewFromAbove(20, 15, 20);
  draw();
  EXPECT_EQ(pixelAt(10, 10, 12), 0x00FFFFu);  // the tool's colour first
  session.display.showComparison = true;
  draw();
  EXPECT_EQ(dominant(pixelAt(10, 10, 12)), 0);
  EXPECT_EQ(dominant(pixelAt(30, 20, 20)), 2);
}

}  // namespace
}  // namespace tarvelo
