#include "tools/holder_sections.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/session.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

HolderRecord holder(std::vector<HolderPoint> points, double decZ = 0) {
  HolderRecord h;
  h.Dec_Z = decZ;
  h.points = std::move(points);
  return h;
}

struct Expected {
  int16_t type;
  double diametre, diametreBou, lgCone, zOffset, lg;
};

TEST(SectionsPorteOutil, ProfilesBecomeEnclosingSections) {
  struct Case {
    const char* name;
    std::vector<HolderPoint> points;
    std::vector<Expected> sections;
  } cases[] = {
      {"a step outwards",
       {{10, 0}, {10, 20}, {20, 20}, {20, 50}},
       {{kToolFlat, 20, 20, 0, 0, 20}, {kToolFlat, 40, 40, 0, 20, 30}}},
      {"a cone then a cylinder of its top radius",
       {{5, 0}, {15, 10}, {15, 40}},
       {{kToolCone, 30, 10, 10, 0, 40}}},
      {"a neck enclosed by the wider part below it",
       {{20, 0}, {10, 10}, {10, 30}, {25, 30}, {25, 60}},
       {{kToolFlat, 40, 40, 0, 0, 30}, {kToolFlat, 50, 50, 0, 30, 30}}},
      {"a cone followed by a wider cylinder",
       {{5, 0}, {15, 10}, {15, 40}, {25, 40}, {25, 60}},
       {{kToolCone, 30, 10, 10, 0, 40}, {kToolFlat, 50, 50, 0, 40, 20}}},
      {"two points of one radius", {{8, 5}, {8, 25}}, {{kToolFlat, 16, 16, 0, 5, 20}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HolderSections got = Sections_Porte_Outil(holder(c.points));
    ASSERT_EQ(got.size(), c.sections.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i + 1);
      const Expected& e = c.sections[i];
      const ToolRecord& t = got[i].tool;
      EXPECT_EQ(t.Type, e.type);
      EXPECT_EQ(t.Diametre, e.diametre);
      EXPECT_EQ(t.DiametreBou, e.diametreBou);
      EXPECT_EQ(t.LgCone, e.lgCone);
      EXPECT_EQ(got[i].zOffset, e.zOffset);
      EXPECT_EQ(t.LG, e.lg);
    }
  }
}

TEST(SectionsPorteOutil, SectionsAreNamedAndRedAndHaveNoOtherDimension) {
  const HolderSections got = Sections_Porte_Outil(holder({{10, 0}, {10, 20}, {20, 20}, {20, 50}}));
  ASSERT_EQ(got.size(), 2u);
  for (size_t i = 0; i < got.size(); ++i) {
    const ToolRecord& t = got[i].tool;
    EXPECT_EQ(t.Nom, "APP_TOOL" + std::to_string(i + 1));
    EXPECT_EQ(t.Couleur, 255u);
    EXPECT_EQ(t.RayonCoin, 0);
    EXPECT_EQ(t.AngleCone, 0);
    EXPECT_EQ(t.DiametreCorp, 0);
    EXPECT_EQ(t.LG_Coupe, 0);
    EXPECT_EQ(t.LG_Prog, 0);
  }
}

TEST(SectionsPorteOutil, FewerThanTwoPointsGiveNoSection) {
  EXPECT_TRUE(Sections_Porte_Outil(holder({})).empty());
  EXPECT_TRUE(Sections_Porte_Outil(holder({{10, 0}})).empty());
}

// The running radius and start height are single precision: 12.34 mm is not 12.34 as a double.
TEST(SectionsPorteOutil, RadiusAndStartAreSinglePrecision) {
  const HolderSections got = Sections_Porte_Outil(holder({{12.34, 0.1}, {12.34, 10}}));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].tool.Diametre, 2.0 * static_cast<double>(12.34f));
  EXPECT_EQ(got[0].zOffset, static_cast<double>(0.1f));
  EXPECT_EQ(got[0].tool.LG, 10 - static_cast<double>(0.1f));

  // Beyond single precision a radius is infinite, which no removal takes as a tool.
  const HolderSections huge = Sections_Porte_Outil(holder({{1e300, 0}, {1e300, 10}}));
  ASSERT_EQ(huge.size(), 1u);
  EXPECT_TRUE(std::isinf(huge[0].tool.Diametre));
}

TEST(BuildHolderSections, TakesTheHolderOfTheMountedTool) {
  RecordingUi ui;
  Session session(ui);
  session.magazine.holders = {HolderRecord{}, holder({{10, 0}, {10, 20}}),
                              holder({{10, 0}, {10, 20}, {20, 20}, {20, 50}})};
  session.magazine.currentTool = 2;
  session.magazine.buildHolderSections();
  EXPECT_EQ(session.magazine.holderSections.size(), 2u);

  session.magazine.currentTool = 1;
  session.magazine.buildHolderSections();
  ASSERT_EQ(session.magazine.holderSections.size(), 1u);
  EXPECT_EQ(session.magazine.holderSections[0].tool.Diametre, 20);

  // A slot the holder table does not have, or the empty spindle: no sections.
  session.magazine.currentTool = 7;
  session.magazine.buildHolderSections();
  EXPECT_TRUE(session.magazine.holderSections.empty());
  session.magazine.currentTool = 2;
  session.magazine.buildHolderSections();
  session.magazine.currentTool = 0;
  session.magazine.buildHolderSections();
  EXPECT_TRUE(session.magazine.holderSections.empty());
}

}  // namespace
}  // namespace tarvelo
