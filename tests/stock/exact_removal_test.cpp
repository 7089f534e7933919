#include "stock/exact_removal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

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

// The brute-force reference: over one node, the lowest height of the tool's surface among the
// poses of the move. A dense scan of poses finds the best one; a golden-section search between
// its neighbours then removes the scan's own step, so that the comparison can be tight.
class SweepReference {
 public:
  SweepReference(const ToolShape& shape, const Point3& s, const Point3& e)
      : tool_(makeToolProfile(shape)), s_(s), e_(e) {}

  // Horizontal distance from the node to the axis at tau, and the surface height there.
  double distance(double x, double y, double tau) const {
    const double cx = s_.x + tau * (e_.x - s_.x);
    const double cy = s_.y + tau * (e_.y - s_.y);
    return std::hypot(x - cx, y - cy);
  }
  double height(double x, double y, double tau) const {
    const double d = distance(x, y, tau);
    if (d > tool_.outerRadius) return kInf;
    return s_.z + tau * (e_.z - s_.z) + tool_.heightAt(d);
  }

  template <class F>
  static double lowest(F&& f, double& at) {
    constexpr int kScan = 256;
    int best = 0;
    double bestValue = kInf;
    for (int k = 0; k <= kScan; ++k) {
      const double v = f(static_cast<double>(k) / kScan);
      if (v < bestValue) {
        bestValue = v;
        best = k;
      }
    }
    double a = std::max(best - 1, 0) / static_cast<double>(kScan);
    double b = std::min(best + 1, kScan) / static_cast<double>(kScan);
    const double g = (std::sqrt(5.0) - 1) / 2;
    at = best / static_cast<double>(kScan);
    for (int it = 0; it < 90; ++it) {
      const double c = b - g * (b - a);
      const double d = a + g * (b - a);
      const double fc = f(c);
      const double fd = f(d);
      if (fc < bestValue) bestValue = fc, at = c;
      if (fd < bestValue) bestValue = fd, at = d;
      if (fc <= fd) {
        b = d;
      } else {
        a = c;
      }
    }
    return bestValue;
  }

  double closest(double x, double y) const {
    double at = 0;
    return lowest([&](double t) { return distance(x, y, t); }, at);
  }

  // +inf when the tool never covers the node.
  double lowestHeight(double x, double y) const {
    double at = 0;
    const double v = lowest([&](double t) { return height(x, y, t); }, at);
    if (v < kInf) return v;
    // Covered for less than one step of the scan: start from the closest pose instead.
    double closestAt = 0;
    lowest([&](double t) { return distance(x, y, t); }, closestAt);
    return height(x, y, closestAt);
  }

  double radius() const { return tool_.outerRadius; }

 private:
  ToolProfile tool_;
  Point3 s_, e_;
};

struct ToolCase {
  const char* name;
  ToolShape shape;
};

const ToolCase kTools[] = {
    {"ball 8", {kToolBall, 8, 4, 0, 0}},
    {"flat 8", {kToolFlat, 8, 0, 0, 0}},
    {"torus 8 r1.5", {kToolTorus, 8, 1.5, 0, 0}},
    {"torus 8 r0.3", {kToolTorus, 8, 0.3, 0, 0}},
    {"torus 8 r3.9", {kToolTorus, 8, 3.9, 0, 0}},
    {"cone 8 tip 2 slope 1", {kToolCone, 8, 0, 2, 3}},
    {"cone 8 tip 2 slope 4", {kToolCone, 8, 0, 2, 12}},
    {"drill 8 118 deg", {kToolDrill, 8, 0, 0, 2.4}},
    {"drill 8 steep", {kToolDrill, 8, 0, 0, 9}},
};

struct MoveCase {
  const char* name;
  Point3 s, e;
};

