/*
 * Tests saving and opening project files. SaveProject writes a session's view, options, origin
 * boxes, part, program and stock into INI sections. OpenProject reads them into another session,
 * loading the situation file, the STL part and the program (into the editor and the simulation
 * tree) when those files exist. The fixture writes a situation with a 50 by 60 by 70 stock, a
 * two-line program and a one-facet STL into a temporary folder, and key reads single values back.
 * The tests also follow a program's origin change to the next save, check that missing files are
 * skipped, and check that saving keeps lines the project does not own.
 */
#include "app/project_file.hpp"

#include <gtest/gtest.h>

#include "app/program_analysis.hpp"
#include "app/session.hpp"
#include "app/simulation_tree.hpp"
#include "app/situation.hpp"
#include "config/ini_file.hpp"
#include "config/test_folder.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::TestFolder;

// A single ASCII facet. An opened project that names it shows facetCount 1.
constexpr const char* kStl =
    "solid cube\n"
    "facet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n"
    " endloop\nendfacet\nendsolid cube\n";

class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // crlf joins the lines with CRLF. PosZ_base=7 and Mapping_X=50 are the values the opening test
    // expects to win over the project's own.
    situation = folder.put("Base.dat",
                           crlf({"[VUE]", "PosZ_base=7", "[BRUT]", "Mapping_X=50", "Mapping_Y=60",
                                 "Mapping_Z=70", "Increment=0.5", "[LIB_OUTIL]", "Nb_Outil=1"}));
    program = folder.put("poche.nc", "G0 X1\r\nG1 X2\r\n");
    part = folder.put("piece.stl", kStl);
  }
  // Reads a saved value by section and key, straight from the file on disk.
  std::string key(const fs::path& file, const char* section, const char* name) {
    return ReadIniString(section, name, file);
  }

  TestFolder folder;
  fs::path situation;
  fs::path program;
  fs::path part;
};

// The origin boxes are the program's origin: an opened project shows it in the simulation
// tree, and an origin a program sets (G54, or code 55 of a run over a file) is what the next
// save holds.
TEST_F(ProjectTest, TheProgramOriginFollowsTheOriginBoxes) {
  RecordingUi ui;
  Session s(ui);
  // The fourth box is the ED box; only the first three give the program origin (4, 5, -6).
  s.display.AxeOrigine = {"4", "5", "-6", "0"};
  const fs::path project = folder / "origine.prj";
  ASSERT_TRUE(SaveProject(s, project));

  Session opened(ui);
  ASSERT_TRUE(OpenProject(opened, project, nullptr));
  EXPECT_EQ(opened.interp.machine.ProgramOrigin, (Point3{4, 5, -6}));
  BuildSimulationTree(opened.tree, opened.run, opened.setup, opened.part, opened.interp);
  EXPECT_EQ(opened.tree.find("OrigineProgramme")->text, "Origine programme X4 Y5 Z-6 ED0");

  std::string line = "G54 X10 Y-2.5";
  BlockRun run;
  // The block names only X and Y, so the boxes become 10 and -2.5 while Z keeps -6. The save then
  // writes these boxes.
  Executer_Bloc(opened, line, run);
  EXPECT_EQ(opened.display.AxeOrigine[0], "10");
  EXPECT_EQ(opened.display.AxeOrigine[1], "-2.5");
  EXPECT_EQ(opened.display.AxeOrigine[2], "-6");
  ASSERT_TRUE(SaveProject(opened, project));
  EXPECT_EQ(key(project, "Situation_Simu", "AxeOrigine1"), "10");
  EXPECT_EQ(key(project, "Situation_Simu", "AxeOrigine2"), "-2.5");
}

