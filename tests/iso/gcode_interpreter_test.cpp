#include "iso/gcode_interpreter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "iso/canned_cycles.hpp"
#include "iso/gcode_block.hpp"
#include "iso/gcode_interpreter_executor.hpp"
#include "iso/recording_sink.hpp"

// The expected moves of the RS274NGC cases are what LinuxCNC's standalone interpreter
// (`rs274 -g`, linuxcnc-uspace 2.9) printed for the same program, its canonical coordinates
// turned into the frame of the moves (plus the G5x and G92 offsets it announces, inches to
// mm); an ARC_FEED's rotation r gives the axis's sign and turns = |r| - 1. The Fanuc and
// Siemens cases, which it cannot run, follow those controls' manuals and say where they
// differ from it.

namespace tarvelo {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4f", std::round(v * 1e4) / 1e4 + 0.0);
  std::string s = buffer;
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}
std::string point(const Point3& p) {
  return num(p.x) + " " + num(p.y) + " " + num(p.z);
}
// A move as the reference script prints it: "R x y z", "F x y z",
// "A x y z c cx cy cz ax nx ny nz t turns".
std::string describe(const ProgramMove& m) {
  switch (m.kind) {
    case MoveKind::Rapid:
      return "R " + point(m.to);
    case MoveKind::Feed:
      return "F " + point(m.to);
    case MoveKind::Arc:
      return "A " + point(m.to) + " c " + point(m.centre) + " ax " + point(m.axis) + " t " +
             std::to_string(m.turns);
  }
  return "";
}

struct Outcome {
  RecordingSink sink;
  GcodeRunResult result;
  std::vector<std::string> moves() const {
    std::vector<std::string> out;
    for (const auto& m : sink.moves)
      out.push_back(describe(m));
    return out;
  }
  // The moves with the dwells between them ("D seconds").
  std::vector<std::string> steps() const {
    std::vector<std::string> out;
    size_t dwell = 0;
    for (const auto& m : sink.moves) {
      while (dwell < sink.dwells.size() && sink.dwells[dwell].line < m.lineNumber)
        out.push_back("D " + num(sink.dwells[dwell++].seconds));
      out.push_back(describe(m));
    }
    for (; dwell < sink.dwells.size(); ++dwell)
      out.push_back("D " + num(sink.dwells[dwell].seconds));
    return out;
  }
};

GcodeSetup setupFor(Dialect dialect) {
  GcodeSetup setup;
  setup.dialect = dialect;
  setup.startPosition = Point3{0, 0, 0};  // where rs274 starts
  return setup;
}

const TextTable& english() {
  static const TextTable table = LoadTextTable(kLanguageEnglish);
  return table;
}

void run(Outcome& r, std::string_view program, const GcodeSetup& setup) {
  r.result = runGcodeProgram(linesOf(program), setup, r.sink, english());
}

struct Case {
  const char* name;
  const char* program;
  std::vector<std::string> expected;
};

void expectCases(Dialect dialect, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Outcome r;
    GcodeSetup setup = setupFor(dialect);
    run(r, c.program, setup);
    EXPECT_THAT(r.steps(), ElementsAreArray(c.expected)) << c.name;
    EXPECT_THAT(r.sink.warningTexts(), IsEmpty()) << c.name;
    EXPECT_TRUE(r.result.completed) << c.name;
  }
}

// ---- Lines, modes and units ----

TEST(GcodeInterpreter, ModalLinesDistanceAndUnits) {
  expectCases(Dialect::Rs274,
              {
                  {"modal feed moves, incremental",
                   "G21 G17 G90 G0 X0 Y0 Z5\nG1 Z-1 F100\nX10\nY5\nG91 X-2 Y-1\nG90 G0 Z5\nM2\n",
                   {"R 0 0 5", "F 0 0 -1", "F 10 0 -1", "F 10 5 -1", "F 8 4 -1", "R 8 4 5"}},
                  {"inch positions and radii scaled",
                   "G20 G90 G0 X0 Y0 Z0\nG1 X1 Y0.5 F10\nG2 X2 Y0.5 R0.5\nG21 G1 X10\nM2\n",
                   {"F 25.4 12.7 0", "A 50.8 12.7 0 c 38.1 12.7 0 ax 0 0 -1 t 0", "F 10 12.7 0"}},
              });
}

TEST(GcodeInterpreter, FeedsAreMillimetresPerMinute) {
  Outcome r;
  run(r,
      "G20 G0 X0 Y0 Z0\nG1 X1 F10\n"     // 10 in/min
      "G21 G95 S1000 G1 X30 F0.1\n"      // 0.1 mm/rev at 1000 rpm
      "G93 G1 X40 F6\n"                  // 10 mm in 1/6 min
      "G2 X50 R5 F2\nG94 G0 X0\nM30\n",  // a half circle of 15.7 mm in 1/2 min
      setupFor(Dialect::Iso));
  ASSERT_EQ(r.sink.moves.size(), 5u);
  EXPECT_DOUBLE_EQ(r.sink.moves[0].feed, 254);
  EXPECT_DOUBLE_EQ(r.sink.moves[1].feed, 100);
  EXPECT_DOUBLE_EQ(r.sink.moves[2].feed, 60);
  EXPECT_NEAR(r.sink.moves[3].feed, 5 * M_PI * 2, 1e-9);
  EXPECT_EQ(r.sink.moves[4].feed, 0);
  EXPECT_THAT(r.sink.warningTexts(), IsEmpty());
}

