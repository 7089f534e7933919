#include "app/part_compare.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/session.hpp"
#include "app/simple_run.hpp"
#include "app/stock_commands.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

// Positions count UTF-16 units and every kind of line break; a position inside a line finds
// it too.
TEST(ProgramLinesAt, NumbersAndTextsOfTheLinesAtPositions) {
  const std::string text = "G0 X0 (\xc3\xa9)\r\nG1 Z-1\n\nG1 X5\rM30";
  const auto lines = programLinesAt(text, {0, 5, 11, 18, 19, 25, 100});
  const struct {
    int32_t position;
    int32_t number;
    const char* text;
  } expected[] = {{0, 1, "G0 X0 (\xc3\xa9)"}, {5, 1, "G0 X0 (\xc3\xa9)"},
                  {11, 2, "G1 Z-1"},          {18, 3, ""},
                  {19, 4, "G1 X5"},           {25, 5, "M30"}};
  EXPECT_EQ(lines.size(), std::size(expected));
  for (const auto& e : expected) {
    SCOPED_TRACE(e.position);
    ASSERT_TRUE(lines.contains(e.position));
    EXPECT_EQ(lines.at(e.position).number, e.number);
    EXPECT_EQ(lines.at(e.position).text, e.text);
  }
}

// The example stock (top at program Z0, 0.5 mm step) and a 10 mm flat end mill.
class PartCompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.run.SituationChargee = true;
    session.magazine.tools.assign(2, ToolRecord{});
    session.magazine.tools[1].Type = kToolFlat;
    session.magazine.tools[1].Diametre = 10;
    StockSetup& s = session.stock.setup;
    s.origin = {0, 0, -30};
    s.lengthX = 120;
    s.lengthY = 80;
    s.heightZ = 30;
    s.increment = session.stock.IncrementCourant = 0.5;
    ReinitStock(session.stock, session.setup.user, session.channel());
  }

  void run(const std::string& program) {
    editor.setText(program);
    editor.setSelection(0, 0);
    int32_t position = 0;
    ASSERT_TRUE(Simuler_Programme(session, editor, position, false));
  }

  // A box part over X40..80 Y20..60 whose top is at Z-2.
  void loadBoxPart() {
    MeshRecord& mesh = session.part.mesh;
    const Point3 up{0, 0, 1};
    mesh.addFacet(up, {40, 20, -2}, {80, 20, -2}, {80, 60, -2});
    mesh.addFacet(up, {40, 20, -2}, {80, 60, -2}, {40, 60, -2});
  }

  RecordingUi ui;
  Session session{ui};
  MemoryEditor editor;
};

