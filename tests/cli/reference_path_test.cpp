// The moves tarvelo-sim writes with --path, compared with those of an independent interpreter,
// LinuxCNC's rs274, on the real programs rs274 reads and on one program per feature group
// (tests/data/dialects). PathHarness* checks the comparison's own parts; ReferencePath* are
// the end-to-end comparisons.
//
// Without rs274 the comparisons fail when the environment variable CI is set (a missing
// reference must never pass there) and are skipped otherwise; scripts/install-deps installs it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/reference_path.hpp"
#include "shared_data.hpp"

namespace {

using namespace tarvelo;
using namespace tarvelo::refpath;
namespace fs = std::filesystem;

const std::string kDialects = std::string(TARVELO_TEST_DATA) + "/dialects";
const std::string kRealWorld = std::string(TARVELO_SOURCE_DIR) + "/../shared/real-world/gcode";

// The tools both machines have; T3 also answers to the name a Siemens program mounts it by.
struct ToolRow {
  int32_t T;
  double diameter;
  const char* name;
};
const ToolRow kTools[] = {
    {1, 10, ""}, {2, 6, ""}, {3, 8.5, "DRILL 8.5"}, {5, 12, ""}, {15, 12.7, ""}};
const Point3 kG28{10, 20, 100};
const Point3 kG30{-20, 30, 80};

std::string pointText(const Point3& p) {
  std::ostringstream s;
  s << p.x << "," << p.y << "," << p.z;
  return s.str();
}

// A situation with the tools above (no holders: nothing stops a run), a stock wide enough
// for every program here, and the reference positions of G28 and G30.
std::string situationText() {
  std::ostringstream s;
  s << "[CONFIG]\nVersion=Tarvelo 0.1.0\n\n"
       "[BRUT]\nIncrement=1\nOrigine_Brut_X=-100\nOrigine_Brut_Y=-100\nOrigine_Brut_Z=-60\n"
       "Mapping_X=400\nMapping_Y=300\nMapping_Z=60\n\n"
       "[LIB_OUTIL]\nNom=Reference\nNb_Outil=15\n\n";
  for (const ToolRow& t : kTools) {
    s << "[Outil" << t.T << "]\nType=2\nNom=" << t.name
      << "\nCouleur=65535\nDiametre=" << t.diameter << "\nDiametreCorp=" << t.diameter
      << "\nRayonCoin=0\nLG=200\nLG_Coupe=150\nLG_Prog=0\nAngleCone=0\nDiametreBou=0\n"
         "LgCone=0\n\n[Porte_Outil"
      << t.T << "]\nNB_point=0\nDec_Z=0\n\n";
  }
  s << "[MACHINE]\nReference_G28=" << pointText(kG28) << "\nReference_G30=" << pointText(kG30)
    << "\n";
  return s.str();
}

Rs274Setup rs274Setup() {
  Rs274Setup setup;
  for (const ToolRow& t : kTools)
    setup.toolDiameters.emplace_back(t.T, t.diameter);
  setup.referenceG28 = kG28;
  setup.referenceG30 = kG30;
  setup.blockDelete = true;  // the switch is on: "/" blocks are skipped, as in tarvelo-sim
  return setup;
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    name += std::string("-") + testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '-';
    dir = fs::temp_directory_path() / ("tarvelo-refpath-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // tarvelo-sim's path of `program` in `dialect`, against the situation above.
  PathRead simPath(const fs::path& program, const std::string& dialect) {
    std::ofstream(dir / "situation.dat", std::ios::binary) << situationText();
    const fs::path path = dir / "path.jsonl";
    const int status = runCommand(
        {TARVELO_SIM_PATH, "-q", "--situation", (dir / "situation.dat").string(), "--dialect",
         dialect, "--path", path.string(), "--increment", "1", program.string()},
        dir, dir / "sim.out", dir / "sim.err");
    // 1: a rapid met material; the run went on to its end.
    if (status != 0 && status != 1)
      return {
          {},
          "tarvelo-sim exited with " + std::to_string(status) + ": " + readText(dir / "sim.err")};
    return parsePathJsonl(readText(path));
  }

  fs::path dir;
};

// The comparisons: rs274 must be there, in CI above all.
class WithRs274 : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    rs274 = findRs274();
    if (rs274.empty()) {
      if (tarvelo::testdata::inCi())
        FAIL() << "rs274 (package linuxcnc-uspace) is missing: run scripts/install-deps";
      GTEST_SKIP() << "rs274 (package linuxcnc-uspace) is not installed";
    }
  }
  std::string rs274;
};

