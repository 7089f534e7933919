// The dialect of a program told from its text, and the profiles and names of the dialects.

#include "iso/dialect.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "shared_data.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

// Spells each DialectEvidence value as its enumerator, so the expected strings can name the
// evidence. A value with no case falls through to "?", which no expected string contains, so such
// a value can only fail a comparison.
std::string evidenceName(DialectEvidence e) {
  switch (e) {
    case DialectEvidence::Chosen:
      return "Chosen";
    case DialectEvidence::NumCodes:
      return "NumCodes";
    case DialectEvidence::InchOrMetricG20:
      return "InchOrMetricG20";
    case DialectEvidence::RelativeCentres:
      return "RelativeCentres";
    case DialectEvidence::ProgramNumbers:
      return "ProgramNumbers";
    case DialectEvidence::OWords:
      return "OWords";
    case DialectEvidence::SemicolonComments:
      return "SemicolonComments";
    case DialectEvidence::SiemensWords:
      return "SiemensWords";
    case DialectEvidence::NothingToTell:
      return "NothingToTell";
    case DialectEvidence::Rs274Words:
      return "Rs274Words";
    case DialectEvidence::AbsoluteCentres:
      return "AbsoluteCentres";
  }
  return "?";
}

// "rs274 Rs274Words 'G91.1' 3"
std::string describe(const DialectChoice& c) {
  // The word stays in quotes even when it is empty, so a program with no evidence reads "num
  // NothingToTell '' 0". Because the whole result is one string, a failing case shows its dialect,
  // evidence, word and line together.
  return std::string(dialectName(c.dialect)) + " " + evidenceName(c.evidence) + " '" + c.word +
         "' " + std::to_string(c.lineNumber);
}

// Opened in binary mode so that CR LF and a lone CR reach detectDialect unchanged, because the
// line numbers it reports depend on those ends. A file that cannot be opened gives an empty
// string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every dialect's name reads back to the same dialect, and its profile carries that dialect.
// Reading also accepts "RS274" and "Siemens", written in another letter case than dialectName
// gives, while "auto" and the empty string convert to false.
TEST(Dialect, NamesAndProfiles) {
  for (const Dialect d : {Dialect::Num, Dialect::Iso, Dialect::Rs274, Dialect::Siemens}) {
    EXPECT_EQ(dialectFromName(dialectName(d)), d);
    EXPECT_EQ(dialectProfile(d).dialect, d);
  }
  EXPECT_EQ(dialectFromName("RS274"), Dialect::Rs274);
  EXPECT_EQ(dialectFromName("Siemens"), Dialect::Siemens);
  EXPECT_FALSE(dialectFromName("auto"));
  EXPECT_FALSE(dialectFromName(""));
  // The profile flags pinned here: Num reads arc centres as absolute points and Iso as relative.
  // Program numbers belong to Iso, and O-word control to Rs274 but not Iso. Semicolon comments
  // belong to Rs274, and Siemens has its own syntax without hash variables.
  EXPECT_FALSE(dialectProfile(Dialect::Num).relativeArcCentres);
  EXPECT_TRUE(dialectProfile(Dialect::Iso).relativeArcCentres);
  EXPECT_TRUE(dialectProfile(Dialect::Iso).programNumbers);
  EXPECT_FALSE(dialectProfile(Dialect::Iso).oWordControl);
  EXPECT_TRUE(dialectProfile(Dialect::Rs274).oWordControl);
  EXPECT_TRUE(dialectProfile(Dialect::Rs274).semicolonComments);
  EXPECT_TRUE(dialectProfile(Dialect::Siemens).siemensSyntax);
  EXPECT_FALSE(dialectProfile(Dialect::Siemens).hashVariables);
}