// Stock 30 x 30 x 20 at increment 0.5: nodes at every half millimetre.
const MoveCase kMoves[] = {
    {"level +X on nodes", {10, 15, 12}, {20, 15, 12}},
    {"level -Y between nodes", {15.3, 20.2, 12}, {15.3, 9.7, 12}},
    {"level diagonal", {10.25, 10.25, 12}, {19.75, 19.75, 12}},
    {"ascending +X", {10, 15, 10}, {20, 15, 14}},
    {"descending +Y", {15, 10, 14}, {15, 20, 10}},
    {"descending -X", {20, 15, 14}, {10, 15, 10}},
    {"ascending diagonal between nodes", {10.3, 11.1, 10}, {19.6, 18.2, 13}},
    {"descending diagonal between nodes", {19.6, 18.2, 13}, {10.3, 11.1, 10}},
    {"steep descent", {15, 15, 16}, {16, 15.5, 8}},
    {"steep ascent between nodes", {14.2, 15.1, 8}, {15.3, 14.6, 17}},
    {"shallow ascent", {10, 14.5, 12}, {20, 15.5, 12.3}},
    {"rise of 1E-9", {10, 15, 12}, {20, 15, 12 + 1e-9}},
    {"short move", {15, 15, 12}, {15.01, 15, 11.9}},
    {"vertical down on a node", {15, 15, 16}, {15, 15, 10}},
    {"vertical down between nodes", {15.25, 14.75, 16}, {15.25, 14.75, 11}},
    {"vertical up in the material", {15, 15.2, 10}, {15, 15.2, 16}},
    {"partly off the stock", {-3, 5, 12}, {8, -2, 11}},
    {"across the far corner", {25, 33, 12}, {33, 25, 13}},
};

class ExactRemoveAgainstReference : public testing::TestWithParam<ToolCase> {};

TEST_P(ExactRemoveAgainstReference, EveryMoveOfTheTable) {
  const ToolCase& tc = GetParam();
  constexpr double kTop = 20;
  for (const MoveCase& mc : kMoves) {
    StockGrid g = freshStock(30, 30, kTop, 0.5);
    ExactRemove(g, mc.s, mc.e, tc.shape, false);
    const SweepReference ref(tc.shape, mc.s, mc.e);
    int cut = 0;
    for (int32_t i = 0; i <= g.lastNodeX(); ++i) {
      for (int32_t j = 0; j <= g.lastNodeY(); ++j) {
        const double x = i * 0.5;
        const double y = j * 0.5;
        const StockCell c = g.cell(i, j);
        const double margin = ref.radius() + 1;
        const bool far =
            x < std::min(mc.s.x, mc.e.x) - margin || x > std::max(mc.s.x, mc.e.x) + margin ||
            y < std::min(mc.s.y, mc.e.y) - margin || y > std::max(mc.s.y, mc.e.y) + margin;
        const double reach = far ? kInf : ref.closest(x, y);
        // A node that the rim just touches may be judged either way by either side.
        if (std::fabs(reach - ref.radius()) < 1e-7) continue;
        const double expected =
            reach < ref.radius() ? std::min(kTop, ref.lowestHeight(x, y)) : kTop;
        // Every pose of the reference is a true position of the tool: the engine may not leave
        // material above it, and may go below it only by the reference's rounding.
        ASSERT_LE(c.height, expected + 1e-9) << tc.name << ", " << mc.name << ", node " << x << " "
                                             << y << ": left uncut by " << c.height - expected;
        ASSERT_GE(c.height, expected - 1e-7)
            << tc.name << ", " << mc.name << ", node " << x << " " << y << ": cut too deep";
        // A surface that just reaches the top stamps the node without lowering it.
        if (c.height < kTop) {
          ++cut;
          ASSERT_EQ(c.colour, 0x123456u);
          ASSERT_EQ(c.linePosition, 321);
        } else if (expected > kTop - 1e-9 && expected < kTop + 1e-9) {
          ASSERT_TRUE(c.colour == kUntouchedColour || c.colour == 0x123456u);
        } else {
          ASSERT_EQ(c.colour, kUntouchedColour);
        }
      }
    }
    EXPECT_GT(cut, 0) << tc.name << ", " << mc.name;
  }
}

