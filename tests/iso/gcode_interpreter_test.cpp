/*
 * Runs G-code programs through runGcodeProgram, or ParsedBlocks straight through GcodeExecutor, in
 * the Rs274, Iso and Siemens dialects, and compares the output with expected sequences. StepSink
 * turns each move and dwell into one text line in run order, while its RecordingSink base keeps
 * the moves, warnings and tool changes; Outcome bundles that sink with the run's result. setupFor
 * starts each run at the origin in one dialect, and run feeds the program's lines with the English
 * text table, so warnings compare as English sentences. expectCases requires the exact steps, no
 * warning and a completed run.
 */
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

// Rounds to four decimals before printing so that values differing only by floating error print
// alike. Adding 0.0 turns a rounded -0.0 into 0, trailing zeros and then a bare point are cut, and
// any remaining "-0" reads "0". So 25.4 prints "25.4", 10 prints "10" and -0.74600001 prints
// "-0.746".
std::string num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4f", std::round(v * 1e4) / 1e4 + 0.0);
  std::string s = buffer;
  // "%.4f" always writes a point, so at worst this stops at the point and never removes digits of
  // the whole part.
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
  // The sign of ax gives the arc's direction, for example "ax 0 0 -1" for G2 in XY and "ax 0 0 1"
  // for G3, and t counts the full turns beyond the first, so P3 prints "t 2".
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

// Records the moves and dwells in the order they come, as the reference script prints them.
struct StepSink : RecordingSink {
  std::vector<std::string> steps;
  bool move(const ProgramMove& m) override {
    steps.push_back(describe(m));
    return RecordingSink::move(m);
  }
  void dwell(double seconds, int32_t lineNumber) override {
    steps.push_back("D " + num(seconds));
    RecordingSink::dwell(seconds, lineNumber);
  }
};

struct Outcome {
  StepSink sink;
  GcodeRunResult result;
  const std::vector<std::string>& steps() const { return sink.steps; }
};

// Runs start at the origin. A move to where the tool already stands records no step, which is why
// a first line of "G0 X0 Y0 Z0" shows nothing.
GcodeSetup setupFor(Dialect dialect) {
  GcodeSetup setup;
  setup.dialect = dialect;
  setup.startPosition = Point3{0, 0, 0};  // where rs274 starts
  return setup;
}

// Loaded once on first use and kept for all runs, so every warning compares as English text.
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

// Each case must give exactly its steps in order, no warning and a completed run; the case's name
// labels any failure.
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
  // In the first case, "G91 X-2 Y-1" steps from (10,5) to (8,4). In the second, G20 scales
  // positions and R alike: X2 is 50.8 mm and R0.5 is 12.7 mm, so the arc from 25.4 to 50.8 has its
  // centre at 38.1.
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

// Every feed comes out in mm/min. 10 in/min is 254, and 0.1 mm per revolution at 1000 rpm is 100.
// Inverse time F6 covers the 10 mm from X30 to X40 in 1/6 min, so 60. F2 runs the 5π mm half
// circle of radius 5 in half a minute, so 10π. The rapid carries feed 0.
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

// Both moves run, and the missing feed is warned once, naming the first line.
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

// The start (0,0) is 5 from the centre (5,0), and the end (10,0.3) is √25.09 ≈ 5.009 from it. The
// arc is still run, and each such line is warned once. With Y0.001 the radii differ by about 1e-7,
// which is within the tolerance.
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

// ---- Drilling cycles ----