TEST(Dialect, SnippetsTellTheirDialectWithTheirFirstLine) {
  struct Case {
    const char* program;
    const char* expected;
  };
  // An arc line decides only when its centre fits one reading alone. From (10,0) to (20,0) with I5
  // J0, the centre read from the start is (15,0), 5 from both ends. Read as a point it is (5,0), 5
  // and 15 away, so the third line decides Iso. The second line, from (0,0) to (10,0), fits both
  // readings and tells nothing.
  const Case cases[] = {
      // Nothing decides: NUM.
      {"", "num NothingToTell '' 0"},
      {"%\nN10 T1 M6\nN20 G0 X0 Y0 Z5\nN30 G1 Z-1 F100\nN40 M30", "num NothingToTell '' 0"},
      // NUM codes.
      {"%\nN10 G0 X0\nN20 G77 N100 N200", "num NumCodes 'G77' 3"},
      {"N10 G79 [L1>0] N10", "num NumCodes 'G79' 1"},
      {"N10 L1=5\nN20 G0 XL1", "num NumCodes 'L1=' 1"},
      {"N10 L12 = L1+1", "num NumCodes 'L12=' 1"},
      {"%\nN10 G90 G71\nN20 G0 X1", "num NumCodes 'G71' 2"},
      {"%12\nN10 G0 X1", "num NumCodes '%12' 1"},
      // Arcs whose centre is an absolute point: NUM.
      {"G0 X10 Y0\nG3 X0 Y10 I0 J0\nG3 X-10 Y0 I0 J0", "num AbsoluteCentres 'G3' 2"},
      // Arcs whose centre is read from the start: the ISO family.
      {"G0 X0 Y0\nG2 X10 Y0 I5 J0\nG2 X20 Y0 I5 J0", "iso RelativeCentres 'G2' 3"},
      {"G18\nG1 X0Z20 F200\nG2 X20Z0 I0 K-20.0", "iso RelativeCentres 'G2' 3"},
      {"G19\nG1 Y0Z20\nG3 Y20Z0 J0 K-20.0", "iso RelativeCentres 'G3' 3"},
      {"G0 X0 Y0\nG91 G2 X10 Y0 I5 J0\nG2 X10 Y0 I5 J0", "iso RelativeCentres 'G2' 3"},
      {"G0 X0 Y0\nG2 X0 Y0 I5 J0", "num NothingToTell '' 0"},  // a full circle tells nothing
      {"G0 X0 Y0\nG2 X10 Y0 R5", "num NothingToTell '' 0"},
      // ISO.
      {"%\nO1234 (PART)\nG0 X0\nM30\n%", "iso ProgramNumbers 'O1234' 2"},
      {"G0 X0\nM98 P100\nM30", "iso ProgramNumbers 'M98' 2"},
      {"G65 P9010 A1", "iso ProgramNumbers 'G65' 1"},
      {"#1=0\nWHILE [#1 LT 3] DO1\n#1=#1+1\nEND1", "iso ProgramNumbers 'WHILE' 2"},
      {"#1=1\nIF [#1 EQ 1] GOTO 10\nN10 G0 X0", "iso ProgramNumbers 'IF' 2"},
      {"G0 X0\nG21\nG1 X1", "iso InchOrMetricG20 'G21' 2"},
      {"G90G20M03S2000\nG1X1", "iso InchOrMetricG20 'G20' 1"},
      {"G21\nG0 X0 Y0\nG71 G2 X10 Y0 I5 J0", "iso InchOrMetricG20 'G21' 1"},
      {"G21 ;\nG0 X0 ;", "iso InchOrMetricG20 'G21' 1"},  // ";" alone: Fanuc's end of block
      {"O1000\nG21 (MSG, hello)\nM99", "iso ProgramNumbers 'O1000' 1"},
      // RS274NGC.
      {"o100 sub\nG0 X#1\no100 endsub\no100 call [1]", "rs274 OWords 'o100 sub' 1"},
      {"G0 X0\nO<Drill> CALL [1]", "rs274 OWords 'o<drill> call' 2"},
      {"N10 o1 if [#1 GT 0]\no1 endif", "rs274 OWords 'o1 if' 1"},
      {"G21\n#<depth> = 2\nG1 Z-#<depth>", "rs274 OWords '#<depth>' 2"},
      {"G21\nG91.1\nG2 X1 Y0 I.5 J0", "rs274 Rs274Words 'G91.1' 2"},
      {"G21\n(MSG, hello)", "rs274 Rs274Words '(MSG,' 2"},
      {"G20\n(debug, #1)", "rs274 Rs274Words '(DEBUG,' 2"},
      {"G20\nG64 P0.01", "rs274 Rs274Words 'G64 P' 2"},
      {"g21\ng0 x0 y0\ng1 x1", "rs274 Rs274Words 'g21' 1"},
      {"(Generated for LinuxCNC)\nG21\nG0 X0", "rs274 Rs274Words 'linuxcnc' 1"},
      {"G21\nG0 X0 ; rapid", "rs274 SemicolonComments ';' 2"},
      {";Created by some CAM\nG0 X0 Y0\nG2 X10 Y0 I5 J0", "rs274 SemicolonComments ';' 1"},
      // Siemens.
      {"N10 G0 X0\nN20 CYCLE81(10,0,2,-5)", "siemens SiemensWords 'CYCLE81' 2"},
      {"N10 R1=5\nN20 G0 X=R1", "siemens SiemensWords 'R1=' 1"},
      {"MSG(\"hello\")", "siemens SiemensWords 'MSG' 1"},
      {"DEF REAL A\nA=1", "siemens SiemensWords 'DEF REAL' 1"},
      {"G0 X=AC(5)", "siemens SiemensWords 'X=' 1"},
      {"T=\"DRILL\" M6", "siemens SiemensWords 'T=' 1"},
      {"G0 X0\nTRANS X10 Y10", "siemens SiemensWords 'TRANS' 2"},
      {"G0 X0\nGOTOF END\nEND: M30", "siemens SiemensWords 'GOTOF' 2"},
      {"%_N_PART_MPF\nG0 X0", "siemens SiemensWords '%_N_' 1"},
      {"; Siemens program\nG710\nG0 X0", "siemens SiemensWords 'G710' 2"},
      {"N10 G0G700\nN20 G79 [1>0] N10", "num NumCodes 'G79' 2"},  // G700 alone decides nothing
      // Comments hide their words; a Siemens call's name before "(" does not.
      {"G0 X0 (o100 call, G21, CYCLE81, R1=2)\nG1 X1", "num NothingToTell '' 0"},
      {"#1=0\nEND1(TRANS X1)\nG1 X1", "iso ProgramNumbers 'END1' 2"},
      {"G0 X0\nMCALL CYCLE81(10,0,2,-5)", "siemens SiemensWords 'MCALL' 2"},
      {"x1 y1(start xy circle)\ng02 i.5 j.5", "rs274 Rs274Words 'x1 y1' 1"},
      // Line numbers: CR LF, a CR alone.
      {"G0 X0\r\nG0 X1\r\nG21", "iso InchOrMetricG20 'G21' 3"},
      {"G0 X0\rG0 X1\rG21", "iso InchOrMetricG20 'G21' 3"},
  };
  // The program is streamed into the failure message so that the message names the case that went
  // wrong.
  for (const Case& c : cases)
    EXPECT_EQ(describe(detectDialect(c.program)), c.expected) << c.program;
}