INSTANTIATE_TEST_SUITE_P(AllTools, ExactRemoveAgainstReference, testing::ValuesIn(kTools),
                         [](const testing::TestParamInfo<ToolCase>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p) {
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return n;
                         });

// Counts of the nodes by what a call did to them.
struct Census {
  int lowered = 0;
  int red = 0;
};

Census census(const StockGrid& g, double top) {
  Census c;
  for (int32_t i = 0; i < g.countX(); ++i) {
    for (int32_t j = 0; j < g.countY(); ++j) {
      const StockCell cell = g.cell(i, j);
      if (cell.height < top) ++c.lowered;
      if (cell.colour == kCollisionColour) ++c.red;
    }
  }
  return c;
}

constexpr ToolShape kFlat10{kToolFlat, 10, 0, 0, 0};

TEST(ExactRemove, PlungeIntoTheStockWithCollision) {
  StockGrid g = freshStock(30, 30, 5, 1);
  const double len = ExactRemove(g, {15, 15, 10}, {15, 15, 2}, kFlat10, true);
  EXPECT_EQ(len, 3);
  for (int32_t i = 0; i <= 30; ++i) {
    for (int32_t j = 0; j <= 30; ++j) {
      const StockCell c = g.cell(i, j);
      const bool under = std::hypot(i - 15.0, j - 15.0) <= 5;
      ASSERT_EQ(c.height, under ? 2 : 5) << i << " " << j;
      ASSERT_EQ(c.colour, under ? kCollisionColour : kUntouchedColour);
      ASSERT_EQ(c.linePosition, under ? 321 : 0);
    }
  }
}

TEST(ExactRemove, WithoutTheCollisionFlagTheResultIsZero) {
  StockGrid g = freshStock(30, 30, 5, 1);
  EXPECT_EQ(ExactRemove(g, {15, 15, 10}, {15, 15, 2}, kFlat10, false), 0);
  EXPECT_EQ(g.cell(15, 15).height, 2);
  EXPECT_EQ(g.cell(15, 15).colour, 0x123456u);
}

TEST(ExactRemove, CollisionLengthIsTheDeepestCutOfTheMove) {
  // A rapid through the material, lower at its end.
  StockGrid g = freshStock(40, 30, 10, 0.5);
  const double len = ExactRemove(g, {5, 15, 9}, {35, 15, 7.5}, kFlat10, true);
  EXPECT_DOUBLE_EQ(len, 2.5);
  const Census c = census(g, 10);
  EXPECT_GT(c.lowered, 0);
  EXPECT_EQ(c.red, c.lowered);
}

TEST(ExactRemove, HolderSectionActsThroughItsLowerFace) {
  // A cone section from radius 5 at its base to radius 15 ten millimetres up, its base 3 mm
  // into the stock; the corner radius is 0 for sections.
  StockGrid g = freshStock(60, 40, 20, 0.5);
  const ToolShape section{kToolCone, 30, 0, 10, 10};
  const double len = ExactRemove(g, {10, 20, 17}, {40, 20, 17}, section, true);
  EXPECT_DOUBLE_EQ(len, 3);
  EXPECT_EQ(g.cell(50, 40).height, 17);  // under the base
  EXPECT_EQ(g.cell(50, 40).colour, kCollisionColour);
  // On the flank at radius 6, 1 mm up from the base.
  EXPECT_NEAR(g.cell(50, 52).height, 18, 1e-12);
  EXPECT_EQ(g.cell(50, 72).height, 20);  // radius 16: beyond the section
}

