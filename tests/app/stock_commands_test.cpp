/*
 * Tests the stock commands that build and edit the Z-map grid: ReinitStock and its resolution
 * coarsening, value edits made through the BRUT tree nodes, the mapping, update and colour-reset
 * buttons, the typed boxes, and the stock directives read from a program. The fixture starts from
 * a 20 x 10 x 5 stock with a working increment of 1. The node count on an axis is length /
 * increment + 1, so the default grid is 21 x 11. A RecordingUi counts message boxes, status texts,
 * stock display calls and repaints.
 */
#include "app/stock_commands.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/run_moves.hpp"
#include "app/session.hpp"
#include "app/setup_directives.hpp"
#include "app/stock_from_program.hpp"
#include "iso/block_reader.hpp"
#include "iso/simple_interpreter.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

class StockCommandsTest : public ::testing::Test {
 protected:
  // The working increment IncrementCourant is set, but setup.increment is not, so tests can show
  // which of the two a command uses.
  void SetUp() override {
    session.stock.setup.lengthX = 20;
    session.stock.setup.lengthY = 10;
    session.stock.setup.heightZ = 5;
    session.stock.IncrementCourant = 1;
  }
  // The stock part of the set-up tree, as a situation load leaves it.
  void addStockNodes() {
    session.tree.add("", "BRUT", "Brut Usinage", 8);
    for (const char* key :
         {"Increment", "X_Maxi", "Y_Maxi", "Z_Maxi", "ORIGINE_X", "ORIGINE_Y", "ORIGINE_Z"})
      session.tree.add("BRUT", key, "?", 14);
  }
  std::string nodeText(const char* key) const {
    const TreeNode* node = session.tree.find(key);
    return node ? node->text : "<none>";
  }
  // Scans node indices 0 to lastNode inclusive on both axes. It compares height and colour
  // exactly, so it holds only for a freshly built block.
  bool everyNodeWithin(double height, uint32_t colour) const {
    const StockGrid& g = session.stock.grid;
    for (int32_t i = 0; i <= g.lastNodeX(); ++i) {
      for (int32_t j = 0; j <= g.lastNodeY(); ++j) {
        const StockCell c = g.cell(i, j);
        if (c.height != height || c.colour != colour) return false;
      }
    }
    return true;
  }

  RecordingUi ui;
  Session session{ui};
};

TEST_F(StockCommandsTest, ReinitBuildsTheGridFromTheStockAndTheWorkingIncrement) {
  // IncrementCourant is 1, so the grid is built at step 1: 20/1+1 = 21 by 10/1+1 = 11. The stock's
  // own increment is then overwritten with 1.
  session.stock.setup.increment = 2;  // the working increment wins
  ReinitStock(session.stock, session.setup.user, session.channel());
  const StockGrid& g = session.stock.grid;
  EXPECT_EQ(g.countX(), 21);
  EXPECT_EQ(g.countY(), 11);
  EXPECT_EQ(g.increment, 1);
  EXPECT_EQ(session.stock.setup.increment, 1);
  EXPECT_TRUE(everyNodeWithin(5, kUntouchedColour));
  EXPECT_TRUE(ui.boxes.empty());
  // Exactly one stock display call, and no message box, for a grid within the limit.
  EXPECT_EQ(ui.stockDisplays, std::vector<bool>{true});
}

