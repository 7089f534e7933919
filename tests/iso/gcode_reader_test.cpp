// The block reader of the world's dialects: words, blanks, comments, expressions,
// parameters, control flow, and what it says of what it cannot read.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "iso/gcode_block.hpp"
#include "iso/recording_sink.hpp"
#include "shared_data.hpp"

namespace tarvelo {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Tests a G-code block reader for three dialects (ISO, RS274 and Siemens) by running text programs
// through GcodeReader and comparing the blocks and warnings it produces. readAll drives the reader
// the way the executor does. describe and described turn each block into a compact string that the
// expectations compare against, and expectCases also requires that no warnings were raised. A
// RecordingSink given to readAll collects warnings, serves sub-program files from its files map
// and records which names were asked for. The last group of tests compares the reader's feed
// positions with those printed by the installed rs274 interpreter, and is skipped when that
// program is absent.
struct Reading {
  std::vector<ParsedBlock> blocks;
  RecordingSink sink;
  int64_t blocksRead = 0;
};

// Reads a program with the English texts as the executor does: up to M2 or M30, at most
// `limit` blocks.
Reading readAll(std::string_view text, Dialect dialect, RecordingSink sink = {},
                size_t limit = 100000) {
  // Static, so the English text table is loaded once and shared by every readAll call in the run.
  static const TextTable english = LoadTextTable(kLanguageEnglish);
  Reading r;
  // The sink is moved into the result before the reader is built on r.sink, so the warnings and
  // file requests the reader records end up in the returned Reading.
  r.sink = std::move(sink);
  GcodeReader reader(linesOf(text), dialectProfile(dialect), r.sink, english);
  // The limit is checked before each next(), so at most `limit` blocks are kept. A block holding
  // M2 or M30 is kept and then ends the loop.
  while (r.blocks.size() < limit) {
    auto b = reader.next();
    if (!b) break;
    r.blocks.push_back(std::move(*b));
    if (r.blocks.back().hasM(2) || r.blocks.back().hasM(30)) break;
  }
  // This counts lines read, not blocks returned. In LineNumbersAndText six lines give two blocks
  // and a count of 5.
  r.blocksRead = reader.blocksRead();
  return r;
}

// A block written as text: G codes (tenths), M codes, then each word "X1.5" in letter order.
std::string describe(const ParsedBlock& b) {
  std::string out;
  // %.6g keeps six significant digits and drops trailing zeros, so 15.000 prints as "15", .5 as
  // "0.5" and a negative zero as "-0".
  auto number = [](double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", v);
    return std::string(buffer);
  };
  // G codes are stored times ten, so G1 prints as "G10", G54.1 as "G541" and G710 as "G7100". M
  // codes print as they are.
  for (const int32_t g : b.gCodes)
    out += "G" + std::to_string(g) + " ";
  for (const int32_t m : b.mCodes)
    out += "M" + std::to_string(m) + " ";
  // Words are indexed by letter, A at 0 through Z at 25, so every block lists its words in
  // alphabetical order whatever order the source used.
  for (int i = 0; i < 26; ++i)
    if (b.words[i]) {
      out += static_cast<char>('A' + i);
      // Siemens AC(...) and IC(...) forms add a marker before the value, so Z=AC(3) prints as
      // "Z=AC3".
      if (b.forms[i] == AxisForm::Absolute) out += "=AC";
      if (b.forms[i] == AxisForm::Incremental) out += "=IC";
      out += number(*b.words[i]) + " ";
    }
  if (!b.command.empty()) {
    out += b.command + "(";
    // An argument with no value prints as nothing between its commas, so CYCLE82(10,0,2,,5,1)
    // keeps its empty slot.
    for (size_t i = 0; i < b.arguments.size(); ++i)
      out += (i ? "," : "") + (b.arguments[i] ? number(*b.arguments[i]) : std::string());
    out += ") ";
  }
  if (b.toolName) out += "T=\"" + *b.toolName + "\" ";
  if (b.message) out += "MSG\"" + *b.message + "\" ";
  // Drops the trailing space left by the last item. An empty block stays the empty string.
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

// One expectation: a program's text and the described blocks it must produce, in order.
struct Case {
  const char* program;
  std::vector<std::string> blocks;
};

// Each case is read on its own with a fresh sink, so parameters and sub-programs do not carry over
// from one case to the next.
void expectCases(const std::vector<Case>& cases, Dialect dialect) {
  for (const Case& c : cases) {
    const Reading r = readAll(c.program, dialect);
    EXPECT_EQ(described(r), c.blocks) << "program: " << c.program;
    // Google Test evaluates the streamed message only when the check fails, so warnings[0] is read
    // only when at least one warning exists.
    EXPECT_TRUE(r.sink.warnings.empty())
        << "program: " << c.program << " first warning: " << r.sink.warnings[0].text;
  }
}

// Blanks are allowed inside words and numbers ("G 1", "Y - 1.5"), letters may be lower case, and N
// words are consumed without appearing among the block's words.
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

// Comments in parentheses or after ';' vanish. A second '%' ends the program, and a leading '%'
// line before any code is skipped. Lines starting with '/' or "/1", even after an N word, are
// deleted. A MSG comment becomes the block's message, while DEBUG and PRINT comments leave
// nothing.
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

// The worked values pin the rounding rules: -7 MOD 3 gives 2, FIX[-2.5] gives -3, FUP[2.1] gives 3
// and ROUND[2.5] gives 3. Trigonometric functions use degrees. "##2" reads #2 (1), then #1 (3).
// "G[1]" is an expression in a G word.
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

// 2**3**2 gives 64, so ** groups to the left. -2**2 gives 4, so the unary minus binds first.
// "Z--1" reads as 1.
TEST(GcodeReader, MoreExpressionsAndParameters) {
  expectCases(
      {
          {"#1=2\nG1 X-[#1+1] Y+#1 Z--1", {"G10 X-3 Y2 Z1"}},
          {"#1=5\n#2=[#1 GT 3 AND #1 LT 10]\nX#2", {"X1"}},
          {"X[2**3**2] Y[-2**2] Z[2*3 MOD 4]", {"X64 Y4 Z2"}},
          {"X[1+[2*[3+[4]]]]", {"X15"}},
      },
      Dialect::Iso);
  // RS274 names ignore case and blanks ("My Name" is read as "myname"). A global assigned inside a
  // sub keeps its value across both calls, 3 + 1 + 1 = 5. PRINT and LOGOPEN comments raise no
  // warning.
  expectCases(
      {
          {"#<a>=1\nX[EXISTS[#<a>]] Y[EXISTS[#<b>]]", {"X1 Y0"}},
          {"#<_g>=3\no1 sub\n#<_g>=[#<_g>+1]\no1 endsub\no1 call\no1 call\nX#<_g>", {"X5"}},
          {"#<My Name>=2\nX#<myname>", {"X2"}},
          {"(PRINT, hello)(LOGOPEN,x.txt)\nG0 X1", {"G0 X1"}},
      },
      Dialect::Rs274);
  // Siemens R parameters and DEF variables take expressions in parentheses. POT squares (3 to 9),
  // 7 DIV 2 gives 3, TRUNC(-2.5) gives -2, and a MSG string joins a number with "<<".
  expectCases({{"R0=4 R99=2\nX=R0*R99", {"X8"}},
               {"DEF INT CNT=3\nCNT=CNT+1\nX=CNT", {"X4"}},
               {"R1=2\nMSG(\"R1 is \"<<R1)", {"MSG\"R1 is 2\""}},
               {"G1 X=SQRT(16) Y=ATAN2(1,1) Z=POT(3) A=7 DIV 2 B=7 MOD 4 C=TRUNC(-2.5)",
                {"G10 A3 B3 C-2 X4 Y45 Z9"}}},
              Dialect::Siemens);
}

TEST(GcodeReader, Rs274AssignmentsTakeEffectAtTheEndOfTheBlock) {
  const Reading r = readAll(
      "#1=1\n#1=2 G1 X#1\nG1 Y#1\n#<scale>=.7\nG1 X[#<scale>*10]\n"
      "#<_Global>=3 G1 Z#<_global>",
      Dialect::Rs274);
  EXPECT_THAT(described(r), ElementsAre("G10 X1", "G10 Y2", "G10 X7", "G10 Z0"));
  ASSERT_EQ(r.sink.warnings.size(), 1u);
  EXPECT_THAT(r.sink.warnings[0].text, HasSubstr("#<_global>"));
  EXPECT_EQ(r.sink.warnings[0].line, 6);
}

// ISO takes the assignment before the rest of the block, so the same text gives X2 where RS274
// gives X1.
TEST(GcodeReader, IsoAssignsAtOnce) {
  const Reading r = readAll("#1=1\n#1=2 G1 X#1", Dialect::Iso);
  EXPECT_THAT(described(r), ElementsAre("G10 X2"));
}

TEST(GcodeReader, LineNumbersAndText) {
  const Reading r = readAll("%\n(HEAD)\nN10 G0 X1\n\nN20 G1 Y2\n%", Dialect::Iso);
  EXPECT_THAT(lineNumbers(r), ElementsAre(3, 5));
  EXPECT_EQ(r.blocks[0].text, "N10 G0 X1");
  EXPECT_EQ(r.blocksRead, 5);  // every line read counts, up to the closing %
}

// --- RS274NGC O-words

TEST(GcodeReader, Rs274SubsAndCalls) {
  // Call arguments fill #1, #2 and so on in order. An argument not passed reads 0 with no warning
  // ("G10 X3 Y0"). A return value goes to #<_value>, and the lines after the return (G1 X99) are
  // not run. A sub defined after its call is still found, and names match without regard to case.
  expectCases(
      {
          {"o100 sub\n  G1 X#1 Y#2\no100 endsub\nG0 X0\no100 call [1] [2]\no100 call [3]\nM2",
           {"G0 X0", "G10 X1 Y2", "G10 X3 Y0", "M2"}},
          // Defined after its call, the definition skipped by the main flow.
          {"O<Probe> call [2*3]\nM2\no<probe> sub\nG1 Z#1\no<probe> endsub", {"G10 Z6", "M2"}},
          {"o10 sub\n o10 return [#1*2]\n G1 X99\no10 endsub\no10 call [4]\nG1 X#<_value>",
           {"G10 X8"}},
          {"o10 sub\n o11 call [#1+1]\n G1 Y#1\no10 endsub\no11 sub\n G1 X#1\no11 endsub\n"
           "o10 call [1]",
           {"G10 X2", "G10 Y1"}},
      },
      Dialect::Rs274);
}

// A program is tried for each value of #1. Each value picks one branch of the if/elseif/else
// chain, and reading resumes after endif in every case.
TEST(GcodeReader, Rs274Conditions) {
  const char* program =
      "o1 if [#1 EQ 1]\n G0 X1\no1 elseif [#1 EQ 2]\n G0 X2\no1 elseif [#1 EQ 3]\n G0 X3\n"
      "o1 else\n G0 X4\no1 endif\nG0 Z0";
  for (const auto& [value, expected] : std::vector<std::pair<int, std::string>>{
           {1, "G0 X1"}, {2, "G0 X2"}, {3, "G0 X3"}, {7, "G0 X4"}}) {
    const Reading r = readAll("#1=" + std::to_string(value) + "\n" + program, Dialect::Rs274);
    EXPECT_THAT(described(r), ElementsAre(expected, "G0 Z0")) << value;
    EXPECT_TRUE(r.sink.warnings.empty());
  }
  // A false if with no else skips its body. In the nested case, the inner else runs and the outer
  // else is skipped.
  expectCases({{"#1=0\no1 if [#1]\nG0 X1\no1 endif\nG0 X2", {"G0 X2"}},
               {"o1 if [1]\no2 if [0]\nG0 X1\no2 else\nG0 X2\no2 endif\no1 else\nG0 X3\no1 endif",
                {"G0 X2"}}},
              Dialect::Rs274);
}

// A while with a false test runs zero times, while a do body runs once before its test. repeat [0]
// runs nothing. continue goes back to the loop's test and break leaves the loop, as the worked
// sequences of #1 show.
TEST(GcodeReader, Rs274Loops) {
  expectCases(
      {
          {"#1=0\no2 while [#1 LT 3]\n G1 X#1\n #1=[#1+1]\no2 endwhile\nG0 Z5",
           {"G10 X0", "G10 X1", "G10 X2", "G0 Z5"}},
          {"#1=5\no2 while [#1 LT 3]\n G1 X#1\no2 endwhile\nG0 Z5", {"G0 Z5"}},
          {"#1=0\no3 do\n G1 X#1\n #1=[#1+1]\no3 while [#1 LT 2]\nG0 Z5",
           {"G10 X0", "G10 X1", "G0 Z5"}},
          {"#1=9\no3 do\n G1 X#1\no3 while [#1 LT 2]", {"G10 X9"}},
          {"o4 repeat [3]\n G91 G1 X1\no4 endrepeat",
           {"G910 G10 X1", "G910 G10 X1", "G910 G10 X1"}},
          {"o4 repeat [0]\n G1 X1\no4 endrepeat\nG0 Z1", {"G0 Z1"}},
          {"o4 repeat [2]\no5 repeat [2]\n G1 X1\no5 endrepeat\no4 endrepeat",
           {"G10 X1", "G10 X1", "G10 X1", "G10 X1"}},
          {"#1=0\no5 while [1]\n #1=[#1+1]\n o6 if [#1 EQ 2]\n  o5 continue\n o6 endif\n"
           " o7 if [#1 GT 3]\n  o5 break\n o7 endif\n G1 X#1\no5 endwhile\nG0 Z9",
           {"G10 X1", "G10 X3", "G0 Z9"}},
          {"#1=0\no8 repeat [5]\n #1=[#1+1]\n o9 if [#1 EQ 3]\n  o8 break\n o9 endif\n G1 X#1\n"
           "o8 endrepeat\nG0 Z1",
           {"G10 X1", "G10 X2", "G0 Z1"}},
          // As LinuxCNC's rs274: continue in a do loop goes back to the do untested, and a
          // repeat count is rounded.
          {"#1=2\no3 do\n #1=[#1+1]\n o4 if [#1 EQ 4]\n  o3 continue\n o4 endif\n G1 Y#1\n"
           "o3 while [#1 LT 5]\no6 repeat [1.7]\n G1 Z1\no6 endrepeat",
           {"G10 Y3", "G10 Y5", "G10 Z1", "G10 Z1"}},
      },
      Dialect::Rs274);
}

TEST(GcodeReader, Rs274NamedParametersAreLocalToTheirSub) {
  const Reading r = readAll(
      "#<a>=1\n#<_g>=2\no11 sub\n G1 X#<a> Y#<_g>\n #<a>=5\no11 endsub\n"
      "o11 call\nG1 Z#<a>\nG1 Z#1",
      Dialect::Rs274);
  EXPECT_THAT(described(r), ElementsAre("G10 X0 Y2", "G10 Z1", "G10 Z0"));
  EXPECT_THAT(r.sink.warningTexts(),
              ElementsAre(HasSubstr("#<a>"), HasSubstr("#1 read with no value")));
  EXPECT_EQ(r.sink.warnings[0].line, 4);
  EXPECT_EQ(r.sink.warnings[1].line, 9);
}

// File names are asked in lower case ("Plain" is asked as "plain"). "probe" is asked once although
// called twice, so a loaded file's definition is kept. The M2 after endsub in that file does not
// end the program. A missing sub warns and reading goes on.
TEST(GcodeReader, Rs274SubInItsOwnFile) {
  RecordingSink sink;
  sink.files["probe"] = "o<probe> sub\nG1 Z#1\no<probe> endsub\nM2\n";
  sink.files["plain"] = "G1 X#2\n";
  const Reading r = readAll(
      "o<probe> call [2]\no<Plain> call [1] [7]\no<probe> call [3]\n"
      "o<missing> call\nG0 Z9",
      Dialect::Rs274, sink);
  EXPECT_THAT(described(r), ElementsAre("G10 Z2", "G10 X7", "G10 Z3", "G0 Z9"));
  EXPECT_THAT(r.sink.filesAsked, ElementsAre("probe", "plain", "missing"));
  EXPECT_THAT(r.sink.warningTexts(),
              ElementsAre("Sub-program o<missing> not found, line 4: call ignored"));
}

// --- ISO: O numbers, M98/M99, G65, GOTO, WHILE

TEST(GcodeReader, IsoSubPrograms) {
  // M98 P2000 L2 runs O2000 twice. "G1 X5 M98 P2000" yields its own block before the sub's one
  // block. P22000 runs O2000 twice, so three Y1 blocks follow X5. The O2000 definition after M30
  // is found but not run by the main flow.
  const Reading r = readAll(
      "%\nO1000 (MAIN)\nG0 X0\nM98 P2000 L2\nG1 X5 M98 P2000\n"
      "M98 P22000\nM30\nO2000 (SUB)\nG91 G1 Y1\nM99\n%",
      Dialect::Iso);
  EXPECT_THAT(described(r), ElementsAre("G0 X0", "G910 G10 Y1", "G910 G10 Y1", "G10 X5",
                                        "G910 G10 Y1", "G910 G10 Y1", "G910 G10 Y1", "M30"));
  EXPECT_TRUE(r.sink.warnings.empty());
}

TEST(GcodeReader, IsoMacroCallG65) {
  // G65 passes letter words as numbered locals: A to #1, B to #2, X to #24 and M to #13, and L2
  // runs the macro twice. After the return, #1 is 42 again, so the macro's locals do not leak. B#3
  // was not passed, which gives B0 and the single warning.
  const Reading r = readAll(
      "#1=42\nG65 P9000 A1 B2 X3 M4 L2\nG1 X#1\nM30\n"
      "O9000\nG1 X#1 Y#2 Z#24 A#13 B#3\nM99",
      Dialect::Iso);
  EXPECT_THAT(described(r),
              ElementsAre("G10 A4 B0 X1 Y2 Z3", "G10 A4 B0 X1 Y2 Z3", "G10 X42", "M30"));
  ASSERT_EQ(r.sink.warnings.size(), 1u);  // #3 is not given
  EXPECT_THAT(r.sink.warnings[0].text, HasSubstr("#3"));
}

TEST(GcodeReader, IsoSubProgramInItsOwnFileAndMissing) {
  RecordingSink sink;
  // A file may carry its own '%' lines and O header.
  sink.files["O3000"] = "%\nO3000\nG1 X9\nM99\n%\n";
  sink.files["O3001"] = "G1 X8\n";
  sink.files["O0012"] = "G1 X7\n";
  const Reading r =
      readAll("M98 P3000\nM98 P3001\nM98 P3002\nM98 P12\nG0 Z1\nM30", Dialect::Iso, sink);
  EXPECT_THAT(described(r), ElementsAre("G10 X9", "G10 X8", "G10 X7", "G0 Z1", "M30"));
  EXPECT_THAT(r.sink.warningTexts(),
              ElementsAre("Sub-program O3002 not found, line 3: call ignored"));
  // P12 is first asked as "O12" and then, zero-padded to four digits, as "O0012", where it is
  // found. P3002 has no file under any name.
  EXPECT_THAT(r.sink.filesAsked, ElementsAre("O3000", "O3001", "O3002", "O12", "O0012"));
}

TEST(GcodeReader, IsoReturnToABlockAndM99InTheMain) {
  // M99 P50 returns to the caller's N50 block, so G0 X1 is skipped. The M99 ending the main
  // program then warns and ends reading.
  const Reading r = readAll("O1\nM98 P2\nG0 X1\nN50 G0 X2\nM99\nO2\nM99 P50", Dialect::Iso);
  EXPECT_THAT(described(r), ElementsAre("G0 X2"));
  EXPECT_THAT(r.sink.warningTexts(),
              ElementsAre("M99 in the main program, line 5: end of the program"));
}

TEST(GcodeReader, IsoMainProgramEndsAtTheNextProgram) {
  const Reading r = readAll("O1\nG0 X1\nO2\nG0 X2", Dialect::Iso);
  EXPECT_THAT(described(r), ElementsAre("G0 X1"));
  EXPECT_THAT(r.sink.warningTexts(), ElementsAre(HasSubstr("O2")));
  EXPECT_EQ(r.sink.warnings[0].line, 3);
}

TEST(GcodeReader, FanucGotoAndWhile) {
  // GOTO10 jumps back to N10 while #1 is below 3, and GOTO 99 skips G1 Z1. WHILE ... DOn / ENDn
  // loops nest by their numbers. IF ... THEN makes a single assignment. A bare DO1 repeats until a
  // GOTO leaves it.
  expectCases(
      {
          {"#1=0\nN10 G1 X#1\n#1=#1+1\nIF [#1 LT 3] GOTO10\nWHILE [#1 LT 5] DO1\nG1 Y#1\n"
           "#1=#1+1\nEND1\nGOTO 99\nG1 Z1\nN99 M30",
           {"G10 X0", "G10 X1", "G10 X2", "G10 Y3", "G10 Y4", "M30"}},
          {"#1=0\nWHILE[#1LT2]DO1\n#2=0\nWHILE[#2LT2]DO2\nG1X#1Y#2\n#2=#2+1\nEND2\n#1=#1+1\nEND1",
           {"G10 X0 Y0", "G10 X0 Y1", "G10 X1 Y0", "G10 X1 Y1"}},
          {"#1=1\nIF [#1 EQ 1] THEN #2=5\nG1 X#2", {"G10 X5"}},
          {"#1=0\nDO1\n#1=#1+1\nIF [#1 GE 3] GOTO 20\nG1 X#1\nEND1\nN20 G0 Z1",
           {"G10 X1", "G10 X2", "G0 Z1"}},
      },
      Dialect::Iso);
}

// --- Siemens

TEST(GcodeReader, SiemensWords) {
  // CR= is stored as word R. Commands without arguments, such as TRANS, FNORM, SUPA and G500,
  // print with empty parentheses. RPL=45 becomes ROT's argument. MCALL keeps its cycle in the
  // command name. A ';' comment hides an open '('. The unset R1 in "z=-R1" gives -0 with no
  // warning.
  expectCases(
      {
          {"N10 DEF REAL _X_HOME, B=2\nN20 _X_HOME=5\nN30 G0 X=_X_HOME Y=B*2 Z=AC(3)",
           {"G0 X5 Y4 Z=AC3"}},
          {"N40 R1=10 R2=R1/2\nN50 G1 X=IC(R2) F=R1*100", {"G10 F1000 X=IC5"}},
          {"N60 T=\"Drill 8.5\" M6 D1", {"M6 D1 T=\"Drill 8.5\""}},
          {"N70 MSG(\"Hello World\")", {"MSG\"Hello World\""}},
          {"N80 CYCLE81(10, 0, 2, -5, )", {"CYCLE81(10,0,2,-5,)"}},
          {"N80 CYCLE82(10,0,2,,5,1)", {"CYCLE82(10,0,2,,5,1)"}},
          {"N90 TRANS X10 Y20", {"X10 Y20 TRANS()"}},
          {"N100 G17 G710 G94 G90 FNORM", {"G170 G7100 G940 G900 FNORM()"}},
          {"DEF REAL H=-10\nN110 SUPA G0 Z=H D0", {"G0 D0 Z-10 SUPA()"}},
          {"N120 G500", {"G500()"}},
          {"N130 ROT RPL=45", {"ROT(45)"}},
          {"N140 CYCLE800()", {"CYCLE800()"}},
          {"N150 G2 X10 Y0 CR=5", {"G20 R5 X10 Y0"}},
          {"G1 X10 ; a comment (not closed\n; only a comment", {"G10 X10"}},
          {"R1=2 R2=3\nG1 X=R1*R2+1 Y=SIN(30)*2 Z=(R1+R2)*2", {"G10 X7 Y1 Z10"}},
          {"g1 x1.5 y-.5 z=-R1", {"G10 X1.5 Y-0.5 Z-0"}},
          {"MCALL CYCLE81(10,0,2,-5)\nX1 Y1\nMCALL",
           {"MCALL CYCLE81(10,0,2,-5)", "X1 Y1", "MCALL()"}},
          {"/N10 G1 X1\nN20 G1 X2", {"G10 X2"}},
      },
      Dialect::Siemens);
}

TEST(GcodeReader, SiemensControl) {
  // A label ends in ':' and a target may also be an N number. GOTOB searches backward and GOTOF
  // forward. FOR, WHILE, IF/ELSE and REPEAT/UNTIL nest as blocks, and LOOP/ENDLOOP repeats until a
  // jump leaves it. The worked sequence leaves R1 at 3 for "G10 A3".
  expectCases(
      {
          {"R1=0\nLOOP1:\nG1 X=R1\nR1=R1+1\nIF R1<3 GOTOB LOOP1\nFOR R2=1 TO 2\nG1 Y=R2\nENDFOR\n"
           "WHILE R1<5\nR1=R1+1\nENDWHILE\nIF R1==5\nG1 Z1\nELSE\nG1 Z2\nENDIF\nREPEAT\n"
           "R1=R1-1\nUNTIL R1<=3\nG1 A=R1\nGOTOF FIN\nG1 B1\nFIN: M30",
           {"G10 X0", "G10 X1", "G10 X2", "G10 Y1", "G10 Y2", "G10 Z1", "G10 A3", "M30"}},
          {"DEF INT I\nIF I<>0\nG1 X1\nELSE\nG1 X2\nENDIF", {"G10 X2"}},
          {"N10 G1 X1\nGOTOF N30\nN20 G1 X2\nN30 G1 X3", {"G10 X1", "G10 X3"}},
          {"R1=0\nLOOP\nR1=R1+1\nIF R1>2 GOTOF OUT\nG1 X=R1\nENDLOOP\nOUT:\nG0 Z1",
           {"G10 X1", "G10 X2", "G0 Z1"}},
      },
      Dialect::Siemens);
}

TEST(GcodeReader, SiemensSubPrograms) {
  RecordingSink sink;
  sink.files["L10"] = "G91 G1 X1\nM17\n";
  sink.files["POCKET"] = "PROC POCKET\nG1 Z-1\nRET\n";
  // L10 P2 runs the L10 file twice. A bare POCKET calls the PROC file of that name, whose RET
  // returns. M17 in the main program ends reading with a warning, so no block comes from it.
  const Reading r = readAll("L10 P2\nPOCKET\nG0 Z5\nM17", Dialect::Siemens, sink);
  EXPECT_THAT(described(r), ElementsAre("G910 G10 X1", "G910 G10 X1", "G10 Z-1", "G0 Z5"));
  EXPECT_THAT(r.sink.warningTexts(),
              ElementsAre("M17 in the main program, line 4: end of the program"));
}

TEST(GcodeReader, SiemensCamProgramReadsWithoutWarnings) {
  const std::filesystem::path path = tarvelo::testdata::sharedPath("real-world/gcode/CAM TEST.MPF");
  TARVELO_NEED_SHARED(path);
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  // The whole file is read in binary, so its line endings reach the reader as they are.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Reading r = readAll(text, Dialect::Siemens);
  EXPECT_THAT(r.sink.warningTexts(), ElementsAre());
  ASSERT_GE(r.blocks.size(), 10u);
  EXPECT_EQ(describe(r.blocks[0]), "G170 G7100 G940 G900 FNORM()");
  EXPECT_EQ(describe(r.blocks[1]), "TRAFOOF()");
  EXPECT_EQ(describe(r.blocks[2]), "G0 D0 Z-10 SUPA()");
  EXPECT_EQ(describe(r.blocks[3]), "A0 C0 D1 X0 Y0 SUPA()");
  EXPECT_EQ(describe(r.blocks[4]), "M6 T=\"DRILL 8.5\"");
  EXPECT_EQ(describe(r.blocks[5]), "MSG\"NONE\"");
  EXPECT_TRUE(r.blocks.back().hasM(30));
}

// --- What cannot be read: said once, with its first line, the rest of the block read

TEST(GcodeReader, WarningsNameTheConstructAndItsFirstLine) {
  // Each case gives the blocks that must still come out and the exact warning texts. A construct
  // that cannot be read warns once with its first line, and the reader then goes on with the rest
  // of the block or line.
  struct WarningCase {
    const char* program;
    Dialect dialect;
    std::vector<std::string> blocks;
    std::vector<std::string> warnings;
  };
  const WarningCase cases[] = {
      {"G1 X1 X2",
       Dialect::Iso,
       {"G10 X2"},
       {"Address X twice in a block, line 1: the last value is taken"}},
      {"G0 X1\nG1 XY10 Z5\nG1 XY2",
       Dialect::Iso,
       {"G0 X1", "G10 Y10 Z5", "G10 Y2"},
       {"Cannot read \"XY\", line 2: the rest of the block is read"}},
      {"#0=1\nX#0", Dialect::Iso, {"X0"}, {"Number out of range \"#0\", line 1: ignored"}},
      {"G1 X#7\nG1 Y#7",
       Dialect::Iso,
       {"G10 X0", "G10 Y0"},
       {"Parameter #7 read with no value, line 1: 0 is taken"}},
      {"G1 X1 (open",
       Dialect::Iso,
       {"G10 X1"},
       {"Comment \"(open\" not closed, line 1: the rest of the line is a comment"}},
      {"G1 X[1+2 Y3",
       Dialect::Iso,
       {"G10 Y3"},
       {"Cannot read \"[1+2Y3\", line 1: the rest of the block is read"}},
      {"G1 X[1/0] Y2", Dialect::Iso, {"G10 X0 Y2"}, {"Cannot compute \"1/0\", line 1: 0 is taken"}},
      {"G1 X[SQRT[-1]]",
       Dialect::Iso,
       {"G10 X0"},
       {"Cannot compute \"SQRT[-1]\", line 1: 0 is taken"}},
      {"G1 X1 ]] Y2",
       Dialect::Iso,
       {"G10 X1 Y2"},
       {"Cannot read \"]]\", line 1: the rest of the block is read"}},
      {"G1 X", Dialect::Iso, {"G10"}, {"Cannot read \"X\", line 1: the rest of the block is read"}},
      {"GOTO 77", Dialect::Iso, {}, {"GOTO77: jump target not found, line 1: jump ignored"}},
      {"o1 endwhile\nG0 X1",
       Dialect::Rs274,
       {"G0 X1"},
       {"\"o1 endwhile\" without its opening, line 1: ignored"}},
      {"o1 while [0]\nG0 X1",
       Dialect::Rs274,
       {},
       {"\"o1 while [0]\" without its end, line 1: the rest of the program is not read"}},
      {"#<x>=1 G1 X#<y>",
       Dialect::Rs274,
       {"G10 X0"},
       {"Parameter #<y> read with no value, line 1: 0 is taken"}},
      {"G1 X=Q", Dialect::Siemens, {"G10 X0"}, {"Variable q not declared, line 1: it starts at 0"}},
      {"GOTOF NOWHERE\nG1 X1",
       Dialect::Siemens,
       {"G10 X1"},
       {"NOWHERE: jump target not found, line 1: jump ignored"}},
      {"G1 X1 AR=90", Dialect::Siemens, {"G10 X1"}, {"AR= not supported, line 1: ignored"}},
      {"G1 X1\nNOSUCH\nG1 X2",
       Dialect::Siemens,
       {"G10 X1", "G10 X2"},
       {"Sub-program NOSUCH not found, line 2: call ignored"}},
  };
  for (const WarningCase& c : cases) {
    const Reading r = readAll(c.program, c.dialect);
    EXPECT_EQ(described(r), c.blocks) << c.program;
    EXPECT_EQ(r.sink.warningTexts(), c.warnings) << c.program;
  }
}

TEST(GcodeReader, HostileInputsEndInBoundedWork) {
  // Nesting 5000 deep and a 400-digit number must be refused without deep recursion or overflow.
  // Only the X word is lost, and Y1 still comes out.
  const std::string deep = "G1 X" + std::string(5000, '[') + "1" + std::string(5000, ']') + " Y1";
  const std::string deepParameter = "G1 X" + std::string(5000, '#') + "1 Y1";
  const std::string huge = "G1 X1" + std::string(400, '0') + " Y1";
  const std::string longName = "#<" + std::string(1000, 'a') + ">=1\nG1 Y1";
  const std::string siemensDeep =
      "G1 X=" + std::string(5000, '(') + "1" + std::string(5000, ')') + " Y1";
  struct HostileCase {
    std::string program;
    Dialect dialect;
    std::vector<std::string> blocks;
  };
  // Overflowing values become 0 with a warning, so G[10**400] reads as G0. Also covered: a huge
  // parameter number, unclosed names and strings, a sub calling itself past the limit, raw control
  // bytes, and unmatched Siemens control words. Every case must raise at least one warning.
  const HostileCase cases[] = {
      {deep, Dialect::Iso, {"G10 Y1"}},
      {deepParameter, Dialect::Iso, {"G10 Y1"}},
      {huge, Dialect::Iso, {"G10 Y1"}},
      {longName, Dialect::Rs274, {"G10 Y1"}},
      {siemensDeep, Dialect::Siemens, {"G10 Y1"}},
      {"G[1e999] X1", Dialect::Iso, {"E999 X1"}},
      {"G[10**400] X1", Dialect::Iso, {"G0 X1"}},
      {"G1 X[10**400]", Dialect::Iso, {"G10 X0"}},
      {"#99999999=1\nG1 X1", Dialect::Iso, {"G10 X1"}},
      {"#<unclosed=1\nG1 X1", Dialect::Rs274, {"G10 X1"}},
      {"o1 sub\no1 call\no1 endsub\no1 call\nG0 X1", Dialect::Rs274, {"G0 X1"}},
      {"G65 P1 L99999999999999999999\nG0 X2\nM30\nO1\nM99", Dialect::Iso, {"G0 X2", "M30"}},
      {std::string("G1 X1\0\x01\x7f\xff Y2", 12), Dialect::Iso, {"G10 X1 Y2"}},
      {"o<> call\nG0 X1", Dialect::Rs274, {"G0 X1"}},
      {"T=\"unclosed\nG0 X1", Dialect::Siemens, {"G0 X1"}},
      {"CYCLE81(1,2\nG0 X1", Dialect::Siemens, {"G0 X1"}},
      {"IF\nELSE\nENDIF\nENDWHILE\nUNTIL\nENDFOR\nG0 X1", Dialect::Siemens, {"G0 X1"}},
      {"L1\nG0 X1", Dialect::Siemens, {"G0 X1"}},
  };
  for (const HostileCase& c : cases) {
    RecordingSink sink;
    // Served for every case but used only by the last, where L1 calls itself in its own file
    // without end.
    sink.files["L1"] = "L1\n";  // calls itself
    const Reading r = readAll(c.program, c.dialect, sink);
    EXPECT_EQ(described(r), c.blocks) << c.program.substr(0, 60);
    EXPECT_FALSE(r.sink.warnings.empty()) << c.program.substr(0, 60);
  }
}

TEST(GcodeReader, CallsNestAtMost64Deep) {
  // Both programs call themselves without end. The call past the limit is refused, the open levels
  // finish, and 64 blocks come out with one warning naming the limit.
  for (const auto& [program, dialect] : std::vector<std::pair<std::string, Dialect>>{
           {"O1\nM98 P1\nG0 X1", Dialect::Iso},
           {"o1 sub\no1 call\nG0 X1\no1 endsub\no1 call\nG0 X1", Dialect::Rs274}}) {
    const Reading r = readAll(program, dialect);
    EXPECT_EQ(r.blocks.size(), 64u) << program;
    EXPECT_THAT(r.sink.warningTexts(), ElementsAre(HasSubstr("more than 64 nested calls")))
        << program;
  }
}

TEST(GcodeReader, AnEndlessLoopWithoutBlocksIsStopped) {
  // The loop yields no block ever, so next() must stop on its own, return nothing and warn once.
  const Reading r = readAll("o1 while [1]\no1 endwhile\nG0 X1", Dialect::Rs274);
  EXPECT_TRUE(r.blocks.empty());
  ASSERT_EQ(r.sink.warnings.size(), 1u);
  EXPECT_THAT(r.sink.warnings[0].text, HasSubstr("endless loop"));
}

TEST(GcodeReader, AnEndlessLoopWithBlocksCountsThem) {
  static const TextTable english = LoadTextTable(kLanguageEnglish);
  RecordingSink sink;
  // Here the loop yields a block each pass, so next() keeps returning blocks until the sink asks
  // it to stop.
  GcodeReader reader(linesOf("N10 G0 X1\nGOTO 10"), dialectProfile(Dialect::Iso), sink, english);
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(reader.next());
  // 1000 blocks read 1000 N10 lines and the 999 GOTO lines between them, 1999 lines in all.
  EXPECT_EQ(reader.blocksRead(), 1999);
  // Once the sink's stop flag is set, the next call returns nothing.
  sink.stop = true;
  EXPECT_FALSE(reader.next());
}

// Random bytes and random pieces of programs in every dialect: nothing crashes, the work
// stays bounded (the sanitizers check the rest).
TEST(GcodeReader, RandomProgramsAreReadSafely) {
  // Fragments of every dialect's syntax, mixed at random so that openings, ends, calls and jumps
  // pair up badly.
  const char* pieces[] = {
      "G1",      "X",      "[",     "]",    "#",     "<",   ">",        "=",         "1",
      ".",       "-",      "o1",    " sub", " call", " if", " while",   " endwhile", " endsub",
      " repeat", "\n",     "(",     ")",    ";",     "M98", "P1",       "M99",       "O1",
      "GOTO",    "WHILE",  "DO1",   "END1", "IF",    "R1=", "DEF REAL", "X=AC(",     "CYCLE81(",
      ",",       "\"",     "GOTOB", "L1",   "ENDIF", "FOR", "TO",       "ENDFOR",    "%",
      "/",       "*",      "**",    "SIN",  "ATAN",  "MOD", "EXISTS",   "G65",       "A2",
      "N10",     "LABEL:", "MSG(",  "\t",   "e",     "$",   "\xc3\xa9"};
  // A fixed seed gives the same 200 programs on every run. Each step keeps the top 24 bits of the
  // linear congruential state.
  uint32_t seed = 12345;
  auto random = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int program = 0; program < 200; ++program) {
    std::string text;
    const int count = static_cast<int>(random() % 200);
    for (int i = 0; i < count; ++i) {
      // About one piece in eight is a raw byte of any value, including 0 and bytes above 127.
      if (random() % 8 == 0) {
        text.push_back(static_cast<char>(random() % 256));
      } else {
        text += pieces[random() % std::size(pieces)];
      }
    }
    for (const Dialect d : {Dialect::Iso, Dialect::Rs274, Dialect::Siemens}) {
      RecordingSink sink;
      sink.stopAfterChecks = 100;  // a loop without blocks stops within 100 * 4096 lines
      // The same text is served under the names L1, O1 and 1, so any call in it reads the program
      // again and can recurse.
      sink.files["L1"] = text;
      sink.files["O1"] = text;
      sink.files["1"] = text;
      // At most 5000 blocks are taken, which bounds programs that loop while still yielding
      // blocks.
      const Reading r = readAll(text, d, sink, 5000);
      EXPECT_LE(r.blocks.size(), 5000u);
    }
  }
}

// --- Against LinuxCNC's own interpreter

// The X Y Z of the G1 moves of an absolute metric program, as rs274 prints its canonical
// STRAIGHT_FEED commands (four decimals); nothing when rs274 is not installed or fails.
std::optional<std::vector<std::array<double, 3>>> rs274Feeds(const std::string& program) {
  // Returns nothing when the interpreter is absent, so the caller can skip the test.
  if (!std::filesystem::exists("/usr/bin/rs274")) return std::nullopt;
  // The process id and test name make the temporary file name distinct per process and per test.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("tarvelo_reader_" + std::to_string(::getpid()) + "_" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ngc");
  std::ofstream(file) << program;
  // -b: block delete on, as the reader takes it.
  const std::string command = "/usr/bin/rs274 -g -b '" + file.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
    out.append(buffer, n);
  ::pclose(pipe);
  std::filesystem::remove(file);
  std::vector<std::array<double, 3>> feeds;
  // Each match of "STRAIGHT_FEED(" is parsed. The 14 added below is that marker's length, so
  // parsing starts at the first number.
  for (size_t at = out.find("STRAIGHT_FEED("); at != std::string::npos;
       at = out.find("STRAIGHT_FEED(", at + 1)) {
    std::array<double, 3> p{};
    const char* c = out.c_str() + at + 14;
    for (double& v : p) {
      char* end = nullptr;
      v = std::strtod(c, &end);
      // end + 1 steps over the comma after each number. Only the first three values, X, Y and Z,
      // are kept.
      c = end + 1;
    }
    feeds.push_back(p);
  }
  return feeds;
}

// The same from the reader: the positions its G0/G1 blocks reach (absolute words).
std::vector<std::array<double, 3>> readerFeeds(const std::string& program) {
  const Reading r = readAll(program, Dialect::Rs274);
  std::vector<std::array<double, 3>> feeds;
  std::array<double, 3> p{};
  // The motion stays unknown (-1) until the first G0 or G1, stored as 0 and 10. Blocks before it,
  // or with no X, Y or Z word, add no position.
  int32_t motion = -1;
  for (const ParsedBlock& b : r.blocks) {
    for (const int32_t g : b.gCodes)
      if (g == 0 || g == 10) motion = g;
    if (motion < 0 || !(b.has('X') || b.has('Y') || b.has('Z'))) continue;
    // An axis with no word keeps the previous position, matching a full X Y Z line from rs274.
    p = {b.value('X', p[0]), b.value('Y', p[1]), b.value('Z', p[2])};
    feeds.push_back(p);
  }
  return feeds;
}

void expectSameFeeds(const std::string& program) {
  const auto reference = rs274Feeds(program);
  // A missing interpreter skips the test rather than failing it.
  if (!reference) GTEST_SKIP() << "rs274 (linuxcnc-uspace) is not installed";
  const auto feeds = readerFeeds(program);
  // The counts must match before comparing, or the indexes below would pair different moves.
  ASSERT_EQ(feeds.size(), reference->size()) << program;
  for (size_t i = 0; i < feeds.size(); ++i)
    for (size_t a = 0; a < 3; ++a)
      EXPECT_NEAR(feeds[i][a], (*reference)[i][a], 1e-4 + 1e-6 * std::fabs((*reference)[i][a]))
          << "move " << i << " axis " << a << "\n"
          << program;
}

TEST(GcodeReaderAgainstRs274, ExpressionsAndControlFlow) {
  // One program covers operator grouping, MOD signs, rounding, the timing of assignments, sub
  // returns, every loop form, local and global names, block delete, blanks inside words and both
  // comment styles.
  expectSameFeeds(R"(G21 G90 F100
#1=2
#2=-3.5
G1 X[#1*3] Y[2**3] Z[7 MOD 3]
G1 X[-7 MOD 3] Y[7 MOD -3] Z[-7 MOD -3]
G1 X[ASIN[0.5]] Y[ACOS[0.5]] Z[ATAN[1]/[2]]
G1 X[LN[10]] Y[ROUND[2.5]] Z[ROUND[-2.5]]
G1 X[FIX[-2.5]] Y[FUP[-2.5]] Z[FIX[2.5]]
G1 X[1+2*3-4/8] Y[2**3**2] Z[-2**2]
G1 X[1 EQ 1.00001] Y[1 NE 1.00001] Z[1 LT 2 AND 2 LT 3]
G1 X-#1 Y+#2 Z-[#1+1]
#1=1 G1 X#1
G1 X#1
o100 sub
  G1 X#1 Y#2 Z#3
  #1=99
  o100 return [#1+1]
o100 endsub
o100 call [1] [2] [3]
G1 X#<_value>
#1=0
o1 while [#1 LT 3]
  G1 X#1
  #1=[#1+1]
o1 endwhile
o2 do
  #1=[#1+1]
  G1 Y#1
o2 while [#1 LT 7]
o3 repeat [2.7]
  o5 if [#1 GT 7]
    G1 Z#1
  o5 else
    G1 Z-1
  o5 endif
  #1=[#1+1]
o3 endrepeat
#<_g>=1
#<loc>=5
o10 sub
  #<loc>=7
  #<_g>=[#<_g>+#<loc>]
  G1 X#<loc> Y#<_g>
o10 endsub
o10 call
G1 Z#<loc> X#<_g> Y[EXISTS[#<loc>]+EXISTS[#<nothere>]]
/G1 X99
G 1 X 1 . 5 Y - 2 (comment) Z[ 1 + 2 ] ; the end
M2
)");
  // Continue in a do loop, alone: after one, rs274 runs a later repeat loop twice as often
  // as asked (a fault of its own, not followed).
  expectSameFeeds(R"(G21 G90 F100
#1=4
o2 do
  #1=[#1+1]
  o4 if [#1 EQ 5]
    o2 continue
  o4 endif
  G1 Y#1
o2 while [#1 LT 7]
M2
)");
}

// Random expressions of every operator and function, as rs274 computes them.
TEST(GcodeReaderAgainstRs274, RandomExpressions) {
  // A fixed seed makes the 300 expressions repeatable.
  uint32_t seed = 2024;
  auto random = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  const char* numbers[] = {"1", "2", "3", "0.5", "-1.5", "7", "10", "#1", "#2", "#<_q>"};
  const char* operators[] = {"+",  "-",  "*",   "MOD", "EQ",  "NE", "GT", "GE",
                             "LT", "LE", "AND", "OR",  "XOR", "**", "/"};
  const char* functions[] = {"ABS", "FIX", "FUP", "ROUND", "SIN", "COS", "ATAN"};
  std::function<std::string(int)> expression = [&](int depth) -> std::string {
    // Depth is capped at 3, after which a number or parameter is forced. About three calls in ten
    // stop early, and about one leaf in five is negated.
    if (depth > 3 || random(10) < 3)
      return (random(5) == 0 ? "-" : "") + std::string(numbers[random(10)]);
    if (random(100) < 55) {
      const std::string op = operators[random(15)];
      std::string a = expression(depth + 1);
      std::string b = expression(depth + 1);
      // Every divisor and MOD right side becomes |b|+1, which is at least 1, so no division by
      // zero arises.
      if (op == "/" || op == "MOD") b = "[ABS[" + b + "]+1]";
      if (op == "**") {
        // For **, the base is |a|+0.5, always positive, and the exponent is a whole number, so no
        // result is undefined.
        a = "[ABS[" + a + "]+0.5]";
        b = "[FIX[" + b + "] MOD 3]";
      }
      return "[" + a + " " + op + " " + b + "]";
    }
    const std::string f = functions[random(7)];
    // ATAN is written as ATAN[a]/[b], the two-argument form.
    if (f == "ATAN") return "ATAN[" + expression(depth + 1) + "]/[" + expression(depth + 1) + "]";
    return f + "[" + expression(depth + 1) + "]";
  };
  // #1, #2 and #<_q> are set so the parameters in the number list have values. Y0 Z0 on every line
  // makes each one a full feed to compare.
  std::string program = "G21 G90 F100\n#1=3.25\n#2=-2\n#<_q>=0.75\n";
  for (int i = 0; i < 300; ++i)
    program += "G1 X[" + expression(0) + "] Y0 Z0\n";
  expectSameFeeds(program + "M2\n");
}

}  // namespace
}  // namespace tarvelo
