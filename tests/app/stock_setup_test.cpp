// The Z-map of the session follows the stock that situation files give.

#include <gtest/gtest.h>

#include "app/session.hpp"
#include "app/situation.hpp"
#include "config/test_folder.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

using testing::crlf;
using testing::TestFolder;

// ui is declared before session because Session is built on it and members are constructed in that
// order.
class StockSetupTest : public ::testing::Test {
 protected:
  TestFolder folder;
  RecordingUi ui;
  Session session{ui};
};

TEST_F(StockSetupTest, ASituationLoadBuildsItsStockAtItsOwnIncrement) {
  const auto file = folder.put(
      "Base.dat", crlf({"[BRUT]", "Mapping_X=50", "Mapping_Y=60", "Mapping_Z=70", "Increment=0.5",
                        "Origine_Brut_X=-10", "[LIB_OUTIL]", "Nb_Outil=1"}));
  session.stock.IncrementCourant = 0.25;
  // Mapping 50 and 60 at step 0.5 give 101 by 121 nodes, every one uncut at height 70.
  Charger_Situation(session, file);
  const StockGrid& g = session.stock.grid;
  EXPECT_EQ(g.increment, 0.5);
  EXPECT_EQ(g.countX(), 101);
  EXPECT_EQ(g.countY(), 121);
  EXPECT_EQ(g.cell(100, 120).height, 70);
  EXPECT_EQ(g.cell(100, 120).colour, kUntouchedColour);
  // Only the start-up adopts the situation's increment; a project keeps its own.
  EXPECT_EQ(session.stock.IncrementCourant, 0.25);
  EXPECT_EQ(session.tree.find("Increment")->text, "Increment :0.5");

  // The start-up load records the file as the situation path and takes its increment as the
  // working one.
  loadSituationAtStartUp(session, file);
  EXPECT_EQ(session.setup.CheminSituation, file);
  EXPECT_EQ(session.stock.IncrementCourant, 0.5);
}

TEST_F(StockSetupTest, ASituationTooFineForTheLimitIsCoarsenedWithItsBox) {
  const auto file = folder.put("Base.dat", crlf({"[BRUT]", "Mapping_X=1000", "Mapping_Y=1000",
                                                 "Increment=0.4", "[LIB_OUTIL]", "Nb_Outil=1"}));
  // 1000/0.4 gives more than 5,000,000 nodes, so the step grows to 4 (251 nodes) with one message
  // box. The stock and the working increment both end at 4.
  loadSituationAtStartUp(session, file);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Limite de résolution dépasssée ");
  EXPECT_EQ(session.stock.setup.increment, 4);
  EXPECT_EQ(session.stock.IncrementCourant, 4);
  EXPECT_EQ(session.stock.grid.countX(), 251);
  // The tree shows the increment the grid has.
  EXPECT_EQ(session.tree.find("Increment")->text, "Increment :4");
}

TEST_F(StockSetupTest, StartingWithoutASituationBuildsTheDefaultStock) {
  // No file at that path: nothing is loaded, and a 100 block is built at step 1, giving 101 nodes.
  loadSituationAtStartUp(session, folder / "Base.dat");
  EXPECT_FALSE(session.run.SituationChargee);
  const StockGrid& g = session.stock.grid;
  EXPECT_EQ(g.increment, 1);
  EXPECT_EQ(g.countX(), 101);
  EXPECT_EQ(g.cell(50, 50).height, 100);
  EXPECT_EQ(session.stock.IncrementCourant, 1);
}

}  // namespace
}  // namespace tarvelo
