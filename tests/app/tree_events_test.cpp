/*
 * Tests how tree nodes map to events: a node's position in display order, the tool slot a node
 * stands for, the stock value an edit box shows, and choosing a program file node. SetUp loads a
 * three-slot library in which slot 2 has no section, so the tree matches the layout checked in the
 * library tests.
 */
#include "app/tree_events.hpp"

#include <gtest/gtest.h>

#include "app/session.hpp"
#include "app/simulation_tree.hpp"
#include "app/situation.hpp"
#include "config/test_folder.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

using testing::crlf;
using testing::TestFolder;

class TreeEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.setup.CheminSituation = folder.put(
        "Base.dat", crlf({"[BRUT]", "Increment=0.5", "Origine_Brut_Z=-30", "Mapping_X=120",
                          "Mapping_Y=80", "Mapping_Z=30", "[LIB_OUTIL]", "Nb_Outil=3", "[Outil1]",
                          "Type=2", "Diametre=10", "[Outil3]", "Type=1", "Diametre=6"}));
    Charger_Situation(session, session.setup.CheminSituation);
  }

  TestFolder folder;
  RecordingUi ui;
  Session session{ui};
};

// Positions count from 1 in display order. BRUT is 1 and its seven children take 2 to 8. LIB is 9,
// its three tools take 10 to 12, and FICHIER is 13. An unknown key gives 0.
TEST_F(TreeEventsTest, ToolNodesGiveTheirSlotAndOtherNodesNone) {
  const Tree& tree = session.tree;
  EXPECT_EQ(firstNodeKey(tree), "BRUT");
  EXPECT_EQ(treeNodePosition(tree, "BRUT"), 1);
  EXPECT_EQ(treeNodePosition(tree, "ORIGINE_Z"), 8);
  EXPECT_EQ(treeNodePosition(tree, "LIB"), 9);
  EXPECT_EQ(treeNodePosition(tree, "FICHIER"), 13);
  EXPECT_EQ(treeNodePosition(tree, "nothing"), 0);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(toolNumberOfNode(tree, "Outil_" + std::to_string(n)), n);
  }
  // "Outillage" starts with "Outil" but is not a tool node, so the prefix alone is not enough.
  for (const char* key : {"LIB", "BRUT", "Increment", "FICHIER", "Outillage", "nothing"}) {
    EXPECT_FALSE(toolNumberOfNode(tree, key).has_value()) << key;
  }
}

TEST_F(TreeEventsTest, PositionsFollowTheDisplayOrderOfALongSimulationTree) {
  // 3000 identical changes give a tree of about nine thousand nodes to count through.
  for (int i = 0; i < 3000; ++i) {
    session.interp.ToolChangeList.push_back({"T1 - (F)", 1, "T1 M6", 1});
  }
  BuildSimulationTree(session.tree, session.run, session.setup, session.part, session.interp);
  const Tree& tree = session.tree;
  // MACHINE and its three children, LISTE_OUTIL, EVENEMENT, its tool group, then three nodes
  // per change (the change, its line, its time).
  EXPECT_EQ(treeNodePosition(tree, "Outil_EVENEMENT"), 7);
  // The change k starts at 7 + 3(k - 1) + 1 and its line node follows it. For k = 3000 that is 7 +
  // 8997 + 2 = 9006.
  EXPECT_EQ(treeNodePosition(tree, "Outil_3000_Ligne"), 7 + 3 * 2999 + 2);
  // In the simulation tree the tool group gives -2 and the tool-list nodes give -1, not a slot
  // number.
  EXPECT_EQ(toolNumberOfNode(tree, "Outil_EVENEMENT"), -2);
  EXPECT_EQ(toolNumberOfNode(tree, "Outil_1"), -1);
}

// Values are written in shortest form: 12.25 stays as it is and 120 has no decimals. Keys that are
// not stock values give nothing.
TEST_F(TreeEventsTest, StockValuesAsTheEditBoxShowsThem) {
  session.stock.setup.origin.x = 12.25;
  const std::pair<const char*, const char*> cases[] = {
      {"Increment", "0.5"},   {"X_Maxi", "120"},  {"Y_Maxi", "80"},     {"Z_Maxi", "30"},
      {"ORIGINE_X", "12.25"}, {"ORIGINE_Y", "0"}, {"ORIGINE_Z", "-30"},
  };
  for (const auto& [key, text] : cases)
    EXPECT_EQ(stockValueText(session.stock.setup, key), text) << key;
  for (const char* key : {"LIB", "BRUT", "METHODE", "Type_de_Trie", "Outil_1", ""})
    EXPECT_FALSE(stockValueText(session.stock.setup, key).has_value()) << key;
}

TEST_F(TreeEventsTest, AFileNodeBecomesTheCurrentProgramWhenItsFileExists) {
  const std::string program = folder.put("piece.nc", "G0 X0\r\n").string();
  // The node added next takes its path and key from these run fields. The fields are then changed
  // so that a later selection can be seen setting them back.
  session.run.FichierIso = program;
  session.run.CleFichier = "Fichier_20";
  addProgramFileNode(session.tree, session.run, session.setup.texts);
  session.run.FichierIso = "other.nc";
  session.run.CleFichier = "EVENEMENT";

  EXPECT_FALSE(
      selectProgramFileNode(session.tree, session.run, session.channel(), "LIB").has_value());
  // The groups under the file node are not files.
  EXPECT_FALSE(
      selectProgramFileNode(session.tree, session.run, session.channel(), "Outil_Fichier_20")
          .has_value());
  // A refused selection leaves the run and the window caption unchanged.
  EXPECT_EQ(session.run.FichierIso, "other.nc");
  EXPECT_EQ(ui.caption, "");

  // A valid selection returns the path, makes it the current program and its key the current file
  // key, and puts it in the caption.
  EXPECT_EQ(selectProgramFileNode(session.tree, session.run, session.channel(), "Fichier_20"),
            program);
  EXPECT_EQ(session.run.FichierIso, program);
  EXPECT_EQ(session.run.CleFichier, "Fichier_20");
  EXPECT_EQ(ui.caption, "Tarvelo " + program);

  // A file removed since it was listed is left alone.
  std::filesystem::remove(program);
  session.run.FichierIso = "other.nc";
  EXPECT_FALSE(selectProgramFileNode(session.tree, session.run, session.channel(), "Fichier_20")
                   .has_value());
  EXPECT_EQ(session.run.FichierIso, "other.nc");
}

}  // namespace
}  // namespace tarvelo