// The user's resolution limit decides; the status text names the step used, the step asked
// and the limit.
TEST_F(StockCommandsTest, TooFineAGridIsCoarsenedWithOneBoxPerStep) {
  struct Case {
    double length, increment, maxNodes;
    size_t boxes;
    double coarsened;
    int32_t nodes;
    const char* status;  // "" when the step asked is kept
  } cases[] = {
      {1000, 0.4, kResolutionLimit, 1, 4, 251,
       "Pas de la grille 4 mm au lieu de 0.4 mm : plus de 5000000 nœuds (limite de résolution)"},
      {1000, 0.04, kResolutionLimit, 2, 4, 251,
       "Pas de la grille 4 mm au lieu de 0.04 mm : plus de 5000000 nœuds (limite de résolution)"},
      {1000, 0.5, kResolutionLimit, 0, 0.5, 2001, ""},
      {1000, 0.4, 7'000'000, 0, 0.4, 2501, ""},
      {100, 0.5, 10'000, 1, 5, 21,
       "Pas de la grille 5 mm au lieu de 0.5 mm : plus de 10000 nœuds (limite de résolution)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.increment);
    // The fixture's recorder is shared by every case, so it is emptied before each one.
    ui.boxes.clear();
    ui.statusHistory.clear();
    session.setup.user.maxNodes = c.maxNodes;
    session.stock.setup.lengthX = session.stock.setup.lengthY = c.length;
    session.stock.IncrementCourant = c.increment;
    ReinitStock(session.stock, session.setup.user, session.channel());
    ASSERT_EQ(ui.boxes.size(), c.boxes);
    for (const auto& box : ui.boxes) {
      EXPECT_EQ(box.text, "Limite de résolution dépasssée ");
      EXPECT_EQ(box.buttons, MessageButtons::Ok);
    }
    EXPECT_DOUBLE_EQ(session.stock.IncrementCourant, c.coarsened);
    // The coarsened step is written back to the stock, while requestedIncrement keeps the step
    // asked.
    EXPECT_EQ(session.stock.setup.increment, session.stock.IncrementCourant);
    EXPECT_EQ(session.stock.grid.countX(), c.nodes);
    EXPECT_EQ(session.stock.grid.countY(), c.nodes);
    EXPECT_EQ(session.stock.requestedIncrement, c.increment);
    // One coarsening is counted per message box.
    EXPECT_EQ(session.stock.resolutionCoarsenings, static_cast<int32_t>(c.boxes));
    if (*c.status) {
      EXPECT_EQ(ui.statusHistory, std::vector<std::string>{c.status});
    } else {
      EXPECT_TRUE(ui.statusHistory.empty());
    }
  }
}

TEST_F(StockCommandsTest, AStockWithoutLengthsBecomesTheDefaultBlock) {
  // Both lengths at zero replace the whole stock, height included, by a 100 block, giving 101
  // nodes at step 1.
  session.stock.setup.lengthX = session.stock.setup.lengthY = 0;
  session.stock.setup.heightZ = 7;
  ReinitStock(session.stock, session.setup.user, session.channel());
  EXPECT_EQ(session.stock.setup.lengthX, 100);
  EXPECT_EQ(session.stock.setup.lengthY, 100);
  EXPECT_EQ(session.stock.setup.heightZ, 100);
  EXPECT_EQ(session.stock.grid.countX(), 101);
}

TEST_F(StockCommandsTest, ValueEditsSetTheFieldTheNodeAndRebuildTheGrid) {
  using Getter = std::function<double(const StockSetup&)>;
  const Getter increment = [](const StockSetup& s) { return s.increment; };
  const Getter lengthX = [](const StockSetup& s) { return s.lengthX; };
  const Getter lengthY = [](const StockSetup& s) { return s.lengthY; };
  const Getter heightZ = [](const StockSetup& s) { return s.heightZ; };
  const Getter originX = [](const StockSetup& s) { return s.origin.x; };
  const Getter originY = [](const StockSetup& s) { return s.origin.y; };
  const Getter originZ = [](const StockSetup& s) { return s.origin.z; };
  struct Case {
    const char* key;
    const char* typed;
    Getter field;
    double value;
    const char* nodeText;
  } cases[] = {
      {"Increment", "0.5", increment, 0.5, "Incrément :0.5"},
      {"Increment", "0", increment, 2, "Incrément :2"},
      {"X_Maxi", "0", lengthX, 100, "Longueur (X):100"},
      {"X_Maxi", "-30", lengthX, 30, "Longueur (X):30"},
      {"Y_Maxi", "45.5mm", lengthY, 45.5, "Largeur (Y) :45.5"},
      {"Z_Maxi", "0", heightZ, 100, "Hauteur (Z) :100"},
      {"Z_Maxi", "12", heightZ, 12, "Hauteur (Z) :12"},
      {"ORIGINE_X", "0", originX, 0, "Origine (X) :0"},
      {"ORIGINE_Y", "-12", originY, -12, "Origine (Y) :-12"},
      {"ORIGINE_Z", "abc", originZ, 0, "Origine (Z) :0"},
  };
  // The nodes are added once; the cases run in order on the same session, so each edit starts from
  // the previous case's stock.
  addStockNodes();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.typed);
    ui.statusHistory.clear();
    // A project may have left another working increment: the edit takes the stock's.
    session.stock.IncrementCourant = 0.25;
    ASSERT_TRUE(commitStockValueEdit(session.stock, session.setup.user, session.tree,
                                     session.channel(), c.key, c.typed));
    EXPECT_EQ(c.field(session.stock.setup), c.value);
    EXPECT_EQ(nodeText(c.key), c.nodeText);
    EXPECT_EQ(session.stock.IncrementCourant, session.stock.setup.increment);
    const StockGrid& g = session.stock.grid;
    EXPECT_EQ(g.increment, session.stock.setup.increment);
    EXPECT_EQ(g.lengthX, session.stock.setup.lengthX);
    EXPECT_EQ(g.heightZ, session.stock.setup.heightZ);
    // The first cell at full height shows that the grid was rebuilt as an uncut block.
    EXPECT_EQ(g.cell(0, 0).height, session.stock.setup.heightZ);
    // Two status texts surround the rebuild.
    EXPECT_EQ(ui.statusHistory,
              (std::vector<std::string>{"Réinitialisation  Brut", "Fin de réinitialisation brut"}));
  }
}

