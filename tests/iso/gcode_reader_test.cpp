// The block reader of the world's dialects: words, blanks, comments, expressions,
// parameters, control flow, and what it says of what it cannot read.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "iso/gcode_block.hpp"
#include "iso/recording_sink.hpp"

namespace tarvelo {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct Reading {
  std::vector<ParsedBlock> blocks;
  RecordingSink sink;
  int64_t blocksRead = 0;
};

// Reads a whole program with the English texts, at most `limit` blocks.
Reading readAll(std::string_view text, Dialect dialect, RecordingSink sink = {},
                size_t limit = 100000) {
  static const TextTable english = LoadTextTable(kLanguageEnglish);
  Reading r;
  r.sink = std::move(sink);
  GcodeReader reader(linesOf(text), dialectProfile(dialect), r.sink, english);
  while (r.blocks.size() < limit) {
    auto b = reader.next();
    if (!b) break;
    r.blocks.push_back(std::move(*b));
  }
  r.blocksRead = reader.blocksRead();
  return r;
}

// A block written as text: G codes (tenths), M codes, then each word "X1.5" in letter order.
std::string describe(const ParsedBlock& b) {
  std::string out;
  auto number = [](double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return std::string(buffer);
  };
  for (const int32_t g : b.gCodes)
    out += "G" + std::to_string(g) + " ";
  for (const int32_t m : b.mCodes)
    out += "M" + std::to_string(m) + " ";
  for (int i = 0; i < 26; ++i)
    if (b.words[i]) {
      out += static_cast<char>('A' + i);
      if (b.forms[i] == AxisForm::Absolute) out += "=AC";
      if (b.forms[i] == AxisForm::Incremental) out += "=IC";
      out += number(*b.words[i]) + " ";
    }
  if (!b.command.empty()) {
    out += b.command + "(";
    for (size_t i = 0; i < b.arguments.size(); ++i)
      out += (i ? "," : "") + (b.arguments[i] ? number(*b.arguments[i]) : std::string());
    out += ") ";
  }
  if (b.toolName) out += "T=\"" + *b.toolName + "\" ";
  if (b.message) out += "MSG\"" + *b.message + "\" ";
  if (!out.empty()) out.pop_back();
  return out;
}

std::vector<std::string> described(const Reading& r) {
  std::vector<std::string> out;
  for (const auto& b : r.blocks)
    out.push_back(describe(b));
  return out;
}

std::vector<int32_t> lineNumbers(const Reading& r) {
  std::vector<int32_t> out;
  for (const auto& b : r.blocks)
    out.push_back(b.lineNumber);
  return out;
}

struct Case {
  const char* program;
  std::vector<std::string> blocks;
};

void expectCases(const std::vector<Case>& cases, Dialect dialect) {
  for (const Case& c : cases) {
    const Reading r = readAll(c.program, dialect);
    EXPECT_EQ(described(r), c.blocks) << "program: " << c.program;
    EXPECT_TRUE(r.sink.warnings.empty())
        << "program: " << c.program << " first warning: " << r.sink.warnings[0].text;
  }
}

TEST(GcodeReader, WordsBlanksAndNumbers) {
  expectCases(
      {
          {"G1 X10 Y-2.5 Z.5 F200", {"G10 F200 X10 Y-2.5 Z0.5"}},
          {"G0X0Y0Z0", {"G0 X0 Y0 Z0"}},
          {"g01 x5. y-.5 z+1", {"G10 X5 Y-0.5 Z1"}},
          {"G 1 X  15.000 Y - 1.5", {"G10 X15 Y-1.5"}},
          {"G1\tX1\tY2\t\t\t", {"G10 X1 Y2"}},
          {"N10 G1 X1", {"G10 X1"}},
          {"n0020 g2 x1 y0 i.5 j0", {"G20 I0.5 J0 X1 Y0"}},
          {"G54.1 P3 G91.1 G59.3", {"G541 G911 G593 P3"}},
          {"G710 G17", {"G7100 G170"}},
          {"T1M6", {"M6 T1"}},
          {"G90G20M03S2000", {"G900 G200 M3 S2000"}},
          {"M3 M8 S1000", {"M3 M8 S1000"}},
          {"G64p.001q.005", {"G640 P0.001 Q0.005"}},
          {"X0001.5000", {"X1.5"}},
      },
      Dialect::Iso);
}

TEST(GcodeReader, CommentsPercentAndBlockDelete) {
  expectCases(
      {
          {"G1 (first) X1 (second)(third) Y2", {"G10 X1 Y2"}},
          {"(only a comment)\nG0 X1", {"G0 X1"}},
          {"x1 y1(start xy circle)", {"X1 Y1"}},
          {"G17 G2 (270 360) I0 J7 X9 Y0", {"G170 G20 I0 J7 X9 Y0"}},
          {"G20 ;(Units: Inches)\nG0 X1; comment", {"G200", "G0 X1"}},
          {"%\nG0 X1\n%\nG0 X2", {"G0 X1"}},
          {"%\n%\nG0 X1", {"G0 X1"}},
          {"/G0 X1\nG0 X2", {"G0 X2"}},
          {"N10 /G0 X1\n/1 G0 X3\nG0 X2", {"G0 X2"}},
          {"(MSG, Change the tool)", {"MSG\"Change the tool\""}},
          {"(msg,lower case) G0 X1", {"G0 X1 MSG\"lower case\""}},
          {"(DEBUG, #1) (PRINT, x)\nG0 X1", {"G0 X1"}},
          {"", {}},
          {"\n\n  \n", {}},
      },
      Dialect::Iso);
}

TEST(GcodeReader, ParametersAndExpressions) {
  expectCases(
      {
          {"#1=2\nG1 X#1", {"G10 X2"}},
          {"#1=2\nG1 X-#1 Y[#1*3] Z[#1+1]", {"G10 X-2 Y6 Z3"}},
          {"G1 X[1+2*3] Y[[1+2]*3] Z[2**3]", {"G10 X7 Y9 Z8"}},
          {"G1 X[7 MOD 3] Y[-7 MOD 3] Z[10/4]", {"G10 X1 Y2 Z2.5"}},
          {"G1 X[1 EQ 1] Y[1 NE 1] Z[2 GT 1] A[2 GE 3] B[1 LT 2] C[2 LE 2]",
           {"G10 A0 B1 C1 X1 Y0 Z1"}},
          {"G1 X[1 AND 0] Y[1 OR 0] Z[1 XOR 1]", {"G10 X0 Y1 Z0"}},
          {"G1 X[SIN[90]] Y[COS[180]] Z[TAN[45]]", {"G10 X1 Y-1 Z1"}},
          {"G1 X[ASIN[1]] Y[ACOS[0]] Z[ATAN[1]/[1]]", {"G10 X90 Y90 Z45"}},
          {"G1 X[SQRT[16]] Y[ABS[-3]] Z[ROUND[2.5]]", {"G10 X4 Y3 Z3"}},
          {"G1 X[FIX[-2.5]] Y[FUP[2.1]] Z[LN[EXP[2]]]", {"G10 X-3 Y3 Z2"}},
          {"G1 X[ATAN[1,1]] Y[POW[2,10]]", {"G10 X45 Y1024"}},
          {"#1=3\n#2=1\nG1 X##2", {"G10 X3"}},
          {"#5=7\n#1=5\nG1 X#[#1]", {"G10 X7"}},
          {"#1=0\n#1=#1+1\nX#1", {"X1"}},
          {"G[1] X1", {"G10 X1"}},
      },
      Dialect::Iso);
}

TEST(GcodeReader, Rs274AssignmentsTakeEffectAtTheEndOfTheBlock) {
  const Reading r = readAll("#1=1\n#1=2 G1 X#1\nG1 Y#1\n#<scale>=.7\nG1 X[#<scale>*10]\n"
                            "#<_Global>=3 G1 Z#<_global>",
                            Dialect::Rs274);
  EXPECT_THAT(described(r), ElementsAre("G10 X1", "G10 Y2", "G10 X7", "G10 Z0"));
  ASSERT_EQ(r.sink.warnings.size(), 1u);
  EXPECT_THAT(r.sink.warnings[0].text, HasSubstr("#<_global>"));
  EXPECT_EQ(r.sink.warnings[0].line, 6);
}

TEST(GcodeReader, IsoAssignsAtOnce) {
  const Reading r = readAll("#1=1\n#1=2 G1 X#1", Dialect::Iso);
  EXPECT_THAT(described(r), ElementsAre("G10 X2"));
}

TEST(GcodeReader, LineNumbersAndText) {
  const Reading r = readAll("%\n(HEAD)\nN10 G0 X1\n\nN20 G1 Y2\n%", Dialect::Iso);
  EXPECT_THAT(lineNumbers(r), ElementsAre(3, 5));
  EXPECT_EQ(r.blocks[0].text, "N10 G0 X1");
  EXPECT_EQ(r.blocksRead, 6);  // every line read counts
}

}  // namespace
}  // namespace tarvelo