// The programs others wrote: each gets the dialect a machinist would say.
TEST(Dialect, RealWorldProgramsTellTheirDialect) {
  // The files come from shared test data outside this folder, and TARVELO_NEED_SHARED acts on that
  // directory before any file is opened. Each file is then asserted to exist, so a missing file is
  // reported by its path rather than as a program that tells nothing.
  const fs::path dir = tarvelo::testdata::sharedPath("real-world/gcode");
  TARVELO_NEED_SHARED(dir);
  struct Case {
    const char* file;
    const char* expected;
  };
  const Case cases[] = {
      // LinuxCNC's own programs.
      {"3dtest.ngc", "rs274 Rs274Words 'n099' 1"},  // lower case
      {"LHchips4.ngc", "rs274 Rs274Words 'G64 P' 19"},
      {"rgh.ngc", "rs274 Rs274Words 'G64 P' 15"},
      {"sam_vel_violation.ngc", "rs274 OWords '#<scale>' 4"},
      {"tort.ngc", "rs274 Rs274Words '(MSG,' 3"},
      {"trochoidal.ngc", "rs274 Rs274Words 'gcmc' 1"},  // gcmc writes for LinuxCNC
      // Mach3 and the CAM output for it.
      {"_mach3.gcode", "rs274 Rs274Words 'mach3' 1"},
      {"_program_3.gcode", "rs274 Rs274Words 'G91.1' 3"},
      {"circle_a.gcode", "rs274 SemicolonComments ';' 1"},   // Estlcam
      {"example3.gcode", "rs274 Rs274Words 'n0010 g20' 1"},  // NIST's cycle test, lower case
      // Plain ISO output: both ISO readers take it alike; nothing RS274NGC in it.
      {"bear.nc", "iso InchOrMetricG20 'G21' 2"},
      {"flower_mold.nc", "iso InchOrMetricG20 'G20' 1"},
      {"arc-yz-plane.nc", "iso RelativeCentres 'G2' 3"},
      {"arc-zx-plane.nc", "iso RelativeCentres 'G2' 3"},
      {"CAM TEST.MPF", "siemens SiemensWords 'DEF REAL' 1"},
  };
  for (const Case& c : cases) {
    const fs::path path = dir / c.file;
    ASSERT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(describe(detectDialect(readFile(path))), c.expected) << c.file;
  }
}

