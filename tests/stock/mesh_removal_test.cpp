#include "stock/mesh_removal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "stock/exact_removal.hpp"
#include "stock/mesh_coverage.hpp"

namespace tarvelo {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

StockGrid freshStock(double lx, double ly, double hz, double inc) {
  StockGrid g;
  g.lengthX = lx;
  g.lengthY = ly;
  g.heightZ = hz;
  ReinitStock(g, inc);
  g.currentCutColour = 0x123456;
  g.currentLinePosition = 321;
  return g;
}

Point3 u(double degrees, double r = 1) {
  return {r * std::cos(degrees * kDeg), r * std::sin(degrees * kDeg), 0};
}

void expectNear(const Point3& actual, const Point3& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-12) << what;
}

constexpr ToolShape kBall8{kToolBall, 8, 0, 0, 0};
constexpr ToolShape kFlat8{kToolFlat, 8, 0, 0, 0};
constexpr ToolShape kTorus8{kToolTorus, 8, 1.5, 0, 0};
constexpr ToolShape kCone8{kToolCone, 8, 0, 2, 3};
constexpr ToolShape kDrill8{kToolDrill, 8, 0, 0, 2.4};

TEST(BuildMeshEnvelope, TriangleCountOfEveryCase) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    ToolShape tool;
    Point3 s, e;
    int count;
  } cases[] = {
      {"ball plunge", kBall8, {10, 10, 20}, {10, 10, 5}, 612},
      {"ball move of length 0", kBall8, {10, 10, 5}, {10, 10, 5}, 612},
      // A descending move caps the 18 pieces of its sweep at the end.
      {"ball move", kBall8, {10, 10, 5}, {20, 13, 4}, 648 + 18},
      {"ball rising", kBall8, {10, 10, 5}, {20, 13, 9}, 648},
      {"ball of diameter 0", {kToolBall, 0, 0, 0, 0}, {10, 10, 5}, {10, 10, 5}, 612},
      {"flat plunge", kFlat8, {10, 10, 20}, {10, 10, 5}, 36},
      {"flat move", kFlat8, {10, 10, 5}, {20, 13, 4}, 72},
      {"flat rising", kFlat8, {10, 10, 5}, {20, 13, 6}, 72},
      {"torus plunge", kTorus8, {10, 10, 20}, {10, 10, 5}, 684},
      {"torus level", kTorus8, {10, 10, 5}, {20, 13, 5}, 380},
      {"torus 0.0005 up", kTorus8, {10, 10, 5}, {20, 13, 5.0005}, 380},
      {"torus 0.0005 down", kTorus8, {10, 10, 5.0005}, {20, 13, 5}, 380},
      // The silhouette in pieces of 10 degrees around the move (9 on each side) and around the
      // tube (8 on each side of a gentle slope, 7 here), two triangles each, plus a cap to the
      // bottom's centre where a descending move ends.
      {"torus 0.001 up", kTorus8, {10, 10, 0}, {20, 13, 0.001}, 684 + 2 * 2 * (9 + 8)},
      {"torus inclined", kTorus8, {10, 10, 5}, {20, 13, 2}, 684 + 3 * 2 * (9 + 7)},
      {"torus gentle descent", kTorus8, {10, 10, 5}, {20, 13, 4.5}, kMaxEnvelopeTriangles},
      {"cone plunge", kCone8, {10, 10, 20}, {10, 10, 5}, 108},
      {"cone level", kCone8, {10, 10, 5}, {20, 13, 5}, 148},
      // Two generators between the 10 degree steps, in the sweep and in the cone at the end.
      {"cone move", kCone8, {10, 10, 5}, {20, 13, 4}, 158},
      {"drill plunge", kDrill8, {10, 10, 20}, {10, 10, 5}, 36},
      {"drill level", kDrill8, {10, 10, 5}, {20, 13, 5}, 40},
      // The rim from each side to its generator, 10 degrees on either.
      {"drill move", kDrill8, {10, 10, 5}, {20, 13, 4}, 46},
      {"drill steeper than its flank", kDrill8, {10, 10, 5}, {20, 13, -3}, 72},
      {"vertical up", kBall8, {10, 10, 5}, {10, 10, 6}, 0},
      {"vertical up, flat", kFlat8, {10, 10, 5}, {10, 10, 6}, 0},
      {"empty slot", {kToolEmpty, 8, 0, 0, 0}, {10, 10, 5}, {20, 10, 5}, 0},
      {"unknown type", {6, 8, 0, 0, 0}, {10, 10, 5}, {20, 10, 5}, 0},
      {"negative diameter", {kToolFlat, -8, 0, 0, 0}, {10, 10, 5}, {20, 10, 5}, 0},
      {"start not a number", kFlat8, {nan, 10, 5}, {20, 10, 5}, 0},
      {"ends too far apart", kFlat8, {-1.7e308, 10, 5}, {1.7e308, 10, 5}, 0},
  };
  EnvelopeList list;
  for (const auto& c : cases) {
    BuildMeshEnvelope(list, c.s, c.e, c.tool);
    EXPECT_EQ(list.size(), c.count) << c.name;
  }
}