TEST_F(ProjectTest, SavedThenOpenedInAnotherSession) {
  RecordingUi ui;
  Session a(ui);
  a.setup.CheminSituation = situation;
  Charger_Situation(a, situation);
  // The seventh view value, -3, is PosZ. The save writes it as an empty value, and the open takes
  // 7 from the situation instead.
  a.display.view = {10, 20, 30, 0.5f, -1, -2, -3};
  a.run.options.VoirParcours = true;
  a.display.VoirOutil = true;
  a.run.options.VisuPendantSimu = false;
  a.run.options.ModeCalcul = false;
  a.display.Repere = true;
  a.stock.IncrementCourant = 0.25;
  // "abc" is kept as text in the save. The ED box "9" is written empty and comes back empty.
  a.display.AxeOrigine = {"1.5", "-2", "abc", "9"};
  a.part.StlPath = part;
  a.part.mesh.red = 0.25;
  a.part.mesh.green = 0.5;
  a.part.mesh.blue = 1;
  a.run.FichierIso = program.string();
  a.stock.setup.lengthX = 11;
  const fs::path project = folder / "essai.prj";
  ASSERT_TRUE(SaveProject(a, project));
  // True options are written as -1 and false ones as 0.
  EXPECT_EQ(key(project, "Situation_Simu", "TracerParcours"), "-1");
  EXPECT_EQ(key(project, "Situation_Simu", "MiseAjourAffichage"), "0");
  EXPECT_EQ(key(project, "Situation_Simu", "Zoom"), "0.5");
  EXPECT_EQ(key(project, "Situation_Simu", "AxeOrigine3"), "abc");
  EXPECT_EQ(key(project, "Situation_Simu", "AxeOrigine4"), "");
  EXPECT_EQ(key(project, "BRUT", "X_LG"), "11");
  EXPECT_EQ(key(project, "Situation_Simu", "PosZ"), "");

  RecordingUi ui2;
  Session b(ui2);
  // Session b starts with the opposite Repere and ModeCalcul, so the checks below show the open
  // overwrote them.
  b.display.Repere = false;
  b.run.options.ModeCalcul = true;
  MemoryEditor editor;
  ASSERT_TRUE(OpenProject(b, project, &editor));
  EXPECT_EQ(b.setup.CheminSituation, situation);
  EXPECT_TRUE(b.run.SituationChargee);
  EXPECT_TRUE(b.run.options.VoirParcours);
  EXPECT_TRUE(b.display.VoirOutil);
  EXPECT_FALSE(b.run.options.VisuPendantSimu);
  EXPECT_FALSE(b.run.options.ModeCalcul);
  EXPECT_TRUE(b.display.Repere);
  EXPECT_EQ(b.stock.IncrementCourant, 0.25);
  // The project's view wins over the situation's, except PosZ which it does not hold.
  EXPECT_EQ(b.display.view, (ViewValues{10, 20, 30, 0.5f, -1, -2, 7}));
  // Written by this program: the ED box comes back empty.
  EXPECT_EQ(b.display.AxeOrigine, (std::array<std::string, 4>{"1.5", "-2", "abc", ""}));
  // "abc" reads as 0, so the Z of the program origin and of the part's position is 0.
  EXPECT_EQ(ui2.programOrigins.back(), (Point3{1.5, -2, 0}));
  EXPECT_EQ(b.part.mesh.position, (Point3{1.5, -2, 0}));
  EXPECT_EQ(b.part.StlPath, part);
  EXPECT_EQ(b.part.mesh.facetCount(), 1);
  EXPECT_EQ(b.part.mesh.red, 0.25);
  EXPECT_EQ(b.part.mesh.blue, 1);
  // The situation exists: its stock size replaces the project's.
  EXPECT_EQ(b.stock.setup.lengthX, 50);
  EXPECT_EQ(b.run.FichierIso, program.string());
  EXPECT_EQ(editor.text(), "G0 X1\r\nG1 X2\r\n");
  // The opened program gets a tree node keyed by CleFichier under FICHIER, with event and tool
  // children keyed from the same CleFichier.
  const TreeNode* node = b.tree.find(b.run.CleFichier);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parent, "FICHIER");
  EXPECT_EQ(node->text, program.string());
  EXPECT_EQ(node->image, 2);
  EXPECT_EQ(b.tree.find("Event_" + b.run.CleFichier)->image, 7);  // as a program opened alone
  EXPECT_EQ(b.tree.find("Outil_" + b.run.CleFichier)->text, "Outil(s)");
  EXPECT_EQ(ui2.status, "Fin de réinitialisation mapping");
}

