// Lines and programs built to take the machine: each must end in bounded work and memory,
// with a status text or an error box instead of a crash.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/program_analysis.hpp"
#include "app/session.hpp"
#include "app/setup_directives.hpp"
#include "iso/block_reader.hpp"
#include "iso/evaluator.hpp"
#include "iso/full_interpreter.hpp"
#include "iso/simple_interpreter.hpp"
#include "iso/sub_programs.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tarvelo_hostile_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
    session.magazine.tools.assign(3, ToolRecord{});
    session.magazine.tools[1].Type = kToolFlat;
    session.run.moveTrace = &moves;
    // These runs start with the tool known to stand at zero.
    session.interp.machine.positionKnown = true;
    // Nobody answers a program stop.
    ui.onYield = [&](int) { session.interp.machine.release = true; };
  }
  void TearDown() override { fs::remove_all(dir); }

  void analyse(const std::string& text) {
    const fs::path program = dir / "prog.nc";
    std::ofstream(program, std::ios::binary) << text;
    session.run.FichierIso = program.string();
    ASSERT_TRUE(Analyser_Fichier(session, program, true));
  }
  BlockRun execute(std::string line) {
    BlockRun run;
    run.lineNumber = 1;
    Executer_Bloc(session, line, run);
    return run;
  }

  fs::path dir;
  RecordingUi ui;
  Session session{ui};
  std::vector<MoveRecord> moves;
};

// Ten megabytes in one line, in the shapes that make readers loop over their own text.
TEST_F(HostileInput, TenMegabyteLinesGoThroughEveryReader) {
  constexpr size_t kSize = 10 << 20;
  auto repeated = [](std::string_view part) {
    std::string text;
    text.reserve(kSize + part.size());
    while (text.size() < kSize)
      text += part;
    return text;
  };
  const std::string lines[] = {
      "G1 X" + std::string(kSize, '5'),
      "N" + std::string(kSize, '9'),
      repeated("G1 "),
      repeated("G"),
      repeated("N"),
      repeated("("),
      repeated("#"),
      repeated("G77 N1 N2 "),
      "G79 [" + std::string(kSize / 2, '(') + "1" + std::string(kSize / 2, ')') + ">0] N10",
  };
  for (const std::string& line : lines) {
    const std::string block = Normaliser_Bloc(line);
    EXPECT_GE(block.size(), line.size()) << line.substr(0, 12);
    classifyLine(block);
    Valeur_Mot(block, "X", session.interp.variables);
    session.interp.etatSimple.mCode = kNoMCode;
    Bloc_Simple(session, block);
    execute(line);
    session.run.StopDemande = false;
  }
  // The nested brackets gave one error box, not one per level.
  EXPECT_EQ(ui.boxes.size(), 1u);
}