TEST(BuildMeshEnvelope, AWarmListNeverReallocates) {
  EnvelopeList list;
  BuildMeshEnvelope(list, {0, 0, 5}, {10, 0, 4}, kFlat8);
  const EnvelopeTriangle* storage = list.triangles().data();
  for (const ToolShape& tool : {kBall8, kFlat8, kTorus8, kCone8, kDrill8}) {
    for (const Point3& e : {Point3{0, 0, 1}, Point3{10, 5, 4}, Point3{-3, 7, 2}}) {
      BuildMeshEnvelope(list, {0, 0, 5}, e, tool);
      ASSERT_EQ(list.triangles().data(), storage);
    }
  }
}

TEST(BuildMeshEnvelope, BallPlungeIsTheLowerHemisphereInTenDegreeSteps) {
  EnvelopeList list;
  const Point3 e{10, 20, 5};
  BuildMeshEnvelope(list, {10, 20, 30}, e, kBall8);
  ASSERT_EQ(list.size(), 612);
  expectNear(list.triangles()[0].a, {10, 20, 1}, "lowest point");
  for (const EnvelopeTriangle& t : list.triangles()) {
    for (const Point3& p : {t.a, t.b, t.c}) {
      const Point3 d = p - e;
      ASSERT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 4, 1e-12);
      ASSERT_LE(d.z, 1e-12);
      const double polar = std::acos(std::clamp(-d.z / 4, -1.0, 1.0)) / kDeg;
      ASSERT_NEAR(polar, 10 * std::round(polar / 10), 1e-6);
      if (polar > 1) {
        const double azimuth = std::atan2(d.y, d.x) / kDeg;
        ASSERT_NEAR(azimuth, 10 * std::round(azimuth / 10), 1e-6);
      }
    }
  }
  // The last band reaches the equator all round.
  const EnvelopeTriangle& last = list.triangles().back();
  expectNear(last.c, e + u(0, 4), "equator at 360 degrees");
}

TEST(BuildMeshEnvelope, BallMoveSweepsTheLowerHalfCylinderThenTheBallAtTheEnd) {
  EnvelopeList list;
  const Point3 s{0, 0, 10};
  const Point3 e{6, 8, 5};
  BuildMeshEnvelope(list, s, e, kBall8);
  ASSERT_EQ(list.size(), 648 + 18);
  const Point3 v = e - s;
  const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const Point3 dir = v * (1 / len);
  // Upward perpendicular to the move in its vertical plane.
  const Point3 up = Point3{-dir.z * dir.x, -dir.z * dir.y, dir.x * dir.x + dir.y * dir.y} *
                    (1 / std::hypot(dir.x, dir.y));
  for (int k = 0; k < 36; ++k) {
    const EnvelopeTriangle& t = list.triangles()[k];
    for (const Point3& p : {t.a, t.b, t.c}) {
      const Point3 w = p - s;
      const double along = w.x * dir.x + w.y * dir.y + w.z * dir.z;
      ASSERT_TRUE(std::fabs(along) < 1e-9 || std::fabs(along - len) < 1e-9) << k;
      const Point3 radial = w - dir * along;
      ASSERT_NEAR(std::sqrt(radial.x * radial.x + radial.y * radial.y + radial.z * radial.z), 4,
                  1e-9);
      ASSERT_LE(radial.x * up.x + radial.y * up.y + radial.z * up.z, 1e-9);
    }
  }
  // The sweep starts on the left of the move, level with its axis.
  expectNear(list.triangles()[0].a, e + u(90 + std::atan2(8, 6) / kDeg, 4), "first point");
  // Then the plunge shape at the end, from its lowest point.
  expectNear(list.triangles()[36].a, e - Point3{0, 0, 4}, "ball at the end");
  // The move descends: last, each piece of the sweep is capped where it ends, to that point.
  for (int k = 0; k < 18; ++k) {
    const EnvelopeTriangle& cap = list.triangles()[648 + k];
    expectNear(cap.a, list.triangles()[2 * k].a, "cap on the sweep's end");
    expectNear(cap.b, list.triangles()[2 * k].b, "cap on the sweep's end");
    expectNear(cap.c, e - Point3{0, 0, 4}, "cap to the lowest point");
  }
}