TEST_F(StockCommandsTest, AnEditOfAnotherNodeChangesNothing) {
  const StockSetup before = session.stock.setup;
  // LIB is not a stock key: the edit returns false, writes no status and leaves the grid unbuilt
  // (countX stays 0).
  EXPECT_FALSE(commitStockValueEdit(session.stock, session.setup.user, session.tree,
                                    session.channel(), "LIB", "12"));
  EXPECT_EQ(session.stock.setup.lengthX, before.lengthX);
  EXPECT_EQ(session.stock.grid.countX(), 0);
  EXPECT_TRUE(ui.statusHistory.empty());
}

TEST_F(StockCommandsTest, ReinitMappingUsesTheWorkingIncrementBetweenItsTwoTexts) {
  session.stock.setup.increment = 1;
  session.stock.IncrementCourant = 2;
  // The mapping is rebuilt at the working step 2 rather than the stock's 1: 20/2+1 = 11 nodes,
  // with one repaint.
  reinitMappingCommand(session.stock, session.setup.user, session.channel());
  EXPECT_EQ(session.stock.grid.increment, 2);
  EXPECT_EQ(session.stock.grid.countX(), 11);
  EXPECT_EQ(ui.statusHistory, (std::vector<std::string>{"Réinitialisation  mapping",
                                                        "Fin de réinitialisation mapping"}));
  EXPECT_EQ(ui.repaints, 1);
}

TEST_F(StockCommandsTest, ColourResetKeepsTheCutShape) {
  ReinitStock(session.stock, session.setup.user, session.channel());
  // The cell's fields are given as colour, height and line position, matching the checks below.
  session.stock.grid.setCell(3, 4, {kCollisionColour, 2, 57});
  ui.stockDisplays.clear();
  resetStockColoursCommand(session.stock.grid, session.ui);
  const StockCell c = session.stock.grid.cell(3, 4);
  EXPECT_EQ(c.colour, kUntouchedColour);
  EXPECT_EQ(c.height, 2);
  EXPECT_EQ(c.linePosition, 57);
  // The fixture's ReinitStock display call was cleared, so these are the reset's own two display
  // calls, on then off.
  EXPECT_EQ(ui.stockDisplays, (std::vector<bool>{true, false}));
  EXPECT_EQ(ui.repaints, 1);
}