TEST(ExactRemove, VerticalRetractChangesNothing) {
  StockGrid g = freshStock(30, 30, 10, 1);
  ExactRemove(g, {15, 15, 20}, {15, 15, 4}, kFlat10, false);
  g.currentLinePosition = 999;
  EXPECT_EQ(ExactRemove(g, {15, 15, 4}, {15, 15, 50}, kFlat10, true), 0);
  EXPECT_EQ(g.cell(15, 15).height, 4);
  EXPECT_EQ(g.cell(15, 15).colour, 0x123456u);
  EXPECT_EQ(g.cell(15, 15).linePosition, 321);
  // From above the stock there is nothing to touch either.
  StockGrid above = freshStock(30, 30, 10, 1);
  EXPECT_EQ(ExactRemove(above, {15, 15, 12}, {15, 15, 50}, kFlat10, true), 0);
  EXPECT_EQ(census(above, 10).lowered, 0);
}

// A grid knows that no node is above its top and that nothing is left under a tool where it
// rests, and moves skip what that shows they cannot cut; material put back by other means than
// a removal must still be cut.
TEST(ExactRemove, MaterialPutBackIsCutDespiteWhatTheGridKnew) {
  const std::function<void(StockGrid&, int32_t, int32_t, double)> putBack[] = {
      [](StockGrid& g, int32_t i, int32_t j, double h) {
        StockCell c = g.cell(i, j);
        c.height = h;
        g.setCell(i, j, c);
      },
      [](StockGrid& g, int32_t i, int32_t j, double h) { g.heights()[g.index(i, j)] = h; },
  };
  for (const auto& put : putBack) {
    // Above the top the grid was made with.
    StockGrid g = freshStock(30, 30, 10, 1);
    put(g, 15, 15, 15);
    ExactRemove(g, {5, 15, 12}, {25, 15, 12}, kFlat10, false);
    EXPECT_EQ(g.cell(15, 15).height, 12);
    EXPECT_EQ(g.cell(15, 15).linePosition, 321);
    // Under the tool where it rests after a plunge: the retract's start pose cuts it.
    StockGrid r = freshStock(30, 30, 10, 1);
    ExactRemove(r, {15, 15, 20}, {15, 15, 4}, kFlat10, false);
    put(r, 16, 15, 8);
    r.currentLinePosition = 999;
    EXPECT_EQ(ExactRemove(r, {15, 15, 4}, {15, 15, 50}, kFlat10, true), 4);
    EXPECT_EQ(r.cell(16, 15).height, 4);
    EXPECT_EQ(r.cell(16, 15).linePosition, 999);
    EXPECT_EQ(r.cell(15, 15).linePosition, 321);
  }
}

TEST(ExactRemove, StartPoseCutsOnlyMaterialStillThere) {
  // The tool starts inside untouched material (as after a tool change in the stock): the start
  // pose is part of the sweep.
  StockGrid g = freshStock(30, 30, 10, 1);
  EXPECT_EQ(ExactRemove(g, {15, 15, 6}, {15, 15, 50}, kFlat10, true), 4);
  EXPECT_EQ(g.cell(15, 15).height, 6);
  EXPECT_EQ(g.cell(15, 15).colour, kCollisionColour);
  EXPECT_EQ(g.cell(11, 15).height, 6);
  // Ascending away: the disc at the start is cut, the nodes behind it are not touched again.
  StockGrid up = freshStock(40, 30, 10, 1);
  ExactRemove(up, {10, 15, 6}, {30, 15, 9}, kFlat10, false);
  EXPECT_EQ(up.cell(5, 15).height, 6);
  EXPECT_EQ(up.cell(10, 15).height, 6);
  EXPECT_EQ(up.cell(4, 15).height, 10);
}

TEST(ExactRemove, ArrivingAgainAtTheSameHeightStampsAgain) {
  StockGrid g = freshStock(40, 30, 10, 1);
  ExactRemove(g, {10, 15, 6}, {30, 15, 6}, kFlat10, false);
  g.currentLinePosition = 555;
  g.currentCutColour = 0xABCDEF;
  ExactRemove(g, {10, 15, 6}, {30, 15, 6}, kFlat10, false);
  EXPECT_EQ(g.cell(20, 15).linePosition, 555);
  EXPECT_EQ(g.cell(20, 15).colour, 0xABCDEFu);
  EXPECT_EQ(g.cell(20, 15).height, 6);
}