Move straight(Kind kind, Point3 from, Point3 to, double feed = 0, int32_t tool = 0,
              int32_t line = 0) {
  Move m;
  m.kind = kind;
  m.from = from;
  m.to = to;
  m.feed = feed;
  m.tool = tool;
  m.line = line;
  return m;
}

Move arc(Point3 from, Point3 to, Point3 centre, Point3 axis, int32_t turns = 0) {
  Move m = straight(Kind::Arc, from, to, 100, 1);
  m.centre = centre;
  m.axis = axis;
  m.turns = turns;
  return m;
}

double distance(const Point3& a, const Point3& b) {
  const Point3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

#define EXPECT_NEAR3(a, b, tol) EXPECT_LE(distance((a), (b)), (tol))

// --- The harness's own parts -------------------------------------------------------------

TEST(PathHarness, NumbersEveryLineWithItsOwnNumber) {
  const std::pair<std::string, std::string> cases[] = {
      {"G0 X1\nG1 Y2\n", "N1 G0 X1\nN2 G1 Y2\n"},
      {"N100 G0 X1\nn5\tg1 y2", "N1 G0 X1\nN2\tg1 y2"},       // its own N word goes
      {"%\n\n  G0 X1\r\n%\n", "%\n\n  N3 G0 X1\r\n%\n"},      // blank and % lines stay
      {"/G1 X5\n / N20 G1 X6\n", "/N1 G1 X5\n /N2 G1 X6\n"},  // the block-delete mark first
      {"o100 sub\n", "N1 o100 sub\n"},
      {"N10.5 G1 X1\n", "N1 G1 X1\n"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(numberLines(in), out) << in;
}

TEST(PathHarness, ReadsCanonicalCommandsIntoTheFrameInMillimetres) {
  // Written after rs274's layout: a counter, the block number, the call.
  const std::string canon =
      "    1 N..... USE_LENGTH_UNITS(CANON_UNITS_MM)\n"
      "    2 N..... SET_G5X_OFFSET(1, 0.0000, 0.0000, 0.0000, 0.0000, 0.0000, 0.0000)\n"
      "    3 N2     SELECT_TOOL(2)\n"
      "    4 N2     CHANGE_TOOL(2)\n"
      "    5 N3     STRAIGHT_TRAVERSE(1.0000, 2.0000, 3.0000, 0.0000, 0.0000, 0.0000)\n"
      "    6 N4     USE_LENGTH_UNITS(CANON_UNITS_INCHES)\n"
      "    7 N4     SET_FEED_RATE(10.0000)\n"
      "    8 N4     STRAIGHT_FEED(1.0000, 0.0000, 0.0000, 0.0000, 0.0000, 0.0000)\n"
      "    9 N5     USE_LENGTH_UNITS(CANON_UNITS_MM)\n"
      "   10 N5     SET_G5X_OFFSET(2, 10.0000, 20.0000, -5.0000, 0.0000, 0.0000, 0.0000)\n"
      "   11 N5     SET_G92_OFFSET(1.0000, 0.0000, 0.0000, 0.0000, 0.0000, 0.0000)\n"
      "   12 N6     SELECT_PLANE(CANON_PLANE_XZ)\n"
      "   13 N6     ARC_FEED(0.0000, 9.0000, 0.0000, 4.0000, -1, 0.0000, 0.0000, 0.0000)\n"
      "   14 N7     SELECT_PLANE(CANON_PLANE_YZ)\n"
      "   15 N7     ARC_FEED(2.0000, 0.0000, 1.0000, 0.0000, 3, 10.0000, 0.0000, 0.0000)\n"
      "   16 N8     SET_XY_ROTATION(90.0000)\n"
      "   17 N8     COMMENT(\"a, comma (and brackets)\")\n"
      "   18 N8     STRAIGHT_FEED(1.0000, 0.0000, 0.0000, 0.0000, 0.0000, 0.0000)\n"
      "   19 N9     SET_FEED_MODE(0, 1)\n"
      "   20 N9     STRAIGHT_FEED(0.0000, 0.0000, 0.0000, 0.0000, 0.0000, 0.0000)\n";
  const Rs274Run run = parseCanon(canon);
  ASSERT_EQ(run.moves.size(), 6u);
  const Move& rapid = run.moves[0];
  EXPECT_EQ(rapid.kind, Kind::Rapid);
  EXPECT_EQ(rapid.line, 3);
  EXPECT_EQ(rapid.tool, 2);
  EXPECT_NEAR3(rapid.to, (Point3{1, 2, 3}), 1e-12);
  const Move& inch = run.moves[1];  // inches, the feed too
  EXPECT_NEAR3(inch.to, (Point3{25.4, 0, 0}), 1e-12);
  EXPECT_DOUBLE_EQ(inch.feed, 254);
  EXPECT_DOUBLE_EQ(inch.rounding, 0.00005 * 25.4);
  // G18: first Z, second X, the axis Y; a negative rotation turns about -Y. The G92 offset
  // and the G5X offset are added.
  const Move& xz = run.moves[2];
  EXPECT_EQ(xz.kind, Kind::Arc);
  EXPECT_NEAR3(xz.from, (Point3{25.4, 0, 0}), 1e-12);
  EXPECT_NEAR3(xz.to, (Point3{20, 20, -5}), 1e-12);
  EXPECT_NEAR3(xz.centre, (Point3{15, 0, -5}), 1e-12);  // at the start's height along Y
  EXPECT_NEAR3(xz.axis, (Point3{0, -1, 0}), 1e-12);
  EXPECT_EQ(xz.turns, 0);
  // G19: first Y, second Z, the axis X; rotation 3 is counter-clockwise and two more turns.
  const Move& yz = run.moves[3];
  EXPECT_NEAR3(yz.to, (Point3{21, 22, -5}), 1e-12);
  EXPECT_NEAR3(yz.centre, (Point3{20, 21, -5}), 1e-12);
  EXPECT_NEAR3(yz.axis, (Point3{1, 0, 0}), 1e-12);
  EXPECT_EQ(yz.turns, 2);
  // The rotation turns the program's X into Y before the G5X offset.
  EXPECT_NEAR3(run.moves[4].to, (Point3{10, 22, -5}), 1e-12);
  EXPECT_DOUBLE_EQ(run.moves[4].feed, 254);
  EXPECT_LT(run.moves[5].feed, 0);  // inverse time: not known in mm/min
}

TEST(PathHarness, SamplesArcsAsTheConventionSays) {
  const Point3 up{0, 0, 1};
  // A quarter turn: 16 steps of 64 a turn, the ends exact.
  const std::vector<Point3> quarter = samplePoints(arc({10, 0, 0}, {0, 10, 0}, {0, 0, 0}, up));
  ASSERT_EQ(quarter.size(), 17u);
  EXPECT_EQ(quarter.front(), (Point3{10, 0, 0}));
  EXPECT_EQ(quarter.back(), (Point3{0, 10, 0}));
  EXPECT_NEAR3(quarter[8], (Point3{10 / std::sqrt(2.0), 10 / std::sqrt(2.0), 0}), 1e-12);
  // The end on the start: a whole turn, plus one more turn.
  const std::vector<Point3> two = samplePoints(arc({10, 0, 0}, {10, 0, 0}, {0, 0, 0}, up, 1));
  ASSERT_EQ(two.size(), 129u);
  EXPECT_NEAR3(two[16], (Point3{0, 10, 0}), 1e-12);
  EXPECT_NEAR3(two[80], (Point3{0, 10, 0}), 1e-12);
  // Clockwise seen from +Z is counter-clockwise about -Z; a helix rises with the angle and
  // the centre's height is the start's.
  const std::vector<Point3> helix =
      samplePoints(arc({10, 0, 5}, {-10, 0, -5}, {0, 0, 5}, {0, 0, -1}));
  ASSERT_EQ(helix.size(), 33u);
  EXPECT_NEAR3(helix[16], (Point3{0, -10, 0}), 1e-12);
  // Start and end radii that differ: the radius changes with the angle.
  const std::vector<Point3> spiral = samplePoints(arc({10, 0, 0}, {-12, 0, 0}, {0, 0, 0}, up));
  EXPECT_NEAR3(spiral[16], (Point3{0, 11, 0}), 1e-12);
  // A straight move is its two ends.
  EXPECT_EQ(samplePoints(straight(Kind::Feed, {0, 0, 0}, {1, 2, 3})).size(), 2u);
}

TEST(PathHarness, ComparerReportsTheFirstDifference) {
  const Point3 up{0, 0, 1};
  std::vector<Move> reference{
      straight(Kind::Rapid, {0, 0, 0}, {0, 0, 5}, 0, 1, 3),
      straight(Kind::Feed, {0, 0, 5}, {10, 0, 5}, 300, 1, 4),
      arc({10, 0, 5}, {0, 10, 5}, {0, 0, 5}, up),
  };
  reference[2].line = 5;
  struct Case {
    const char* what;
    std::vector<Move> ours;
    std::string expected;  // the start of the report; empty when the paths agree
  };
  auto with = [&](auto change) {
    std::vector<Move> ours = reference;
    change(ours);
    return ours;
  };
  const Case cases[] = {
      {"the same", reference, ""},
      {"another start of the first move", with([](auto& m) {
         m[0].from = {7, 7, 7};
       }),
       ""},
      {"no first move from an unknown start", with([](auto& m) { m.erase(m.begin()); }), ""},
      {"a move of no length more", with([](auto& m) {
         m.insert(m.begin() + 1, straight(Kind::Feed, {0, 0, 5}, {0, 0, 5}));
       }),
       ""},
      {"0.9 µm off", with([](auto& m) {
         m[1].to.x += 0.0009;
         m[2].from.x += 0.0009;
       }),
       ""},
      {"2 µm off", with([](auto& m) { m[1].to.y += 0.002; }),
       "move 2 (reference line 4, ours line 4): point 1 of 1 is 0.002000 mm apart"},
      {"a rapid for a feed", with([](auto& m) { m[1].kind = Kind::Rapid; }),
       "move 2 (reference line 4, ours line 4): the kinds differ"},
      {"another tool", with([](auto& m) { m[1].tool = 2; }), "move 2 (reference line 4, "},
      {"another feed", with([](auto& m) { m[1].feed = 200; }),
       "move 2 (reference line 4, ours line 4): the feeds differ"},
      {"the other way round", with([](auto& m) {
         m[2].axis = {0, 0, -1};
       }),
       "move 3 (reference line 5, ours line 5): the arcs sweep 90.000000 and 270.000000"},
      {"a centre off the arc's middle", with([](auto& m) {
         m[2].centre = {0.01, 0.01, 5};
       }),
       "move 3 (reference line 5, ours "},
      {"one move less", with([](auto& m) { m.pop_back(); }),
       "the reference has 3 moves, ours 2; the first one only in the reference (line 5)"},
  };
  for (const Case& c : cases) {
    const std::string report = comparePaths(reference, c.ours);
    if (c.expected.empty())
      EXPECT_EQ(report, "") << c.what;
    else
      EXPECT_EQ(report.substr(0, c.expected.size()), c.expected) << c.what << "\n" << report;
  }
  // The printed digits of an inch program are allowed for.
  std::vector<Move> rounded = reference;
  for (Move& m : rounded)
    m.rounding = 0.00005 * 25.4;
  EXPECT_EQ(comparePaths(rounded, with([](auto& m) { m[1].to.y += 0.002; })), "");
}

TEST(PathHarness, ReadsThePathJsonLinesAndSaysWhichLineIsWrong) {
  const std::string good =
      "{\"line\": 3, \"kind\": \"rapid\", \"from\": [0, 0, 0], \"to\": [0, 0, 5], \"feed\": 0, "
      "\"tool\": 1}\n"
      "\n"
      "{\"line\": 4, \"kind\": \"arc\", \"from\": [0, 0, 5], \"to\": [0, 0, 5], \"feed\": 250.5, "
      "\"tool\": 1, \"centre\": [-5, 0, 5], \"axis\": [0, 0, -1], \"turns\": 2}\n";
  const PathRead read = parsePathJsonl(good);
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.moves.size(), 2u);
  EXPECT_EQ(read.moves[0].kind, Kind::Rapid);
  EXPECT_EQ(read.moves[0].line, 3);
  const Move& a = read.moves[1];
  EXPECT_EQ(a.kind, Kind::Arc);
  EXPECT_EQ(a.centre, (Point3{-5, 0, 5}));
  EXPECT_EQ(a.axis, (Point3{0, 0, -1}));
  EXPECT_EQ(a.turns, 2);
  EXPECT_DOUBLE_EQ(a.feed, 250.5);
  EXPECT_EQ(samplePoints(a).size(), 3u * 64 + 1);

  const std::string first = good.substr(0, good.find('\n') + 1);
  const std::pair<std::string, std::string> bad[] = {
      {"{\"line\": 1", "path line 2: "},
      {"{\"line\": 1, \"kind\": \"jump\", \"from\": [0,0,0], \"to\": [0,0,0]}",
       "path line 2: unknown kind \"jump\""},
      {"{\"line\": 1, \"kind\": \"feed\", \"from\": [0,0], \"to\": [0,0,0]}",
       "path line 2: a point is [x, y, z]"},
      {"{\"line\": 1, \"kind\": \"arc\", \"from\": [0,0,0], \"to\": [0,0,0]}", "path line 2: "},
      {"{\"line\": 1, \"kind\": \"arc\", \"from\": [0,0,0], \"to\": [0,0,0], \"centre\": "
       "[1,0,0], \"axis\": [0,0,2]}",
       "path line 2: axis is not a unit"},
  };
  for (const auto& [line, expected] : bad) {
    const PathRead r = parsePathJsonl(first + line + "\n");
    EXPECT_EQ(r.error.substr(0, expected.size()), expected) << line << "\n" << r.error;
  }
}

using PathHarnessRs274 = WithRs274;

// rs274 itself on a small program: the geometry here is derived by hand (G2 is clockwise seen
// from the positive end of the plane's normal: +Z, +Y, +X).
TEST_F(PathHarnessRs274, ReadsARunOfRs274) {
  const fs::path program = dir / "small.ngc";
  std::ofstream(program) << "G21 G90 G17\n"
                            "T2 M6\n"
                            "G10 L2 P1 X100 Y0 Z0\n"
                            "G54 G0 X0 Y0 Z0\n"
                            "G2 X10 I5 F100\n"
                            "G18 G2 X20 I5 K0\n"
                            "G19 G2 Y10 J5 K0\n"
                            "G17 G20\n"
                            "G1 X1 F10\n"
                            "G21\n"
                            "G28\n"
                            "M2\n";
  const Rs274Run run = runRs274(rs274, program, rs274Setup(), dir / "rs274");
  ASSERT_TRUE(run.completed) << run.error;
  ASSERT_EQ(run.moves.size(), 7u) << run.canon;
  EXPECT_NEAR3(run.moves[0].to, (Point3{100, 0, 0}), 1e-9);
  EXPECT_EQ(run.moves[0].line, 4);
  EXPECT_EQ(run.moves[0].tool, 2);
  const std::vector<Point3> xy = samplePoints(run.moves[1]);
  EXPECT_NEAR3(xy[xy.size() / 2], (Point3{105, 5, 0}), 1e-9);  // over the top
  const std::vector<Point3> xz = samplePoints(run.moves[2]);
  EXPECT_NEAR3(xz[xz.size() / 2], (Point3{115, 0, -5}), 1e-9);  // below
  const std::vector<Point3> yz = samplePoints(run.moves[3]);
  EXPECT_NEAR3(yz[yz.size() / 2], (Point3{120, 5, 5}), 1e-9);  // above
  EXPECT_EQ(run.moves[3].line, 7);
  // One inch from G54's X0; in inches the numbers (the offset too) are printed to 1.27 µm.
  EXPECT_NEAR3(run.moves[4].to, (Point3{125.4, 10, 0}), 3e-3);
  EXPECT_DOUBLE_EQ(run.moves[4].feed, 254);
  // G28 goes through the current point (no length) to the reference position.
  EXPECT_NEAR3(run.moves[6].to, kG28, 1e-4);  // printed to 0.1 µm
  EXPECT_EQ(run.moves[6].kind, Kind::Rapid);

  // A program rs274 refuses says why.
  std::ofstream(dir / "bad.ngc") << "G21\nG1 X10\nM2\n";
  const Rs274Run bad = runRs274(rs274, dir / "bad.ngc", rs274Setup(), dir / "rs274-bad");
  EXPECT_FALSE(bad.completed);
  EXPECT_NE(bad.error.find("feed rate"), std::string::npos) << bad.error;
}

// --- The end-to-end comparisons -------------------------------------------------------------

struct Case {
  const char* name;
  const std::string* folder;
  const char* file;
  const char* dialect;
  // Lines rs274 is given differently (same numbers), where the program's own control reads
  // them as rs274 cannot; the moves of those lines are compared all the same.
  std::vector<std::pair<int32_t, std::string>> adapted;
  int32_t lastLine = 0;  // compare only the moves of lines up to this one (0: all)
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.file;
}

class ReferencePathCase : public WithRs274, public ::testing::WithParamInterface<Case> {
 protected:
  // The copy rs274 reads: the adapted lines replaced; with lastLine, the lines after it
  // dropped and the program ended there.
  fs::path forRs274(const fs::path& program, const Case& c) {
    if (c.adapted.empty() && c.lastLine == 0) return program;
    std::string text = readText(program);
    std::vector<std::string> lines;
    for (size_t start = 0; start <= text.size();) {
      const size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    for (const auto& [line, replacement] : c.adapted)
      lines.at(static_cast<size_t>(line) - 1) = replacement;
    if (c.lastLine > 0) {
      lines.resize(static_cast<size_t>(c.lastLine));
      lines.push_back("M2");
    }
    std::ofstream out(dir / "adapted.ngc", std::ios::binary);
    for (const std::string& l : lines)
      out << l << "\n";
    return dir / "adapted.ngc";
  }
};

TEST_P(ReferencePathCase, MatchesRs274) {
  const Case& c = GetParam();
  const fs::path program = *c.folder + "/" + c.file;
  ASSERT_TRUE(fs::exists(program)) << program;
  const Rs274Run reference = runRs274(rs274, forRs274(program, c), rs274Setup(), dir / "rs274");
  ASSERT_TRUE(reference.completed) << reference.error;
  ASSERT_FALSE(reference.moves.empty());
  PathRead ours = simPath(program, c.dialect);
  ASSERT_EQ(ours.error, "");
  if (c.lastLine > 0) std::erase_if(ours.moves, [&](const Move& m) { return m.line > c.lastLine; });
  EXPECT_EQ(comparePaths(reference.moves, ours.moves), "") << c.file;
}

// The real programs rs274 reads as they are (tort.ngc, 3dtest.ngc ... see MANIFEST.md).
INSTANTIATE_TEST_SUITE_P(
    ReferencePath, ReferencePathCase,
    ::testing::Values(
        Case{"tort", &kRealWorld, "tort.ngc", "rs274", {}},
        Case{"threeDTest", &kRealWorld, "3dtest.ngc", "rs274", {}},
        Case{"LHchips4", &kRealWorld, "LHchips4.ngc", "rs274", {}},
        Case{"rgh", &kRealWorld, "rgh.ngc", "rs274", {}},
        Case{"samVelViolation", &kRealWorld, "sam_vel_violation.ngc", "rs274", {}},
        Case{"trochoidal", &kRealWorld, "trochoidal.ngc", "rs274", {}},
        Case{"bear", &kRealWorld, "bear.nc", "rs274", {}},
        Case{"flowerMold", &kRealWorld, "flower_mold.nc", "rs274", {}},
        Case{"circleA", &kRealWorld, "circle_a.gcode", "rs274", {}},
        // G88 stops at the bottom for the operator to take the tool out by hand: rs274's next
        // move starts there, as if no one had. A simulator takes the tool straight up to the
        // clear level, as G86 does: rs274 is given G86 there. rs274's G84 outside G17 feeds to
        // its coordinates in the wrong order (X Y Z given as Y Z X): it is given G89 with the
        // same dwell, which moves as G84 does.
        Case{"nistCannedCycles",
             &kRealWorld,
             "example3.gcode",
             "rs274",
             {{15, "n0140 g86 x10 y11 r0.2 z-1.1 p0.3333"},
              {20, "n0190 g86 x10 y11 r0.2 z-1.1 p0.3333"},
              {28, "n0300 g89 z6 x7 r0.2 y-1.1 p0.6"},
              {33, "n0340 g86 z10 x11 r0.2 y-1.1 p0.3333"},
              {42, "n0500 g89 y6 z7 r0.2 x-1.1 p0.6"},
              {47, "n0540 g86 y10 z11 r0.2 x-1.1 p0.3333"}}},
        Case{"arcZx", &kRealWorld, "arc-zx-plane.nc", "rs274", {}},
        Case{"arcYz", &kRealWorld, "arc-yz-plane.nc", "rs274", {}},
        // G71 means metric on the control this was written for; LinuxCNC reads a lathe cycle.
        Case{"program3", &kRealWorld, "_program_3.gcode", "iso", {{3, "G21G91.1"}}},
        // Mach3: G53 alone sets nothing (LinuxCNC wants a G0/G1 with it) and M900 is the
        // torch controller's. Compared up to the G31 probe of line 16: rs274's probe stops
        // elsewhere than a simulator's, and the G92 after it depends on where.
        Case{"mach3", &kRealWorld, "_mach3.gcode", "rs274", {{4, "G90 G40"}, {14, "(M900)"}}, 15},
        // Siemens 840D: the set-up blocks are given as their RS274 equivalents (SUPA is G53,
        // G710 is G21, T="DRILL 8.5" is tool 3 by its name, D1 with no compensation is
        // dropped, CYCLE800() with no swivel, TRAFOOF, MSG and SETMS move nothing); the
        // 970 blocks of contour between them are read as they are.
        Case{"siemensCam",
             &kRealWorld,
             "CAM TEST.MPF",
             "siemens",
             {{1, "(DEF REAL)"},
              {3, "(variables)"},
              {4, "(variables)"},
              {6, "G17 G21 G94 G90"},
              {7, "(TRAFOOF)"},
              {8, "G53 G0 Z-10"},
              {9, "G53 G0 X0 Y0"},
              {10, "T3 M6"},
              {11, "(MSG)"},
              {12, "(TRAFOOF)"},
              {13, "G53 G0 Z-10"},
              {14, "G53 G0 X0 Y0"},
              {16, "(CYCLE800)"},
              {17, "(SETMS)"},
              {18, "N180 G0 X165.356 Y114.944 Z60. S1061 M3"},
              {991, "(CYCLE800)"},
              {993, "G53 G0 Z-10"}}},
        // One program per feature group, written for these comparisons.
        Case{"linesModal", &kDialects, "lines_modal.ngc", "rs274", {}},
        Case{"units", &kDialects, "units.ngc", "rs274", {}},
        Case{"arcs", &kDialects, "arcs.ngc", "rs274", {}},
        Case{"cannedCycles", &kDialects, "canned_cycles.ngc", "rs274", {}},
        Case{"offsets", &kDialects, "offsets.ngc", "rs274", {}},
        Case{"cutterComp", &kDialects, "cutter_comp.ngc", "rs274", {}},
        Case{"subsParams", &kDialects, "subs_params.ngc", "rs274", {}},
        Case{"fanucSubs", &kDialects, "fanuc_subs.nc", "iso", {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

using ReferencePathByHand = TempDirTest;

// Fanuc macro statements (WHILE ... DO1 / END1, IF ... GOTO, unbracketed assignments): rs274
// refuses them, so the expected moves are derived by hand.
TEST_F(ReferencePathByHand, FanucMacroStatements) {
  const std::vector<Move> expected{
      straight(Kind::Rapid, {0, 0, 0}, {0, 0, 5}, 0, 0, 4),
      straight(Kind::Feed, {0, 0, 5}, {0, 5, 5}, 300, 0, 7),
      straight(Kind::Feed, {0, 5, 5}, {10, 5, 5}, 300, 0, 7),
      straight(Kind::Feed, {10, 5, 5}, {20, 5, 5}, 300, 0, 7),
      straight(Kind::Feed, {20, 5, 5}, {0, 0, 5}, 300, 0, 12),  // GOTO 20 jumps line 11
  };
  const PathRead ours = simPath(kDialects + "/fanuc_macro.nc", "iso");
  ASSERT_EQ(ours.error, "");
  EXPECT_EQ(comparePaths(expected, ours.moves), "");
}

}  // namespace