// rs274's traverses of no length (a hole repeated where the tool already is) and its dwells
// of 0 s are left out: they are no move and no wait. After G88, where LinuxCNC leaves the
// tool for the operator to retract by hand and goes on as if it were at the clear level,
// the retract is a rapid straight up.
TEST(GcodeInterpreter, DrillingCyclesAsLinuxCncRunsThem) {
  // From Z10, "G98 G81 X5 Y5 Z-3 R2" rapids over the hole, down to R 2, feeds to -3 and returns to
  // 10. G99 returns to R instead, and the later G98 returns to 10, the level before the cycle
  // began. In the incremental case R is 10-8 = 2, Z is 2-5 = -3, and L3 drills three holes 10
  // apart. G83 and G73 come back to 0.254 above the last depth before the next peck: -1 + 0.254 =
  // -0.746.
  expectCases(
      Dialect::Rs274,
      {
          {"G98 then G99 then G98: back to the level before the cycle",
           "G21 G90 G0 X0 Y0 Z10 F100\nG98 G81 X5 Y5 Z-3 R2\nG99 X6\nG98 X7 Z-4 R1\nG80\nM2\n",
           {"R 0 0 10", "R 5 5 10", "R 5 5 2", "F 5 5 -3", "R 5 5 10", "R 6 5 10", "R 6 5 2",
            "F 6 5 -3", "R 6 5 2", "R 7 5 2", "R 7 5 1", "F 7 5 -4", "R 7 5 10"}},
          {"incremental: R from the level, Z from R, L holes stepping on, sticky R and Z",
           "G21 G90 G0 X0 Y0 Z10 F100\nG91 G99 G81 X10 Y0 Z-5 R-8 L3\nX1\nG90 G80\nM2\n",
           {"R 0 0 10", "R 10 0 10", "R 10 0 2", "F 10 0 -3", "R 10 0 2", "R 20 0 2", "F 20 0 -3",
            "R 20 0 2", "R 30 0 2", "F 30 0 -3", "R 30 0 2", "R 31 0 2", "F 31 0 -3", "R 31 0 2"}},
          {"absolute L repeats the hole in place",
           "G21 G90 G0 X0 Y0 Z10 F100\nG98 G81 X5 Y5 Z-3 R2 L2\nG80\nM2\n",
           {"R 0 0 10", "R 5 5 10", "R 5 5 2", "F 5 5 -3", "R 5 5 10", "R 5 5 2", "F 5 5 -3",
            "R 5 5 10"}},
          {"a tool below R goes up to it first",
           "G21 G90 G0 X0 Y0 Z-1 F100\nG98 G81 X5 Y5 Z-3 R2\nG80\nM2\n",
           {"R 0 0 -1", "R 0 0 2", "R 5 5 2", "F 5 5 -3", "R 5 5 2"}},
          {"G91: R from the level the cycle started at, the sticky depth from the new R",
           "G21 G90 G0 X0 Y0 Z10 F100\nG99 G81 X5 Y5 Z-3 R2\nG91 X1 R-9\nY-2 R-8\nG90 G80\nM2\n",
           {"R 0 0 10", "R 5 5 10", "R 5 5 2", "F 5 5 -3", "R 5 5 2", "R 6 5 2", "R 6 5 1",
            "F 6 5 -2", "R 6 5 1", "R 6 3 2", "F 6 3 -1", "R 6 3 2"}},
          {"from at or below R: one rapid to the hole at the clear level, then down to R",
           "G21 G90 G0 X0 Y0 Z10 F100\nG99 G81 X5 Y5 Z-3 R2\nG98 G82 X10 Z-4 R3 P0.5\n"
           "G99 X15 R1\nG80\nM2\n",
           {"R 0 0 10", "R 5 5 10", "R 5 5 2", "F 5 5 -3", "R 5 5 2", "R 10 5 10", "R 10 5 3",
            "F 10 5 -4", "D 0.5", "R 10 5 10", "R 15 5 10", "R 15 5 1", "F 15 5 -4", "D 0.5",
            "R 15 5 1"}},
          {"a start below R: up to R where the tool stands, in every block",
           "G21 G90 G0 X0 Y0 Z1 F100\nG98 G81 X5 Y5 Z-3 R3\nG99 X6 R0.5\nG98 X7 R2\nG80\nM2\n",
           {"R 0 0 1", "R 0 0 3", "R 5 5 3", "F 5 5 -3", "R 5 5 3", "R 6 5 3", "R 6 5 0.5",
            "F 6 5 -3", "R 6 5 0.5", "R 6 5 2", "R 7 5 2", "F 7 5 -3", "R 7 5 2"}},
          {"G83 back to R between pecks, G73 a small retract",
           "G21 G90 G0 X0 Y0 Z10 F100\nG98 G83 X5 Y5 Z-7 R2 Q3\nG73 X6 Z-7 R2 Q3\nG80\nM2\n",
           {"R 0 0 10", "R 5 5 10", "R 5 5 2", "F 5 5 -1", "R 5 5 2", "R 5 5 -0.746", "F 5 5 -4",
            "R 5 5 2", "R 5 5 -3.746", "F 5 5 -7", "R 5 5 10", "R 6 5 10", "R 6 5 2", "F 6 5 -1",
            "R 6 5 -0.746", "F 6 5 -4", "R 6 5 -3.746", "F 6 5 -7", "R 6 5 10"}},
          {"dwells, tapping, boring, back boring",
           "G21 G90 F100 S1000 M3\nG0 X0 Y0 Z10\nG98 G82 X7 Y5 Z-3 R2 P1.5\nG84 X8 Z-3 R2 P0\n"
           "G85 X9 Z-3 R2\nG86 X10 P0.5 Z-3 R2\nG88 X11 P0.5 Z-3 R2\nG89 X12 P0.5 Z-3 R2\n"
           "G87 X13 I1 J0 K-2 Z-3 R2\nG80\nM2\n",
           {"R 0 0 10",  "R 7 5 10",  "R 7 5 2",   "F 7 5 -3",  "D 1.5",     "R 7 5 10",
            "R 8 5 10",  "R 8 5 2",   "F 8 5 -3",  "F 8 5 10",  "R 9 5 10",  "R 9 5 2",
            "F 9 5 -3",  "F 9 5 2",   "R 9 5 10",  "R 10 5 10", "R 10 5 2",  "F 10 5 -3",
            "D 0.5",     "R 10 5 10", "R 11 5 10", "R 11 5 2",  "F 11 5 -3", "D 0.5",
            "R 11 5 10", "R 12 5 10", "R 12 5 2",  "F 12 5 -3", "D 0.5",     "F 12 5 10",
            "R 13 5 10", "R 13 5 2",  "R 14 5 2",  "R 14 5 -3", "R 13 5 -3", "F 13 5 -2",
            "F 13 5 -3", "R 14 5 -3", "R 14 5 10", "R 13 5 10"}},
          {"G91 back boring: the top from the bottom of the hole",
           "G21 G90 F100 S1000 M3\nG0 X0 Y0 Z10\nG98 G91 G87 X13 I1 J0 K2 Z-5 R-8\nG90 G80\nM2\n",
           {"R 0 0 10", "R 13 0 10", "R 13 0 2", "R 14 0 2", "R 14 0 -3", "R 13 0 -3", "F 13 0 -1",
            "F 13 0 -3", "R 14 0 -3", "R 14 0 10", "R 13 0 10"}},
          {"G99 tapping and boring feed out to R",
           "G21 G90 F100 S1000 M3\nG0 X0 Y0 Z10\nG99 G84 X8 Y5 Z-3 R2\nG89 X12 P0.5 Z-3 R2\n"
           "G80\nM2\n",
           {"R 0 0 10", "R 8 5 10", "R 8 5 2", "F 8 5 -3", "F 8 5 2", "R 12 5 2", "F 12 5 -3",
            "D 0.5", "F 12 5 2"}},
          {"in G18 the drill runs along Y",
           "G21 G90 G0 X0 Y10 Z0 F100\nG18 G98 G81 X5 Z5 Y-3 R2\nG80\nM2\n",
           {"R 0 10 0", "R 5 10 5", "R 5 2 5", "F 5 -3 5", "R 5 10 5"}},
      });
}

