#include "iso/cutter_compensation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "motion/geometry.hpp"

namespace tarvelo {
namespace {

using Fault = CutterCompensation::Fault;

// Runs the few words the cases use through a CutterCompensation, as the interpreter would:
// G0 to G3 (modal), G40, G41/G42 D<tool>, G41.1/G42.1 D<diameter>, X Y Z absolute, I J from
// the arc's start, P the number of turns. One line a block, numbered from 1.
class Program {
 public:
  explicit Program(std::string_view text) : text_(text) {}

  CutterCompensation run() {
    CutterCompensation comp([this](const ProgramMove& m) {
      out.push_back(m);
      return true;
    });
    std::istringstream lines{std::string(text_)};
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line)) {
      ++number;
      if (!block(comp, line, number)) return comp;
    }
    comp.stop();
    return comp;
  }

  std::vector<ProgramMove> out;

 private:
  bool block(CutterCompensation& comp, const std::string& line, int32_t number) {
    std::map<char, double> words;
    std::istringstream in(line);
    std::string word;
    double g = -1;
    while (in >> word) {
      const double value = std::strtod(word.c_str() + 1, nullptr);
      if (word[0] == 'G') {
        g = value;
      } else {
        words[word[0]] = value;
      }
    }
    if (g == 40) return comp.stop(number);
    if (g == 41 || g == 42 || g == 41.1 || g == 42.1) {
      // Tool 1 of the table the cases were run with: D0.25 (inches).
      const double diameter = g == 41 || g == 42 ? 6.35 : words['D'];
      const auto side =
          std::floor(g) == 41 ? CutterCompensation::Side::Left : CutterCompensation::Side::Right;
      return comp.start(side, diameter / 2);
    }
    if (g >= 0) motion_ = static_cast<int>(g);
    if (!words.count('X') && !words.count('Y') && !words.count('Z')) return true;
    ProgramMove m;
    m.from = at_;
    m.to = {words.count('X') ? words['X'] : at_.x, words.count('Y') ? words['Y'] : at_.y,
            words.count('Z') ? words['Z'] : at_.z};
    m.kind = motion_ == 0 ? MoveKind::Rapid : motion_ == 1 ? MoveKind::Feed : MoveKind::Arc;
    if (m.kind == MoveKind::Arc) {
      m.centre = {at_.x + words['I'], at_.y + words['J'], at_.z};
      m.axis = {0, 0, motion_ == 3 ? 1.0 : -1.0};
      m.turns = words.count('P') ? static_cast<int32_t>(words['P']) - 1 : 0;
    }
    m.lineNumber = number;
    at_ = m.to;
    return comp.add(m);
  }

  std::string_view text_;
  Point3 at_;
  int motion_ = 0;
};

// A move as rs274 prints its canonical command, its trailing axes left out:
// "R x y z" STRAIGHT_TRAVERSE, "L x y z" STRAIGHT_FEED, "A x y cx cy rotation z" ARC_FEED
// (rotation: 1 counter-clockwise, -1 clockwise, one more for each further turn).
std::vector<double> canonical(const ProgramMove& m) {
  switch (m.kind) {
    case MoveKind::Rapid:
      return {'R', m.to.x, m.to.y, m.to.z};
    case MoveKind::Feed:
      return {'L', m.to.x, m.to.y, m.to.z};
    case MoveKind::Arc:
      break;
  }
  const double rotation = (m.turns + 1) * (m.axis.z > 0 ? 1 : -1);
  return {'A', m.to.x, m.to.y, m.centre.x, m.centre.y, rotation, m.to.z};
}

std::vector<std::vector<double>> parseCanonical(std::string_view text) {
  std::vector<std::vector<double>> moves;
  std::istringstream in{std::string(text)};
  std::string item;
  while (std::getline(in, item, ';')) {
    std::istringstream words(item);
    char kind = 0;
    words >> kind;
    std::vector<double> move{static_cast<double>(kind)};
    double v = 0;
    while (words >> v)
      move.push_back(v);
    moves.push_back(move);
  }
  return moves;
}

