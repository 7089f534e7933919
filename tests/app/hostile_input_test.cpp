// Programs that loop on themselves, and files that change or vanish while they are read:
// the runs end with a status text, never a crash or a hang.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/full_run.hpp"
#include "app/memory_ports.hpp"
#include "app/run_loop.hpp"
#include "app/session.hpp"
#include "base/atomic_file.hpp"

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
    session.SituationChargee = true;
    session.tools.assign(3, ToolRecord{});
    session.tools[1].Type = 2;
    session.moveTrace = &moves;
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
  noteOpenedProgram(session, path);
  MemoryEditor editor(text);
  ui.onYield = [&](int n) {
    if (n == 50) session.StopDemande = true;
  };
  EXPECT_FALSE(runFullProgram(session, editor));
  EXPECT_GE(ui.yields, 50);
  EXPECT_EQ(ui.status, "Simulation arrêtée à la demande");
}

}  // namespace
}  // namespace tarvelo
