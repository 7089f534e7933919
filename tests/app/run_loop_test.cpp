/*
 * Tests the run loop. It runs programs from a file, from the editor and from the caret. Every move
 * is appended through session.run.moveTrace and every status is kept by RecordingUi. Stops are
 * driven from ui.onYield, which sets StopDemande at a chosen yield count. trace() turns the
 * statuses, moves, simulation tree and mounted tool into text. That text is compared line by line
 * with a .expected file beside each .nc in the test data; when TARVELO_BLESS is set, the file is
 * rewritten first.
 */
#include "app/run_loop.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "app/session.hpp"
#include "app/simple_run.hpp"
#include "app/simulation_tree.hpp"
#include "base/text.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

// A session with a small magazine and every move recorded.
class RunTest : public ::testing::Test {
 protected:
  // Six tool slots; slots 0 and 4 stay default records, so only slots 1, 2, 3 and 5 hold usable
  // tools.
  void SetUp() override {
    session.run.SituationChargee = true;
    session.magazine.tools.assign(6, ToolRecord{});
    const auto tool = [](int16_t type, const char* name, double diameter, uint32_t colour) {
      ToolRecord t;
      t.Type = type;
      t.Nom = name;
      t.Diametre = diameter;
      t.Couleur = colour;
      return t;
    };
    session.magazine.tools[1] = tool(kToolFlat, "Fraise 10", 10, 255);
    session.magazine.tools[2] = tool(kToolBall, "", 6, 0);
    session.magazine.tools[3] = tool(kToolTorus, "", 10, 65280);
    session.magazine.tools[5] = tool(kToolDrill, "Foret", 8, 0);
    // Points at the fixture's vector, so every move of a run lands in moves.
    session.run.moveTrace = &moves;
  }

  // Every file goes to one shared temporary directory that is never removed. It is written in
  // binary, so CR, NUL and other bytes reach the run unchanged.
  fs::path writeFile(const std::string& name, const std::string& bytes) {
    const fs::path dir = fs::temp_directory_path() / "tarvelo-run-test";
    fs::create_directories(dir);
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  RecordingUi ui;
  Session session{ui};
  std::vector<MoveRecord> moves;
};

std::string pointText(const Point3& p) {
  return numberText(p.x) + "," + numberText(p.y) + "," + numberText(p.z);
}

// The trace of a run from a file: what the golden files hold.
std::string trace(const Session& session, const RecordingUi& ui,
                  const std::vector<MoveRecord>& moves) {
  std::ostringstream out;
  // Clock times in statuses become hh:mm:ss, so golden files do not depend on when the test ran.
  static const std::regex clock(R"(\d\d:\d\d:\d\d)");
  for (const auto& text : ui.statusHistory) {
    if (!text.empty()) out << "status " << std::regex_replace(text, clock, "hh:mm:ss") << "\n";
  }
  for (const auto& m : moves) {
    out << "move line " << m.lineNumber << " @" << m.linePosition << (m.rapid ? " G0 " : " G1 ")
        << pointText(m.start) << " -> " << pointText(m.end) << "\n";
  }
  // Depth first in child order, indented two spaces per level, so the tree's shape shows in the
  // golden text.
  std::function<void(const std::string&, int)> walk = [&](const std::string& key, int depth) {
    for (const auto* node : session.tree.children(key)) {
      out << "tree " << std::string(depth * 2, ' ') << node->key << " \"" << node->text
          << "\" image " << node->image << "\n";
      walk(node->key, depth + 1);
    }
  };
  walk("", 0);
  out << "tool " << session.magazine.currentTool << " colour " << session.magazine.cutColour
      << "\n";
  return out.str();
}

// Each .nc file in the runs directory is one case with its own session and UI. Nothing carries
// over between cases; only the fixture's tool table is copied.
TEST_F(RunTest, GoldenRunsFromFile) {
  const fs::path dir = fs::path(TARVELO_TEST_DATA) / "runs";
  int cases = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".nc") continue;
    ++cases;
    RecordingUi caseUi;
    Session s(caseUi);
    s.run.SituationChargee = true;
    s.magazine.tools = session.magazine.tools;
    std::vector<MoveRecord> caseMoves;
    s.run.moveTrace = &caseMoves;
    // Only the file name is noted for the tree.
    noteOpenedProgram(s.run, s.tree, entry.path().filename());
    s.run.FichierIso = entry.path().string();
    MemoryEditor editor;
    const bool completed = runFileCommand(s, editor);
    std::string got =
        std::string("completed ") + (completed ? "yes" : "no") + "\n" +
        std::regex_replace(trace(s, caseUi, caseMoves), std::regex(dir.string() + "/"), "");
    fs::path expectedPath = entry.path();
    expectedPath.replace_extension(".expected");
    // Blessing writes the expected file before it is read, so a blessed run always passes.
    if (std::getenv("TARVELO_BLESS")) std::ofstream(expectedPath) << got;
    std::ifstream in(expectedPath);
    ASSERT_TRUE(in) << "missing " << expectedPath;
    std::stringstream want;
    want << in.rdbuf();
    std::istringstream gotLines(got), wantLines(want.str());
    std::string g, w;
    int line = 0;
    // Compares line by line and stands "<end>" in for the shorter side. A missing or extra line is
    // then reported with its line number, not as one large string difference.
    while (true) {
      const bool moreGot = static_cast<bool>(std::getline(gotLines, g));
      const bool moreWant = static_cast<bool>(std::getline(wantLines, w));
      ++line;
      if (!moreGot && !moreWant) break;
      ASSERT_EQ(moreGot ? g : "<end>", moreWant ? w : "<end>")
          << entry.path().filename() << " line " << line;
    }
  }
  // Fails if the directory held no .nc case.
  EXPECT_GT(cases, 0);
}