// Every case was run through LinuxCNC's standalone interpreter (rs274 -g, linuxcnc-uspace
// 2.9, with a tool table holding "T1 P1 D0.25"): the program is the case's lines between
// "G21 G17 G90 G40" and "M2", and `expected` is the moves rs274 printed, to its 4 decimals.
// Where rs274 stopped with an error, the moves it printed before and the line it named.
struct Rs274Case {
  const char* name;
  const char* program;
  const char* expected;
  std::optional<Fault> fault;
  int32_t faultLine;
};

const Rs274Case kRs274Cases[] = {
    {"pocket G41: the tool inside, a convex entry corner, concave corners",
     "G0 X-20 Y-20 Z5\n"
     "G1 Z-1 F100\n"
     "G41.1 D6\n"
     "G1 X0 Y0\n"
     "G1 X40\n"
     "G1 Y30\n"
     "G1 X0\n"
     "G1 Y0\n"
     "G40\n"
     "G1 X-20 Y-20",
     "R -20 -20 5; L -20 -20 -1; L -2.1213 2.1213 -1; A 0 3 0 0 -1 -1; L 37 3 -1; L 37 27 -1; L 3 "
     "27 -1; L 3 0 -1; L -20 -20 -1",
     {},
     0},
    {"pocket G42: the tool outside, arcs round the corners, a concave entry",
     "G0 X-20 Y-20 Z5\n"
     "G1 Z-1 F100\n"
     "G42.1 D6\n"
     "G1 X0 Y0\n"
     "G1 X40\n"
     "G1 Y30\n"
     "G1 X0\n"
     "G1 Y0\n"
     "G40\n"
     "G1 X-20 Y-20",
     "R -20 -20 5; L -20 -20 -1; L 1.2426 -3 -1; L 40 -3 -1; A 43 0 40 0 1 -1; L 43 30 -1; A 40 33 "
     "40 30 1 -1; L 0 33 -1; A -3 30 0 30 1 -1; L -3 0 -1; L -20 -20 -1",
     {},
     0},
    {"G41 D1 takes the radius of tool 1 (diameter 6.35)",
     "G0 X-20 Y-20 Z5\n"
     "G1 Z-1 F100\n"
     "G41 D1\n"
     "G1 X0 Y0\n"
     "G1 X40\n"
     "G1 Y30\n"
     "G40\n"
     "G1 X60 Y40",
     "R -20 -20 5; L -20 -20 -1; L -2.2451 2.2451 -1; A 0 3.175 0 0 -1 -1; L 36.825 3.175 -1; L "
     "36.825 30 -1; L 60 40 -1",
     {},
     0},
    {"a negative diameter swaps the side",
     "G0 X-20 Y0 Z5\n"
     "G41.1 D-6\n"
     "G1 X0 Y0 F100\n"
     "G1 X20\n"
     "G40\n"
     "G1 X30",
     "R -20 0 5; L 0 -3 5; L 20 -3 5; L 30 0 5",
     {},
     0},
    {"concave and convex corners in one path",
     "G0 X0 Y-20 Z0\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G1 X20 Y0\n"
     "G1 X20 Y20\n"
     "G1 X40 Y20\n"
     "G1 X40 Y-20\n"
     "G40\n"
     "G1 X60 Y-20",
     "R 0 -20 0; L -3 0 0; A 0 3 0 0 -1 0; L 17 3 0; L 17 20 0; A 20 23 20 20 -1 0; L 40 23 0; A "
     "43 20 40 20 -1 0; L 43 -20 0; L 60 -20 0",
     {},
     0},
    {"corners within 0.05 rad of straight get no arc and no cut-back",
     "G0 X-20 Y0 Z5\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G1 X20\n"
     "G1 X40 Y0.8\n"
     "G1 X60 Y0\n"
     "G1 X80 Y-0.8\n"
     "G1 X100 Y-0.8\n"
     "G1 X120 Y-0.8\n"
     "G1 X140 Y-3.8\n"
     "G1 X160 Y-0.8\n"
     "G40\n"
     "G1 X170",
     "R -20 0 5; L 0 3 5; L 20 3 5; L 39.8801 3.7976 5; A 40.1199 3.7976 40 0.8 -1 5; L 60.1199 "
     "2.9976 5; L 80.1199 2.1976 5; L 100 2.2 5; L 120 2.2 5; A 120.445 2.1668 120 -0.8 -1 5; L "
     "140 -0.7664 5; L 159.555 2.1668 5; L 170 -0.8 5",
     {},
     0},
    {"a side exactly as deep as the tool leaves a move of nothing",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G1 X20\n"
     "G1 Y6\n"
     "G1 X0\n"
     "G40\n"
     "G1 X-20",
     "R -20 0 0; L 0 3 0; L 17 3 0; L 17 3 0; L 0 3 0; L -20 6 0",
     {},
     0},
    {"moves in Z keep the compensated XY and follow a concave corner",
     "G0 X-20 Y0 Z5\n"
     "G41.1 D6\n"
     "G0 X0 Y0\n"
     "G1 Z-1 F100\n"
     "G1 X20\n"
     "G1 Z-2\n"
     "G1 Y20\n"
     "G0 Z5\n"
     "G1 X0\n"
     "G1 Z-1\n"
     "G1 Z-3\n"
     "G1 X-10 Y10\n"
     "G40\n"
     "G0 X-20 Y0",
     "R -20 0 5; R 0 3 5; L 0 3 -1; L 17 3 -1; L 17 3 -2; L 17 17 -2; R 17 17 5; L 1.2426 17 5; L "
     "1.2426 17 -1; L 1.2426 17 -3; L -7.8787 7.8787 -3; R -20 0 -3",
     {},
     0},
    {"a move in Z before a convex corner, rapids in concave corners",
     "G0 X-20 Y0 Z5\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G1 X20\n"
     "G1 Z-2\n"
     "G1 Y-20\n"
     "G0 X40 Y-40\n"
     "G0 X60 Y-20\n"
     "G40\n"
     "G0 X80 Y0",
     "R -20 0 5; L 0 3 5; L 20 3 5; L 20 3 -2; A 23 0 20 0 -1 -2; L 23 -18.7574 -2; R 40 -35.7574 "
     "-2; R 57.8787 -17.8787 -2; R 80 0 -2",
     {},
     0},
    {"rapids cut convex corners with a straight traverse",
     "G0 X-20 Y0 Z5\n"
     "G41.1 D6\n"
     "G0 X0 Y0\n"
     "G0 X20\n"
     "G0 Y-20\n"
     "G0 X0 Y-40\n"
     "G40\n"
     "G0 X-20 Y-40",
     "R -20 0 5; R 0 3 5; R 20 3 5; R 23 0 5; R 23 -20 5; R 22.1213 -22.1213 5; R 2.1213 -42.1213 "
     "5; R -20 -40 5",
     {},
     0},
    {"a move in Z after G40 is the exit move",
     "G0 X-20 Y0 Z5\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G1 X20\n"
     "G40\n"
     "G1 Z10\n"
     "G1 X30",
     "R -20 0 5; L 0 3 5; L 20 3 5; L 20 0 10; L 30 0 10",
     {},
     0},
    {"arcs: line to arc concave, arc to arc tangent, arc to line convex",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G2 X20 Y0 I10 J0\n"
     "G3 X40 Y0 I10 J0\n"
     "G1 X50\n"
     "G40\n"
     "G1 X60",
     "R -20 0 0; L -2.6491 3 0; A 23 0 10 0 -1 0; A 37 0 30 0 1 0; A 40 3 40 0 -1 0; L 50 3 0; L "
     "60 0 0",
     {},
     0},
    {"G42 round a small arc on its outside: concave at both ends",
     "G0 X-20 Y0 Z0\n"
     "G42.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G3 X4 Y0 I2 J0\n"
     "G1 X40 Y0\n"
     "G40\n"
     "G1 X60",
     "R -20 0 0; L -2 -3 0; A 6 -3 2 0 1 0; L 40 -3 0; L 60 0 0",
     {},
     0},
    {"an arc on its inside just wider than the tool",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G3 X7 Y0 I3.5 J0\n"
     "G1 X40 Y0\n"
     "G40\n"
     "G1 X60",
     "R -20 0 0; L 0 3 0; A 3 0 0 0 -1 0; A 4 0 3.5 0 1 0; A 7 3 7 0 -1 0; L 40 3 0; L 60 0 0",
     {},
     0},
    {"a helical full circle inside, then one and a half turns",
     "G0 X0 Y0 Z0\n"
     "G41.1 D6\n"
     "G1 X10 Y0 F100\n"
     "G3 X10 Y0 I-10 J0 Z-2\n"
     "G3 X-10 Y0 I-10 J0 P2 Z-4\n"
     "G40\n"
     "G1 X0 Y0",
     "R 0 0 0; L 6.3246 3 0; A 7 0 0 0 1 -2; A -7 0 0 0 2 -4; L 0 0 -4",
     {},
     0},
    {"an arc as the entry move",
     "G0 X0 Y0 Z0\n"
     "G41.1 D6\n"
     "G3 X20 Y0 I10 J0 F100\n"
     "G1 X40\n"
     "G40\n"
     "G1 X50",
     "R 0 0 0; A 17 0 8.5 0 1 0; A 20 3 20 0 -1 0; L 40 3 0; L 50 0 0",
     {},
     0},
    {"arc to arc back on itself, both bending away from the tool: concave",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G2 X20 Y0 I10 J0\n"
     "G2 X40 Y0 I10 J0\n"
     "G3 X60 Y0 I10 J0\n"
     "G3 X80 Y0 I10 J0\n"
     "G1 X80 Y-20\n"
     "G40\n"
     "G1 X100 Y-20",
     "R -20 0 0; L -2.6491 3 0; A 20 8.3066 10 0 -1 0; A 43 0 30 0 -1 0; A 57 0 50 0 1 0; A 63 0 "
     "60 0 -1 0; A 77 0 70 0 1 0; A 83 0 80 0 -1 0; L 83 -20 0; L 100 -20 0",
     {},
     0},
    {"line back onto an arc that bends away from the tool: concave",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D2\n"
     "G1 X0 Y0 F100\n"
     "G1 X20\n"
     "G2 X10 Y10 I0 J10\n"
     "G40\n"
     "G1 X0 Y-50",
     "R -20 0 0; L 0 1 0; L 13.6754 1 0; A 9 10 20 10 -1 0; L 0 -50 0",
     {},
     0},
    {"line back onto an arc that bends towards the tool: convex",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D2\n"
     "G1 X0 Y0 F100\n"
     "G1 X20\n"
     "G3 X10 Y-10 I0 J-10\n"
     "G40\n"
     "G1 X0 Y-50",
     "R -20 0 0; L 0 1 0; L 20 1 0; A 20 -1 20 0 -1 0; A 11 -10 20 -10 1 0; L 0 -50 0",
     {},
     0},
    {"arc back onto an arc that bends towards the tool: convex",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D2\n"
     "G1 X0 Y0 F100\n"
     "G2 X40 Y0 I20 J0\n"
     "G3 X20 Y0 I-10 J0\n"
     "G40\n"
     "G1 X0 Y-50",
     "R -20 0 0; L -0.9762 1 0; A 41 0 20 0 -1 0; A 39 0 40 0 -1 0; A 21 0 30 0 1 0; L 0 -50 0",
     {},
     0},
    {"nearly back on itself, onto an arc that bends away from the tool: concave",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D2\n"
     "G1 X0 Y0 F100\n"
     "G1 X20\n"
     "G2 X9.700045 Y9.9955 I-0.299955 J9.9955\n"
     "G40\n"
     "G1 X-30",
     "R -20 0 0; L 0 1 0; L 13.3691 1 0; A 8.7 9.9955 19.7 9.9955 -1 0; L -30 9.9955 0",
     {},
     0},
    {"a line back on itself goes round its end",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D2\n"
     "G1 X0 Y0 F100\n"
     "G3 X20 Y0 I10 J0\n"
     "G1 X20 Y20\n"
     "G1 X20 Y5\n"
     "G40\n"
     "G1 X0 Y-50",
     "R -20 0 0; L 0 1 0; A 1 0 0 0 -1 0; A 19 0 10 0 1 0; L 19 20 0; A 21 20 20 20 -1 0; L 21 5 "
     "0; L 0 -50 0",
     {},
     0},
    {"arc to line concave, tangent arcs, arc to line convex",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G3 X20 Y0 I10 J0\n"
     "G2 X24 Y0 I2 J0\n"
     "G1 X30 Y0\n"
     "G40\n"
     "G1 X0 Y-50",
     "R -20 0 0; L 0 3 0; A 3 0 0 0 -1 0; A 17 0 10 0 1 0; A 26 3 22 0 -1 0; L 30 3 0; L 0 -50 0",
     {},
     0},
    {"arc to arc convex, line to arc concave",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G1 X20\n"
     "G3 X10 Y10 I-10 J0\n"
     "G3 X0 Y0 I-5 J-5\n"
     "G40\n"
     "G1 X0 Y-50",
     "R -20 0 0; L 0 3 0; L 16.3246 3 0; A 10 7 10 0 1 0; A 7.8787 7.8787 10 10 -1 0; A 2.1213 "
     "2.1213 5 5 1 0; L 0 -50 0",
     {},
     0},
    {"an arc started where the line before it ends may turn 0.0254 rad beyond its programmed sweep",
     "G0 X-50 Y-10.18 Z0\n"
     "G41.1 D16\n"
     "G1 X-30 Y-10.18 F100\n"
     "G1 X0 Y-10\n"
     "G3 X10 Y0 I0 J10\n"
     "G40\n"
     "G1 X30 Y20",
     "R -50 -10.18 0; L -30 -2.18 0; L -0.048 -2.0001 0; A 2 0 0 0 1 0; L 30 20 0",
     {},
     0},
    {"error: an arc on its inside as tight as the tool",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G3 X6 Y0 I3 J0\n"
     "G1 X40 Y0\n"
     "G40\n"
     "G1 X60",
     "R -20 0 0", Fault::ArcTooTight, 4},
    {"error: a slot narrower than the tool",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G1 X20\n"
     "G1 Y5\n"
     "G1 X0\n"
     "G40\n"
     "G1 X-20",
     "R -20 0 0; L 0 3 0; L 17 3 0", Fault::ConcaveCornerGouge, 6},
    {"error: a concave corner backs an arc up past its start",
     "G0 X-20 Y0 Z0\n"
     "G42.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G2 X2 Y-0.2 I-3.974181 J-49.841809\n"
     "G1 X-20 Y-10\n"
     "G40\n"
     "G1 X-30",
     "R -20 0 0; L -0.1213 -3 0", Fault::ConcaveCornerGouge, 5},
    {"error: a move in Z as the entry move",
     "G0 X-20 Y0 Z5\n"
     "G41.1 D6\n"
     "G1 Z-1 F100\n"
     "G1 X0 Y0\n"
     "G1 X20\n"
     "G40\n"
     "G1 X30",
     "R -20 0 5", Fault::EntryTooShort, 3},
    {"error: an entry move as short as the radius",
     "G0 X-3 Y0 Z5\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G1 X20\n"
     "G40\n"
     "G1 X30",
     "R -3 0 5", Fault::EntryTooShort, 3},
    {"error: the line never meets the offset of a tight arc on its inside",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G1 X20\n"
     "G3 X16 Y4 I-4 J0\n"
     "G40\n"
     "G1 X0 Y-50",
     "R -20 0 0; L 0 3 0", Fault::ConcaveCornerNoFit, 5},
    {"error: the arc's offset never meets the next line",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D6\n"
     "G1 X16 Y-4 F100\n"
     "G3 X20 Y0 I0 J4\n"
     "G1 X0 Y0\n"
     "G40\n"
     "G1 X0 Y-50",
     "R -20 0 0; L 16.1108 -0.9938 0", Fault::ConcaveCornerNoFit, 5},
    {"error: an arc as the exit move",
     "G0 X-20 Y0 Z0\n"
     "G41.1 D6\n"
     "G1 X0 Y0 F100\n"
     "G1 X20\n"
     "G40\n"
     "G3 X40 Y0 I10 J0",
     "R -20 0 0; L 0 3 0; L 20 3 0", Fault::ExitMoveNotStraight, 6},
    {"error: an arc started where the line before it ends turns further than 0.0254 rad beyond",
     "G0 X-50 Y-10.2 Z0\n"
     "G41.1 D16\n"
     "G1 X-30 Y-10.2 F100\n"
     "G1 X0 Y-10\n"
     "G3 X10 Y0 I0 J10\n"
     "G40\n"
     "G1 X30 Y20",
     "R -50 -10.2 0; L -30 -2.2 0; L -0.0533 -2.0002 0", Fault::ConcaveCornerGouge, 6},
};

