/*
 * Tests the tree that BuildSimulationTree makes from the run, setup, part and interpreter state.
 * It covers the layout of an empty run and how each event kind is shown. It also covers how
 * AddLatestEvent hangs new nodes under the group of run.CleFichier, creating file groups on
 * demand. Finally, it checks that RefreshSimulationTree gives the same tree as a full rebuild.
 * keys and dump flatten the tree into text for comparison.
 */
#include "app/simulation_tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_analysis.hpp"
#include "app/session.hpp"
#include "iso/full_interpreter.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

// Keys of the direct children of parent, in the tree's child order.
std::vector<std::string> keys(const Tree& tree, std::string_view parent) {
  std::vector<std::string> out;
  for (const auto* n : tree.children(parent))
    out.push_back(n->key);
  return out;
}

// Every node, depth first in the order of the children, with what a widget shows of it.
std::string dump(const Tree& tree, std::string_view parent = "") {
  std::string out;
  for (const auto* n : tree.children(parent)) {
    // Parent, text, image, bold and expanded all appear, so any change a widget would show breaks
    // the comparison.
    out += n->parent + "/" + n->key + " [" + n->text + "] " + std::to_string(n->image) +
           (n->bold ? " bold" : "") + (n->expanded ? " open" : "") + "\n";
    out += dump(tree, n->key);
  }
  return out;
}

class SimulationTreeTest : public ::testing::Test {
 protected:
  RecordingUi ui;
  Session session{ui};
};

TEST_F(SimulationTreeTest, LayoutOfAnEmptyRun) {
  session.setup.CheminSituation = "Base.dat";
  // Set to a file key before building; after the build, the current key is the event group,
  // because no file node exists.
  session.run.CleFichier = "Fichier_3";
  session.interp.machine.position = {1.23456, -2, 3, 0, 0, 0};
  session.interp.machine.ProgramOrigin = {10, 20, 30};
  BuildSimulationTree(session.tree, session.run, session.setup, session.part, session.interp);
  const Tree& tree = session.tree;
  EXPECT_EQ(keys(tree, ""), (std::vector<std::string>{"MACHINE", "LISTE_OUTIL", "EVENEMENT"}));
  EXPECT_EQ(tree.find("MACHINE")->text, "Base.dat");
  EXPECT_TRUE(tree.find("MACHINE")->bold);
  EXPECT_EQ(keys(tree, "MACHINE"),
            (std::vector<std::string>{"OriginePièce", "OrigineProgramme", "Position0"}));
  // 1.23456 is shown to three decimals as 1.235; -2 and 3 show no decimals.
  EXPECT_EQ(tree.find("Position0")->text, "Position X1.235 Y-2 Z3");
  EXPECT_EQ(tree.find("OrigineProgramme")->text, "Origine programme X10 Y20 Z30 ED0");
  EXPECT_EQ(tree.find("OrigineProgramme")->image, 38);
  EXPECT_EQ(keys(tree, "EVENEMENT"),
            (std::vector<std::string>{"Outil_EVENEMENT", "Event_EVENEMENT", "TEMPS", "ZONE"}));
  EXPECT_EQ(tree.find("TEMPS_DEPLACEMENT")->text, "Temps d'usinage : 0s");
  EXPECT_EQ(tree.find("PT_Maxi_Z")->image, 24);
  EXPECT_FALSE(tree.contains("FICHIER_ISO"));
  EXPECT_EQ(session.run.CleFichier, "EVENEMENT");
}

TEST_F(SimulationTreeTest, EventsShowTheirPositionByKind) {
  const EventKind kinds[] = {EventKind::HolderCollision, EventKind::Assignment,
                             EventKind::ProgramStop, EventKind::Jump};
  for (EventKind k : kinds) {
    // The stop flag is true only for ProgramStop, whose pass count 2 and calling line then appear
    // under it.
    Ajouter_Evenement(session, k, "e", {}, "N1 X1", k == EventKind::ProgramStop, 2, "N9 G77 N1 N1");
  }
  // A tool-change entry: its label, the tool number, the block text and the line number.
  session.interp.ToolChangeList.push_back({"T1 - (F)", 1, "T1 M6", 1});
  BuildSimulationTree(session.tree, session.run, session.setup, session.part, session.interp);
  const Tree& tree = session.tree;
  // Expected images, one per kind in the order of kinds.
  const int images[] = {19, 20, 35, 17};
  for (size_t j = 0; j < std::size(kinds); ++j) {
    const std::string key = "Pt_Event_" + std::to_string(j + 1);
    ASSERT_TRUE(tree.contains(key)) << key;
    EXPECT_EQ(tree.find(key)->image, images[j]) << key;
    EXPECT_EQ(tree.contains(key + "_LPoint"),
              kinds[j] != EventKind::Assignment && kinds[j] != EventKind::Jump)
        << key;
    EXPECT_EQ(tree.find(key + "_Ligne")->text, "N1 X1");
    EXPECT_EQ(tree.contains(key + "_Cpt"), kinds[j] == EventKind::ProgramStop) << key;
  }
  EXPECT_EQ(tree.find("Pt_Event_3_Cpt")->text, "Passage n° 2");
  EXPECT_EQ(tree.find("Pt_Event_3_LigneAppel")->text, "N9 G77 N1 N1");
  // An empty point shows all six axes as 0.
  EXPECT_EQ(tree.find("Pt_Event_1_LPoint")->text, "X0 Y0 Z0 A0 B0 C0");
  EXPECT_EQ(tree.find("Outil_1")->text, "T1 - (F)");
  EXPECT_EQ(tree.find("Outil_1_Ligne")->text, "T1 M6");
}