TEST_F(RunTest, StopRequestArrivesAtAYieldAndEndsTheRunAfterThatLine) {
  MemoryEditor editor("G1 X0\r\nG1 X1\r\nG1 X2\r\nG1 X3\r\nG1 X4\r\n");
  ui.onYield = [&](int n) {
    if (n == 3) session.run.StopDemande = true;
  };
  int32_t position = 0;
  EXPECT_FALSE(Simuler_Programme(session, editor, position, false));
  // Line 1 only records its point and yields; lines 2 and 3 cut; the stop comes at line 3.
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves.back().lineNumber, 3);
  EXPECT_EQ(moves.back().end.x, 2);
  EXPECT_EQ(position, 14);
}

TEST_F(RunTest, StopRequestStopsARunFromAFileToo) {
  const auto path = writeFile("stop.nc", "G1 X0\nG1 X1\nG1 X2\nG1 X3\n");
  ui.onYield = [&](int n) {
    if (n == 3) session.run.StopDemande = true;
  };
  // Stopped at the same yield as the editor run, the file run reads 3 lines and cuts twice.
  EXPECT_TRUE(Simuler_Fichier(session, path));  // a stopped file run still answers true
  EXPECT_EQ(session.run.counters.lines, 3);
  EXPECT_EQ(moves.size(), 2u);
}

// The lines start at offsets 0, 3, 16, 29, 36 and 43; the colours are checked at those starts.
TEST_F(RunTest, EditorRunColoursLinesAndGivesLinePositions) {
  MemoryEditor editor("%\r\nG0 X1 Y2 Z3\r\nG1 X5 (FIN)\r\nT1 M6\r\nG1 X7\r\nG1 Y1\r\n");
  int32_t position = 0;
  EXPECT_TRUE(Simuler_Programme(session, editor, position, false));
  const auto colourOfLine = [&](int32_t start) { return editor.formatAt(start).colour; };
  EXPECT_EQ(colourOfLine(0), 255u);        // % : no motion yet
  EXPECT_EQ(colourOfLine(3), 255u);        // G0
  EXPECT_EQ(colourOfLine(16), 16711680u);  // a move followed by a comment is a move
  EXPECT_EQ(colourOfLine(29), 32768u);     // M6
  EXPECT_EQ(colourOfLine(36), 16711680u);  // G1
  // % records the first point, G0 cuts from it, G1 X5 too; the M6 line does not move and
  // after it the first move records only; the empty line after the last break repeats G1 in
  // place.
  ASSERT_EQ(moves.size(), 4u);
  EXPECT_TRUE(moves[0].rapid);
  EXPECT_EQ(moves[0].linePosition, 3);
  EXPECT_EQ(moves[1].end, (Point3{5, 2, 3}));
  EXPECT_EQ(moves[1].linePosition, 16);
  EXPECT_EQ(moves[2].start, (Point3{7, 2, 3}));
  EXPECT_EQ(moves[2].end, (Point3{7, 1, 3}));
  EXPECT_EQ(moves[2].linePosition, 43);
  EXPECT_EQ(moves[3].start, moves[3].end);
  EXPECT_EQ(session.magazine.currentTool, 1);
}

