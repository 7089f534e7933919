#include "iso/sub_programs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/program_analysis.hpp"
#include "app/session.hpp"
#include "iso/block_reader.hpp"
#include "iso/full_interpreter.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

TEST(LireG77, RangesAndFiles) {
  struct Case {
    const char* block;
    int32_t H, first, last, S;
  } cases[] = {
      {"N100 G77 N10 N30 S2", 0, 10, 30, 2},
      {"G77 N10 N30", 0, 10, 30, 1},
      {"G77 N10", 0, 10, 10, 1},
      {"G77 H5", 5, 0, 0, 1},
      {"N1 G77 H12 ", 12, 0, 0, 1},
      {"G77 H..", 0, 0, 0, 1},
      {"G77 H/etc/passwd", 0, 0, 0, 1},
      {"G77 H-3", -3, 0, 0, 1},
  };
  for (const auto& c : cases) {
    const G77Call call = Lire_G77(Normaliser_Bloc(c.block));
    EXPECT_EQ(call.H, c.H) << c.block;
    EXPECT_EQ(call.firstN, c.first) << c.block;
    EXPECT_EQ(call.lastN, c.last) << c.block;
    EXPECT_EQ(call.S, c.S) << c.block;
  }
}

TEST(LireG79, TargetsAndConditions) {
  RecordingUi ui;
  Vars vars;
  vars.Add("L1", 1);
  struct Case {
    const char* block;
    bool result;
    int32_t target;
    size_t boxes;
  } cases[] = {
      {"N50 G79 [L1>0] N10", true, 10, 0},
      {"N50 G79 [L1>1] N10", false, 10, 0},
      {"G79 N30", true, 30, 0},
      // Without brackets the condition starts after the first "9", here the one of N19.
      {"N19 G79 L1>0 N10", false, 10, 1},
      {"N20 G79 L1>0 N10", true, 10, 0},
      {"G79 [L1=1] N7 ", true, 7, 0},
  };
  for (const auto& c : cases) {
    ui.boxes.clear();
    const G79Jump jump = Lire_G79(Normaliser_Bloc(c.block), vars, ui);
    EXPECT_EQ(jump.result, c.result) << c.block;
    EXPECT_EQ(jump.target, c.target) << c.block;
    EXPECT_EQ(ui.boxes.size(), c.boxes) << c.block;
  }
}

TEST(BlockTable, SparseWithTheDropAboveRule) {
  BlockTable table;
  table.store(99999999, "N99999999 G1 X1");
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at(99999999), "N99999999 G1 X1");
  table.store(100, "N100 X1");
  table.store(50, "N50 X2");  // decreasing numbers: only entries up to 50 remain
  EXPECT_EQ(table.at(100), "");
  EXPECT_EQ(table.at(99999999), "");
  EXPECT_EQ(table.at(50), "N50 X2");
  table.store(-4, "N-4");
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at(-4), "");
  EXPECT_EQ(table.at(int64_t{1} << 40), "");
  table.store(60, "N60");
  EXPECT_EQ(table.nextFrom(0), 50);
  EXPECT_EQ(table.nextFrom(51), 60);
  EXPECT_EQ(table.nextFrom(61), -1);
}

class AnalyserFichierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tarvelo_analysis_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    session.magazine.tools.resize(3);
    session.magazine.tools[2].Type = kToolBall;
    session.magazine.tools[2].Nom = "BOULE 4";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path write(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  fs::path dir;
  RecordingUi ui;
  Session session{ui};
};

TEST_F(AnalyserFichierTest, CollectsBlocksToolsAndExtent) {
  const fs::path p = write("p.nc",
                           "%\r\nN10 T2\r\nN20 G0 X-5 Y3 (START)\r\nN99999999 Z-7\r\n"
                           "G1 X40\r\nN30 T2 M6\r\nL3=4\r\n");
  session.interp.EventList.push_back({});
  ASSERT_TRUE(Analyser_Fichier(session, p, true));
  const BlockTable& table = session.interp.subPrograms.TableBlocsN;
  EXPECT_EQ(table.at(10), "N10 T2");
  EXPECT_EQ(table.at(20), "N20 G0 X-5 Y3 (START)");
  // N30 came after N99999999 and dropped it.
  EXPECT_EQ(table.at(99999999), "");
  EXPECT_EQ(table.at(30), "N30 T2 M6");
  ASSERT_EQ(session.interp.ToolChangeList.size(), 1u);  // T2 M6 is no entry of the analysis
  EXPECT_EQ(session.interp.ToolChangeList[0].text, "T2 - (BOULE 4)");
  EXPECT_EQ(session.interp.ToolChangeList[0].blockText, "N10 T2");
  EXPECT_EQ(session.interp.ToolChangeList[0].lineNumber, 2);
  EXPECT_EQ(session.interp.programExtent.min, (Point3{-5, 0, -7}));
  EXPECT_EQ(session.interp.programExtent.max, (Point3{40, 3, 0}));
  EXPECT_EQ(session.interp.variables.l[3], 4);  // assignments take effect
  EXPECT_EQ(session.interp.EventList.size(), 1u);
  EXPECT_TRUE(session.tree.contains("EVENEMENT"));

  ASSERT_TRUE(Analyser_Fichier(session, p, false));
  EXPECT_TRUE(session.interp.EventList.empty());
  EXPECT_TRUE(session.interp.ToolChangeList.empty());
  EXPECT_FALSE(Analyser_Fichier(session, dir / "missing.nc", true));
  EXPECT_FALSE(Analyser_Fichier(session, "", true));
}