// Fanuc: back to the initial level unless G99, K repeats, a dwell P without a decimal point
// in milliseconds, tapping and G89 feed out to R only; a tool below R goes up to it before it
// crosses to the hole (LinuxCNC goes straight to the hole at the clear level).
TEST(GcodeInterpreter, DrillingCyclesAsFanucRunsThem) {
  // Iso's P500 dwells 0.5 s, while P1.5 dwells 1.5 s. K2 drills two holes 10 apart, returning to
  // 10 each time. In the last case G1 X7 both ends the second cycle and feeds across at the clear
  // level 10.
  expectCases(Dialect::Iso,
              {
                  {"tapping and boring",
                   "G0 X0 Y0 Z10 F100\nG84 X8 Y5 Z-3 R2 P500\nG89 X12 P1.5\nG80\nM30\n",
                   {"R 0 0 10", "R 8 5 10", "R 8 5 2", "F 8 5 -3", "D 0.5", "F 8 5 2", "R 8 5 10",
                    "R 12 5 10", "R 12 5 2", "F 12 5 -3", "D 1.5", "F 12 5 2", "R 12 5 10"}},
                  {"G91: R from the initial level; from below R, up to it before crossing",
                   "G0 X0 Y0 Z10 F100\nG99 G91 G81 X10 Z-5 R-8\nX5 R-7\nG80\nM30\n",
                   {"R 0 0 10", "R 10 0 10", "R 10 0 2", "F 10 0 -3", "R 10 0 2", "R 10 0 3",
                    "R 15 0 3", "F 15 0 -2", "R 15 0 3"}},
                  {"K repeats stepping on",
                   "G0 X0 Y0 Z10 F100\nG91 G81 X10 Z-5 R-8 K2\nG80\nM30\n",
                   {"R 0 0 10", "R 10 0 10", "R 10 0 2", "F 10 0 -3", "R 10 0 10", "R 20 0 10",
                    "R 20 0 2", "F 20 0 -3", "R 20 0 10"}},
                  {"G1 ends the cycle; X after G80 runs in the mode before the cycle",
                   "G0 X0 Y0 Z10 F100\nG81 X5 Z-3 R2\nG80\nX20\nG81 X6 Z-3 R2\nG1 X7\n",
                   {"R 0 0 10", "R 5 0 10", "R 5 0 2", "F 5 0 -3", "R 5 0 10", "R 20 0 10",
                    "R 6 0 10", "R 6 0 2", "F 6 0 -3", "R 6 0 10", "F 7 0 10"}},
              });
}

// The first move, to Z10, counts in every case, hence f.moves + 1. Without Z the cycle cannot run
// and the whole run stops. Without R the current height serves as the R plane, without Q G83
// drills in one go, and G87 is skipped with a warning.
TEST(GcodeInterpreter, CycleWordsThatAreMissing) {
  struct Fault {
    const char* program;
    bool fails;
    const char* said;
    size_t moves;
  } faults[] = {
      {"G0 X0 Y0 Z10\nG81 X5 R2 F100\n", true, "Line 2: G81 without Z: run stopped", 0},
      {"G0 X0 Y0 Z10\nG81 X5 Z-3 F100\n", false,
       "Line 2: G81 without an R plane, the current height is taken", 3},
      {"G0 X0 Y0 Z10\nG83 X5 Z-3 R2 F100\n", false, "Line 2: G83 without Q, drilled in one go", 4},
      {"G0 X0 Y0 Z10\nG87 X5 Z-3 R2 F100\n", false, "G87 not carried out, first at line 2", 0},
  };
  for (const auto& f : faults) {
    Outcome r;
    run(r, f.program, setupFor(Dialect::Iso));
    EXPECT_EQ(r.result.failed, f.fails) << f.program;
    EXPECT_THAT(r.sink.warningTexts(), ElementsAre(f.said)) << f.program;
    EXPECT_EQ(r.sink.moves.size(), f.moves + 1) << f.program;
  }
}