// One faulty expression, one box: a line of a million unknown names would otherwise ask
// for a million clicks.
TEST_F(HostileInput, AnExpressionReportsOnlyItsFirstError) {
  std::string many = "a";
  for (int i = 0; i < 1000000; ++i)
    many += "+a";
  EXPECT_EQ(Evaluer(many, session.interp.evaluatorVariables, ui), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Variable 'a' inconnue");

  // Errors of different kinds in one expression: the first is the one shown.
  ui.boxes.clear();
  EXPECT_EQ(Evaluer("(2+b)*foo(1", session.interp.evaluatorVariables, ui), 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Variable 'b' inconnue");
  // Each evaluation reports its own first error.
  EXPECT_EQ(Evaluer("c", session.interp.evaluatorVariables, ui), 0);
  EXPECT_EQ(ui.boxes.size(), 2u);
}

TEST_F(HostileInput, HugeBlockNumbersSaturate) {
  analyse("N-2147483649 G1 X3\nN2147483648 G1 X1\nN99999999999 G1 X2\n");
  // A negative number names no block.
  EXPECT_EQ(session.interp.subPrograms.TableBlocsN.at(INT32_MIN), "");
  EXPECT_EQ(session.interp.subPrograms.TableBlocsN.at(INT32_MAX), "N99999999999 G1 X2");
  execute("G77 N2147483647 N2147483647 S2");
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[1].end.x, 2);
}

// S and nested ranges multiply: a few lines could ask for 2^31 or 1000^3 blocks.
TEST_F(HostileInput, RepeatedRangesStopAtTheirBlockBudget) {
  session.interp.subPrograms.blockBudget = 1000;
  const std::string budgetText = "G77 : plus de 1000 blocs exécutés, simulation arrêtée";
  analyse("N10 G91 G1 X1\nN20 G1 Y1\n");
  execute("G77 N10 N20 S2147483647");
  EXPECT_EQ(moves.size(), 1000u);
  EXPECT_TRUE(session.run.StopDemande);
  EXPECT_TRUE(session.interp.subPrograms.blocksExceeded);
  EXPECT_EQ(ui.status, budgetText);

  moves.clear();
  session.interp.subPrograms.blocksExceeded = false;
  analyse(
      "N1 G77 N2 N2 S1000\n"
      "N2 G77 N3 N3 S1000\n"
      "N3 G77 N4 N4 S1000\n"
      "N4 G91 G1 X1\n");
  execute("G77 N1 N1");
  EXPECT_LT(moves.size(), 1000u);
  EXPECT_TRUE(session.interp.subPrograms.blocksExceeded);
  EXPECT_EQ(session.interp.subPrograms.depth, 0);
  EXPECT_EQ(ui.status, budgetText);

  // The budget is per call: the next call starts afresh.
  moves.clear();
  session.interp.subPrograms.blocksExceeded = false;
  analyse("N10 G91 G1 X1\n");
  execute("G77 N10 N10 S500");
  EXPECT_EQ(moves.size(), 500u);
  EXPECT_FALSE(session.interp.subPrograms.blocksExceeded);
}

TEST_F(HostileInput, ARangeWithoutBlocksRunsNothingHoweverOftenRepeated) {
  analyse("N10 G1 X1\n");
  execute("G77 N500 N600 S2147483647");
  EXPECT_TRUE(moves.empty());
  EXPECT_FALSE(session.run.StopDemande);
  EXPECT_FALSE(session.interp.subPrograms.blocksExceeded);
}

// The G77 window shows the newest blocks; a long repeated range must not fill the memory.
TEST_F(HostileInput, TheG77WindowKeepsOnlyTheNewestBlocks) {
  const std::string comment = "N10 (" + std::string(300000, 'x') + ")";
  analyse(comment + "\nN20 G91 G1 X1\n");
  execute("G77 N10 N20 S40");
  EXPECT_EQ(moves.size(), 40u);
  const G77Window& window = session.interp.subPrograms.window;
  EXPECT_LE(window.text.size(), 2 * kMaxG77WindowText);
  EXPECT_TRUE(window.text.ends_with("\r\nN20 G91 G1 X1"));
  EXPECT_TRUE(window.text.starts_with("\r\nN"));
  EXPECT_LE(window.blockColours.size(), 80u);
}

// Each pass of a loop records its events: a copy of a line of megabytes per event would
// fill the memory long before anyone presses Esc (the test uses 64 KB lines).
TEST_F(HostileInput, EventsKeepABoundedCopyOfTheirBlocks) {
  const std::string comment = " (" + std::string(1 << 16, 'x') + ")";
  analyse("N10 L1=L1+1" + comment + "\nN20 T1" + comment + "\n");
  execute("G77 N10 N20 S20" + comment);
  EXPECT_EQ(session.interp.variables.l[1], 21);  // the analysis made the assignment once
  ASSERT_EQ(session.interp.EventList.size(), 20u);
  for (const EventRecord& e : session.interp.EventList) {
    EXPECT_EQ(e.blockText, eventText("N10 L1=L1+1" + comment));
    EXPECT_EQ(e.callingBlock.size(), kMaxEventText + 3);
  }
  ASSERT_FALSE(session.interp.ToolChangeList.empty());
  for (const ToolChangeEntry& t : session.interp.ToolChangeList)
    EXPECT_LE(t.blockText.size(), kMaxEventText + 3);

  // The cut falls on a character boundary.
  std::string accents = "a";
  for (int i = 0; i < 600; ++i)
    accents += "é";
  EXPECT_EQ(eventText(accents), accents.substr(0, kMaxEventText - 1) + "...");
  EXPECT_EQ(eventText("N10 G1 X1"), "N10 G1 X1");
}

}  // namespace
}  // namespace tarvelo