TEST(GcodeInterpreter, FeedMoveWithoutFeedIsSaidOnce) {
  Outcome r;
  run(r, "G1 X10\nX20\n", setupFor(Dialect::Iso));
  EXPECT_EQ(r.sink.moves.size(), 2u);
  EXPECT_THAT(r.sink.warningTexts(), ElementsAre(HasSubstr("line 1")));
}

// ---- Arcs ----

TEST(GcodeInterpreter, ArcsInEveryPlane) {
  expectCases(
      Dialect::Rs274,
      {
          {"centre and radius forms, full circle, helix, absolute centres",
           "G21 G90 G0 X0 Y0 Z0\nG3 X10 Y0 I5 J0 F100\nG2 X0 Y0 I-5 J0\nG2 X0 Y0 I5 Z-2\n"
           "G3 X10 Y0 R-5\nG2 X0 Y10 R-10\nG18 G3 X10 Z-2 I5 K0\nG19 G3 Y0 Z-2 J-5 K0\n"
           "G17 G90.1 G2 X0 Y10 I5 J5\nM2\n",
           {"A 10 0 0 c 5 0 0 ax 0 0 1 t 0", "A 0 0 0 c 5 0 0 ax 0 0 -1 t 0",
            "A 0 0 -2 c 5 0 0 ax 0 0 -1 t 0", "A 10 0 -2 c 5 0 -2 ax 0 0 1 t 0",
            "A 0 10 -2 c 0 0 -2 ax 0 0 -1 t 0", "A 10 10 -2 c 5 10 -2 ax 0 1 0 t 0",
            "A 10 0 -2 c 10 5 -2 ax 1 0 0 t 0", "A 0 10 -2 c 5 5 -2 ax 0 0 -1 t 0"}},
          {"P counts the turns, in XY and XZ",
           "G21 G90 G0 X0 Y0 Z0\nG2 X10 Y0 I5 P3 Z-6 F100\nG18 G2 X0 Z-6 I-5 K0 P2 Y-3\nM2\n",
           {"A 10 0 -6 c 5 0 0 ax 0 0 -1 t 2", "A 0 -3 -6 c 5 0 -6 ax 0 -1 0 t 1"}},
      });
}

TEST(GcodeInterpreter, ArcsThatCannotBeRunStopTheRun) {
  struct Fault {
    const char* program;
    const char* said;
  } faults[] = {
      {"G0 X0 Y0\nG2 X30 Y0 R10 F100\nG1 X0\n", "cannot reach"},
      {"G0 X0 Y0\nG2 X0 Y0 R10 F100\nG1 X0\n", "full circle"},
      {"G0 X0 Y0\nG2 X10 Y0 F100\nG1 X0\n", "neither centre nor radius"},
      {"G0 X0 Y0\nG2 X10 Y0 I0 J0 F100\nG1 X0\n", "centre is its start"},
  };
  for (const auto& f : faults) {
    Outcome r;
    run(r, f.program, setupFor(Dialect::Iso));
    EXPECT_TRUE(r.result.failed) << f.program;
    EXPECT_FALSE(r.result.completed) << f.program;
    EXPECT_EQ(r.sink.moves.size(), 0u) << f.program;
    ASSERT_EQ(r.sink.warnings.size(), 1u) << f.program;
    EXPECT_THAT(r.sink.warnings[0].text, HasSubstr(f.said)) << f.program;
    EXPECT_EQ(r.sink.warnings[0].line, 2) << f.program;
  }
}

TEST(GcodeInterpreter, ArcWhoseRadiusChangesIsRunAndSaidOncePerLine) {
  Outcome r;
  run(r, "G0 X0 Y0\nG2 X10 Y0.3 I5 F100\nG3 X0 Y0 I-5 J-0.3\nM30\n", setupFor(Dialect::Iso));
  ASSERT_EQ(r.sink.moves.size(), 2u);
  EXPECT_THAT(r.sink.warningTexts(),
              ElementsAre("Line 2: the arc's radius is 5 at its start and 5.009 at its end",
                          "Line 3: the arc's radius is 5.009 at its start and 5 at its end"));
  // Within the tolerance: nothing said.
  Outcome close;
  run(close, "G0 X0 Y0\nG2 X10 Y0.001 I5 F100\n", setupFor(Dialect::Iso));
  EXPECT_THAT(close.sink.warningTexts(), IsEmpty());
}

}  // namespace
}  // namespace tarvelo