// Warned only once, although X10 after G80 also has no motion code.
TEST(GcodeInterpreter, AxisWordsWithNoMotionModeAreRunAndSaidWhereLinuxCncStops) {
  Outcome r;
  run(r, "X5\nG0 Z10\nG81 X5 Y5 Z-3 R2 F100\nG80\nX10\n", setupFor(Dialect::Rs274));
  EXPECT_THAT(r.steps(), ElementsAre("R 5 0 0", "R 5 0 10", "R 5 5 10", "R 5 5 2", "F 5 5 -3",
                                     "R 5 5 2", "R 10 5 2"));
  EXPECT_THAT(r.sink.warningTexts(),
              ElementsAre("Line 1: axis words with no motion code (at the start or after G80), "
                          "run as G0; LinuxCNC stops here"));
}

// ---- Offsets ----

TEST(GcodeInterpreter, WorkOffsetsLocalOffsetsAndMachineCoordinates) {
  // G10 L2 P1 X10 Y20 moves the G54 origin, so X0 Y0 goes to (10,20). Under G91 it still sets the
  // origin absolutely, so X5 gives (5,20). G10 L20 P2 makes the current point (5,20,1) read zero
  // in G55, so G55 X1 Y1 Z1 lands at (6,21,2).
  expectCases(
      Dialect::Rs274,
      {
          {"G10 L2 (absolute even in G91), L20, G52, G92 and its suspension, G53, G59.3",
           "G21 G90 G0 X1 Y1 Z1\nG10 L2 P1 X10 Y20\nG0 X0 Y0\nG91 G10 L2 P1 X5\nG90 G0 X0 Y0\n"
           "G10 L20 P2 X0 Y0 Z0\nG55 G0 X1 Y1 Z1\nG52 X100\nG0 X0\nG92 X0 Y0\nG0 X1 Y1\n"
           "G92.2\nG0 X0 Y0\nG92.3\nG0 X2 Y2\nG92.1\nG0 X0 Y0\nG53 G0 X0 Y0\n"
           "G10 L2 P9 X1 Y2 Z3\nG59.3 G0 X0 Y0 Z0\nM2\n",
           {"R 1 1 1", "R 10 20 1", "R 5 20 1", "R 6 21 2", "R 105 21 2", "R 106 22 2", "R 5 20 2",
            "R 107 23 2", "R 5 20 2", "R 0 0 2", "R 1 2 3"}},
          {"G10 L2 R turns its system about its origin: steps, arcs, G92 and cycles in it",
           "G21 G10 L2 P1 X10 Y5 R90\nG0 X1 Y0 Z0\nG91 X1\nG90 G2 X0 Y2 I-2 J0 F100\n"
           "G92 X0 Y0\nG0 X1\nG92.1\nG10 L2 P2 R45\nG55 G0 X1 Y0\n"
           "G54 G99 G81 X1 Y1 Z-2 R1\nG80\nG10 L20 P1 X0 Y0\nG0 X1\nM2\n",
           {"R 10 6 0", "R 10 7 0", "A 8 5 0 c 10 5 0 ax 0 0 -1 t 0", "R 8 6 0",
            "R 0.7071 0.7071 0", "R 0.7071 0.7071 1", "R 9 6 1", "F 9 6 -2", "R 9 6 1", "R 9 7 1"}},
      });
  // The set-up's offsets, and Fanuc's: G10 L2 adds in G91, G10 L20 sets G54.1's, P0 the
  // external offset added to all; G52 apart from G92.
  Outcome r;
  // workOffsets index 1 is G55, since G55 X1 lands at 101. extraWorkOffsets index 4 is G54.1 P5,
  // which lands at Y 200, and G154 P5 reaches the same system.
  GcodeSetup setup = setupFor(Dialect::Iso);
  setup.workOffsets[1] = {100, 0, 0};
  setup.extraWorkOffsets[4] = {0, 200, 0};
  run(r,
      "G55 G0 X1 Y0 Z0\nG54.1 P5 X0 Y0\nG10 L20 P1 X7\nG54.1 P1 X0 Y0\nG91 G10 L2 P2 Y3\n"
      "G90 G55 X0 Y0\nG10 L2 P0 Z-1\nG0 Z0\nG52 X10\nG92 X0\nG0 X1\nG52 X0\nX1\n"
      "G154 P5 X0 Y0\n",
      setup);
  EXPECT_THAT(r.steps(), ElementsAre("R 101 0 0", "R 0 200 0", "R 7 0 0", "R 100 3 0", "R 100 3 -1",
                                     "R 101 3 -1", "R 91 3 -1", "R -10 200 -1"));
  EXPECT_THAT(r.sink.warningTexts(), IsEmpty());
}