struct HalfDiscCase {
  const char* name;
  Point3 s, e;
  double arcStart;  // degrees
  bool discAtStart;
};

TEST(BuildMeshEnvelope, FlatMoveHalfDiscStartAndDiscCentre) {
  const HalfDiscCase cases[] = {
      {"along -X descending", {20, 10, 10}, {10, 10, 8}, 270, false},
      {"along -X level", {20, 10, 10}, {10, 10, 10}, 270, false},
      {"along -Y level", {10, 20, 10}, {10, 10, 10}, 0, false},
      {"heading -45 level", {10, 20, 10}, {20, 10, 10}, -135, false},
      {"along +X descending", {10, 10, 10}, {20, 10, 8}, 90, false},
      {"along +Y descending", {10, 10, 10}, {10, 20, 8}, 180, false},
      {"heading 135 level", {20, 10, 10}, {10, 20, 10}, 225, false},
      {"along -X rising", {20, 10, 8}, {10, 10, 10}, 90, true},
      {"heading 135 rising", {20, 10, 8}, {10, 20, 10}, 45, true},
  };
  EnvelopeList list;
  for (const auto& c : cases) {
    BuildMeshEnvelope(list, c.s, c.e, kFlat8);
    ASSERT_EQ(list.size(), 72) << c.name;
    for (int k = 0; k < 18; ++k) {
      const EnvelopeTriangle& t = list.triangles()[2 * k];
      expectNear(t.a, c.s + u(c.arcStart + 10 * k, 4), std::string(c.name) + " start side");
      expectNear(t.c, c.e + u(c.arcStart + 10 * k, 4), std::string(c.name) + " end side");
    }
    const Point3 centre = c.discAtStart ? c.s : c.e;
    for (int k = 36; k < 72; ++k)
      expectNear(list.triangles()[k].a, centre, std::string(c.name) + " disc centre");
  }
}

// Everything of a torus move counted level is built at the end's height.
TEST(BuildMeshEnvelope, TorusMoveWithinAMicronIsBuiltLevelAtTheEnd) {
  EnvelopeList level;
  EnvelopeList nearly;
  const Point3 e{20, 13, 5};
  BuildMeshEnvelope(level, {10, 10, 5}, e, kTorus8);
  for (double dz : {0.0005, -0.0005, 0.000999}) {
    BuildMeshEnvelope(nearly, {10, 10, 5 + dz}, e, kTorus8);
    ASSERT_EQ(nearly.size(), 380);
    for (int k = 0; k < 380; ++k)
      ASSERT_EQ(nearly.triangles()[k], level.triangles()[k]) << dz << " " << k;
  }
  for (const EnvelopeTriangle& t : level.triangles()) {
    for (const Point3& p : {t.a, t.b, t.c}) {
      ASSERT_LE(p.z, 5 + 1e-12);
      ASSERT_GE(p.z, 5 - 1.5 - 1e-12);
    }
  }
}

// After the torus at the end: the lower half of the corner torus's silhouette seen along the
// move, from the widest circle on one side of the move to the widest circle on the other, swept
// from s to e, each piece capped at e by a triangle to the centre of the flat bottom.
TEST(BuildMeshEnvelope, TorusInclinedMoveSweepsTheSilhouetteOfTheCornerTorus) {
  EnvelopeList list;
  const Point3 s{10, 10, 8};
  const Point3 e{20, 14, 3};
  const double rf = 2.5;
  const double rc = 1.5;
  BuildMeshEnvelope(list, s, e, kTorus8);
  const Point3 v = e - s;
  const Point3 bottom = e - Point3{0, 0, rc};
  // Relative to the reference point of the pose it belongs to.
  const auto relative = [&](const Point3& p) {
    const Point3 w = p - s;
    return std::fabs(w.z) > rc + 1e-9 ? w - v : w;
  };
  // The tube's normal there, rc long.
  const auto tubeNormal = [&](const Point3& w) {
    return w - Point3{w.x, w.y, 0} * (rf / std::hypot(w.x, w.y));
  };
  const int pieces = (list.size() - 684) / 3;
  ASSERT_EQ(list.size(), 684 + 3 * pieces);
  ASSERT_GE(pieces, 2 * 9);
  for (int k = 684; k < list.size(); ++k) {
    const EnvelopeTriangle& t = list.triangles()[k];
    const bool cap = (k - 684) % 3 == 2;
    if (cap) expectNear(t.c, bottom, "cap");
    for (const Point3& p : {t.a, t.b, t.c}) {
      if (cap && p == t.c) continue;
      const Point3 w = relative(p);
      const Point3 n = tubeNormal(w);
      ASSERT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), rc, 1e-9) << k;
      // Perpendicular to the move: a silhouette point; on the outer lower quarter of the tube:
      // on the tool's cutting surface.
      ASSERT_NEAR(n.x * v.x + n.y * v.y + n.z * v.z, 0, 1e-9) << k;
      ASSERT_GE(std::hypot(w.x, w.y), rf - 1e-9) << k;
      ASSERT_LE(n.z, 1e-9) << k;
    }
  }
  // It starts and ends on the widest circle, level with the corner centres.
  const Point3 first = list.triangles()[684].a;
  const Point3 last = list.triangles()[list.size() - 3].b;
  for (const Point3& p : {first, last}) {
    const Point3 n = tubeNormal(relative(p));
    EXPECT_NEAR(n.z, 0, 1e-9);
    EXPECT_NEAR(std::hypot(n.x, n.y), rc, 1e-9);
  }
}