TEST_F(AnalyserFichierTest, StopRequestEndsTheReading) {
  std::string text;
  for (int n = 1; n <= 100; ++n)
    text += "N" + std::to_string(n) + " G1 X" + std::to_string(n) + "\n";
  const fs::path p = write("long.nc", text);
  ui.onYield = [&](int count) {
    if (count == 10) session.run.StopDemande = true;
  };
  ASSERT_TRUE(Analyser_Fichier(session, p, true));
  EXPECT_EQ(session.interp.subPrograms.TableBlocsN.size(), 10u);
  EXPECT_EQ(ui.status, "Simulation arrêtée à la demande");
}

// G77 ranges run through the block executor after an analysis.
class G77Test : public AnalyserFichierTest {
 protected:
  void analyse(const std::string& text) {
    program = write("prog.nc", text);
    session.run.FichierIso = program.string();
    ASSERT_TRUE(Analyser_Fichier(session, program, true));
    session.run.moveTrace = &moves;
    // These runs start with the tool known to stand at zero.
    session.interp.machine.positionKnown = true;
  }
  BlockRun execute(std::string line) {
    BlockRun r;
    r.lineNumber = 1;
    Executer_Bloc(session, line, r);
    return r;
  }
  fs::path program;
  std::vector<MoveRecord> moves;
};

TEST_F(G77Test, RangeRunsSTimesAndSkipsMissingNumbers) {
  analyse("N10 G91 G1 X1\nN30 G91 G1 Y1\nN40 G1 X100\n");
  execute("N100 G77 N10 N30 S2");
  ASSERT_EQ(moves.size(), 4u);
  EXPECT_EQ(session.interp.machine.position.x, 2);
  EXPECT_EQ(session.interp.machine.position.y, 2);
  EXPECT_EQ(session.interp.subPrograms.window.text,
            "\r\nN10 G91 G1 X1\r\nN30 G91 G1 Y1\r\nN10 G91 G1 X1\r\nN30 G91 G1 Y1");
  EXPECT_EQ(session.interp.subPrograms.window.blockColours.size(), 4u);
  EXPECT_FALSE(session.interp.subPrograms.window.visible);
  EXPECT_FALSE(session.interp.subPrograms.DansSousProgramme);
  // The window was shown growing block by block, then hidden.
  ASSERT_GE(ui.g77Window.size(), 3u);
  EXPECT_TRUE(ui.g77Window[1].visible);
  EXPECT_EQ(ui.g77Window[1].text, "\r\nN10 G91 G1 X1");
  EXPECT_FALSE(ui.g77Window.back().visible);
  EXPECT_EQ(ui.g77Window.back().colours, 4u);
  // A range past the table runs nothing.
  moves.clear();
  execute("G77 N50 N99999999");
  EXPECT_TRUE(moves.empty());
}

// Esc between two blocks of a range stops the range, even when the blocks do not move: the
// next block must not clear the request.
TEST_F(G77Test, AStopRequestBetweenBlocksWithoutMovesStopsTheRange) {
  analyse("N10 L1=L1+1\nN20 L2=L2+1\n");
  // Yield 1 opens the window, then one before each block: Esc comes before the second block.
  ui.yields = 0;
  ui.onYield = [&](int n) {
    if (n == 3) session.run.StopDemande = true;
  };
  execute("N100 G77 N10 N20 S1000");
  EXPECT_EQ(session.interp.subPrograms.blocksRun, 2);
  EXPECT_EQ(ui.status, "Simulation arrêtée à la demande");
}