// G28.1 stores (-50,-40,100). G91 G28 Z0 moves only Z up to 100, its intermediate point being
// where the tool is. G28 X20 passes X20, then goes to X -50 and leaves Y and Z alone. G30 Z10
// passes Z10, then goes to the stored Z 80.
TEST(GcodeInterpreter, ReferencePositions) {
  expectCases(
      Dialect::Rs274,
      {
          {"G28.1/G30.1 store; G28 axes through the intermediate point, G28 alone all axes",
           "G21 G90 G0 X-50 Y-40 Z100\nG28.1\nG0 X-20 Y-10 Z80\nG30.1\nG0 X10 Y10 Z5\n"
           "G91 G28 Z0\nG90 G0 X10 Y10 Z5\nG28 X20\nG0 X10 Y10 Z5\nG28\nG0 X10 Y10 Z5\n"
           "G30 Z10\nM2\n",
           {"R -50 -40 100", "R -20 -10 80", "R 10 10 5", "R 10 10 100", "R 10 10 5", "R 20 10 5",
            "R -50 10 5", "R 10 10 5", "R -50 -40 100", "R 10 10 5", "R 10 10 10", "R 10 10 80"}},
      });
  // No reference known: straight up to the safe height; said when X or Y should have gone.
  Outcome r;
  // With safeZ 30 and nothing stored, G28 goes up to 30 where the tool stands. Only the block that
  // names X and Y is warned, and G29 X0 Y0 then crosses at that height.
  GcodeSetup setup = setupFor(Dialect::Iso);
  setup.safeZ = 30;
  run(r, "G0 X10 Y10 Z5\nG91 G28 Z0\nG90 G0 Z5\nG28 X20 Y10\nG29 X0 Y0\n", setup);
  EXPECT_THAT(r.steps(), ElementsAre("R 10 10 5", "R 10 10 30", "R 10 10 5", "R 20 10 5",
                                     "R 20 10 30", "R 0 0 30"));
  EXPECT_THAT(r.sink.warningTexts(),
              ElementsAre("Line 4: the reference position of G28 is not set: the tool goes "
                          "straight up to the safe height"));
}
// ---- Tools, words not carried out, dwells, the run ----

TEST(GcodeInterpreter, ToolChangesAndTheEndOfTheProgram) {
  // A separate M6 counts on its own line, 4. M30 ends the run, so G0 X9 is never executed and
  // blocks stops at 8. Each move carries the tool mounted when it ran.
  Outcome r;
  run(r, "T1 M6\nG0 X1\nT2\nM6\nG1 X2 F100\nM6 T3\nG0 X3\nM30\nG0 X9\n", setupFor(Dialect::Iso));
  ASSERT_EQ(r.sink.toolChanges.size(), 3u);
  EXPECT_EQ(r.sink.toolChanges[1].tool, 2);
  EXPECT_EQ(r.sink.toolChanges[1].line, 4);
  EXPECT_EQ(r.sink.toolChanges[2].tool, 3);
  ASSERT_EQ(r.sink.moves.size(), 3u);
  EXPECT_EQ(r.sink.moves[0].tool, 1);
  EXPECT_EQ(r.sink.moves[1].tool, 2);
  EXPECT_EQ(r.sink.moves[2].tool, 3);
  EXPECT_EQ(r.sink.moves[2].lineNumber, 7);
  EXPECT_TRUE(r.result.completed);
  EXPECT_EQ(r.result.blocks, 8);
  EXPECT_EQ(r.result.moves, 3);
  EXPECT_EQ(r.result.position, (Point3{3, 0, 0}));

  // The refused change stops the run, so only the move before it is recorded.
  Outcome refused;
  refused.sink.refuseTools = true;
  run(refused, "G0 X1\nT1 M6\nG0 X2\n", setupFor(Dialect::Iso));
  EXPECT_TRUE(refused.result.stopped);
  EXPECT_FALSE(refused.result.completed);
  EXPECT_EQ(refused.sink.moves.size(), 1u);
}

// Each unsupported word is reported once, with its first line, even though M900 appears twice.
// G38.2 still feeds to Z-5, and G43, G64, G61, M8, M3 and S raise nothing.
TEST(GcodeInterpreter, WhatIsNotCarriedOutIsSaidOnceWithItsFirstLine) {
  Outcome r;
  run(r,
      "M900 G0 X1\nM900\nG68 X0 Y0 R45\nG0 A10 X2\nG43 H1 G64 G61 M8 M3 S100 X3\nM62 P1\n"
      "G38.2 Z-5 F100\nG17.1\nG0 A5 X4\nG0 B0 C0 X5\n",
      setupFor(Dialect::Iso));
  // B0 C0 leave those axes where they stay: nothing to say.
  EXPECT_THAT(r.steps(),
              ElementsAre("R 1 0 0", "R 2 0 0", "R 3 0 0", "F 3 0 -5", "R 4 0 -5", "R 5 0 -5"));
  EXPECT_THAT(
      r.sink.warningTexts(),
      ElementsAre("M900 not carried out, first at line 1", "G68 not carried out, first at line 3",
                  "A not carried out, first at line 4", "M62 not carried out, first at line 6",
                  "G38.2 not carried out, first at line 7",
                  "G17.1 not carried out, first at line 8"));
}