TEST(BuildMeshEnvelope, ConeAndDrillFlanksStandOnTheSidesOfTheMove) {
  EnvelopeList list;
  const Point3 s{10, 10, 5};
  const Point3 e{10, 20, 5};  // heading 90: right is +X, left is -X
  BuildMeshEnvelope(list, s, e, kDrill8);
  ASSERT_EQ(list.size(), 40);
  const Point3 right{4, 0, 2.4};
  const Point3 left{-4, 0, 2.4};
  // A level move sweeps the half of the outline from its left (heading 90 is outside (-90, 0]):
  // the flank on the left first.
  const EnvelopeTriangle expected[] = {
      {s, e, s + left}, {e, e + left, s + left}, {s, e, s + right}, {e, e + right, s + right}};
  for (int k = 0; k < 4; ++k) {
    expectNear(list.triangles()[k].a, expected[k].a, "drill flank");
    expectNear(list.triangles()[k].b, expected[k].b, "drill flank");
    expectNear(list.triangles()[k].c, expected[k].c, "drill flank");
  }
  expectNear(list.triangles()[4].a, e, "drill point at the end");

  BuildMeshEnvelope(list, s, e, kCone8);
  ASSERT_EQ(list.size(), 148);
  expectNear(list.triangles()[0].a, s + Point3{-1, 0, 0}, "cone tip edge at the start");
  expectNear(list.triangles()[0].b, e + Point3{-1, 0, 0}, "cone tip edge at the end");
  expectNear(list.triangles()[0].c, s + Point3{-4, 0, 3}, "cone flank top");
  // The tip's half disc, level: heading 90 is outside (-90, 0], so it starts on the left.
  expectNear(list.triangles()[4].a, s + Point3{-1, 0, 0}, "cone tip half disc");
  expectNear(list.triangles()[40].a, e, "cone at the end");
}

// The tool of every type, in the shapes that test each branch of its envelope.
struct ToolCase {
  const char* name;
  ToolShape shape;
};

const ToolCase kTools[] = {
    {"ball 8", kBall8},
    {"flat 8", kFlat8},
    {"torus 8 r1.5", kTorus8},
    {"torus 8 r3.9", {kToolTorus, 8, 3.9, 0, 0}},
    {"torus 8 r0.4", {kToolTorus, 8, 0.4, 0, 0}},
    {"cone 8 tip 2 slope 1", kCone8},
    {"cone 8 tip 2 slope 4", {kToolCone, 8, 0, 2, 12}},
    {"drill 8 118 deg", kDrill8},
    {"drill 8 steep", {kToolDrill, 8, 0, 0, 9}},
};

struct MoveCase {
  const char* name;
  Point3 s, e;
};

// Stock 30 x 30 x 20 at increment 0.5.
const MoveCase kMoves[] = {
    {"plunge on a node", {15, 15, 25}, {15, 15, 12}},
    {"plunge between nodes", {15.3, 14.8, 25}, {15.3, 14.8, 11}},
    {"level +X", {8, 15, 12}, {22, 15, 12}},
    {"level -Y between nodes", {15.3, 22.2, 12}, {15.3, 7.7, 12}},
    {"level diagonal", {8.25, 8.25, 12}, {21.75, 21.75, 12}},
    {"descending -X", {22, 15, 14}, {8, 15, 10}},
    {"descending +X", {8, 15, 14}, {22, 15, 10}},
    {"descending heading -45", {8, 22, 14}, {20, 10, 11}},
    {"descending heading -72, gentle", {11.1, 23.3, 13}, {15.4, 9.2, 12.6}},
    {"descending heading 196.7, gentle", {23.9, 17.6, 13}, {9.5, 13.3, 12.2}},
    {"ascending +Y", {15, 8, 10}, {15, 22, 14}},
    {"ascending diagonal between nodes", {8.3, 9.1, 10}, {21.6, 20.2, 13}},
    {"ascending heading 163.3, gentle", {22.1, 11.2, 11.5}, {8.7, 15.2, 12.1}},
    {"ascending heading -33, steep", {11.3, 19.4, 8}, {17.2, 15.6, 16}},
    {"steep descent", {12, 15, 18}, {17, 16, 8}},
    {"steep descent heading -25", {14.3, 18.6, 14}, {19.2, 16.3, 7.3}},
    {"near level down 0.0005", {8, 14, 12.0005}, {22, 16, 12}},
    {"near level up 0.0009", {8, 14, 12}, {22, 16, 12.0009}},
    {"partly off the stock", {-3, 5, 12}, {8, -2, 11}},
};