TEST(CutterCompensationRs274Test, PathsAreTheReferenceInterpretersPaths) {
  for (const Rs274Case& c : kRs274Cases) {
    SCOPED_TRACE(c.name);
    Program program(c.program);
    const CutterCompensation comp = program.run();
    const auto expected = parseCanonical(c.expected);
    ASSERT_EQ(program.out.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const ProgramMove& m = program.out[i];
      const std::vector<double> got = canonical(m);
      ASSERT_EQ(got.size(), expected[i].size()) << "move " << i;
      for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k], expected[i][k], 1e-4) << "move " << i << " value " << k;
      }
      if (i > 0) {
        EXPECT_NEAR(Distance_Points(m.from, program.out[i - 1].to), 0, 1e-9) << "move " << i;
      }
    }
    if (c.fault) {
      ASSERT_TRUE(comp.error());
      EXPECT_EQ(comp.error()->fault, *c.fault);
      EXPECT_EQ(comp.error()->lineNumber, c.faultLine);
    } else {
      EXPECT_FALSE(comp.error()) << static_cast<int>(comp.error()->fault);
    }
  }
}

ProgramMove feed(Point3 from, Point3 to, int32_t line) {
  ProgramMove m;
  m.from = from;
  m.to = to;
  m.feed = 100 + line;
  m.tool = 4;
  m.lineNumber = line;
  m.linePosition = 10 * line;
  return m;
}