// G41/G42 with no D take the mounted tool's radius (rs274 ran this with its default tool,
// 1.5875 mm), D names the tool whose radius is used, G41.1/G42.1 take D as a diameter.
TEST(GcodeInterpreter, CutterRadiusCompensation) {
  // With radius 1.5875 and G41, the path keeps to the left. The entry along X ends at 10-1.5875 =
  // 8.4125, already offset 1.5875, ready to turn up Y, and the G3 arc about (0,10) shrinks to
  // radius 10-1.5875 = 8.4125.
  Outcome r;
  r.sink.radii[1] = 1.5875;
  GcodeSetup setup = setupFor(Dialect::Rs274);
  setup.startTool = 1;
  run(r,
      "G21 G90 G0 X0 Y0 Z0\nG41 G1 X10 F100\nY10\nG3 X0 Y20 R10\nG1 X-10\nG40 X-20 Y30\n"
      "G42 X-10 Y40\nX10\nG40 X20 Y50\nM2\n",
      setup);
  EXPECT_THAT(r.steps(),
              ElementsAre("F 8.4125 1.5875 0", "F 8.4125 10 0",
                          "A 0 18.4125 0 c 0 10 0 ax 0 0 1 t 0", "F -10 18.4125 0", "F -20 30 0",
                          "F -9.3424 38.4125 0", "F 10 38.4125 0", "F 20 50 0"));
  EXPECT_THAT(r.sink.warningTexts(), IsEmpty());

  // Tool 2's radius of 3 puts G41 D2 at Y 3. G42.1 D4 reads 4 as a diameter, so the path runs 2 to
  // the right, at Y -2.
  Outcome d;
  d.sink.radii[2] = 3;
  run(d, "G0 X0 Y0\nG41 D2 G1 X10 F100\nG40 X20\nG42.1 D4 X30\nG40 X40\n", setupFor(Dialect::Iso));
  EXPECT_THAT(d.steps(), ElementsAre("F 10 3 0", "F 20 0 0", "F 30 -2 0", "F 40 0 0"));
}

// A path the tool cannot follow stops the run, named with its line.
TEST(GcodeInterpreter, CutterRadiusCompensationThatCannotBeDone) {
  Outcome r;
  r.sink.radii[1] = 5;
  run(r, "G0 X0 Y0\nT1 M6\nG41 G1 X2 F100\nX20\n", setupFor(Dialect::Iso));
  EXPECT_TRUE(r.result.failed);
  EXPECT_THAT(r.sink.warningTexts(),
              ElementsAre("Line 3: cutter radius compensation: the entry move is not longer "
                          "than the tool radius: run stopped"));
}

// Under Iso, a P written with a point ("P1.") is seconds and one without a point is milliseconds,
// so P1500 is 1.5 s.
TEST(GcodeInterpreter, DwellsInEachDialect) {
  struct Dwell {
    Dialect dialect;
    const char* program;
    std::vector<std::string> steps;
  } cases[] = {
      {Dialect::Rs274, "G4 P1.5\nG4 P2\n", {"D 1.5", "D 2"}},
      // Fanuc: P in milliseconds unless written with a point (Haas), X in seconds.
      {Dialect::Iso, "G4 P1500\nG4 P2.5\nG4 X3\nG4 P1.\n", {"D 1.5", "D 2.5", "D 3", "D 1"}},
  };
  for (const auto& c : cases) {
    Outcome r;
    run(r, c.program, setupFor(c.dialect));
    EXPECT_THAT(r.steps(), ElementsAreArray(c.steps)) << c.program;
  }
}

// With no start position the first move only tells where the tool is; the axes it does not
// name are at 0, where RS274NGC starts.
TEST(GcodeInterpreter, FirstMoveOfAnUnknownStartRecordsThePosition) {
  // The first G0 yields no step. Its from holds (10,10,0), and it still counts in result.moves.
  Outcome r;
  GcodeSetup setup = setupFor(Dialect::Iso);
  setup.startPosition.reset();
  run(r, "G0 X10 Y10\nG0 Z5\nG1 Z-1 F100\n", setup);
  EXPECT_THAT(r.steps(), ElementsAre("R 10 10 5", "F 10 10 -1"));
  EXPECT_EQ(r.sink.moves[0].from, (Point3{10, 10, 0}));
  EXPECT_EQ(r.result.moves, 2);
  EXPECT_EQ(r.result.position, (Point3{10, 10, -1}));
}

// A budget of 3 lets three blocks run, each a move, and then fails the run. stop set before the
// run keeps no move, and stopAfterMoves 2 keeps two.
TEST(GcodeInterpreter, BudgetAndStops) {
  Outcome budget;
  GcodeSetup setup = setupFor(Dialect::Iso);
  setup.blockBudget = 3;
  run(budget, "G0 X1\nX2\nX3\nX4\nX5\n", setup);
  EXPECT_TRUE(budget.result.failed);
  EXPECT_EQ(budget.sink.moves.size(), 3u);
  EXPECT_THAT(budget.sink.warningTexts(),
              ElementsAre("Run stopped after 3 blocks (an endless loop?)"));

  Outcome asked;
  asked.sink.stop = true;
  run(asked, "G0 X1\nX2\n", setupFor(Dialect::Iso));
  EXPECT_TRUE(asked.result.stopped);
  EXPECT_TRUE(asked.sink.moves.empty());

  Outcome collided;
  collided.sink.stopAfterMoves = 2;
  run(collided, "G0 X1\nX2\nX3\n", setupFor(Dialect::Iso));
  EXPECT_TRUE(collided.result.stopped);
  EXPECT_EQ(collided.sink.moves.size(), 2u);
  EXPECT_EQ(collided.result.moves, 2);
}