TEST_F(StockCommandsTest, StockTextsFollowTheLengths) {
  addStockNodes();
  session.stock.setup.lengthX = 12.5;
  // Only the three length nodes are rewritten; Increment keeps its "?".
  UpdateStockTexts(session.tree, session.stock.setup, session.setup.texts);
  EXPECT_EQ(nodeText("X_Maxi"), "Longueur (X) :12.5");
  EXPECT_EQ(nodeText("Y_Maxi"), "Largeur  (Y) :10");
  EXPECT_EQ(nodeText("Z_Maxi"), "Hauteur  (Z) :5");
  EXPECT_EQ(nodeText("Increment"), "?");

  // The toolbar "Brut" without a program: no analysis, the texts all the same.
  session.stock.setup.heightZ = 8;
  // Without a program the command returns false, but it still refreshes the length texts.
  EXPECT_FALSE(stockDimensionsCommand(session));
  EXPECT_EQ(nodeText("Z_Maxi"), "Hauteur  (Z) :8");
}

TEST_F(StockCommandsTest, TypedStockBoxesSetTheStockWithoutRebuildingTheGrid) {
  addStockNodes();
  ReinitStock(session.stock, session.setup.user, session.channel());
  ui.stockDisplays.clear();
  // Index 0 to 2 select X, Y and Z. Unreadable text stores 0 here, not the 100 that a tree edit
  // gives.
  stockSizeTyped(session.stock.setup, session.tree, session.setup.texts, 0,
                 "-40.5mm");  // the absolute value of the leading number
  stockSizeTyped(session.stock.setup, session.tree, session.setup.texts, 1, "abc");
  stockSizeTyped(session.stock.setup, session.tree, session.setup.texts, 2, "7");
  EXPECT_EQ(session.stock.setup.lengthX, 40.5);
  EXPECT_EQ(session.stock.setup.lengthY, 0);
  EXPECT_EQ(session.stock.setup.heightZ, 7);
  EXPECT_EQ(nodeText("X_Maxi"), "Longueur (X) :40.5");
  EXPECT_EQ(nodeText("Y_Maxi"), "Largeur  (Y) :0");
  EXPECT_EQ(nodeText("Z_Maxi"), "Hauteur  (Z) :7");
  // Typing changes only the stock values, so the grid keeps the 21 nodes of the ReinitStock above
  // and no display call is made.
  EXPECT_EQ(session.stock.grid.countX(), 21);
  EXPECT_TRUE(ui.stockDisplays.empty());

  // Indices 0 to 2 set the origin's X, Y and Z, with one repaint per accepted box.
  stockOriginTyped(session.stock.setup, session.ui, 0, "-12.5");
  stockOriginTyped(session.stock.setup, session.ui, 2, "3");
  EXPECT_EQ(session.stock.setup.origin, (Point3{-12.5, 0, 3}));
  EXPECT_EQ(ui.repaints, 2);
  stockOriginTyped(session.stock.setup, session.ui, 3, "9");  // no such box
  EXPECT_EQ(session.stock.setup.origin, (Point3{-12.5, 0, 3}));
}

TEST_F(StockCommandsTest, UpdateButtonRebuildsTheGridBetweenItsTwoTexts) {
  session.stock.IncrementCourant = 2;
  updateStockCommand(session.stock, session.setup.user, session.channel());
  EXPECT_EQ(session.stock.grid.countX(), 11);
  EXPECT_EQ(session.stock.grid.countY(), 6);
  EXPECT_EQ(ui.statusHistory,
            (std::vector<std::string>{"Réinitialisation  Brut", "Fin de réinitialisation brut"}));
  EXPECT_EQ(ui.repaints, 1);
}