bool nearLevelTorusMove(const ToolShape& tool, const MoveCase& m) {
  return tool.type == kToolTorus && (m.s.x != m.e.x || m.s.y != m.e.y) &&
         std::fabs(m.s.z - m.e.z) < 0.001;
}

// The tool's true surface at the end of the move, faceted: a node at distance d from the axis
// lies on a facet whose corners are no further out than d / cos 5 degrees plus one ring of
// the 10 degree rings (for the rounded tools).
double facetedEndHeight(const ToolShape& shape, const Point3& e, double d) {
  const ToolProfile p = makeToolProfile(shape);
  const bool rounded = shape.type == kToolBall || shape.type == kToolTorus;
  const double ring = rounded ? p.outerRadius * std::sin(10 * kDeg) : 0;
  return e.z + p.heightAt(std::min(p.outerRadius, d / std::cos(5 * kDeg) + ring));
}

class MeshCutAgainstExact : public testing::TestWithParam<ToolCase> {};

// The envelope is made of chords of the tool's convex surface taken at true poses of the move,
// so the mesh cut may leave material but never goes below the exact cut. The one allowance is
// the torus move within a micron of level, built wholly at its end's height.
TEST_P(MeshCutAgainstExact, NeverBelowTheToolAndTheEndPoseIsCut) {
  const ToolCase& tc = GetParam();
  constexpr double kTop = 20;
  const double radius = makeToolProfile(tc.shape).outerRadius;
  EnvelopeList list;
  for (const MoveCase& mc : kMoves) {
    StockGrid mesh = freshStock(30, 30, kTop, 0.5);
    StockGrid exact = freshStock(30, 30, kTop, 0.5);
    removeWithMeshEnvelope(mesh, list, mc.s, mc.e, tc.shape);
    ExactRemove(exact, mc.s, mc.e, tc.shape, false);
    const double allowance =
        1e-9 + (nearLevelTorusMove(tc.shape, mc) ? std::fabs(mc.s.z - mc.e.z) : 0);
    int cut = 0;
    for (int32_t i = 0; i <= mesh.lastNodeX(); ++i) {
      for (int32_t j = 0; j <= mesh.lastNodeY(); ++j) {
        const double x = i * 0.5;
        const double y = j * 0.5;
        const StockCell m = mesh.cell(i, j);
        const double floor = exact.cell(i, j).height - allowance;
        ASSERT_GE(m.height, floor) << tc.name << ", " << mc.name << ", node " << x << " " << y
                                   << ": below the tool by " << floor - m.height;
        const double d = std::hypot(x - mc.e.x, y - mc.e.y);
        if (d <= 0.9 * radius) {
          const double ceiling = facetedEndHeight(tc.shape, mc.e, d);
          if (ceiling < kTop) {
            ASSERT_LE(m.height, ceiling + 1e-9)
                << tc.name << ", " << mc.name << ", node " << x << " " << y << " left uncut";
          }
        }
        if (m.height < kTop) {
          ++cut;
          ASSERT_EQ(m.colour, 0x123456u);
          ASSERT_EQ(m.linePosition, 321);
        } else {
          ASSERT_EQ(m.linePosition == 321, m.height == kTop && m.colour == 0x123456u);
        }
      }
    }
    EXPECT_GT(cut, 0) << tc.name << ", " << mc.name;
  }
}

// The tool that the 10 degree facets of its envelope always contain. Around the axis, or around
// the move, a chord of a circle of radius rho stays within rho (1 - cos 5 deg) of it, so every
// radius of the tool is taken times cos 5 deg; across a rounded profile (ball, torus corner) a
// chord of radius rc stays within rc (1 - cos 5 deg) of it, so those radii are taken once more
// times cos 5 deg. The reference point stays where it is.
ToolShape withinFacets(const ToolShape& shape) {
  const ToolProfile p = makeToolProfile(shape);
  const double c = std::cos(5 * kDeg);
  switch (p.type) {
    case kToolBall:
      return {kToolBall, 2 * p.outerRadius * c * c, 0, 0, 0};
    case kToolFlat:
      return {kToolFlat, 2 * p.outerRadius * c, 0, 0, 0};
    case kToolTorus: {
      const double rc = p.cornerRadius * c * c;
      return {kToolTorus, 2 * (p.flatRadius * c + rc), rc, 0, 0};
    }
    case kToolCone:
      return {kToolCone, 2 * p.outerRadius * c, 0, 2 * p.tipRadius * c, p.coneLength};
    case kToolDrill:
      return {kToolDrill, 2 * p.outerRadius * c, 0, 0, p.coneLength};
    default:
      return shape;
  }
}