TEST_F(RunTest, EmptyProgramReadsOneEmptyLine) {
  MemoryEditor editor("");
  int32_t position = 0;
  // An empty text still counts one line read and makes no move.
  EXPECT_TRUE(Simuler_Programme(session, editor, position, false));
  EXPECT_EQ(session.run.counters.lines, 1);
  EXPECT_TRUE(moves.empty());
}

TEST_F(RunTest, RunFromCaretOnTheLastLineRunsOnlyThatLine) {
  MemoryEditor editor("G1 X1\nG1 X2\nG1 X3");
  // Offset 14 is the start of "G1 X3", the third line of three 6-character lines.
  editor.setSelection(14, 0);
  EXPECT_TRUE(runFromCaretCommand(session, editor));
  EXPECT_EQ(session.run.counters.lines, 1);
  EXPECT_EQ(session.run.PointCourant.x, 3);
  // The single line only places the point, so PointCourant moves to X3 with no recorded move.
  EXPECT_TRUE(moves.empty());
}

TEST_F(RunTest, CommandsRefuseWithoutSituationOrProgram) {
  MemoryEditor editor("G1 X1\n");
  session.run.SituationChargee = false;
  // The situation check comes before the program check, so each call names only its own reason.
  EXPECT_FALSE(runFileCommand(session, editor));
  EXPECT_EQ(ui.status, "Vous devez charger le Situation !!!!!");
  session.run.SituationChargee = true;
  EXPECT_FALSE(runEditorCommand(session, editor));
  EXPECT_EQ(ui.status, "Vous devez ouvrir un fichier Iso pour le simuler !!!!!");
  // An empty path, a missing file and a directory are each refused.
  EXPECT_FALSE(Simuler_Fichier(session, ""));
  EXPECT_FALSE(Simuler_Fichier(session, "/nonexistent/x.nc"));
  EXPECT_FALSE(Simuler_Fichier(session, fs::temp_directory_path()));
}

TEST_F(RunTest, HostileFilesNeitherCrashNorHang) {
  // A fixed seed keeps the 200000 random bytes the same on every run.
  std::mt19937 rng(7);
  std::string garbage(200000, '\0');
  for (char& c : garbage)
    c = static_cast<char>(rng());
  const std::string oneMegabyteLine = "G1 X" + std::string(1 << 20, '5') + "\nG1 Y2\n";
  struct Case {
    const char* name;
    std::string bytes;
    // -1 leaves the line count unchecked, since random bytes give no known count.
    int64_t lines;
  } cases[] = {
      {"garbage.nc", garbage, -1},
      {"nul.nc", std::string("G1 X1\0Y5\nG1 X2\n", 15), 2},
      {"cr-only.nc", "G1 X1\rG1 X2\rG1 X3", 3},
      {"no-break.nc", "G1 X1 G1 X2 Y3 T99 M6", 1},
      {"long-line.nc", oneMegabyteLine, 2},
      {"empty.nc", "", 0},
  };
  for (auto& c : cases) {
    // Counters and moves are cleared between cases, but the session and its mounted tool carry
    // over.
    session.run.counters = {};
    moves.clear();
    const bool done = Simuler_Fichier(session, writeFile(c.name, c.bytes));
    if (c.lines >= 0) {
      EXPECT_EQ(session.run.counters.lines, c.lines) << c.name;
    }
    // Only an M6 of a missing tool may end a run early.
    EXPECT_EQ(done, std::string(c.name) != "no-break.nc" && session.magazine.currentTool >= 0)
        << c.name;
  }
}

}  // namespace
}  // namespace tarvelo
