#include "app/full_run.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "app/simulation_tree.hpp"
#include "base/atomic_file.hpp"
#include "base/encoding.hpp"
#include "config/test_folder.hpp"
#include "config/user_settings.hpp"
#include "ports/memory_ports.hpp"
#include "shared_data.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

class FullRunTest : public ::testing::Test {
 protected:
  FullRunTest() {
    session.run.SituationChargee = true;
    session.run.moveTrace = &moves;
    // These runs start with the tool known to stand at zero.
    session.interp.machine.positionKnown = true;
    ui.onYield = [&](int) { session.interp.machine.release = true; };
  }
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tarvelo_full_run_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The program both on disk (FichierIso) and in the editor.
  void load(const std::string& text) {
    const fs::path p = dir / "prog.nc";
    std::ofstream(p, std::ios::binary) << text;
    session.run.FichierIso = p.string();
    editor.setText(text);
  }
  int32_t lineStart(int line) const {
    const std::string text = editor.text();
    size_t at = 0;
    for (int i = 1; i < line; ++i)
      at = text.find('\n', at) + 1;
    return static_cast<int32_t>(at);
  }
  std::vector<double> xs() const {
    std::vector<double> out;
    for (const auto& m : moves)
      out.push_back(m.end.x);
    return out;
  }

  fs::path dir;
  RecordingUi ui;
  Session session{ui};
  MemoryEditor editor;
  std::vector<MoveRecord> moves;
};

TEST_F(FullRunTest, NextLineRunsTheCaretLineAndMovesOn) {
  load("G1 X1\r\nL2=5\r\nG1 X3\r\n");
  BuildSimulationTree(session.tree, session.run, session.setup, session.part, session.interp);
  EXPECT_TRUE(Simuler_Ligne_Suivante(session, editor));
  EXPECT_EQ(xs(), (std::vector<double>{1}));
  EXPECT_EQ(editor.selectionStart(), 7);
  EXPECT_TRUE(Simuler_Ligne_Suivante(session, editor));
  EXPECT_EQ(session.interp.variables.l[2], 5);
  // The assignment's event hangs under the events of the current key.
  EXPECT_TRUE(session.tree.contains("Pt_Event_1"));
  EXPECT_EQ(session.tree.find("Pt_Event_1")->parent, "Event_EVENEMENT");
  EXPECT_FALSE(session.tree.contains("Pt_Event_1_LPoint"));  // kind 4 shows no position
  EXPECT_EQ(editor.selectionStart(), 13);

  session.run.SituationChargee = false;
  EXPECT_TRUE(Simuler_Ligne_Suivante(session, editor));
  EXPECT_EQ(ui.status, "Vous devez charger la situation avant de simuler");
  EXPECT_EQ(moves.size(), 1u);
}