// The worst gouges hang in the tree with their line; a click on one (or on its line) gives
// the gouge to select and centre on. The map shades the gouges by depth.
TEST_F(PartCompareTest, TreeListsTheWorstGougesAndAClickGivesTheirLine) {
  EXPECT_FALSE(compareWithPartCommand(session, &editor));
  EXPECT_EQ(ui.statusHistory.back(), session.Msg(21304));
  EXPECT_TRUE(comparisonMapColours(session.compare, session.stock).empty());

  run("T1 M6\nG0 X50 Y40 Z5\nG1 Z-5\nG0 Z5\nG0 X70 Y30\nG1 Z-3\nG0 Z5\n");
  loadBoxPart();
  ASSERT_TRUE(compareWithPartCommand(session, &editor));
  EXPECT_EQ(ui.statusHistory.back(), session.Msg(21307, {"3"}));
  const std::vector<const TreeNode*> nodes = session.tree.children("COMPARAISON");
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0]->text, session.Msg(21301, {"0.05", "3", "2"}));
  EXPECT_EQ(nodes[2]->key, "Creusement_1");
  EXPECT_EQ(nodes[3]->key, "Creusement_2");

  const auto deep = gougeOfNode(session.compare, "Creusement_1");
  const auto shallow = gougeOfNode(session.compare, "Creusement_2_Ligne");
  ASSERT_TRUE(deep && shallow);
  EXPECT_EQ(deep->lineNumber, 3);
  EXPECT_EQ(deep->block, "G1 Z-5");
  EXPECT_NEAR(deep->spot.depth, 3, 1e-9);
  EXPECT_EQ(shallow->lineNumber, 6);
  EXPECT_EQ(shallow->block, "G1 Z-3");
  EXPECT_EQ(shallow->z, -2);
  EXPECT_NEAR(shallow->spot.depth, 1, 1e-9);
  EXPECT_NEAR(shallow->spot.x, 70, 5.01);
  EXPECT_NEAR(shallow->spot.y, 30, 5.01);
  EXPECT_EQ(session.tree.find("Creusement_2_Ligne")->text, "G1 Z-3");
  for (const char* other : {"Creusement_3", "Creusement_0", "Creusement_x", "COMPARAISON"})
    EXPECT_FALSE(gougeOfNode(session.compare, other)) << other;

  const std::vector<uint32_t> colours = comparisonMapColours(session.compare, session.stock);
  const StockGrid& grid = session.stock.grid;
  ASSERT_EQ(colours.size(), grid.heights().size());
  EXPECT_EQ(colours[grid.index(100, 80)], 0x0000FFu);          // X50 Y40: the deepest, full red
  EXPECT_EQ(colours[grid.index(140, 60)], 0x8181FFu);          // X70 Y30: a third as deep, paler
  EXPECT_EQ(colours[grid.index(150, 100)], 0xFF0000u);         // X75 Y50: 2 mm above, full blue
  EXPECT_EQ(colours[grid.index(20, 20)], kNotComparedColour);  // beside the part
  // The command shows the map, with a legend of what its colours mean.
  EXPECT_TRUE(session.display.showComparison);
  const std::vector<LegendEntry> legend = comparisonLegend(session.compare, session.setup.texts);
  ASSERT_EQ(legend.size(), 4u);
  EXPECT_EQ(legend[0].colour, colours[grid.index(100, 80)]);
  EXPECT_EQ(legend[0].text, session.Msg(21312, {"3"}));
  EXPECT_EQ(legend[1].text, session.Msg(21313, {"0.05"}));
  EXPECT_EQ(legend[2].colour, colours[grid.index(150, 100)]);
  EXPECT_EQ(legend[3].colour, kNotComparedColour);
  // A stock moved since the comparison has no map.
  session.stock.setup.origin.x = 1;
  EXPECT_TRUE(comparisonMapColours(session.compare, session.stock).empty());
  session.stock.setup.origin.x = 0;

  // A second comparison replaces the group.
  session.setup.user.compareTolerance = 5;
  ASSERT_TRUE(compareWithPartCommand(session, &editor));
  EXPECT_EQ(session.tree.children("COMPARAISON")[1]->text, session.Msg(21303));
  EXPECT_FALSE(gougeOfNode(session.compare, "Creusement_1"));
}

// With the option, a rapid's drawn path turns where the first axes arrive.
TEST_F(PartCompareTest, DrawnPathFollowsDogLegRapids) {
  session.run.options.VoirParcours = true;
  for (const bool dogLeg : {false, true}) {
    SCOPED_TRACE(dogLeg);
    session.setup.user.dogLegRapids = dogLeg;
    run("T1 M6\nG0 X0 Y0 Z30\nG0 X100 Y10 Z20");
    std::vector<Point3> path;
    for (const PathPoint& p : session.display.PathPoints)
      path.push_back({p.x, p.y, p.z});
    std::vector<Point3> expected{{}, {0, 0, 30}, {100, 10, 20}};
    if (dogLeg) expected.insert(expected.begin() + 2, {10, 10, 20});
    EXPECT_EQ(path, expected);
  }
}

}  // namespace
}  // namespace tarvelo