TEST_F(G77Test, ProgramEndInARangeEndsTheCall) {
  analyse("N10 G1 X1\nN20 M2\nN30 G1 X50\n");
  const BlockRun r = execute("G77 N10 N30");
  EXPECT_TRUE(r.programEnd);
  EXPECT_EQ(session.interp.machine.position.x, 1);
  EXPECT_EQ(ui.status, "Fin de programme rencontrée dans le sous-programme");
}

TEST_F(G77Test, StepModeWaitsForTheNextStep) {
  analyse("N10 G1 X1\nN20 G1 X2\n");
  session.interp.subPrograms.ModePasAPas = true;
  std::vector<double> seen;
  ui.onYield = [&](int) {
    if (!session.interp.subPrograms.ContinuerDemande) {
      seen.push_back(session.interp.machine.position.x);
      session.interp.subPrograms.ContinuerDemande = true;
    }
  };
  execute("G77 N10 N20");
  EXPECT_EQ(session.interp.machine.position.x, 2);
  // The waits came after each block.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.back(), 2);

  ui.onYield = [&](int) {
    if (ui.status == "Pas à pas : Entrée pour le bloc suivant") session.run.StopDemande = true;
  };
  session.interp.machine.position = {};
  ui.status.clear();
  execute("G77 N10 N20");
  EXPECT_EQ(session.interp.machine.position.x, 1);
  EXPECT_EQ(ui.status, "Simulation arrêtée à la demande");
}

TEST_F(G77Test, JumpInsideARangeContinuesThere) {
  analyse("N10 G1 X1\nN20 G79 N40\nN30 G1 X30\nN40 G1 Y4\n");
  execute("N5 G77 N10 N40");
  EXPECT_EQ(session.interp.machine.position.x, 1);
  EXPECT_EQ(session.interp.machine.position.y, 4);
  ASSERT_EQ(session.interp.EventList.size(), 1u);
  EXPECT_EQ(session.interp.EventList[0].kind, EventKind::Jump);
  EXPECT_EQ(session.interp.EventList[0].message, "Saut au bloc N40");
  EXPECT_EQ(session.interp.machine.jumpTarget, 0);
}

TEST_F(G77Test, EventsInARangeNameTheirPass) {
  analyse("N10 L1=L1+1\nN20 G1 X1\n");
  Definir_Variable(session.interp.evaluatorVariables, ui, "L1", 0);
  const BlockRun r = execute("N5 G77 N10 N20 S2");
  EXPECT_EQ(r.eventKind, EventKind::None);  // the last block of the range made none
  ASSERT_EQ(session.interp.EventList.size(), 2u);
  EXPECT_TRUE(session.interp.EventList[1].inSubProgram);
  EXPECT_EQ(session.interp.EventList[1].repeat, 2);
  EXPECT_EQ(session.interp.EventList[1].callingBlock, "N5 G77 N10 N20 S2");
  EXPECT_EQ(session.interp.variables.l[1], 2);
}

TEST_F(G77Test, ADeepChainOfRangesIsBounded) {
  std::string text;
  const int depth = 10000;
  for (int n = 1; n < depth; ++n)
    text += "N" + std::to_string(n) + " G77 N" + std::to_string(n + 1) + " N" +
            std::to_string(n + 1) + "\n";
  text += "N" + std::to_string(depth) + " G1 X1\n";
  analyse(text);
  execute("G77 N1 N1");
  EXPECT_TRUE(moves.empty());
  EXPECT_TRUE(session.run.StopDemande);
  EXPECT_TRUE(session.interp.subPrograms.depthExceeded);
  EXPECT_EQ(session.interp.subPrograms.depth, 0);
  EXPECT_FALSE(session.interp.subPrograms.DansSousProgramme);
  EXPECT_EQ(ui.status, "G77 : plus de 64 appels imbriqués, simulation arrêtée");
}

TEST_F(G77Test, FileCallsTakeOnlyTheNumber) {
  analyse("N10 G1 X1\n");
  write("5", "G0 X0 Y0 Z0\nG1 X7\n");
  fs::create_directories(dir / "sub");
  write("sub/6", "G0 X0\nG1 X9\n");
  execute("G77 H5");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].end, (Point3{7, 0, 0}));
  moves.clear();
  for (const char* call : {"G77 H..", "G77 Hsub/6", "G77 H/etc/passwd", "G77 H6", "G77 H-5"})
    execute(call);
  EXPECT_TRUE(moves.empty());
  // Without a program file there is no folder to look in.
  session.run.FichierIso.clear();
  execute("G77 H5");
  EXPECT_TRUE(moves.empty());
}

}  // namespace
}  // namespace tarvelo