// The project's own programs are NUM's: they stay with the NUM interpreters.
TEST(Dialect, TheProjectsNumProgramsStayNum) {
  // Walks the source tree named by TARVELO_SOURCE_DIR. It takes the top-level .nc files of
  // examples, and every file under three test data folders, searched recursively, whose extension
  // is .nc or whose name is "7".
  const fs::path source(TARVELO_SOURCE_DIR);
  std::vector<fs::path> programs;
  for (const auto& entry : fs::directory_iterator(source / "examples"))
    if (entry.path().extension() == ".nc") programs.push_back(entry.path());
  for (const char* folder : {"interp", "runs", "fuzz"})
    for (const auto& entry : fs::recursive_directory_iterator(source / "tests" / "data" / folder))
      if (entry.path().extension() == ".nc" || entry.path().filename() == "7")
        programs.push_back(entry.path());
  // At least 15 programs must be found, so a moved or emptied folder fails here instead of leaving
  // the loop below with nothing to check.
  ASSERT_GE(programs.size(), 15u);
  for (const fs::path& path : programs)
    EXPECT_EQ(detectDialect(readFile(path)).dialect, Dialect::Num) << path;
  // Beyond staying Num, these two programs pin the evidence that decides them, so a change in the
  // order of the checks shows up here.
  EXPECT_EQ(describe(detectDialect(readFile(source / "examples" / "pocket.nc"))),
            "num NumCodes 'G71' 3");
  EXPECT_EQ(
      describe(detectDialect(readFile(source / "tests" / "data" / "interp" / "arcs_planes.nc"))),
      "num AbsoluteCentres 'G3' 6");
}

// Each text leaves a comment, quote, bracket or named word unclosed, repeats one character 100000
// times, carries a number near the largest double, or puts a NUL and high bytes before a word. The
// loop only requires detectDialect to return; its choice is discarded.
TEST(Dialect, HostileTextsAndLargePrograms) {
  // Nothing unbounded: unclosed comments, quotes and brackets, long lines, bytes of any kind.
  const std::string texts[] = {
      "(",
      "\"",
      "[[[[",
      "#<",
      "O<",
      "o<abc",
      "G0 X0 (unclosed",
      "MSG(\"",
      "%",
      "%_N_",
      std::string(100000, '('),
      std::string(100000, '['),
      std::string(100000, 'A'),
      std::string(100000, '9'),
      "G2 X1e308 Y1 I1 J1",
      std::string("\0\xff\x80G21", 5),
  };
  for (const std::string& t : texts)
    (void)detectDialect(t);
  // 400 kB in one pass.
  std::string big;
  // Appends lines such as "G1X0.123Y0.456" until the text passes 400000 bytes, with coordinates
  // varying by i modulo 1000 and 777. No line of this form decides a dialect, so the G21 appended
  // last is the only evidence, and the whole text must be read to reach it.
  for (int i = 0; big.size() < 400000; ++i)
    big += "G1X" + std::to_string(i % 1000) + ".123Y" + std::to_string(i % 777) + ".456\n";
  big += "G21\n";
  const auto start = std::chrono::steady_clock::now();
  const DialectChoice choice = detectDialect(big);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The trailing G21 is inch-or-metric evidence, which chooses Iso.
  EXPECT_EQ(choice.dialect, Dialect::Iso);
  // Timed with steady_clock, which does not jump with the system clock. The 2 s bound is loose
  // against the few milliseconds of a release build, so it catches a scan whose cost grows far
  // faster than the text, not small slowdowns.
  EXPECT_LT(seconds, 2.0);  // some milliseconds in a release build
}

}  // namespace
}  // namespace tarvelo
