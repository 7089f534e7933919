#include "tools/tool_profile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvelo {
namespace {

constexpr ToolShape kBall10{kToolBall, 10, 5, 0, 0};
constexpr ToolShape kFlat10{kToolFlat, 10, 0, 0, 0};
constexpr ToolShape kTorus10R2{kToolTorus, 10, 2, 0, 0};
constexpr ToolShape kCone10Tip4{kToolCone, 10, 0, 4, 6};
constexpr ToolShape kDrill8{kToolDrill, 8, 0, 0, 2};

TEST(ToolProfile, HeightAboveTheReferencePoint) {
  struct Case {
    ToolShape shape;
    double d;
    double height;
  } cases[] = {
      {kBall10, 0, -5},
      {kBall10, 3, -4},
      {kBall10, 5, 0},
      {kFlat10, 0, 0},
      {kFlat10, 5, 0},
      {kTorus10R2, 0, -2},
      {kTorus10R2, 3, -2},  // edge of the flat bottom, Rf = 3
      {kTorus10R2, 3 + 2 * std::sqrt(0.75), -1},
      {kTorus10R2, 5, 0},
      {kCone10Tip4, 1, 0},
      {kCone10Tip4, 2, 0},
      {kCone10Tip4, 3.5, 3},  // halfway up the flank from rt = 2 to R = 5
      {kCone10Tip4, 5, 6},
      {kDrill8, 0, 0},
      {kDrill8, 2, 1},
      {kDrill8, 4, 2},
  };
  for (const auto& c : cases) {
    const ToolProfile p = makeToolProfile(c.shape);
    EXPECT_NEAR(p.heightAt(c.d), c.height, 1e-12) << "type " << c.shape.type << " d " << c.d;
  }
}

TEST(ToolProfile, LowestPoint) {
  EXPECT_EQ(makeToolProfile(kBall10).lowestPoint(), -5);
  EXPECT_EQ(makeToolProfile(kFlat10).lowestPoint(), 0);
  EXPECT_EQ(makeToolProfile(kTorus10R2).lowestPoint(), -2);
  EXPECT_EQ(makeToolProfile(kCone10Tip4).lowestPoint(), 0);
  EXPECT_EQ(makeToolProfile(kDrill8).lowestPoint(), 0);
}

// The level part around the axis: the removal engines cut it without a distance.
TEST(ToolProfile, FlatPartRadius) {
  const struct {
    ToolShape shape;
    double radius;
  } cases[] = {{kBall10, 0}, {kFlat10, 5}, {kTorus10R2, 3}, {kCone10Tip4, 2}, {kDrill8, 0}};
  for (const auto& c : cases) {
    const ToolProfile p = makeToolProfile(c.shape);
    EXPECT_EQ(p.flatPartRadius(), c.radius) << c.shape.type;
    // Level over it, and rising beyond it where the tool goes on.
    EXPECT_EQ(p.heightAt(c.radius), p.lowestPoint()) << c.shape.type;
    if (c.radius < p.outerRadius) {
      EXPECT_GT(p.heightAt(c.radius + 0.5), p.lowestPoint()) << c.shape.type;
    }
  }
}

TEST(ToolProfile, ShapesThatCannotCutAreInvalid) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(makeToolProfile({kToolEmpty, 10, 0, 0, 0}).valid());
  EXPECT_FALSE(makeToolProfile({6, 10, 0, 0, 0}).valid());
  EXPECT_FALSE(makeToolProfile({kToolFlat, -2, 0, 0, 0}).valid());
  EXPECT_FALSE(makeToolProfile({kToolFlat, nan, 0, 0, 0}).valid());
  EXPECT_TRUE(makeToolProfile({kToolFlat, 0, 0, 0, 0}).valid());
}

TEST(ToolProfile, DimensionsOutOfRangeAreBroughtIntoRange) {
  // A corner radius beyond the radius is a ball; a negative one is a flat end.
  const ToolProfile big = makeToolProfile({kToolTorus, 10, 8, 0, 0});
  EXPECT_EQ(big.cornerRadius, 5);
  EXPECT_EQ(big.flatRadius, 0);
  EXPECT_NEAR(big.heightAt(3), -4, 1e-12);
  EXPECT_EQ(makeToolProfile({kToolTorus, 10, -1, 0, 0}).lowestPoint(), 0);
  // A tip wider than the tool leaves a flat end; a negative cone length a flat flank.
  const ToolProfile wideTip = makeToolProfile({kToolCone, 10, 0, 14, 6});
  EXPECT_EQ(wideTip.tipRadius, 5);
  EXPECT_EQ(wideTip.heightAt(5), 0);
  EXPECT_EQ(makeToolProfile({kToolDrill, 8, 0, 0, -3}).heightAt(4), 0);
  // The drill has no tip diameter, whatever the record says.
  EXPECT_EQ(makeToolProfile({kToolDrill, 8, 0, 4, 2}).tipRadius, 0);
  // A drill of diameter 0 is a point and does not divide by its radius.
  EXPECT_EQ(makeToolProfile({kToolDrill, 0, 0, 0, 2}).heightAt(0), 0);
}

TEST(ToolProfile, DistancesBeyondTheRadiusReadTheRim) {
  const ToolProfile ball = makeToolProfile(kBall10);
  EXPECT_EQ(ball.heightAt(7), 0);
  EXPECT_EQ(ball.heightAt(-1), -5);
}

// The removal engine finds the lowest point of a sweep by convexity: every profile must be
// non-decreasing and convex in the distance.
TEST(ToolProfile, EveryProfileIsNonDecreasingAndConvex) {
  const ToolShape shapes[] = {kBall10,
                              kFlat10,
                              kTorus10R2,
                              kCone10Tip4,
                              kDrill8,
                              {kToolTorus, 10, 0.01, 0, 0},
                              {kToolTorus, 10, 4.99, 0, 0},
                              {kToolCone, 10, 0, 0.5, 30},
                              {kToolCone, 10, 0, 9.5, 0.1}};
  for (const auto& shape : shapes) {
    const ToolProfile p = makeToolProfile(shape);
    const int n = 2000;
    const double step = p.outerRadius / n;
    for (int k = 1; k < n; ++k) {
      const double a = p.heightAt((k - 1) * step);
      const double b = p.heightAt(k * step);
      const double c = p.heightAt((k + 1) * step);
      ASSERT_LE(a, b + 1e-12) << "type " << shape.type << " at " << k * step;
      ASSERT_LE(b - a, c - b + 1e-9) << "type " << shape.type << " at " << k * step;
    }
  }
}

}  // namespace
}  // namespace tarvelo