// The material the mesh cut of the move s-e leaves above the exact cut of the tool within its
// facets: the largest excess over the stock (at or below allowance: none) and where.
struct MaterialLeft {
  double excess = 0;
  double x = 0, y = 0;
  double mesh = 0, bound = 0;
};

MaterialLeft materialLeft(const ToolShape& tool, const Point3& s, const Point3& e, double lx,
                          double ly, double inc) {
  StockGrid mesh = freshStock(lx, ly, 20, inc);
  StockGrid bound = freshStock(lx, ly, 20, inc);
  // The start pose belongs to the move before, which cut it: both grids start from it.
  const Point3 above{s.x, s.y, s.z + 50};
  ExactRemove(mesh, above, s, tool, false);
  ExactRemove(bound, above, s, tool, false);
  EnvelopeList list;
  removeWithMeshEnvelope(mesh, list, s, e, tool);
  ExactRemove(bound, s, e, withinFacets(tool), false);
  MaterialLeft worst;
  for (int32_t i = 0; i <= mesh.lastNodeX(); ++i) {
    for (int32_t j = 0; j <= mesh.lastNodeY(); ++j) {
      const double excess = mesh.cell(i, j).height - bound.cell(i, j).height;
      if (excess > worst.excess)
        worst = {excess, i * inc, j * inc, mesh.cell(i, j).height, bound.cell(i, j).height};
    }
  }
  return worst;
}

// A D10 R2 torus ramping down diagonally across the stock: its corner, between the flat bottom
// and the widest circle, must cut along both sides of the ramp.
TEST(MeshRemoval, ATorusRampLeavesNoMoreThanItsFacets) {
  const MaterialLeft left =
      materialLeft({kToolTorus, 10, 2, 0, 0}, {20, 70, 17.5}, {70, 85, 15}, 100, 100, 0.5);
  EXPECT_LE(left.excess, 1e-9) << "node " << left.x << " " << left.y << " at " << left.mesh
                               << ", the tool within its facets cuts it to " << left.bound;
}

// Each move leaves no more than the facets of the tool account for: every node at most as high
// as the exact cut of the tool within its facets.
TEST_P(MeshCutAgainstExact, LeavesNoMoreThanTheToolWithinItsFacets) {
  const ToolCase& tc = GetParam();
  for (const MoveCase& mc : kMoves) {
    // A torus move counted level is built at its end's height, up to a micron above its start.
    const double allowance =
        1e-9 + (nearLevelTorusMove(tc.shape, mc) ? std::fabs(mc.s.z - mc.e.z) : 0);
    const MaterialLeft left = materialLeft(tc.shape, mc.s, mc.e, 30, 30, 0.5);
    EXPECT_LE(left.excess, allowance)
        << tc.name << ", " << mc.name << ": node " << left.x << " " << left.y << " at " << left.mesh
        << ", the tool within its facets cuts it to " << left.bound;
  }
}

INSTANTIATE_TEST_SUITE_P(AllTools, MeshCutAgainstExact, testing::ValuesIn(kTools),
                         [](const testing::TestParamInfo<ToolCase>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p) {
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return n;
                         });

TEST(MeshRemoval, VerticalMoves) {
  EnvelopeList list;
  StockGrid up = freshStock(30, 30, 10, 1);
  removeWithMeshEnvelope(up, list, {15, 15, 4}, {15, 15, 50}, kFlat8);
  for (double h : up.heights())
    ASSERT_EQ(h, 10);
  EXPECT_EQ(up.cell(15, 15).linePosition, 0);

  // Down: the tool at the end point alone, whatever the start height.
  StockGrid down = freshStock(30, 30, 10, 1);
  StockGrid still = freshStock(30, 30, 10, 1);
  removeWithMeshEnvelope(down, list, {15, 15, 40}, {15, 15, 6}, kBall8);
  removeWithMeshEnvelope(still, list, {15, 15, 6}, {15, 15, 6}, kBall8);
  EXPECT_TRUE(std::ranges::equal(down.heights(), still.heights()));
  EXPECT_EQ(down.cell(15, 15).height, 2);
}

