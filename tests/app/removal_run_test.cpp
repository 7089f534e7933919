// Runs from a file that machine a small stock: the shape left, the lines stamped into it, and
// the stop on a holder collision.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/run_loop.hpp"
#include "app/session.hpp"
#include "app/simulation_tree.hpp"
#include "app/stock_commands.hpp"
#include "config/test_folder.hpp"
#include "ports/memory_ports.hpp"
#include "tools/tool_profile.hpp"

namespace tarvelo {
namespace {

// The tool's colour. Every cell the tool cuts must carry it, while uncut cells keep
// kUntouchedColour.
constexpr uint32_t kGreen = 65280;

class RemovalRunTest : public ::testing::Test {
 protected:
  // Tool 1 is a flat end mill of diameter 4, so cuts reach 2 mm from its centre. Holder 1 has a
  // profile that widens above the tip, and the collision test measures its wide part against the
  // stock.
  void SetUp() override {
    session.run.SituationChargee = true;
    session.magazine.tools.assign(2, ToolRecord{});
    session.magazine.tools[1].Type = kToolFlat;
    session.magazine.tools[1].Nom = "FP4";
    session.magazine.tools[1].Diametre = 4;
    session.magazine.tools[1].Couleur = kGreen;
    session.magazine.holders.assign(2, HolderRecord{});
    session.magazine.holders[1].Dec_Z = 5;
    session.magazine.holders[1].points = {{10, 0}, {10, 20}, {20, 20}, {20, 50}};
    // Every executed move is appended to moves with its line number and position in the file.
    session.run.moveTrace = &moves;
  }
  void stock(double x, double y, double z) {
    session.stock.setup.lengthX = x;
    session.stock.setup.lengthY = y;
    session.stock.setup.heightZ = z;
    // Increment 1 makes cells 1 mm apart, so cell (i, j) is the point X i, Y j in the checks
    // below.
    session.stock.IncrementCourant = 1;
    ReinitStock(session.stock, session.setup.user, session.channel());
  }
  bool run(const std::string& program) {
    const auto path = folder.put("piece.nc", program);
    // Registers the file as the opened program, which sets CleFichier and the tree nodes that
    // events hang under.
    noteOpenedProgram(session.run, session.tree, path);
    MemoryEditor editor;
    return runFileCommand(session, editor);
  }
  // The line position of each line that moved, by line number.
  std::map<int32_t, int32_t> positions() const {
    std::map<int32_t, int32_t> out;
    for (const auto& m : moves)
      out[m.lineNumber] = m.linePosition;
    return out;
  }

