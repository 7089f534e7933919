// Programs that loop on themselves, and files that change or vanish while they are read:
// the runs end with a status text, never a crash or a hang.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/full_run.hpp"
#include "app/program_analysis.hpp"
#include "app/session.hpp"
#include "app/simple_run.hpp"
#include "app/simulation_tree.hpp"
#include "app/situation.hpp"
#include "base/atomic_file.hpp"
#include "iso/program_file.hpp"
#include "iso/sub_programs.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

std::string fuzzInput(const std::string& name) {
  return readFileBytes(fs::path(TARVELO_TEST_DATA) / "fuzz" / name).value();
}

class ChangingFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tarvelo_changing_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
    session.run.SituationChargee = true;
    session.magazine.tools.assign(3, ToolRecord{});
    session.magazine.tools[1].Type = kToolFlat;
    session.run.moveTrace = &moves;
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Lines "G1 X1" to "G1 Xn", long enough to outgrow the reader's buffer.
  static std::string program(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i)
      text += "G1 X" + std::to_string(i) + " Y" + std::string(100, '0') + "\n";
    return text;
  }

  fs::path dir;
  RecordingUi ui;
  Session session{ui};
  std::vector<MoveRecord> moves;
};

// Found by fuzzing: a G79 jump back to a block without a move looped without ever letting
// a stop request in.
TEST_F(ChangingFiles, G79LoopWithoutMovesAnswersTheStopRequest) {
  const std::string text = fuzzInput("g79_loop_without_moves.nc");
  const fs::path path = write("loop.nc", text);
  noteOpenedProgram(session.run, session.tree, path);
  MemoryEditor editor(text);
  ui.onYield = [&](int n) {
    if (n == 50) session.run.StopDemande = true;
  };
  EXPECT_FALSE(runFullProgram(session, editor));
  EXPECT_GE(ui.yields, 50);
  EXPECT_EQ(ui.status, "Simulation arrêtée à la demande");
}

TEST_F(ChangingFiles, ProgramTruncatedMidRunEndsWithAStatusText) {
  const fs::path path = write("cut.nc", program(2000));
  ui.onYield = [&](int n) {
    if (n == 10) fs::resize_file(path, 100);
  };
  EXPECT_TRUE(Simuler_Fichier(session, path));
  EXPECT_LT(session.run.counters.lines, 2000);
  // The run then says what it cut nothing with (the program mounts no tool).
  EXPECT_THAT(ui.statusHistory, ::testing::Contains(fileChangedText(
                                    path, static_cast<int32_t>(session.run.counters.lines))));

  // The analysis reads the same way.
  write("cut.nc", program(2000));
  ui.yields = 0;
  EXPECT_TRUE(Analyser_Fichier(session, path, false));
  EXPECT_EQ(ui.status.rfind("Lecture interrompue après la ligne ", 0), 0u) << ui.status;
}

TEST_F(ChangingFiles, ProgramDeletedMidRunIsReadToItsEnd) {
  const fs::path path = write("gone.nc", program(2000));
  ui.onYield = [&](int n) {
    if (n == 10) fs::remove(path);
  };
  EXPECT_TRUE(Simuler_Fichier(session, path));
  // The open file stays readable after its name is removed.
  EXPECT_EQ(session.run.counters.lines, 2000);
  EXPECT_EQ(moves.back().end.x, 2000);
}

TEST_F(ChangingFiles, ProgramUnchangedEndsWithoutTheText) {
  const fs::path path = write("whole.nc", program(50) + "G1 X7\r");
  EXPECT_TRUE(Simuler_Fichier(session, path));
  EXPECT_EQ(session.run.counters.lines, 51);
  for (const std::string& text : ui.statusHistory)
    EXPECT_EQ(text.find("Lecture interrompue"), std::string::npos) << text;
}

// A situation file removed between the existence check and the reading.
TEST_F(ChangingFiles, SituationDeletedBetweenCheckAndOpen) {
  class DeletingUi : public RecordingUi {
   public:
    void showStatus(std::string_view text, int level) override {
      // The load clears the status panel between its check and its reading.
      if (text.empty() && !victim.empty()) fs::remove(victim);
      RecordingUi::showStatus(text, level);
    }
    fs::path victim;
  };
  DeletingUi deleting;
  Session s(deleting);
  s.magazine.tools.assign(4, ToolRecord{});
  const fs::path base = write("Base.dat", "[LIB_OUTIL]\r\nNb_Outil=1\r\n");
  deleting.victim = base;
  Charger_Situation(s, base);
  EXPECT_EQ(deleting.statusHistory,
            (std::vector<std::string>{"", "ATTENTION FICHIER ILLISIBLE !!!", base.string()}));
  EXPECT_FALSE(s.run.SituationChargee);
  EXPECT_EQ(s.magazine.tools.size(), 4u);
  EXPECT_FALSE(fs::exists(base));
}

}  // namespace
}  // namespace tarvelo
