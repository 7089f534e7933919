#include "render/tool_drawing.hpp"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "app/view_model.hpp"
#include "ports/memory_ports.hpp"
#include "render/offscreen_context.hpp"

namespace tarvelo {
namespace {

constexpr uint32_t kBackground = 0x000000;

uint32_t rgbOf(const float (&c)[3]) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::lround(v * 255)); };
  return byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

// Colours read back may differ from the float colour by the rounding of the last bit.
bool near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int da = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(da) > 2) return false;
  }
  return true;
}

// Where an orthographic picture looks from. The side view looks along -X: screen right is +Y,
// screen up is +Z. The top view looks down -Z: right +X, up +Y. The view from below looks up
// +Z: right -X, up +Y.
enum class View { Top, Side, Below };

// An orthographic picture with a fixed number of pixels per millimetre, drawn unlit with a
// depth test, so every solid shows its own colour exactly.
class Picture {
 public:
  Picture(int width, int height, double pixelsPerMm, double left, double bottom, View view)
      : context_(width, height), ppm_(pixelsPerMm), left_(left), bottom_(bottom) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, left + width / ppm_, bottom, bottom + height / ppm_, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (view == View::Side) gluLookAt(1, 0, 0, 0, 0, 0, 0, 0, 1);
    if (view == View::Below) gluLookAt(0, 0, -1, 0, 0, 0, 0, 1, 0);
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  bool ok() const { return context_.ok(); }
  // The colour at a point of the picture plane, in millimetres.
  uint32_t at(double u, double v) {
    const int x = static_cast<int>(std::floor((u - left_) * ppm_));
    const int y = context_.height() - 1 - static_cast<int>(std::floor((v - bottom_) * ppm_));
    return context_.pixel(x, y);
  }
  int countNot(uint32_t colour) {
    int n = 0;
    for (int y = 0; y < context_.height(); ++y)
      for (int x = 0; x < context_.width(); ++x)
        n += context_.pixel(x, y) != colour;
    return n;
  }
  OffscreenContext& context() { return context_; }

 private:
  OffscreenContext context_;
  double ppm_;
  double left_;
  double bottom_;
};

PathPoint entry(double x, double y, double r, double g, double b) {
  return PathPoint{x, y, 0, r, g, b};
}

struct SessionFixture : ::testing::Test {
  RecordingUi ui;
  Session session{ui};
};

using PathDrawing = SessionFixture;

// The path on screen is one red polyline through entries 1..n; the placeholder entry 0 is not
// joined to it, and the entries' own colours are only for the list.
TEST_F(PathDrawing, DrawsARedPolylineFromEntryOne) {
  Picture picture(40, 40, 1, 0, 0, View::Top);
  ASSERT_TRUE(picture.ok());
  session.display.PathPoints = {entry(20.5, 35.5, 0, 0, 1), entry(5.5, 5.5, 0, 1, 0),
                                entry(30.5, 5.5, 0, 0, 1), entry(30.5, 30.5, 1, 1, 1)};
  drawPath(viewModelOf(session));
  EXPECT_EQ(picture.at(15.5, 5.5), 0xFF0000u);
  EXPECT_EQ(picture.at(30.5, 20.5), 0xFF0000u);
  // Not joined to the placeholder, nor closed.
  EXPECT_EQ(picture.at(14.5, 23.5), kBackground);
  EXPECT_EQ(picture.at(18, 18), kBackground);
}

TEST_F(PathDrawing, DrawsNothingWithOnlyThePlaceholder) {
  Picture picture(40, 40, 1, 0, 0, View::Top);
  ASSERT_TRUE(picture.ok());
  session.display.PathPoints = {entry(5.5, 5.5, 1, 0, 0)};
  drawPath(viewModelOf(session));
  EXPECT_EQ(picture.countNot(kBackground), 0);
}

using EnvelopeDrawing = SessionFixture;

// The envelope is kept in stock coordinates: drawn in the program frame of the paint it must
// still land where the stock was cut, and only in mesh mode.
TEST_F(EnvelopeDrawing, OutlinesTheLastMoveOnTheStockInMeshModeOnly) {
  Picture picture(40, 40, 1, 0, 0, View::Top);
  ASSERT_TRUE(picture.ok());
  session.stock.setup.origin = {10, 5, -3};
  session.stock.envelope.add({5.5, 5.5, 0}, {25.5, 5.5, 0}, {5.5, 25.5, 0});
  const Point3& o = session.stock.setup.origin;
  glTranslated(-o.x, -o.y, -o.z);
  session.run.options.ModeCalcul = true;
  drawMeshEnvelope(viewModelOf(session));
  EXPECT_EQ(picture.countNot(kBackground), 0);
  session.run.options.ModeCalcul = false;
  drawMeshEnvelope(viewModelOf(session));
  EXPECT_EQ(picture.at(15.5, 5.5), 0xFFFF00u);
  EXPECT_EQ(picture.at(5.5, 15.5), 0xFFFF00u);
  EXPECT_EQ(picture.at(15.5, 15.5), 0xFFFF00u);  // the closing edge
  EXPECT_EQ(picture.at(10.5, 10.5), kBackground);
}