// ---- Siemens, from blocks as the reader hands them on ----

ParsedBlock block(int32_t line, std::string text, std::vector<std::pair<char, double>> words,
                  std::vector<int32_t> g = {}, std::vector<int32_t> m = {}) {
  ParsedBlock b;
  b.lineNumber = line;
  b.text = std::move(text);
  for (const auto& [letter, value] : words)
    b.words[letter - 'A'] = value;
  b.gCodes = std::move(g);
  b.mCodes = std::move(m);
  return b;
}
// Empty positions in an argument list are passed as kNone, as in "CYCLE82(10,0,2,,3,1.5)".
ParsedBlock command(int32_t line, std::string text, std::string name,
                    std::vector<std::optional<double>> arguments = {},
                    std::vector<std::pair<char, double>> words = {}, std::vector<int32_t> g = {}) {
  ParsedBlock b = block(line, std::move(text), std::move(words), std::move(g));
  b.command = std::move(name);
  b.arguments = std::move(arguments);
  return b;
}

// Executes blocks until one returns false, then finish(true) gives the result.
void runBlocks(Outcome& r, const std::vector<ParsedBlock>& blocks, const GcodeSetup& setup) {
  GcodeExecutor executor(setup, r.sink, english());
  for (const ParsedBlock& b : blocks)
    if (!executor.execute(b)) break;
  r.result = executor.finish(true);
}

constexpr std::nullopt_t kNone = std::nullopt;

// Read from the expected steps, the first argument is the return level 10, the second plus the
// third gives the R level 2, and the fourth is the final depth. CYCLE82's fifth argument gives a
// depth 3 below the second, and its sixth a dwell of 1.5 s. The two CYCLE83 blocks differ only in
// their last argument: 1 returns to R 2 between pecks, while 0 backs off 1 by feed and drills on.
TEST(GcodeInterpreter, SiemensDrillingCycles) {
  Outcome r;
  runBlocks(r,
            {block(1, "G0 X5 Y5 Z20 F100", {{'X', 5}, {'Y', 5}, {'Z', 20}, {'F', 100}}, {0}),
             command(2, "CYCLE81(10,0,2,-5)", "CYCLE81", {10, 0, 2, -5}),
             command(3, "CYCLE82(10,0,2,,3,1.5)", "CYCLE82", {10, 0, 2, kNone, 3, 1.5}),
             command(4, "CYCLE83(10,0,2,-10,,-4,,0,0,0,1,1)", "CYCLE83",
                     {10, 0, 2, -10, kNone, -4, kNone, 0, 0, 0, 1, 1}),
             command(5, "CYCLE83(10,0,2,-10,,-4,,0,0,0,1,0)", "CYCLE83",
                     {10, 0, 2, -10, kNone, -4, kNone, 0, 0, 0, 1, 0}),
             command(6, "CYCLE89(10,0,2,-5,,0.5)", "CYCLE89", {10, 0, 2, -5, kNone, 0.5}),
             command(7, "CYCLE86(10,0,2,-5)", "CYCLE86", {10, 0, 2, -5}),
             // No swivel and the master spindle: nothing of the path.
             command(8, "CYCLE800()", "CYCLE800", {}), command(9, "SETMS(1)", "SETMS", {1}),
             command(10, "CYCLE800(1,,0,57,0,0,0,0,30,0)", "CYCLE800",
                     {1, kNone, 0, 57, 0, 0, 0, 0, 30, 0})},
            setupFor(Dialect::Siemens));
  EXPECT_THAT(r.steps(),
              ElementsAreArray<std::string>({
                  "R 5 5 20",                                                        // positioning
                  "R 5 5 2",   "F 5 5 -5",   "R 5 5 10",                             // CYCLE81
                  "R 5 5 2",   "F 5 5 -3",   "D 1.5",     "R 5 5 10",                // CYCLE82
                  "R 5 5 2",   "F 5 5 -4",   "R 5 5 2",   "R 5 5 -3.8", "F 5 5 -8",  // swarf
                  "R 5 5 2",   "R 5 5 -7.8", "F 5 5 -10", "R 5 5 10",                // removal
                  "R 5 5 2",   "F 5 5 -4",   "F 5 5 -3",  "F 5 5 -8",   "F 5 5 -7",  // chip
                  "F 5 5 -10", "R 5 5 10",                                           // breaking
                  "R 5 5 2",   "F 5 5 -5",   "D 0.5",     "F 5 5 2",    "R 5 5 10",  // CYCLE89
              }));
  EXPECT_THAT(r.sink.warningTexts(), ElementsAre("CYCLE86 not carried out, first at line 7",
                                                 "CYCLE800 not carried out, first at line 10"));
}