  testing::TestFolder folder;
  RecordingUi ui;
  Session session{ui};
  std::vector<MoveRecord> moves;
};

TEST_F(RemovalRunTest, AFlatToolLeavesItsSlotAndItsHoleStampedWithTheirLines) {
  stock(20, 10, 10);
  ASSERT_TRUE(run("T1 M6\nG0 X-5 Y5 Z20\nG0 Z8\nG1 X25\nG1 Z20\nG0 X10 Y5\nG1 Z5\nG0 Z20\nM30\n"));
  const auto at = positions();
  ASSERT_EQ(at.count(4), 1u);
  ASSERT_EQ(at.count(7), 1u);
  // The two lines need distinct positions so the stamps below can tell the slot from the plunge.
  ASSERT_NE(at.at(4), at.at(7));
  const StockGrid& g = session.stock.grid;
  for (int32_t i = 0; i <= 20; ++i) {
    for (int32_t j = 0; j <= 10; ++j) {
      SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
      const StockCell c = g.cell(i, j);
      if (std::hypot(i - 10, j - 5) <= 2) {  // the plunge of line 7
        EXPECT_EQ(c.height, 5);
        EXPECT_EQ(c.linePosition, at.at(7));
        EXPECT_EQ(c.colour, kGreen);
      } else if (std::abs(j - 5) <= 2) {  // the slot of line 4
        EXPECT_EQ(c.height, 8);
        EXPECT_EQ(c.linePosition, at.at(4));
        EXPECT_EQ(c.colour, kGreen);
      } else {
        EXPECT_EQ(c.height, 10);
        EXPECT_EQ(c.linePosition, 0);
        EXPECT_EQ(c.colour, kUntouchedColour);
      }
    }
  }
  EXPECT_TRUE(session.run.collisions.events.empty());
  EXPECT_TRUE(session.tree.children("Event_" + session.run.CleFichier).empty());
}

TEST_F(RemovalRunTest, ARapidThroughTheStockHangsItsLineUnderTheEvents) {
  stock(20, 10, 10);
  ASSERT_TRUE(run("T1 M6\nG0 X-5 Y5 Z20\nG0 Z6\nG0 X25\nG0 Z20\nM30\n"));
  const auto events = session.tree.children("Event_" + session.run.CleFichier);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->key,
            "L-" + session.run.CleFichier + "-" + std::to_string(positions().at(4)));
  EXPECT_EQ(events[0]->text, "Ligne :4");
  ASSERT_EQ(session.run.collisions.events.size(), 1u);
  // The rapid at Z6 crosses the 10 mm top, a depth of 10 - 6 = 4. It marks the cell in the
  // collision colour but does not stop the run.
  EXPECT_EQ(session.run.collisions.events[0].depth, 4);
  EXPECT_EQ(session.stock.grid.cell(10, 5).colour, kCollisionColour);
  EXPECT_FALSE(session.run.StopDemande);
}

// The tool passes 13 mm from the stock; the holder's wide cylinder, 25 mm above the tip, does
// not.
constexpr const char* kAlongTheSide = "T1 M6\nG0 X-15 Y-5 Z10\nG1 Y25\nG1 X10 Y10\nM30\n";

TEST_F(RemovalRunTest, AHolderCollisionStopsTheRunAfterItsLine) {
  stock(20, 20, 50);
  session.run.options.TestCollAvecHolder = true;
  ASSERT_TRUE(session.magazine.holderSections.empty());
  run(kAlongTheSide);
  // The holder sections are built only when the holder test is on. This test makes them at the
  // tool change.
  EXPECT_EQ(session.magazine.holderSections.size(), 2u);  // built at the tool change
  EXPECT_TRUE(session.run.StopDemande);
  EXPECT_EQ(session.run.counters.lines, 3);
  ASSERT_EQ(moves.size(), 1u);
  const std::string key =
      "L-" + session.run.CleFichier + "PO2-" + std::to_string(moves[0].linePosition);
  const TreeNode* node = session.tree.find(key);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parent, "Event_" + session.run.CleFichier);
  EXPECT_EQ(node->text, "PO Ligne :3{+15}");
  EXPECT_EQ(node->image, 6);
  EXPECT_NE(std::find(ui.statusHistory.begin(), ui.statusHistory.end(),
                      "Collision Porte-outil détectée Lg=15"),
            ui.statusHistory.end());
  // With the tip at Z10, the holder's wide part starts 25 mm higher, at 35. It cut the 50 mm stock
  // down to 35 at X0 Y10.
  EXPECT_EQ(session.stock.grid.cell(0, 10).height, 35);
  EXPECT_EQ(session.stock.grid.cell(10, 10).height, 50);  // line 4 never ran
  ASSERT_EQ(session.run.collisions.events.size(), 1u);
  EXPECT_EQ(session.run.collisions.events[0].lineNumber, 3);
}

TEST_F(RemovalRunTest, WithoutTheHolderTestTheSameRunGoesToItsEnd) {
  stock(20, 20, 50);
  ASSERT_TRUE(run(kAlongTheSide));
  EXPECT_TRUE(session.magazine.holderSections.empty());
  EXPECT_FALSE(session.run.StopDemande);
  EXPECT_EQ(moves.size(), 2u);
  EXPECT_EQ(session.stock.grid.cell(0, 10).height, 50);
  EXPECT_EQ(session.stock.grid.cell(10, 10).height, 10);
  EXPECT_TRUE(session.run.collisions.events.empty());
}

}  // namespace
}  // namespace tarvelo