TEST_F(StockCommandsTest, TypedProgramOriginBoxesKeepTheirTextAndSetTheOrigin) {
  // AxeOrigine keeps the raw text of all four boxes. Only boxes 0 to 2 feed ProgramOrigin, each
  // through its leading number, so "-3x" gives -3.
  programOriginTyped(session.display, session.interp, session.ui, 1, "12.50");
  programOriginTyped(session.display, session.interp, session.ui, 3, "45");  // ED has no axis
  programOriginTyped(session.display, session.interp, session.ui, 2, "-3x");
  EXPECT_EQ(session.display.AxeOrigine, (std::array<std::string, 4>{"0", "12.50", "-3x", "45"}));
  EXPECT_EQ(session.interp.machine.ProgramOrigin, (Point3{0, 12.5, -3}));
  EXPECT_EQ(ui.repaints, 3);
}

TEST_F(StockCommandsTest, StockDirectivesOfAProgramRebuildTheGrid) {
  // The M code is cleared before each block, so each directive is read on its own.
  const auto read = [&](std::string_view line) {
    session.interp.etatSimple.mCode = kNoMCode;
    Bloc_Simple(session, Normaliser_Bloc(line));
  };
  // At working step 1 this gives 30/1+1 = 31 by 20/1+1 = 21 nodes, and the last node holds the
  // height 10.
  read("(BLK FORM DIM X30 Y20 Z10)");
  EXPECT_EQ(session.stock.grid.countX(), 31);
  EXPECT_EQ(session.stock.grid.countY(), 21);
  EXPECT_EQ(session.stock.grid.cell(30, 20).height, 10);

  // Step 0.5 rebuilds the grid: 30/0.5+1 = 61 by 20/0.5+1 = 41 nodes.
  read("(INCREMENT 0.5)");
  EXPECT_EQ(session.stock.grid.increment, 0.5);
  EXPECT_EQ(session.stock.grid.countX(), 61);
  EXPECT_EQ(session.stock.grid.countY(), 41);

  // The origin moves the stock, not its grid.
  read("(ORIGINE X5 Y5 Z0)");
  EXPECT_EQ(session.stock.grid.countX(), 61);
}

// A program that loads or re-reads a tool library mid-run keeps the stock it has cut and the
// set-up it gave: the cells are replaced only at a re-initialisation.
TEST_F(StockCommandsTest, ToolLibraryDirectivesLeaveTheStockAlone) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "tarvelo_tool_directives";
  // Removed first, because copy_file with default options fails when the target already exists.
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path library = fs::path(TARVELO_TEST_DATA) / "situations" / "base_12_tools.dat";
  fs::copy_file(library, folder / "Base.dat");
  fs::copy_file(library, folder / "LIB2.dat");
  session.setup.applicationFolder = folder;
  session.setup.CheminSituation = folder / "Base.dat";
  const auto read = [&](std::string_view line) {
    session.interp.etatSimple.mCode = kNoMCode;
    Bloc_Simple(session, Normaliser_Bloc(line));
  };
  read("(BLK FORM DIM X30 Y20 Z10)");
  read("(INCREMENT 0.5)");
  StockGrid& grid = session.stock.grid;
  // A lowered height is written directly into the grid to stand for an earlier cut.
  grid.heights()[static_cast<size_t>(grid.index(10, 10))] = 4;  // cut by an earlier move

  for (const char* directive : {"(INIT_LIB)", "(TOOL_LIB LIB2 12)"}) {
    SCOPED_TRACE(directive);
    read(directive);
    // Thirteen entries: the library's 12 tools plus entry 0.
    EXPECT_EQ(session.magazine.tools.size(), 13u);  // the library was read
    EXPECT_EQ(grid.increment, 0.5);
    EXPECT_EQ(grid.countX(), 61);
    EXPECT_EQ(grid.cell(10, 10).height, 4);
    EXPECT_EQ(session.stock.setup.lengthX, 30);
    EXPECT_EQ(session.stock.setup.heightZ, 10);
  }
  // TOOL_LIB moved the situation path to the library it named.
  EXPECT_EQ(session.setup.CheminSituation, folder / "LIB2.dat");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tarvelo