TEST(MeshRemoval, ABallMoveLeavesTheRearOfItsStartUncut) {
  EnvelopeList list;
  StockGrid g = freshStock(30, 30, 20, 1);
  removeWithMeshEnvelope(g, list, {10, 15, 12}, {20, 15, 12}, kBall8);
  EXPECT_EQ(g.cell(7, 15).height, 20);           // behind the start, under the ball's rear half
  EXPECT_NEAR(g.cell(10, 15).height, 8, 1e-12);  // under the start
  // Ahead of the end, on the ball's facets: a little above the sphere.
  EXPECT_GT(g.cell(23, 15).height, 12 - std::sqrt(7.0));
  EXPECT_LT(g.cell(23, 15).height, 12 - std::sqrt(7.0) + 0.02);
  StockGrid exact = freshStock(30, 30, 20, 1);
  ExactRemove(exact, {10, 15, 12}, {20, 15, 12}, kBall8, false);
  EXPECT_LT(exact.cell(7, 15).height, 10);
}

TEST(MeshRemoval, CutToTheBottomAndBeyondTheStockEnd) {
  EnvelopeList list;
  StockGrid g = freshStock(30, 30, 10, 1);
  removeWithMeshEnvelope(g, list, {15, 15, 20}, {15, 15, 0}, kFlat8);
  EXPECT_EQ(g.cell(15, 15).height, 0);
  EXPECT_EQ(g.cell(15, 15).linePosition, 321);

  StockGrid odd = freshStock(10, 10, 10, 0.6);
  ASSERT_EQ(odd.countX(), 18);  // index 17 is at 10.2, beyond the stock
  removeWithMeshEnvelope(odd, list, {10, 10, 20}, {10, 10, 1}, kFlat8);
  EXPECT_EQ(odd.cell(16, 16).height, 1);
  EXPECT_EQ(odd.cell(17, 16).height, 0);
  EXPECT_EQ(odd.cell(17, 16).colour, 0u);
}

EnvelopeList oneTriangle(const Point3& a, const Point3& b, const Point3& c) {
  EnvelopeList list;
  list.add(a, b, c);
  return list;
}

TEST(ApplyEnvelopeToStock, EdgesAndCornersAreCovered) {
  StockGrid g = freshStock(10, 10, 10, 1);
  ApplyEnvelopeToStock(g, oneTriangle({0, 0, 5}, {4, 0, 7}, {0, 4, 5}));
  struct Case {
    int32_t i, j;
    double height;
  } cases[] = {
      {0, 0, 5},   {4, 0, 7},   {0, 4, 5},  // corners
      {2, 2, 6},   {1, 3, 5.5},             // on the long edge
      {2, 0, 6},   {0, 2, 5},               // on the short edges
      {1, 1, 5.5},                          // inside
      {3, 2, 10},  {5, 0, 10},              // outside
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(g.cell(c.i, c.j).height, c.height) << c.i << " " << c.j;
    EXPECT_EQ(g.cell(c.i, c.j).linePosition, c.height < 10 ? 321 : 0) << c.i << " " << c.j;
  }
}

TEST(ApplyEnvelopeToStock, OnlyLowersAndRestampsAtTheSameHeight) {
  StockGrid g = freshStock(10, 10, 10, 1);
  const EnvelopeList list = oneTriangle({0, 0, 5}, {8, 0, 5}, {0, 8, 7});
  ApplyEnvelopeToStock(g, list);
  g.setCell(1, 1, {0xAA, 3, 111});  // below the whole triangle
  g.currentCutColour = 0xBEEF;
  g.currentLinePosition = 999;
  ApplyEnvelopeToStock(g, list);
  EXPECT_EQ(g.cell(1, 1).height, 3);
  EXPECT_EQ(g.cell(1, 1).linePosition, 111);
  EXPECT_EQ(g.cell(4, 0).height, 5);  // lowered to exactly this height again: stamped again
  EXPECT_EQ(g.cell(4, 0).colour, 0xBEEFu);
  EXPECT_EQ(g.cell(4, 0).linePosition, 999);
}

TEST(ApplyEnvelopeToStock, TrianglesWithoutAreaFromAboveLowerNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  const EnvelopeTriangle cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},          // the all-zero triangle
      {{2, 2, 0}, {8, 2, 0}, {2, 2, 9}},          // a vertical face
      {{2, 2, 1}, {8, 8, 1}, {5, 5, 1}},          // points in a line
      {{2, 2, 1}, {2.0000005, 2, 1}, {2, 3, 1}},  // under the area limit
      {{2, 2, 1}, {inf, 2, 1}, {2, 8, 1}},        // not finite
      {{-8, -8, 1}, {-2, -8, 1}, {-2, -2, 1}},    // off the stock
  };
  for (const auto& t : cases) {
    StockGrid g = freshStock(10, 10, 10, 1);
    ApplyEnvelopeToStock(g, oneTriangle(t.a, t.b, t.c));
    for (double h : g.heights())
      ASSERT_EQ(h, 10);
  }
}