ToolRecord makeTool(int16_t type) {
  ToolRecord t;
  t.Type = type;
  t.Diametre = 10;
  t.DiametreCorp = 8;
  t.LG_Coupe = 15;
  t.LG = 35;
  switch (type) {
    case kToolTorus:
      t.RayonCoin = 2;
      break;
    case kToolCone:
      t.DiametreBou = 2;
      t.LgCone = 8;
      break;
    case kToolDrill:
      t.AngleCone = 118;
      t.LgCone = 5 / std::tan(59 * std::numbers::pi / 180);  // 3.0
      break;
    default:
      break;
  }
  return t;
}

struct Sample {
  double y, z;
  bool tool;
};

struct ToolCase {
  const char* name;
  int16_t type;
  std::vector<Sample> samples;
};

// The silhouette seen from the side, at points just inside and just outside the profile.
class ToolSilhouette : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolSilhouette, FollowsTheProfile) {
  const ToolCase& c = GetParam();
  Picture picture(240, 480, 8, -15, -10, View::Side);
  ASSERT_TRUE(picture.ok());
  drawTool(makeTool(c.type), {0, 0, 0});
  const uint32_t toolColour = rgbOf(kToolColour);
  for (const Sample& s : c.samples) {
    const uint32_t got = picture.at(s.y, s.z);
    if (s.tool)
      EXPECT_TRUE(near(got, toolColour)) << "y " << s.y << " z " << s.z << ": " << std::hex << got;
    else
      EXPECT_EQ(got, kBackground) << "y " << s.y << " z " << s.z;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryType, ToolSilhouette,
    ::testing::Values(
        // Round end centred on the point: full width at the centre, narrow near the bottom.
        ToolCase{"ball",
                 kToolBall,
                 {{0, -4.8, true},
                  {4.5, -1, true},
                  {3.5, -4, false},
                  {0, -5.3, false},
                  {4.8, 0.5, true},
                  {5.3, 0.5, false}}},
        // Square end at the point; the body narrower than the cutting part above the shoulder;
        // the top at LG.
        ToolCase{"flat",
                 kToolFlat,
                 {{4.7, 0.3, true},
                  {0, -0.3, false},
                  {4.7, 14.7, true},
                  {4.5, 15.3, false},
                  {3.7, 15.3, true},
                  {0, 34.7, true},
                  {0, 35.3, false}}},
        // Flat bottom of D - 2 Rc one corner radius below the point, rounded up to full width.
        ToolCase{"torus",
                 kToolTorus,
                 {{2.5, -1.8, true},
                  {0, -2.3, false},
                  {4.5, -1.8, false},
                  {4.8, -0.2, true},
                  {4.8, 5, true}}},
        // Flat tip of DiametreBou widening to D over LgCone, the cutting part after the cone.
        ToolCase{"cone",
                 kToolCone,
                 {{0.7, 0.2, true},
                  {2, 0.2, false},
                  {3.5, 6, true},
                  {4.5, 6, false},
                  {4.7, 9, true},
                  {0, 42.7, true},
                  {0, 43.3, false}}},
        // A 118 degree point: radius 5 over 3 mm.
        ToolCase{
            "drill",
            5,
            {{0, 0.3, true}, {1, 0.3, false}, {2, 1.5, true}, {3, 1.5, false}, {4.8, 3.5, true}}}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

HolderRecord colletChuck() {
  HolderRecord h;
  // The profile starts 2 mm above the base: the holder's underside is 25 mm above the point.
  h.Dec_Z = 23;
  h.points = {{8, 2}, {11, 5}, {11, 12}, {15, 12}, {15, 27}, {10, 27}, {10, 42}};
  return h;
}

struct MountedToolFixture : SessionFixture {
  void mount(const ToolRecord& tool, const HolderRecord& holder) {
    session.magazine.tools = {ToolRecord{}, tool};
    session.magazine.holders = {HolderRecord{}, holder};
    session.magazine.currentTool = 1;
  }
};

using ToolAndHolder = MountedToolFixture;

// The holder sits Dec_Z above the tool point, its outline at the profile's radii, and hides
// the part of the tool inside it.
TEST_F(ToolAndHolder, HolderStandsAboveTheToolAtItsProfile) {
  Picture picture(400, 640, 8, -25, -10, View::Side);
  ASSERT_TRUE(picture.ok());
  mount(makeTool(kToolFlat), colletChuck());
  session.run.PointCourant = {0, 3, 0};
  drawToolAndHolder(viewModelOf(session));
  const uint32_t holder = rgbOf(kHolderColour);
  const uint32_t tool = rgbOf(kToolColour);
  struct {
    double y, z;
    uint32_t colour;
  } samples[] = {
      {3 + 3.7, 20, tool},
      {3 + 4.3, 20, kBackground},   // the body below the holder
      {3 + 9.2, 25 + 1.5, holder},  // the chamfer: radius 9.5 half way up
      {3 + 9.8, 25 + 1.5, kBackground},
      {3 + 10.7, 25 + 5, holder},
      {3 + 11.3, 25 + 5, kBackground},
      {3 - 10.7, 25 + 5, holder},
      {3 + 14.7, 25 + 15, holder},
      {3 + 15.3, 25 + 15, kBackground},
      {3 + 9.7, 25 + 39.7, holder},
      {3, 25 + 40.3, kBackground},
      {3 + 10.3, 25 + 30, kBackground},
      {3, 25 + 5, holder},
      {3 + 9, 25 - 0.3, kBackground},
  };
  for (const auto& s : samples)
    EXPECT_TRUE(near(picture.at(s.y, s.z), s.colour))
        << "y " << s.y << " z " << s.z << ": " << std::hex << picture.at(s.y, s.z);
}

TEST_F(ToolAndHolder, NothingWithoutAMountedTool) {
  Picture picture(100, 100, 2, -25, -10, View::Side);
  ASSERT_TRUE(picture.ok());
  mount(makeTool(kToolFlat), colletChuck());
  for (int16_t current : {0, 2, -1}) {
    session.magazine.currentTool = current;
    drawToolAndHolder(viewModelOf(session));
    EXPECT_EQ(picture.countNot(kBackground), 0) << current;
  }
  session.magazine.currentTool = 1;
  drawToolAndHolder(viewModelOf(session));
  EXPECT_GT(picture.countNot(kBackground), 0);
}

// Without profile points there is no holder; a tool alone is still drawn.
TEST_F(ToolAndHolder, AHolderWithoutPointsIsNotDrawn) {
  Picture picture(400, 640, 8, -25, -10, View::Side);
  ASSERT_TRUE(picture.ok());
  HolderRecord none;
  none.Dec_Z = 25;
  mount(makeTool(kToolFlat), none);
  drawToolAndHolder(viewModelOf(session));
  EXPECT_TRUE(near(picture.at(3.7, 20), rgbOf(kToolColour)));
  EXPECT_EQ(picture.at(0, 40), kBackground);
}

// Every solid is closed and its faces turn outwards: with back faces culled, as a lit scene
// would show an inside face dark, the tool still covers its axis seen from above and from
// below, and the holder's base ring faces down.
TEST_F(ToolAndHolder, SolidsAreClosedWithFacesOutwards) {
  const uint32_t tool = rgbOf(kToolColour);
  const uint32_t holder = rgbOf(kHolderColour);
  for (int16_t type = kToolBall; type <= kToolDrill; ++type) {
    for (View view : {View::Top, View::Below}) {
      Picture picture(120, 120, 4, -15, -15, view);
      ASSERT_TRUE(picture.ok());
      glEnable(GL_CULL_FACE);
      HolderRecord none;
      mount(makeTool(type), none);
      drawToolAndHolder(viewModelOf(session));
      const bool fromBelow = view == View::Below;
      for (double r : {0.0, 1.0, 2.5})
        EXPECT_TRUE(near(picture.at(r, 0.2), tool))
            << "type " << type << (fromBelow ? " below" : " above") << " r " << r;
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      mount(makeTool(type), colletChuck());
      drawToolAndHolder(viewModelOf(session));
      EXPECT_TRUE(near(picture.at(0, 0.2), fromBelow ? tool : holder)) << "type " << type;
      EXPECT_TRUE(near(picture.at(6.5, 0.2), holder)) << "type " << type;
    }
  }
}

// The drawing leaves the modelview matrix as it found it.
TEST_F(ToolAndHolder, LeavesTheMatrixUnchanged) {
  Picture picture(20, 20, 1, 0, 0, View::Top);
  ASSERT_TRUE(picture.ok());
  for (int16_t type = kToolBall; type <= kToolDrill; ++type) {
    mount(makeTool(type), colletChuck());
    session.run.PointCourant = {1, 2, 3};
    double before[16], after[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, before);
    drawToolAndHolder(viewModelOf(session));
    glGetDoublev(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(before[i], after[i]) << "type " << type;
  }
}

}  // namespace
}  // namespace tarvelo
