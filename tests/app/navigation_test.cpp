#include "app/navigation.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "app/session.hpp"
#include "config/ini_file.hpp"
#include "config/test_folder.hpp"
#include "ports/memory_ports.hpp"
#include "stock/stock_setup.hpp"

namespace tarvelo {
namespace {

using testing::crlf;
using testing::TestFolder;

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// A case's name as GoogleTest accepts it: letters and digits, the rest as '_'.
const auto caseName = [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
};

void expectView(const ViewValues& actual, const ViewValues& expected, double tolerance = 1e-4) {
  EXPECT_NEAR(actual.xm, expected.xm, tolerance);
  EXPECT_NEAR(actual.ym, expected.ym, tolerance);
  EXPECT_NEAR(actual.zm, expected.zm, tolerance);
  EXPECT_NEAR(actual.zoom, expected.zoom, tolerance * expected.zoom + 1e-9);
  EXPECT_NEAR(actual.posX, expected.posX, tolerance);
  EXPECT_NEAR(actual.posY, expected.posY, tolerance);
  EXPECT_NEAR(actual.posZ, expected.posZ, tolerance);
}

void expectNear(const Point3& a, const Point3& b, double tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A probe over the computed matrices whose depth a test sets (1 is the background).
class DepthProbe : public ComputedViewProbe {
 public:
  using ComputedViewProbe::ComputedViewProbe;
  double depthAt(const CursorPoint&) override { return depth; }
  void pick(const CursorPoint& cursor, NavigationState& state) override {
    picks.push_back(cursor);
    state.rotationCentre = pickedPoint;
  }
  double depth = 0.5;
  Point3 pickedPoint{1, 2, 3};
  std::vector<CursorPoint> picks;
};

// The transform: ortho box of half-height 10 units (the shorter side), 1 mm = zoom units.
TEST(ViewProjection, MapsMillimetresToPixelsAsTheOrthographicBoxSays) {
  const ViewValues flat{0, 0, 0, 0.01f, 0, 0, 0};
  const ViewProjection m = viewProjectionOf(flat, kWidth, kHeight);
  // Half the height is 10 units = 1000 mm; half the width 13.33 units.
  expectNear(projectPoint(m, {0, 0, 0}), {200, 150, 0.5005}, 1e-3);
  expectNear(projectPoint(m, {0, 1000, 0}), {200, 300, 0.5005}, 1e-3);
  expectNear(projectPoint(m, {1000, 0, 0}), {350, 150, 0.5005}, 1e-3);

  // A tall view: the width is the shorter side.
  const ViewProjection tall = viewProjectionOf(flat, 200, 400);
  expectNear(projectPoint(tall, {1000, 0, 0}), {200, 200, 0.5005}, 1e-3);

  // The translation brings -(PosX, PosY, PosZ) to the centre whatever the rotations.
  const ViewValues turned{30, 10, 160, 0.05f, -120, 40, 7};
  const ViewProjection t = viewProjectionOf(turned, kWidth, kHeight);
  const Point3 centre = projectPoint(t, {120, -40, -7});
  EXPECT_NEAR(centre.x, 200, 1e-6);
  EXPECT_NEAR(centre.y, 150, 1e-6);
  // Unprojecting undoes projecting.
  for (const Point3 p : {Point3{0, 0, 0}, Point3{55, -20, 33}, Point3{-300, 12, 90}}) {
    const auto back = unProjectPoint(t, projectPoint(t, p));
    ASSERT_TRUE(back);
    expectNear(*back, p, 1e-6);
  }
  // A view without width or height is projected as if it had 1 pixel there.
  EXPECT_EQ(viewProjectionOf(flat, 0, 0).projection, viewProjectionOf(flat, 1, 1).projection);
  EXPECT_EQ(viewProjectionOf(flat, 0, 50).projection, viewProjectionOf(flat, 1, 50).projection);
}

struct Drag {
  const char* name;
  int button;
  int shift;
  CursorPoint start;
  CursorPoint end;
  ViewValues before;
  ViewValues after;
  // The flags while the button is held: pan, Shift, zoom, coarse stock.
  bool pan, shiftDrag, zoom, coarse;
};

// Angles 0 and zoom 0.1 make one pixel of a 400 x 300 view 2/3 mm along X and Y.
constexpr ViewValues kFlat{0, 0, 0, 0.1f, 0, 0, 0};
constexpr ViewValues kStart{30, 0, 160, 0.01f, -120, 40, 0};

ViewValues with(ViewValues v, float ViewValues::*field, float value) {
  v.*field = value;
  return v;
}

const Drag kDrags[] = {
    // Right button: up zooms out, down or level zooms in, by the zoom factor 0.1.
    {"right up zooms out",
     kRightButton,
     0,
     {100, 100},
     {100, 80},
     kStart,
     with(kStart, &ViewValues::zoom, 0.009f),
     false,
     false,
     true,
     false},
    {"right down zooms in",
     kRightButton,
     0,
     {100, 100},
     {100, 130},
     kStart,
     with(kStart, &ViewValues::zoom, 0.011f),
     false,
     false,
     true,
     false},
    {"right level zooms in",
     kRightButton,
     0,
     {100, 100},
     {140, 100},
     kStart,
     with(kStart, &ViewValues::zoom, 0.011f),
     false,
     false,
     true,
     false},
    // Shift + left turns about Y (horizontal) or X (vertical) by 0.005 degree per pixel of
    // the cursor's coordinate: slow near the left edge, fast near the right one.
    {"shift left rightwards turns Y",
     kLeftButton,
     kShiftKey,
     {100, 100},
     {200, 110},
     kStart,
     with(kStart, &ViewValues::ym, 1.0f),
     false,
     true,
     false,
     false},
    {"shift left leftwards turns Y back",
     kLeftButton,
     kShiftKey,
     {300, 100},
     {250, 105},
     kStart,
     with(kStart, &ViewValues::ym, -1.25f),
     false,
     true,
     false,
     false},
    {"shift left near the left edge turns slowly",
     kLeftButton,
     kShiftKey,
     {2, 50},
     {10, 50},
     kStart,
     with(kStart, &ViewValues::ym, 0.05f),
     false,
     true,
     false,
     false},
    {"shift left downwards turns X",
     kLeftButton,
     kShiftKey,
     {100, 100},
     {105, 160},
     kStart,
     with(kStart, &ViewValues::xm, 30.8f),
     false,
     true,
     false,
     false},
    {"shift left upwards turns X back",
     kLeftButton,
     kShiftKey,
     {100, 100},
     {100, 40},
     kStart,
     with(kStart, &ViewValues::xm, 29.8f),
     false,
     true,
     false,
     false},
    // Shift + right turns about Z.
    {"shift right rightwards turns Z",
     kRightButton,
     kShiftKey,
     {100, 100},
     {160, 100},
     kStart,
     with(kStart, &ViewValues::zm, 160.8f),
     false,
     true,
     false,
     false},
    {"shift right leftwards turns Z back",
     kRightButton,
     kShiftKey,
     {100, 100},
     {60, 130},
     kStart,
     with(kStart, &ViewValues::zm, 159.7f),
     false,
     true,
     false,
     false},
    // Left alone pans: the scene follows the cursor.
    {"left pans",
     kLeftButton,
     0,
     {200, 150},
     {240, 130},
     kFlat,
     ViewValues{0, 0, 0, 0.1f, 40.0f * 2 / 3, 20.0f * 2 / 3, 0},
     true,
     false,
     false,
     false},
    // Everything else only draws the coarse stock while held.
    {"middle", kMiddleButton, 0, {100, 100}, {180, 20}, kStart, kStart, false, false, false, true},
    {"ctrl left",
     kLeftButton,
     kCtrlKey,
     {100, 100},
     {180, 20},
     kStart,
     kStart,
     false,
     false,
     false,
     true},
    {"shift ctrl left",
     kLeftButton,
     kShiftKey + kCtrlKey,
     {100, 100},
     {180, 20},
     kStart,
     kStart,
     false,
     false,
     false,
     true},
    {"alt right",
     kRightButton,
     kAltKey,
     {100, 100},
     {180, 20},
     kStart,
     kStart,
     false,
     false,
     false,
     true},
    // Shift with the middle button shows the rotation centre and moves nothing.
    {"shift middle",
     kMiddleButton,
     kShiftKey,
     {100, 100},
     {180, 20},
     kStart,
     kStart,
     false,
     true,
     false,
     false},
};

void PrintTo(const Drag& d, std::ostream* os) {
  *os << d.name;
}

class DragTest : public ::testing::TestWithParam<Drag> {};

TEST_P(DragTest, GivesTheViewValues) {
  const Drag& d = GetParam();
  ViewValues view = d.before;
  NavigationState state;
  DepthProbe probe(view, kWidth, kHeight);
  state.last = d.start;  // the cursor was last seen where the drag starts
  OnViewMouseDown(view, state, probe, d.button, d.shift, d.start.x, d.start.y);
  OnViewMouseMove(view, state, probe, 0.1f, d.button, d.shift, d.end.x, d.end.y);
  EXPECT_EQ(state.panDrag, d.pan);
  EXPECT_EQ(state.shiftDrag, d.shiftDrag);
  EXPECT_EQ(state.zoomDrag, d.zoom);
  EXPECT_EQ(state.coarseStock, d.coarse);
  EXPECT_EQ(rotationCentreMarkerShown(state), d.shiftDrag);
  EXPECT_EQ(state.last, d.end);
  EXPECT_EQ(probe.picks.size(), d.pan ? 1u : 0u);
  OnViewMouseUp(state, probe);
  expectView(view, d.after);
  EXPECT_FALSE(state.panDrag || state.shiftDrag || state.zoomDrag || state.coarseStock);
  EXPECT_EQ(probe.repaints, 2);  // the move and the release
}

INSTANTIATE_TEST_SUITE_P(Navigation, DragTest, ::testing::ValuesIn(kDrags), caseName);

TEST(Navigation, PanKeepsThePointUnderTheCursorInATurnedView) {
  ViewValues view = kStart;
  NavigationState state;
  DepthProbe probe(view, kWidth, kHeight);
  const CursorPoint start{130, 90};
  const auto grabbed =
      unProjectPoint(viewProjectionOf(view, kWidth, kHeight), {start.x, kHeight - start.y, 0.5});
  ASSERT_TRUE(grabbed);
  OnViewMouseDown(view, state, probe, kLeftButton, 0, start.x, start.y);
  EXPECT_EQ(state.rotationCentre, probe.pickedPoint);  // the click picked first
  for (const CursorPoint c : {CursorPoint{150, 100}, CursorPoint{190, 60}, CursorPoint{260, 210}}) {
    OnViewMouseMove(view, state, probe, 0.1f, kLeftButton, 0, c.x, c.y);
    const Point3 seen = projectPoint(viewProjectionOf(view, kWidth, kHeight), *grabbed);
    EXPECT_NEAR(seen.x, c.x, 0.01);
    EXPECT_NEAR(seen.y, kHeight - c.y, 0.01);
  }
}

TEST(Navigation, PanIgnoresJumpsOverTheBackground) {
  ViewValues view = kStart;
  NavigationState state;
  DepthProbe probe(view, kWidth, kHeight);
  OnViewMouseDown(view, state, probe, kLeftButton, 0, 100, 100);
  // Onto the background: the far plane is 1000 units = 100 m away at this zoom.
  probe.depth = 1;
  OnViewMouseMove(view, state, probe, 0.1f, kLeftButton, 0, 120, 100);
  expectView(view, kStart);
  // Along the background the steps are short again.
  OnViewMouseMove(view, state, probe, 0.1f, kLeftButton, 0, 140, 100);
  EXPECT_NE(view.posX, kStart.posX);
}

TEST(Navigation, RightDragWithoutVerticalMoveZoomsInAtEveryEvent) {
  ViewValues view = kStart;
  NavigationState state;
  DepthProbe probe(view, kWidth, kHeight);
  state.last = {50, 50};
  OnViewMouseDown(view, state, probe, kRightButton, 0, 50, 50);
  for (int x = 51; x <= 53; ++x)
    OnViewMouseMove(view, state, probe, 0.2f, kRightButton, 0, x, 50);
  EXPECT_NEAR(view.zoom, 0.01 * 1.2 * 1.2 * 1.2, 1e-7);
  // A factor of 0 in the file is taken as 0.1.
  OnViewMouseMove(view, state, probe, 0, kRightButton, 0, 54, 50);
  EXPECT_NEAR(view.zoom, 0.01 * 1.2 * 1.2 * 1.2 * 1.1, 1e-7);
  // Zooming out by more than the whole leaves a tiny positive zoom.
  OnViewMouseMove(view, state, probe, 1.5f, kRightButton, 0, 54, 10);
  EXPECT_FLOAT_EQ(view.zoom, 0.0001f);
}

TEST(Navigation, HoverDrawsNothingAndKeepsTheLastCursor) {
  ViewValues view = kStart;
  NavigationState state;
  DepthProbe probe(view, kWidth, kHeight);
  OnViewMouseMove(view, state, probe, 0.1f, 0, 0, 80, 90);
  EXPECT_EQ(state.last, (CursorPoint{0, 0}));
  EXPECT_EQ(probe.repaints, 0);
  expectView(view, kStart);
}

struct Box {
  const char* name;
  CursorPoint from, to;
  float ratio;
};

// The view is 400 x 300: a box of its shape compares diagonals, others their long sides.
const Box kBoxes[] = {
    {"view shape, centred", {100, 75}, {300, 225}, 2},
    {"view shape, in a corner", {0, 0}, {200, 150}, 2},
    {"view shape drawn backwards", {300, 225}, {100, 75}, 2},
    {"nearly the view shape",
     {100, 100},
     {200, 180},
     static_cast<float>(500 / std::hypot(100, 80))},
    {"tall and thin", {100, 50}, {120, 250}, 1.5f},
    {"wide and flat", {50, 100}, {350, 120}, 400.0f / 300},
};

void PrintTo(const Box& b, std::ostream* os) {
  *os << b.name;
}

class ZoomBoxTest : public ::testing::TestWithParam<Box> {};

TEST_P(ZoomBoxTest, ZoomsOnTheBox) {
  const Box& b = GetParam();
  ViewValues view = kStart;
  NavigationState state;
  DepthProbe probe(view, kWidth, kHeight);
  ArmZoomWindow(state);
  EXPECT_TRUE(state.zoom.pressed());
  OnViewMouseMove(view, state, probe, 0.1f, 0, 0, b.from.x, b.from.y);  // no box yet
  EXPECT_FALSE(state.zoom.drawing);

  OnViewMouseDown(view, state, probe, kLeftButton, 0, b.from.x, b.from.y);
  EXPECT_TRUE(state.zoom.drawing);
  EXPECT_FALSE(state.zoom.armed);
  EXPECT_TRUE(state.zoom.pressed());
  expectView(view, kStart);  // the first click neither picks nor pans
  EXPECT_TRUE(probe.picks.empty());
  EXPECT_FALSE(state.panDrag);

  // The box follows the cursor with no button held.
  OnViewMouseMove(view, state, probe, 0.1f, 0, 0, b.to.x, b.to.y);
  EXPECT_EQ(probe.repaints, 1);
  const ZoomWindow& z = state.zoom;
  EXPECT_EQ(z.corners[0], b.from);
  EXPECT_EQ(z.corners[1], (CursorPoint{b.from.x, b.to.y}));
  EXPECT_EQ(z.corners[2], b.to);
  EXPECT_EQ(z.corners[3], (CursorPoint{b.to.x, b.from.y}));
  EXPECT_NEAR(z.ratio, b.ratio, 1e-5);
  // Its 3-D corners sit under the cursor corners, near the front of the view.
  const ViewProjection m = viewProjectionOf(view, kWidth, kHeight);
  for (size_t i = 0; i < 4; ++i) {
    expectNear(projectPoint(m, z.points[i]), {z.corners[i].x, kHeight - z.corners[i].y, 0.01},
               1e-6);
  }
  const auto boxMiddle =
      unProjectPoint(m, {(b.from.x + b.to.x) / 2, kHeight - (b.from.y + b.to.y) / 2, 0.3});
  ASSERT_TRUE(boxMiddle);

  // The second click zooms by the ratio and brings the box's middle to the view's centre.
  OnViewMouseDown(view, state, probe, kLeftButton, 0, b.to.x, b.to.y);
  EXPECT_FALSE(state.zoom.pressed());
  EXPECT_NEAR(view.zoom, kStart.zoom * (1 + b.ratio), 1e-6);
  const Point3 seen = projectPoint(viewProjectionOf(view, kWidth, kHeight), *boxMiddle);
  EXPECT_NEAR(seen.x, kWidth / 2.0, 1e-3);
  EXPECT_NEAR(seen.y, kHeight / 2.0, 1e-3);
  EXPECT_EQ(view.xm, kStart.xm);
  EXPECT_EQ(view.zm, kStart.zm);
}

INSTANTIATE_TEST_SUITE_P(Navigation, ZoomBoxTest, ::testing::ValuesIn(kBoxes), caseName);

TEST(Navigation, AZoomBoxWithoutWidthKeepsTheLastRatio) {
  ViewValues view = kStart;
  NavigationState state;
  DepthProbe probe(view, kWidth, kHeight);
  // A first box of ratio 2, then one with no width: it zooms by 2 again.
  for (int round = 1; round <= 2; ++round) {
    ArmZoomWindow(state);
    OnViewMouseDown(view, state, probe, kLeftButton, 0, 100, 75);
    if (round == 1) OnViewMouseMove(view, state, probe, 0.1f, 0, 0, 300, 225);
    if (round == 2) OnViewMouseMove(view, state, probe, 0.1f, 0, 0, 100, 200);
    OnViewMouseDown(view, state, probe, kLeftButton, 0, 100, 200);
  }
  EXPECT_NEAR(view.zoom, 0.01 * 3 * 3, 1e-7);
  // Unarmed, a left click is a pick and a pan again.
  OnViewMouseDown(view, state, probe, kLeftButton, 0, 10, 10);
  EXPECT_TRUE(state.panDrag);
}

TEST(Navigation, StandardViewsGiveTheirAnglesAndKeepZoomAndPosition) {
  struct Case {
    int index;
    float xm, ym, zm;
  };
  const Case cases[] = {{1, -90, 0, 90},  {2, -90, 0, 0},   {3, -180, 0, 0},
                        {4, -90, 0, -90}, {5, -90, 0, 180}, {6, 0, 0, 0}};
  for (const Case& c : cases) {
    ViewValues view = kStart;
    SetStandardView(view, c.index);
    expectView(view, {c.xm, c.ym, c.zm, kStart.zoom, kStart.posX, kStart.posY, kStart.posZ});
  }
  struct ToolbarCase {
    ToolbarView which;
    float xm, ym, zm;
  };
  const ToolbarCase toolbar[] = {
      {ToolbarView::Dessus, 0, 0, 0}, {ToolbarView::X, 0, 90, 0}, {ToolbarView::Y, 0, 90, -90}};
  for (const ToolbarCase& c : toolbar) {
    ViewValues view = kStart;
    SetToolbarView(view, c.which);
    expectView(view, {c.xm, c.ym, c.zm, kStart.zoom, kStart.posX, kStart.posY, kStart.posZ});
  }
  ViewValues view = kStart;
  SetStandardView(view, 7);
  SetStandardView(view, 0);
  expectView(view, kStart);

  // "Vue Z+" looks along +Z, from under the stock: +X to the right, +Y down the screen.
  view = ViewValues{0, 0, 0, 0.1f, 0, 0, 0};
  SetStandardView(view, 3);
  const ViewProjection m = viewProjectionOf(view, kWidth, kHeight);
  const Point3 o = projectPoint(m, {0, 0, 0});
  const Point3 x = projectPoint(m, {10, 0, 0});
  const Point3 y = projectPoint(m, {0, 10, 0});
  EXPECT_GT(x.x, o.x);
  EXPECT_NEAR(x.y, o.y, 1e-9);
  EXPECT_LT(y.y, o.y);
  EXPECT_NEAR(y.x, o.x, 1e-9);
}

TEST(Navigation, CentringOnTheStockPutsItsMiddleAtTheViewCentre) {
  struct Case {
    StockSetup stock;
    float zoom;
  };
  const Case cases[] = {
      // Half diagonal 87 mm + 20 rounds to one hundred.
      {StockSetup{{10, 20, -5}, 100, 60, 40, 2}, 0.2f},
      // 1010 + 20 rounds to ten hundreds.
      {StockSetup{{-500, 0, 0}, 1000, 1000, 200, 2}, 0.02f},
      // No stock at all: one hundred.
      {StockSetup{{3, 4, 5}, 0, 0, 0, 2}, 0.2f},
  };
  for (const Case& c : cases) {
    // The view draws the stock from its own corner, whatever its origin.
    const Point3 middle = Point3{c.stock.lengthX, c.stock.lengthY, c.stock.heightZ} * 0.5;
    for (const ViewValues start : {kStart, ViewValues{-90, 0, 90, 1, 5, 5, 5}}) {
      ViewValues view = start;
      NavigationState state;
      CentreOnStock(view, state, c.stock);
      EXPECT_FLOAT_EQ(view.zoom, c.zoom);
      EXPECT_EQ(view.xm, start.xm);
      EXPECT_EQ(state.last, (CursorPoint{-middle.x, -middle.y}));
      const Point3 seen = projectPoint(viewProjectionOf(view, kWidth, kHeight), middle);
      EXPECT_NEAR(seen.x, kWidth / 2.0, 1e-4);
      EXPECT_NEAR(seen.y, kHeight / 2.0, 1e-4);
    }
  }
}

TEST(Navigation, PickedPointAndPositionCommands) {
  ViewValues view = kStart;
  NavigationState state;
  state.rotationCentre = {5, -6, 7};
  CentreOnPickedPoint(view, state);
  expectView(view, {30, 0, 160, 0.01f, -5, 6, -7});
  ViewValues clicked = kStart;
  OnViewDoubleClick(clicked, state);
  expectView(clicked, view);
  ResetPosition(view);
  expectView(view, {30, 0, 160, 0.01f, 0, 0, 0});

  // Arrows: Down and Up along X, Right and Left along Y, 1 mm.
  const std::pair<ArrowKey, ViewValues> arrows[] = {
      {ArrowKey::Down, {30, 0, 160, 0.01f, -119, 40, 0}},
      {ArrowKey::Up, {30, 0, 160, 0.01f, -121, 40, 0}},
      {ArrowKey::Right, {30, 0, 160, 0.01f, -120, 41, 0}},
      {ArrowKey::Left, {30, 0, 160, 0.01f, -120, 39, 0}},
  };
  for (const auto& [key, expected] : arrows) {
    ViewValues v = kStart;
    panWithArrow(v, key);
    expectView(v, expected);
  }
}

TEST(Navigation, RotationCentreMarkerShowsWhenAskedExceptWhilePanning) {
  NavigationState state;
  EXPECT_FALSE(rotationCentreMarkerShown(state));
  ToggleRotationCentre(state);
  EXPECT_TRUE(rotationCentreMarkerShown(state));
  state.panDrag = true;
  EXPECT_FALSE(rotationCentreMarkerShown(state));
  EXPECT_FALSE(pickedMarkerAllowed(state));
  ToggleRotationCentre(state);
  state.panDrag = false;
  state.shiftDrag = true;
  EXPECT_TRUE(rotationCentreMarkerShown(state));
}

class SavedViewTest : public ::testing::Test {
 protected:
  SavedViewTest() {
    session.setup.CheminSituation =
        folder.put("Base.dat", crlf({"[VUE]", "Facteur_zoom=0.2", "Xm_base=10", "Ym_base=20",
                                     "Zm_base=30", "Zoom_base=0.05", "PosX_base=1", "PosY_base=2",
                                     "PosZ_base=3", "", "[BRUT]", "Increment=2"}));
  }
  TestFolder folder;
  RecordingUi ui;
  Session session{ui};
};

TEST_F(SavedViewTest, SavingThenRecallingTheDetailView) {
  const ViewValues detail{-90, 12.5f, 180, 0.125f, -40.25f, 7, 0.5f};
  session.display.view = detail;
  ASSERT_TRUE(SaveView(session.display.view, session.setup.CheminSituation, session.channel(),
                       kDetailView));
  session.display.view = kStart;
  RecallView(session.display.view, session.setup.CheminSituation, kDetailView);
  EXPECT_EQ(session.display.view, detail);

  // The keys land in the VUE section, after its last key; the base view stays.
  const auto file = IniFile::load(session.setup.CheminSituation);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->get("VUE", "Zoom_Auxiliaire"), "0.125");
  EXPECT_EQ(file->get("VUE", "PosX_Auxiliaire"), "-40.25");
  EXPECT_EQ(file->get("VUE", "Xm_base"), "10");
  const std::string bytes = TestFolder::bytes(session.setup.CheminSituation);
  EXPECT_LT(bytes.find("PosZ_Auxiliaire=0.5\r\n"), bytes.find("[BRUT]"));

  RecallView(session.display.view, session.setup.CheminSituation, kBaseView);
  EXPECT_EQ(session.display.view, (ViewValues{10, 20, 30, 0.05f, 1, 2, 3}));
}

TEST_F(SavedViewTest, RecallingMissingKeysGivesZeros) {
  // "Dernière Vue" needs a Machine section written by hand.
  RecallView(session.display.view, session.setup.CheminSituation, kLastView);
  EXPECT_EQ(session.display.view, (ViewValues{0, 0, 0, 0, 0, 0, 0}));
  WriteIniString("Machine", "Zoom_Last", "0.3", session.setup.CheminSituation);
  WriteIniString("Machine", "Zm_Last", "-45", session.setup.CheminSituation);
  RecallView(session.display.view, session.setup.CheminSituation, kLastView);
  EXPECT_EQ(session.display.view, (ViewValues{0, 0, -45, 0.3f, 0, 0, 0}));
}

TEST_F(SavedViewTest, UpdatingTheBaseViewWritesTheFileButNotTheViewHeldInMemory) {
  session.setup.config.baseView = {10, 20, 30, 0.05f, 1, 2, 3};
  session.display.view = {1.5f, 2, 3, 0.01f, -120, 40, 9};
  ShowViewInfo(session.display.view, session.channel());
  ASSERT_TRUE(
      SaveView(session.display.view, session.setup.CheminSituation, session.channel(), kBaseView));
  EXPECT_EQ(ui.statusHistory,
            (std::vector<std::string>{"", "INFO VUE", "========", "Zoom : 0.01", "Xm : 1.5",
                                      "Ym : 2", "Zm : 3", "PosX : -120", "PosY : 40"}));
  EXPECT_EQ(ui.status, "PosY : 40");
  const auto file = IniFile::load(session.setup.CheminSituation);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->get("VUE", "Xm_base"), "1.5");
  EXPECT_EQ(file->get("VUE", "PosZ_base"), "9");
  EXPECT_EQ(session.setup.config.baseView, (ViewValues{10, 20, 30, 0.05f, 1, 2, 3}));
}

TEST_F(SavedViewTest, AViewThatCannotBeWrittenSaysSo) {
  session.setup.CheminSituation = folder.path();  // a folder, not a file
  EXPECT_FALSE(SaveView(session.display.view, session.setup.CheminSituation, session.channel(),
                        kDetailView));
  EXPECT_NE(ui.status.find(folder.path().string()), std::string::npos) << ui.status;
}

}  // namespace
}  // namespace tarvelo