// TRANS X10 shifts X by 10, ATRANS adds X5 Y1 on top to reach (15,1), and TRANS alone clears both.
// G70 X1 is 25.4 plus G55's 100, so 125.4, but F stays 100, while G700 also scales F10 to 254. G4
// S30 at 600 rpm waits 30 revolutions, which is 3 s. MCALL repeats CYCLE81 at each later position
// until a bare MCALL.
TEST(GcodeInterpreter, SiemensFramesUnitsDwellsToolsAndModalCalls) {
  Outcome r;
  GcodeSetup setup = setupFor(Dialect::Siemens);
  setup.workOffsets[1] = {100, 0, 0};
  r.sink.toolNames["DRILL6"] = 6;
  ParsedBlock named = block(1, "T=\"DRILL6\"", {});
  named.toolName = "DRILL6";
  ParsedBlock unknown = block(23, "T=\"NOPE\"", {});
  unknown.toolName = "NOPE";
  runBlocks(r,
            {named,
             block(2, "M6", {}, {}, {6}),
             block(3, "G0 X0 Y0 Z20", {{'X', 0}, {'Y', 0}, {'Z', 20}}, {0}),
             command(4, "TRANS X10", "TRANS", {}, {{'X', 10}}),
             block(5, "X0", {{'X', 0}}),
             command(6, "ATRANS X5 Y1", "ATRANS", {}, {{'X', 5}, {'Y', 1}}),
             block(7, "X0 Y0", {{'X', 0}, {'Y', 0}}),
             command(8, "TRANS", "TRANS"),
             block(9, "G55 X0 Y0", {{'X', 0}, {'Y', 0}}, {550}),
             command(10, "G500 X0", "G500", {}, {{'X', 0}}),
             block(11, "G55", {}, {550}),
             command(12, "SUPA G0 X1 Z-5", "SUPA", {}, {{'X', 1}, {'Z', -5}}, {0}),
             block(13, "G70 G1 X1 F100", {{'X', 1}, {'F', 100}}, {700, 10}),
             block(14, "G700 X2 F10", {{'X', 2}, {'F', 10}}, {7000}),
             block(15, "G71 G4 F2 S600 M3", {{'F', 2}}, {710, 40}),
             block(16, "S600 M3", {{'S', 600}}, {}, {3}),
             block(17, "G4 S30", {{'S', 30}}, {40}),
             command(18, "MCALL CYCLE81(10,0,2,-5)", "MCALL CYCLE81", {10, 0, 2, -5}),
             block(19, "G0 X10 Y0", {{'X', 10}, {'Y', 0}}, {0}),
             block(20, "X20", {{'X', 20}}),
             command(21, "MCALL", "MCALL"),
             block(22, "X30", {{'X', 30}}),
             unknown,
             block(24, "M6", {}, {}, {6})},
            setup);
  EXPECT_THAT(r.steps(),
              ElementsAreArray<std::string>({
                  "R 0 0 20",     "R 10 0 20",                                 // TRANS
                  "R 15 1 20",                                                 // ATRANS
                  "R 100 0 20",   "R 0 0 20",                                  // G55, G500
                  "R 1 0 -5",                                                  // SUPA
                  "F 125.4 0 -5", "F 150.8 0 -5",                              // G70, G700
                  "D 2",          "D 3",                                       // G4 F, G4 S
                  "R 110 0 -5",   "R 110 0 2",    "F 110 0 -5", "R 110 0 10",  // MCALL
                  "R 120 0 10",   "R 120 0 2",    "F 120 0 -5", "R 120 0 10", "R 130 0 10",
              }));
  EXPECT_DOUBLE_EQ(r.sink.moves[6].feed, 100);  // G70 leaves feeds metric
  EXPECT_DOUBLE_EQ(r.sink.moves[7].feed, 254);  // G700 does not
  ASSERT_EQ(r.sink.toolChanges.size(), 1u);
  EXPECT_EQ(r.sink.toolChanges[0].tool, 6);
  EXPECT_EQ(r.sink.moves.back().tool, 6);
  EXPECT_THAT(r.sink.warningTexts(),
              ElementsAre("Line 12: SUPA goes down in machine coordinates to Z -5: are the work "
                          "offsets set?",
                          "Line 23: no tool named NOPE"));
}
// The same through the reader: CR= (negative: the longer arc; a half circle either way
// here), MCALL, G500 as a command, TRANS, IC().
TEST(GcodeInterpreter, SiemensProgramText) {
  // CR=5 and CR=-5 give the same half circle about (10,5). X=IC(5) moves 5 from X10, the position
  // reached through TRANS X10.
  Outcome r;
  r.sink.toolNames["DRILL"] = 4;
  run(r,
      "G0 X5 Y5 Z20 F100\nG2 X15 Y5 CR=5\nG2 X5 Y5 CR=-5\nMCALL CYCLE81(10,0,2,-5)\nG0 X20\n"
      "MCALL\nG500 X0\nTRANS X10\nG0 X0\nT=\"DRILL\"\nM6\nG1 X=IC(5)\nM30\n",
      setupFor(Dialect::Siemens));
  EXPECT_THAT(r.steps(),
              ElementsAre("R 5 5 20", "A 15 5 20 c 10 5 20 ax 0 0 -1 t 0",
                          "A 5 5 20 c 10 5 20 ax 0 0 -1 t 0", "R 20 5 20", "R 20 5 2", "F 20 5 -5",
                          "R 20 5 10", "R 0 5 10", "R 10 5 10", "F 15 5 10"));
  EXPECT_EQ(r.sink.moves.back().tool, 4);
  EXPECT_THAT(r.sink.warningTexts(), IsEmpty());
  EXPECT_TRUE(r.result.completed);
}
}  // namespace
}  // namespace tarvelo