TEST_F(SimulationTreeTest, LatestEventsHangUnderTheCurrentKey) {
  BuildSimulationTree(session.tree, session.run, session.setup, session.part, session.interp);
  Ajouter_Evenement(session, EventKind::Assignment, "Affectation L1=1", {}, "L1=1", false, 0, "");
  // Adds only the latest event, under the current key's event group.
  AddLatestEvent(session.tree, session.run, session.interp, session.setup.texts,
                 EventKind::Assignment);
  EXPECT_EQ(session.tree.find("Pt_Event_1")->parent, "Event_EVENEMENT");
  EXPECT_FALSE(session.tree.contains("Pt_Event_1_LPoint"));

  // Under a file node the groups are made when first needed.
  session.tree.add("", "Fichier_0", "prog.nc", 2);
  session.run.CleFichier = "Fichier_0";
  Ajouter_Evenement(session, EventKind::ProgramStop, "stop", {}, "M0", false, 0, "");
  AddLatestEvent(session.tree, session.run, session.interp, session.setup.texts,
                 EventKind::ProgramStop);
  EXPECT_EQ(session.tree.find("Event_Fichier_0")->parent, "Fichier_0");
  EXPECT_EQ(session.tree.find("Pt_Event_2")->parent, "Event_Fichier_0");
  session.interp.ToolChangeList.push_back({"T2 - (X)", 2, "T2 M6", 4});
  AddLatestEvent(session.tree, session.run, session.interp, session.setup.texts,
                 EventKind::ToolChange);
  // Tool-change nodes are numbered by their order in the run, not by tool number: T2 is Outil_1.
  EXPECT_EQ(session.tree.find("Outil_1")->parent, "Outil_Fichier_0");
  session.interp.machiningTime = 125;
  AddLatestEvent(session.tree, session.run, session.interp, session.setup.texts, EventKind::None);
  // 125 seconds shows as 2mn 5s.
  EXPECT_EQ(session.tree.find("TEMPS_DEPLACEMENT")->text, "Temps d'usinage : 2mn 5s");
}

// A loop on G79 refreshes the tree at every turn: the refresh must give what a rebuild gives,
// and rebuild when the lists did not only grow.
TEST_F(SimulationTreeTest, RefreshGivesTheRebuiltTree) {
  Ajouter_Evenement(session, EventKind::HolderCollision, "rapid", {1, 2, 3}, "G0 Z-1", false, 0,
                    "");
  session.interp.ToolChangeList.push_back({"T1 - (F)", 1, "T1 M6", 1});
  BuildSimulationTree(session.tree, session.run, session.setup, session.part, session.interp);
  // Dumps the refreshed tree, rebuilds from scratch and requires the two dumps to be equal.
  const auto expectRebuilt = [&](const char* what) {
    const std::string refreshed = dump(session.tree);
    BuildSimulationTree(session.tree, session.run, session.setup, session.part, session.interp);
    EXPECT_EQ(refreshed, dump(session.tree)) << what;
  };

  Ajouter_Evenement(session, EventKind::Jump, "Saut N10", {4, 5, 6}, "G79 N10", false, 0, "");
  Ajouter_Evenement(session, EventKind::ProgramStop, "stop", {}, "M0", true, 3, "N9 G77 N1 N2");
  session.interp.ToolChangeList.push_back({"T2 - (B)", 2, "T2 M6", 7});
  session.interp.machine.position = {7, 8, 9, 0, 0, 0};
  session.interp.machine.ProgramOrigin = {1, 1, 1};
  session.interp.machiningTime = 61;
  RefreshSimulationTree(session.tree, session.run, session.setup, session.part, session.interp);
  expectRebuilt("grown lists");

  // Dropping the first event means the list did not only grow, so the refresh must rebuild rather
  // than append.
  session.interp.EventList.erase(session.interp.EventList.begin());
  RefreshSimulationTree(session.tree, session.run, session.setup, session.part, session.interp);
  expectRebuilt("an event fewer");

  // A cleared tool-change list with one more event: one list shrank while the other grew.
  session.interp.ToolChangeList.clear();
  Ajouter_Evenement(session, EventKind::Assignment, "L1=2", {}, "L1=2", false, 0, "");
  RefreshSimulationTree(session.tree, session.run, session.setup, session.part, session.interp);
  expectRebuilt("tool changes cleared");
}

}  // namespace
}  // namespace tarvelo
