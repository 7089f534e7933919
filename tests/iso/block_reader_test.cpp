#include "iso/block_reader.hpp"

#include <gtest/gtest.h>

namespace tarvelo {
namespace {

TEST(NormaliserBloc, SeparatesWordsAndCompletesG0) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"N10G1X5", "N10 G1 X5 "},
      {"G0X0", "G00 X0 "},
      {"G1X10.5Y-3", "G1 X10.5 Y-3 "},
      {"G01X1", "G01 X1 "},
      {"X1E2", "X1 E2 "},
      {"L1=L2*3", "L1=L2 *3 "},
      {"X=[1,2](3)", "X=[1,2](3)"},  // brackets, "=" and "," keep a number whole
      {"\t  G1\tX5\r\n", "G1 X5 "},
      {"G0 X5 G0 Y1", "G00 X5 G0 Y1 "},  // only the first G0 is completed
      {"G0", "G00 "},
      {"X5.", "X5. "},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Normaliser_Bloc(c.in), c.out) << c.in;
}

TEST(NettoyerLigne, DropsLineBreaksAndTrailingBlanks) {
  EXPECT_EQ(Nettoyer_Ligne("G1 X5  \r\n"), "G1 X5");
  EXPECT_EQ(Nettoyer_Ligne("a\rb\nc "), "abc");
}

TEST(ValeurMot, ReadsNumbersAndVariables) {
  IsoVariables vars;
  vars.diese[3] = 7.5;
  vars.l[12] = -2;
  struct Case {
    const char* text;
    const char* address;
    double value;
  } cases[] = {
      {"G1 X-.5 ", "X", -0.5}, {"G1 X ", "X", 0},  {"X10 Y#3 ", "X", 7.5}, {"X L12 ", "X", -2},
      {"X#999 ", "X", 0},      {"XL-4 ", "X", 0},  {"Y5 ", "X", 0},        {"I1=2.5 ", "I1=", 2.5},
      {"7.25 ", "", 7.25},     {"X1 E2 ", "X", 1}, {"X1.5.5 ", "X", 1.5},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(Valeur_Mot(c.text, c.address, vars), c.value) << c.text;
  }
}

TEST(LineClasses, CommentsNumbersAndBlockDelete) {
  struct Case {
    const char* line;
    bool comment;
    bool hasNumber;
    int32_t number;
    const char* body;
  } cases[] = {
      {"(COMMENT)", true, false, 0, ""},          {"N20 (COMMENT)", true, true, 20, ""},
      {"G1 X5 (FIN)", false, false, 0, "G1 X5 "}, {"G1 MSG(\"hello\") X5", true, false, 0, ""},
      {"N10 ;TEXT", true, true, 10, ""},          {";TEXT G1 X5", false, false, 0, ";TEXT G1 X5"},
      {"N10 G1 X5 ", false, true, 10, "G1 X5 "},  {"/N30 G1 X5 ", false, true, 30, "G1 X5 "},
      {"N2.5 G1 ", false, true, 2, "G1 "},
  };
  for (const auto& c : cases) {
    const BlockLine line = classifyLine(c.line);
    EXPECT_EQ(line.comment, c.comment) << c.line;
    EXPECT_EQ(line.hasNumber, c.hasNumber) << c.line;
    EXPECT_EQ(line.number, c.number) << c.line;
    EXPECT_EQ(line.body, c.body) << c.line;
  }
  EXPECT_TRUE(classifyLine("/N30 G1 X5 ").blockDelete);
  EXPECT_TRUE(classifyLine("% G90").programStart);
  EXPECT_EQ(classifyLine("N99999999999 G1 ").number, INT32_MAX);
}

TEST(NormaliserBloc, HostileLinesStayLinear) {
  std::string huge(1 << 20, '9');
  EXPECT_EQ(Normaliser_Bloc(huge).size(), huge.size() + 1);
  std::string nul("G1\0X5", 5);
  EXPECT_EQ(Normaliser_Bloc(nul), std::string("G1 \0X5 ", 7));
}

}  // namespace
}  // namespace tarvelo