TEST_F(FullRunTest, ContinueRunsToTheEndOnce) {
  load("G1 X1\nG1 X2\nG1 X3");  // no line break after the last line
  int32_t position = -1;
  EXPECT_TRUE(Continuer_Programme(session, editor, false, position));
  EXPECT_EQ(xs(), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(position, 12);
  EXPECT_EQ(moves[2].lineNumber, 3);
  EXPECT_EQ(moves[2].linePosition, 12);
}

TEST_F(FullRunTest, ProgramEndStopsTheRun) {
  load("G1 X1\nM30\nG1 X2\n");
  int32_t position = 0;
  EXPECT_TRUE(Continuer_Programme(session, editor, false, position));
  EXPECT_EQ(xs(), (std::vector<double>{1}));
}

TEST_F(FullRunTest, BulletedLinesStopArmedRuns) {
  load("G1 X1\nG1 X2\nG1 X3\nG1 X4\n");
  editor.setSelection(lineStart(3), 1);
  editor.setSelectionBullet(true);
  editor.setSelection(0, 0);
  int32_t position = 0;
  EXPECT_FALSE(Continuer_Programme(session, editor, false, position));
  EXPECT_EQ(xs(), (std::vector<double>{1, 2}));
  EXPECT_EQ(ui.status, "Arrêt sur point d'arrêt");
  // Started on the bulleted line, the run passes it.
  editor.setSelection(lineStart(3), 0);
  EXPECT_TRUE(Continuer_Programme(session, editor, false, position));
  EXPECT_EQ(xs(), (std::vector<double>{1, 2, 3, 4}));
  // Armed from the start, it stops at once.
  moves.clear();
  editor.setSelection(lineStart(3), 0);
  EXPECT_FALSE(Continuer_Programme(session, editor, true, position));
  EXPECT_TRUE(moves.empty());
}

TEST_F(FullRunTest, StopOnErrorFollowsTheToggle) {
  load("G2 X10 I5 J0\nG1 X20\n");
  // One chord meets the holder: the arc gives an event.
  ui.onYield = [&](int n) {
    if (n == 3) ++session.run.collisions.holder;
  };
  int32_t position = 0;
  EXPECT_TRUE(Continuer_Programme(session, editor, false, position));
  ASSERT_EQ(session.interp.EventList.size(), 1u);
  EXPECT_EQ(session.interp.EventList[0].programPosition, 0);
  EXPECT_EQ(session.interp.machine.position.x, 20);

  session.run.options.ArretSurErreur = true;
  session.interp.machine.position = {};
  ui.yields = 0;
  editor.setSelection(0, 0);
  EXPECT_FALSE(Continuer_Programme(session, editor, false, position));
  EXPECT_EQ(session.interp.machine.position.x, 10);
}

TEST_F(FullRunTest, StopRequestEndsTheRun) {
  load("G1 X1\nG1 X2\nG1 X3\n");
  ui.onYield = [&](int n) {
    if (n == 2) session.run.StopDemande = true;
  };
  int32_t position = 0;
  EXPECT_FALSE(Continuer_Programme(session, editor, false, position));
  EXPECT_EQ(xs(), (std::vector<double>{1, 2}));
  EXPECT_EQ(ui.status, "Simulation arrêtée à la demande");
}

TEST_F(FullRunTest, CaretAtTheEndStartsAgainWithClearedColours) {
  load("G1 X1\nG1 X2\n");
  editor.setSelection(0, 5);
  editor.setSelectionColor(255);
  editor.setSelectionBold(true);
  editor.setSelection(editor.length(), 0);
  int32_t position = 0;
  EXPECT_TRUE(Continuer_Programme(session, editor, false, position));
  // Started again, the run does not know where the tool is: its first move only records it.
  EXPECT_EQ(xs(), (std::vector<double>{2}));
  EXPECT_EQ(editor.formatAt(0).colour, 0u);
  EXPECT_FALSE(editor.formatAt(0).bold);
  EXPECT_EQ(session.display.PathPoints.size(), 2u);
}

TEST_F(FullRunTest, JumpInTheMainProgramGoesToTheTargetLine) {
  load("N10 L1=L1+1\nN20 G91 G1 X1\nN30 G79 [L1<3] N10\nN40 G1 Y5\nN50 G79 N99\n");
  ASSERT_TRUE(runFullProgram(session, editor));
  // The analysis already counted once (L1 = 1): the run counts to 3 and jumps once. Its first
  // move (to X1) only records where the tool is.
  EXPECT_EQ(xs(), (std::vector<double>{2, 2}));
  EXPECT_EQ(moves[1].end.y, 5);
  EXPECT_EQ(session.interp.variables.l[1], 3);
  EXPECT_EQ(session.tree.children("Event_EVENEMENT").size(), session.interp.EventList.size());
}

// A program saved in Windows-1252 reads as the editor shows it: a jump finds its target line
// whatever its accents, and the lists keep the same text.
TEST_F(FullRunTest, AWindows1252ProgramJumpsToAnAccentedLine) {
  const std::string bytes =
      "N10 G1 X1\nN20 G79 N40\nN30 G1 X5\nN40 G1 X2 (\xC9"
      "BAUCHE)\nN50 M30\n";
  load(bytes);
  editor.setText(decodeFileText(bytes).utf8);
  ASSERT_TRUE(runFullProgram(session, editor));
  EXPECT_EQ(xs(), (std::vector<double>{2}));  // N30 is jumped over; N10 only places the tool
  EXPECT_EQ(session.run.collisions.events.size(), 0u);
  ASSERT_EQ(session.interp.EventList.size(), 1u);
  EXPECT_EQ(session.interp.EventList[0].kind, EventKind::Jump);
}

// A jump with a comment goes where its N word says, not where the comment points.
TEST_F(FullRunTest, AJumpReadsItsTargetWithoutItsComment) {
  load("N10 L1=L1+1\nN20 G1 X1\nN30 G79 [(L1+1)<4] N10 (RETOUR N50)\nN40 G1 X2\nN50 G1 X3\n");
  ASSERT_TRUE(runFullProgram(session, editor));
  // The analysis counted once: the run jumps back once, then goes on to the end.
  EXPECT_EQ(xs(), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(session.interp.variables.l[1], 3);
}

// The caret at the end of a program with accented letters restarts the run: the caret and the
// file's length are both counted in characters.
TEST_F(FullRunTest, CaretAtTheEndOfAnAccentedProgramStartsAgain) {
  load(
      "G1 X1 (\xC3\xA9"
      "bauche)\nG1 X2\nG1 X3\n");
  editor.setText(decodeFileText("G1 X1 (\xC3\xA9"
                                "bauche)\nG1 X2\nG1 X3\n")
                     .utf8);
  editor.setSelection(editor.length(), 0);
  int32_t position = 0;
  EXPECT_TRUE(Continuer_Programme(session, editor, false, position));
  EXPECT_EQ(xs(), (std::vector<double>{2, 3}));
}

TEST_F(FullRunTest, ContinueCommandStartsAfterTheCaretLine) {
  load("G1 X1\nG1 X2\nG1 X3\n");
  editor.setSelection(2, 0);
  EXPECT_TRUE(continueCommand(session, editor));
  EXPECT_EQ(xs(), (std::vector<double>{2, 3}));
  EXPECT_TRUE(session.tree.contains("EVENEMENT"));

  session.run.FichierIso.clear();
  EXPECT_FALSE(continueCommand(session, editor));
  EXPECT_EQ(ui.status, "Vous devez ouvrir un fichier Iso pour le simuler !!!!!");
  session.run.SituationChargee = false;
  EXPECT_FALSE(continueCommand(session, editor));
  EXPECT_EQ(ui.status, "Vous devez charger un fichier !!!!!");
}

// The language chosen in the settings reaches the statuses and the events of the full
// interpreter, its G79 condition, and the captions of the simulation tree.
TEST(FullRunLanguage, StatusesEventsAndTreeFollowTheChosenLanguage) {
  struct Case {
    const char* language;
    const char* condition;
    const char* stop;
    const char* assignment;
    const char* events;
    const char* tools;
  } cases[] = {
      {"Français", "Condition : 2<3", "Simulation arrêtée à la demande", "Affectation L1=2",
       "Evénements de simulation", "Machine : 0 outil(s)"},
      {"English US", "Condition: 2<3", "Simulation stopped on request", "Assignment L1=2",
       "Simulation events", "Machine: 0 tool(s)"},
  };
  const testing::TestFolder folder;
  const std::string program = "L1=2\nN10 G79 [L1<3] N20\nN20 G1 X1\nG1 X2\nG1 X3\n";
  const fs::path path = folder.put("prog.nc", program);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    RecordingUi ui;
    Session session(ui);
    ASSERT_TRUE(SelectLanguage(session.setup, ui, c.language));
    session.run.SituationChargee = true;
    session.run.FichierIso = path.string();
    std::vector<MoveRecord> moves;
    session.run.moveTrace = &moves;
    // The first move only places the tool: the stop comes after the one cut move.
    ui.onYield = [&](int) {
      if (!moves.empty()) session.run.StopDemande = true;
    };
    MemoryEditor editor(program);
    EXPECT_FALSE(runFullProgram(session, editor));
    EXPECT_THAT(ui.statusHistory, ::testing::Contains(c.condition));
    EXPECT_EQ(ui.status, c.stop);
    ASSERT_TRUE(session.tree.contains("Pt_Event_1"));
    EXPECT_EQ(session.tree.find("Pt_Event_1")->text, c.assignment);
    EXPECT_EQ(session.tree.find("EVENEMENT")->text, c.events);
    EXPECT_EQ(session.tree.find("LISTE_OUTIL")->text, c.tools);
  }
}

// Programs written by others, read in place: they must run to their end without a fault.
TEST(FullRunRealWorld, ProgramsRunToTheirEnd) {
  const fs::path folder = tarvelo::testdata::sharedPath("real-world/gcode");
  TARVELO_NEED_SHARED(folder);
  // Where some programs end: tort.ngc returns to X0 Y0 Z20 (its "m2" is lower case, no
  // word); LHchips4.ngc ends on an arc, then rises to Z60 in a block with an M word.
  const std::pair<const char*, Point3> kEnds[] = {{"tort.ngc", {0, 0, 20}},
                                                  {"LHchips4.ngc", {1.669, -1.344, 60}}};
  int ran = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    SCOPED_TRACE(entry.path().filename().string());
    RecordingUi ui;
    Session session(ui);
    session.run.SituationChargee = true;
    session.run.FichierIso = entry.path().string();
    ui.onYield = [&](int) { session.interp.machine.release = true; };
    MemoryEditor editor(decodeFileText(readFileBytes(entry.path()).value_or("")).utf8);
    runFullProgram(session, editor);
    const Axes6& p = session.interp.machine.position;
    for (double v : {p.x, p.y, p.z, p.a, p.b, p.c})
      EXPECT_TRUE(std::isfinite(v));
    const std::string name = entry.path().filename().string();
    for (const auto& [file, end] : kEnds) {
      if (name == file) {
        EXPECT_EQ(p.xyz(), end);
      }
    }
    ++ran;
  }
  EXPECT_GT(ran, 0);
}

}  // namespace
}  // namespace tarvelo