TEST(ExactRemove, NodeLoweredToZeroOrBelowIsStamped) {
  StockGrid g = freshStock(30, 30, 10, 1);
  ExactRemove(g, {15, 15, 20}, {15, 15, 0}, kFlat10, false);
  EXPECT_EQ(g.cell(15, 15).height, 0);
  EXPECT_EQ(g.cell(15, 15).linePosition, 321);
  ExactRemove(g, {5, 5, -2}, {25, 5, -2}, kFlat10, false);
  EXPECT_EQ(g.cell(15, 5).height, -2);
}

TEST(ExactRemove, NodesBeyondTheStockLengthAreNotCut) {
  StockGrid g = freshStock(10, 10, 10, 0.6);
  ASSERT_EQ(g.countX(), 18);  // index 17 is at 10.2, beyond the stock
  ExactRemove(g, {10, 10, 20}, {10, 10, 1}, kFlat10, false);
  EXPECT_EQ(g.cell(16, 16).height, 1);
  EXPECT_EQ(g.cell(17, 16).height, 0);
  EXPECT_EQ(g.cell(17, 16).colour, 0u);
  EXPECT_EQ(g.cell(16, 17).colour, 0u);
}

TEST(ExactRemove, InputsThatCannotCutChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Point3 s, e;
    ToolShape tool;
  } cases[] = {
      {"empty slot", {15, 15, 20}, {15, 15, 0}, {kToolEmpty, 10, 0, 0, 0}},
      {"unknown type", {15, 15, 20}, {15, 15, 0}, {7, 10, 0, 0, 0}},
      {"negative diameter", {15, 15, 20}, {15, 15, 0}, {kToolFlat, -10, 0, 0, 0}},
      {"start not a number", {nan, 15, 20}, {15, 15, 0}, kFlat10},
      {"end infinite", {15, 15, 5}, {kInf, 15, 5}, kFlat10},
      {"off the stock", {100, 100, 0}, {120, 90, 0}, kFlat10},
  };
  for (const auto& c : cases) {
    StockGrid g = freshStock(30, 30, 10, 1);
    EXPECT_EQ(ExactRemove(g, c.s, c.e, c.tool, true), 0) << c.name;
    EXPECT_EQ(census(g, 10).lowered, 0) << c.name;
  }
}

TEST(ExactRemove, ALevelMoveAndAMoveRisingByANanometreCutAlike) {
  for (const ToolCase& tc : kTools) {
    StockGrid level = freshStock(30, 30, 20, 0.5);
    StockGrid rising = freshStock(30, 30, 20, 0.5);
    ExactRemove(level, {5, 12, 12}, {25, 17, 12}, tc.shape, false);
    ExactRemove(rising, {5, 12, 12}, {25, 17, 12 + 1e-9}, tc.shape, false);
    for (size_t k = 0; k < level.heights().size(); ++k) {
      ASSERT_NEAR(level.heights()[k], rising.heights()[k], 2e-9) << tc.name;
    }
  }
}

TEST(SegmentDistanceXY, BeforeAlongAndBeyondTheSegment) {
  struct Case {
    Point3 p;
    double d;
  } cases[] = {
      {{-3, 4, 0}, 5},   // behind the start
      {{5, 3, 99}, 3},   // abeam, z ignored
      {{13, -4, 0}, 5},  // beyond the end
      {{0, 0, 0}, 0},    // on the start
      {{7.5, 0, 0}, 0},  // on the segment
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(SegmentDistanceXY(c.p, {0, 0, 1}, {10, 0, 7}), c.d);
  }
  EXPECT_DOUBLE_EQ(SegmentDistanceXY({3, 4, 0}, {0, 0, 0}, {0, 0, 5}), 5);  // vertical move
}

