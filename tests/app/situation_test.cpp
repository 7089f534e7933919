/*
 * Tests that Charger_Situation loads a situation file into a Session, and what happens around it:
 * a missing file, a reload, malformed files, program directives that name and fill a tool library,
 * and the bundled example followed by a full run. Each test writes its files into a TestFolder. A
 * RecordingUi keeps every status text, so tests can check the whole history as well as the last
 * message. A load is judged by run.SituationChargee, the magazine tables and the set-up tree.
 */
#include "app/situation.hpp"

#include <gtest/gtest.h>

#include "app/run_loop.hpp"
#include "app/session.hpp"
#include "app/simple_run.hpp"
#include "app/simulation_tree.hpp"
#include "config/ini_file.hpp"
#include "config/test_folder.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::TestFolder;

class SituationTest : public ::testing::Test {
 protected:
  TestFolder folder;
  RecordingUi ui;
  // Declared after ui because Session is built on it; members are constructed in declaration
  // order, so moving this line up would hand Session an object not yet built.
  Session session{ui};
};

TEST_F(SituationTest, MissingFileOnlyShowsItsPath) {
  const fs::path missing = folder / "Base.dat";
  // Four entries are put in the table first, so the test can show that a failed load leaves it
  // untouched.
  session.magazine.tools.assign(4, ToolRecord{});
  Charger_Situation(session, missing);
  EXPECT_EQ(ui.statusHistory,
            (std::vector<std::string>{"ATTENTION FICHIER INEXISTANT !!!", missing.string()}));
  EXPECT_FALSE(session.run.SituationChargee);
  EXPECT_EQ(session.magazine.tools.size(), 4u);
  // The load only reads the file; it must not create it.
  EXPECT_FALSE(fs::exists(missing));

  // A run then refuses to start.
  MemoryEditor editor("G0 X1\r\n");
  // The program is opened through the normal path, so the run is refused only because no situation
  // is loaded.
  noteOpenedProgram(session.run, session.tree, folder / "a.nc");
  EXPECT_FALSE(runEditorCommand(session, editor));
  EXPECT_EQ(ui.status, "Vous devez charger le Situation !!!!!");
}

// Nb_Outil=3 gives a table of four entries; the assertions use slots 1 to 3, so entry 0 is not a
// tool read from the file.
TEST_F(SituationTest, EachLoadReplacesTheTablesAndUnmountsTheTool) {
  const fs::path file =
      folder.put("Base.dat", crlf({"[LIB_OUTIL]", "Nb_Outil=3", "[Outil2]", "Type=2", "Diametre=10",
                                   "[Porte_Outil2]", "NB_Point=2", "P1=0,0", "P2=10,0"}));
  Charger_Situation(session, file);
  ASSERT_TRUE(session.run.SituationChargee);
  session.magazine.currentTool = 2;
  session.magazine.tools[1].Type = kToolBall;  // as the tool window would
  session.interp.etatSimple.X = 5;
  session.display.PathPoints.resize(3);

  // Lowering the count to 2 makes the second load build three entries. Slot 2 is still read from
  // [Outil2] (Diametre 10). Slot 1's hand-set type goes back to empty, the mounted tool drops to
  // 0, the interpreter X returns to 0 and the path keeps a single point.
  WriteIniString("LIB_OUTIL", "Nb_Outil", "2", file);
  Charger_Situation(session, file);
  EXPECT_EQ(session.magazine.currentTool, 0);
  EXPECT_EQ(session.magazine.tools.size(), 3u);
  EXPECT_EQ(session.magazine.tools[1].Type, kToolEmpty);
  EXPECT_EQ(session.magazine.tools[2].Diametre, 10);
  EXPECT_EQ(session.magazine.holders[2].points.size(), 2u);
  EXPECT_EQ(session.interp.etatSimple.X, 0);
  EXPECT_EQ(session.display.PathPoints.size(), 1u);
  // The status panel is left empty by a good load.
  EXPECT_EQ(ui.status, "");
}