TEST_F(ProjectTest, MissingFilesSkipTheirStepsAndTwoOpeningsAddTwoNodes) {
  // This project names an absent situation, a zero increment, a non-numeric TracerParcours and an
  // empty part path, and gives its own stock sizes.
  const fs::path project = folder.put(
      "p.prj",
      crlf({"[Situation]", "Fichier_Situation=" + (folder / "absent.dat").string(),
            "[Situation_Simu]", "Increment=0", "TracerParcours=oui", "Axe=2", "[Piece]",
            "Fichier_Piece=", "Couleur_Piece_Rouge=1", "[Iso]", "Fichier_Iso=" + program.string(),
            "[BRUT]", "X_LG=30", "Y_LG=40", "Z_LG=50"}));
  RecordingUi ui;
  Session s(ui);
  s.part.mesh.red = 0.5;
  ASSERT_TRUE(OpenProject(s, project));
  EXPECT_FALSE(s.run.SituationChargee);
  EXPECT_EQ(s.stock.setup.lengthX, 30);
  EXPECT_EQ(s.stock.setup.heightZ, 50);
  // "oui" does not read as true, so VoirParcours is false.
  EXPECT_FALSE(s.run.options.VoirParcours);
  EXPECT_TRUE(s.display.Repere);
  // A saved increment of 0 opens as 1.
  EXPECT_EQ(s.stock.IncrementCourant, 1);
  EXPECT_EQ(s.part.mesh.red, 0.5);  // no part: the colour stays
  const std::string first = s.run.CleFichier;
  ASSERT_TRUE(OpenProject(s, project));
  EXPECT_NE(s.run.CleFichier, first);
  EXPECT_TRUE(s.tree.contains(first));
  // After the first eight characters the key is a number, and it grows with each opening. The
  // earlier node is kept rather than replaced.
  EXPECT_GT(std::stoi(s.run.CleFichier.substr(8)), std::stoi(first.substr(8)));

  // A missing program file adds no node.
  WriteIniString("Iso", "Fichier_Iso", (folder / "absent.nc").string(), project);
  const size_t nodes = s.tree.size();
  ASSERT_TRUE(OpenProject(s, project));
  EXPECT_EQ(s.tree.size(), nodes);

  // An unreadable project returns false and names the file in the status.
  EXPECT_FALSE(OpenProject(s, folder / "absent.prj"));
  EXPECT_EQ(ui.status, "Projet illisible : " + (folder / "absent.prj").string());
}

TEST_F(ProjectTest, SavingKeepsWhatTheProjectDoesNotOwn) {
  const fs::path project = folder.put(
      "p.prj", crlf({"; mon projet", "[Situation_Simu]", "PosZ=5", "Xm=1", "[Autre]", "k=v"}));
  RecordingUi ui;
  Session s(ui);
  ASSERT_TRUE(SaveProject(s, project));
  const std::string text = TestFolder::bytes(project);
  // The comment line and PosZ=5 stay in place. Xm is rewritten with the session's value, 30, and
  // the [Autre] section survives.
  EXPECT_EQ(text.rfind("; mon projet\r\n[Situation_Simu]\r\nPosZ=5\r\nXm=30\r\n", 0), 0u) << text;
  EXPECT_EQ(key(project, "Autre", "k"), "v");

  // The folder itself is a directory, so the save fails with a status that starts with this text.
  EXPECT_FALSE(SaveProject(s, folder.path()));
  EXPECT_EQ(ui.status.rfind("Impossible d'enregistrer le projet", 0), 0u);
}

}  // namespace
}  // namespace tarvelo