class CutterCompensationTest : public ::testing::Test {
 protected:
  std::vector<ProgramMove> out;
  CutterCompensation comp{[this](const ProgramMove& m) {
    out.push_back(m);
    return true;
  }};
};

TEST_F(CutterCompensationTest, CornerMovesTakeTheNextMovesLineFeedAndTool) {
  comp.start(CutterCompensation::Side::Right, 3);
  ASSERT_TRUE(comp.add(feed({-20, 0, 0}, {0, 0, 0}, 1)));
  ASSERT_TRUE(comp.add(feed({0, 0, 0}, {20, 0, 0}, 2)));
  ASSERT_TRUE(comp.add(feed({20, 0, 0}, {20, 20, 0}, 3)));
  ASSERT_TRUE(comp.stop());
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[2].kind, MoveKind::Arc);
  for (size_t i = 0; i < out.size(); ++i) {
    const int32_t line = i == 0 ? 1 : i == 1 ? 2 : 3;
    EXPECT_EQ(out[i].lineNumber, line) << i;
    EXPECT_EQ(out[i].linePosition, 10 * line) << i;
    EXPECT_EQ(out[i].feed, 100 + line) << i;
    EXPECT_EQ(out[i].tool, 4) << i;
  }
}

TEST_F(CutterCompensationTest, OffOrWithNoRadiusMovesPassUnchanged) {
  ProgramMove arc = feed({0, 0, 0}, {0, 0, -1}, 1);
  arc.kind = MoveKind::Arc;
  arc.centre = {0, 5, 0};
  arc.axis = {1, 0, 0};  // outside the XY plane: none of the filter's business while off
  ASSERT_TRUE(comp.add(arc));
  ASSERT_TRUE(comp.start(CutterCompensation::Side::Left, 0));
  EXPECT_TRUE(comp.active());
  ASSERT_TRUE(comp.add(feed({0, 0, -1}, {1, 0, -1}, 2)));
  ASSERT_TRUE(comp.add(feed({1, 0, -1}, {1, 1, -1}, 3)));
  ASSERT_TRUE(comp.stop());
  EXPECT_FALSE(comp.active());
  ASSERT_TRUE(comp.add(feed({1, 1, -1}, {2, 1, -1}, 4)));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].axis, arc.axis);
  EXPECT_EQ(out[2].from, (Point3{1, 0, -1}));
  EXPECT_EQ(out[3].from, (Point3{1, 1, -1}));
}