TEST_F(SituationTest, BadFilesLoadWithDefaultsOrNotAtAll) {
  // A buffer of non-text bytes with embedded NULs ahead of an INI-like section. Its size minus one
  // drops only the literal's final NUL; building the string from the pointer alone would stop at
  // the first embedded NUL.
  static constexpr char kBinary[] =
      "\x7F"
      "ELF\x02\x01\x01\0\0\0[BRUT]\nIncrement=1\n";
  struct Case {
    const char* name;
    std::string bytes;
    // The expected value of run.SituationChargee after the load.
    bool loads;
  } cases[] = {
      {"empty", "", true},
      {"long value",
       crlf({"[LIB_OUTIL]", "Nb_Outil=1", "[Outil1]", "Type=2", "Nom=" + std::string(300, 'x')}),
       true},
      {"repeated section", crlf({"[LIB_OUTIL]", "Nb_Outil=1", "[LIB_OUTIL]", "Nb_Outil=9"}), true},
      {"binary", std::string(kBinary, sizeof kBinary - 1), false},
  };
  for (const auto& c : cases) {
    // A new Ui and Session for each case, so no table or status history carries over from one case
    // to the next.
    RecordingUi caseUi;
    Session s(caseUi);
    const fs::path file = folder.put(std::string(c.name) + ".dat", c.bytes);
    Charger_Situation(s, file);
    EXPECT_EQ(s.run.SituationChargee, c.loads) << c.name;
    // A refused file must stay byte for byte as written, and its path must be the last status
    // text.
    if (!c.loads) {
      EXPECT_EQ(TestFolder::bytes(file), c.bytes) << c.name;
      EXPECT_EQ(caseUi.statusHistory.back(), file.string()) << c.name;
    }
  }
  RecordingUi longUi;
  Session s(longUi);
  // A fresh session reloads the 300-character name: the table and the tree keep 254 characters,
  // while the file on disk still holds all 300.
  Charger_Situation(s, folder / "long value.dat");
  EXPECT_EQ(s.magazine.tools[1].Nom, std::string(254, 'x'));
  EXPECT_EQ(s.tree.find("Outil_1")->text, std::string(254, 'x'));
  EXPECT_NE(TestFolder::bytes(folder / "long value.dat").find(std::string(300, 'x')),
            std::string::npos);

  // Two entries means Nb_Outil=1 was used, so the first copy of a repeated section wins over the
  // later Nb_Outil=9.
  Charger_Situation(s, folder / "repeated section.dat");
  EXPECT_EQ(s.magazine.tools.size(), 2u);
}

TEST_F(SituationTest, ProgramDirectivesDefineTheLibraryTheRunThenUses) {
  session.setup.applicationFolder = folder.path();
  // Set by hand so the run is not refused for lacking a load.
  session.run.SituationChargee = true;
  MemoryEditor editor(
      "(TOOL_LIB FRAISES 3)\r\n"
      "(TOOL_DEF|2|2|10|0|60|25|10|255|FP10|0)\r\n"
      "T2 M6\r\n");
  // Passed by reference to both runs.
  int32_t position = 0;
  // Defined but not yet loaded: slot 2 is still empty.
  EXPECT_FALSE(Simuler_Programme(session, editor, position, false));
  EXPECT_EQ(session.setup.CheminSituation, folder / "FRAISES.dat");
  EXPECT_EQ(session.magazine.tools.size(), 4u);
  EXPECT_EQ(ui.status, "Arret simulation sur erreur chargement outil");

  // After INIT_LIB the definition is in slot 2. The tool change succeeds, the cut colour comes
  // from the TOOL_DEF line, and so does the tree text FP10.
  editor.setText("(INIT_LIB)\r\nT2 M6\r\n");
  EXPECT_TRUE(Simuler_Programme(session, editor, position, false));
  EXPECT_EQ(session.magazine.currentTool, 2);
  EXPECT_EQ(session.magazine.cutColour, 255u);
  EXPECT_EQ(session.tree.find("Outil_2")->text, "FP10");
}

TEST_F(SituationTest, BundledExampleMountsItsThreeTools) {
  const fs::path source = fs::path(TARVELO_SOURCE_DIR) / "examples";
  const fs::path base = folder / "Base.dat";
  // A copy is loaded so the test can check the load leaves the file as it was.
  fs::copy_file(source / "Base.dat", base);
  session.setup.CheminSituation = base;
  Charger_Situation(session, base);
  ASSERT_TRUE(session.run.SituationChargee);
  EXPECT_EQ(TestFolder::bytes(base), TestFolder::bytes(source / "Base.dat"));
  // Six entries: five tools plus entry 0.
  ASSERT_EQ(session.magazine.tools.size(), 6u);
  EXPECT_EQ(session.tree.find("Outil_5")->text, "Foret 8");
  EXPECT_EQ(session.setup.config.background, (Rgb{0, 0, 0.2}));

  MemoryEditor editor;
  noteOpenedProgram(session.run, session.tree, source / "pocket.nc");
  // The bundled pocket program changes tools three times. It gets a node keyed by the file's key
  // under FICHIER, and three children under "Outil_" plus that key.
  EXPECT_TRUE(runFileCommand(session, editor));
  EXPECT_EQ(session.run.counters.toolChanges, 3);
  EXPECT_EQ(session.tree.children("Outil_" + session.run.CleFichier).size(), 3u);
  EXPECT_EQ(session.tree.find(session.run.CleFichier)->parent, "FICHIER");
  // No status text of the run may report a stop.
  for (const auto& text : ui.statusHistory)
    EXPECT_EQ(text.find("Arret simulation"), std::string::npos) << text;
}

}  // namespace
}  // namespace tarvelo