// Two triangles side by side share an edge through a node: whatever the edge's direction and
// the order of the corners, rounding never leaves the node out of both.
TEST(ApplyEnvelopeToStock, ANodeOnAnEdgeSharedByTwoTrianglesIsLowered) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi);
  std::uniform_real_distribution<double> length(0.3, 6);
  const Point3 node{10, 10.5, 0};
  for (int n = 0; n < 2000; ++n) {
    const Point3 along = u(angle(random) / kDeg);
    const Point3 across{-along.y, along.x, 0};
    const Point3 p = node - along * length(random) + Point3{0, 0, 5};
    const Point3 q = node + along * length(random) + Point3{0, 0, 6};
    std::array<Point3, 3> one{p, q, node + across * length(random) + Point3{0, 0, 7}};
    std::array<Point3, 3> other{q, p, node - across * length(random) + Point3{0, 0, 8}};
    std::rotate(one.begin(), one.begin() + n % 3, one.end());
    std::rotate(other.begin(), other.begin() + n / 3 % 3, other.end());
    EnvelopeList list;
    list.add(one[0], one[1], one[2]);
    list.add(other[0], other[1], other[2]);
    StockGrid g = freshStock(12, 12, 10, 0.5);
    ApplyEnvelopeToStock(g, list);
    ASSERT_LT(g.cell(20, 21).height, 6.5) << n;
  }
}

// Each triangle scans only the rows between its edges; the result must be that of scanning
// every node of its box, edges and corners on nodes included.
TEST(ApplyEnvelopeToStock, SameResultAsScanningTheWholeBox) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> coordinate(-3, 23);
  std::uniform_real_distribution<double> height(2, 12);
  std::uniform_int_distribution<int> halfSteps(-6, 46);
  for (int round = 0; round < 200; ++round) {
    const double inc = round % 2 ? 0.5 : 0.7;
    StockGrid fast = freshStock(20, 20, 10, inc);
    StockGrid slow = freshStock(20, 20, 10, inc);
    EnvelopeList list;
    for (int t = 0; t < 20; ++t) {
      Point3 p[3];
      for (auto& q : p) {
        // Half the triangles have their corners on nodes and half-nodes.
        q = round % 4 < 2
                ? Point3{coordinate(random), coordinate(random), height(random)}
                : Point3{halfSteps(random) * inc / 2, halfSteps(random) * inc / 2, height(random)};
      }
      list.add(p[0], p[1], p[2]);
    }
    ApplyEnvelopeToStock(fast, list);

    // The node ranges widened by an increment, each node put to the coverage test.
    for (const EnvelopeTriangle& t : list.triangles()) {
      const TriangleCoverage cover(t.a, t.b, t.c);
      if (!cover.coversAnything()) continue;
      const auto [x1, y1, z1] = t.a;
      const auto [x2, y2, z2] = t.b;
      const auto [x3, y3, z3] = t.c;
      const int32_t i0 = std::max(0, roundToInt32((std::min({x1, x2, x3}) - inc) / inc));
      const int32_t i1 =
          std::min(slow.lastNodeX(), roundToInt32((std::max({x1, x2, x3}) + inc) / inc));
      const int32_t j0 = std::max(0, roundToInt32((std::min({y1, y2, y3}) - inc) / inc));
      const int32_t j1 =
          std::min(slow.lastNodeY(), roundToInt32((std::max({y1, y2, y3}) + inc) / inc));
      for (int32_t i = i0; i <= i1; ++i) {
        for (int32_t j = j0; j <= j1; ++j) {
          const StockCell c = slow.cell(i, j);
          if (c.height < z1 && c.height < z2 && c.height < z3) continue;
          double z = 0;
          if (cover.heightAt(i * inc, j * inc, z) && c.height >= z)
            slow.setCell(i, j, {slow.currentCutColour, z, slow.currentLinePosition});
        }
      }
    }
    for (int32_t i = 0; i < fast.countX(); ++i) {
      for (int32_t j = 0; j < fast.countY(); ++j) {
        ASSERT_EQ(fast.cell(i, j).height, slow.cell(i, j).height) << round << ": " << i << " " << j;
        ASSERT_EQ(fast.cell(i, j).linePosition, slow.cell(i, j).linePosition);
      }
    }
  }
}

}  // namespace
}  // namespace tarvelo