TEST_F(CutterCompensationTest, RefusesWhatRs274Refuses) {
  ASSERT_TRUE(comp.start(CutterCompensation::Side::Left, 3));
  // Already on: the caller says so.
  EXPECT_FALSE(comp.start(CutterCompensation::Side::Right, 3));
  ASSERT_TRUE(comp.add(feed({-20, 0, 0}, {0, 0, 0}, 1)));
  ProgramMove arc = feed({0, 0, 0}, {0, 0, -10}, 2);
  arc.kind = MoveKind::Arc;
  arc.centre = {0, 0, -5};
  arc.axis = {0, 1, 0};
  EXPECT_FALSE(comp.add(arc));
  ASSERT_TRUE(comp.error());
  EXPECT_EQ(comp.error()->fault, Fault::ArcNotInPlane);
  EXPECT_EQ(comp.error()->linePosition, 20);
  // Nothing more goes through once the path cannot be compensated.
  EXPECT_FALSE(comp.add(feed({0, 0, 0}, {5, 0, 0}, 3)));
  EXPECT_FALSE(comp.stop());
}

TEST(CutterCompensationStopTest, StopsWhenTheMachineAsksTo) {
  int handed = 0;
  CutterCompensation comp([&](const ProgramMove&) { return ++handed < 2; });
  comp.start(CutterCompensation::Side::Left, 3);
  EXPECT_TRUE(comp.add(feed({-20, 0, 0}, {0, 0, 0}, 1)));
  EXPECT_TRUE(comp.add(feed({0, 0, 0}, {20, 0, 0}, 2)));
  // The convex corner hands on the held line, which the machine refuses.
  EXPECT_FALSE(comp.add(feed({20, 0, 0}, {20, -20, 0}, 3)));
  EXPECT_FALSE(comp.error());
}

TEST_F(CutterCompensationTest, G40ThenG41StartsTheEntryWhereTheToolIs) {
  comp.start(CutterCompensation::Side::Left, 3);
  ASSERT_TRUE(comp.add(feed({-20, 0, 0}, {0, 0, 0}, 1)));
  ASSERT_TRUE(comp.stop());
  comp.start(CutterCompensation::Side::Right, 3);
  ASSERT_TRUE(comp.add(feed({0, 0, 0}, {20, 0, 0}, 2)));
  ASSERT_TRUE(comp.stop());
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].from, (Point3{0, 3, 0}));
  EXPECT_EQ(out[1].to, (Point3{20, -3, 0}));
}

}  // namespace
}  // namespace tarvelo