TEST(CircleCrossings, TwoOneOrNone) {
  const Crossings two = CircleCrossings({5, 3, 0}, {0, 0, 0}, {10, 0, 0}, 5);
  ASSERT_EQ(two.count, 2);
  EXPECT_DOUBLE_EQ(two.tau1, 0.1);
  EXPECT_DOUBLE_EQ(two.tau2, 0.9);
  const Crossings one = CircleCrossings({5, 5, 0}, {0, 0, 0}, {10, 0, 0}, 5);
  ASSERT_EQ(one.count, 1);
  EXPECT_DOUBLE_EQ(one.tau1, 0.5);
  EXPECT_EQ(CircleCrossings({5, 5.1, 0}, {0, 0, 0}, {10, 0, 0}, 5).count, 0);
  EXPECT_EQ(CircleCrossings({5, 0, 0}, {1, 1, 0}, {1, 1, 9}, 5).count, 0);  // vertical move
  // A node on the rim of the start pose is crossed at exactly 0.
  const Crossings rim = CircleCrossings({-5, 0, 0}, {0, 0, 0}, {10, 0, 0}, 5);
  EXPECT_EQ(rim.tau2, 0);
}

// An absolute tolerance on the discriminant would read a short move as touching the node once.
TEST(CircleCrossings, ShortMovesAreJudgedLikeLongOnes) {
  const Crossings c = CircleCrossings({0.0005, 0.3, 0}, {0, 0, 0}, {0.001, 0, 0}, 0.5);
  ASSERT_EQ(c.count, 2);
  EXPECT_NEAR(c.tau1, -399.5, 1e-9);
  EXPECT_NEAR(c.tau2, 400.5, 1e-9);
}

// F1 of the contact: the silhouette passes at distance rho from the line of the move.
double contactResidual(double rf, double rc, double l, double s, double rho, double phi) {
  const double d = std::sqrt(s * s + l * l * std::cos(phi) * std::cos(phi));
  return rf * std::sin(phi) + rc * s * std::sin(phi) / d - rho;
}

TEST(TorusContactAngle, SilhouettePassesAtTheGivenDistance) {
  struct Case {
    double rf, rc, l, s, rho;
  } cases[] = {
      {3, 2, 10, 4, 1},   {3, 2, 10, 4, 3.5},  {3, 2, 10, 4, 4.9},    {3, 2, 1, 20, 2},
      {3, 2, 20, 0.1, 4}, {0.5, 4.5, 3, 3, 2}, {4.7, 0.3, 5, 5, 4.8}, {3, 2, 10, 4, 1e-6},
  };
  for (const auto& c : cases) {
    const ContactAngle a = TorusContactAngle(c.rf, c.rc, c.l, c.s, c.rho);
    EXPECT_TRUE(a.converged);
    EXPECT_GE(a.phi, 0);
    EXPECT_LE(a.phi, std::numbers::pi / 2);
    EXPECT_NEAR(contactResidual(c.rf, c.rc, c.l, c.s, c.rho, a.phi), 0, 1e-5) << c.rho;
  }
  // On the outer radius the contact is abeam.
  EXPECT_NEAR(TorusContactAngle(3, 2, 10, 4, 5).phi, std::numbers::pi / 2, 1e-9);
}

TEST(TorusContactAngle, FailureGivesMinusNinetyDegreesAndItsText) {
  const ContactAngle a = TorusContactAngle(3, 2, 10, 4, std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(a.converged);
  EXPECT_EQ(a.phi, -std::numbers::pi / 2);

  ContactAngle given;
  given.converged = false;
  given.steps = 101;
  given.d = 2.5;
  given.eps = 0.25;
  EXPECT_EQ(contactAngleFailureText(given, 3),
            "Pas de convergence aprés 101 itérations\r\rY=3  A=-90  D=2.5  Eps=0.25");
}

}  // namespace
}  // namespace tarvelo
