#include "base/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvelo {
namespace {

TEST(StringCutting, SeparatorPresentAbsentAndTooLong) {
  EXPECT_EQ(Avant_Premier("a;b;c", ";"), "a");
  EXPECT_EQ(Apres_Premier("a;b;c", ";"), "b;c");
  EXPECT_EQ(Avant_Dernier("a;b;c", ";"), "a;b");
  EXPECT_EQ(Apres_Dernier("a;b;c", ";"), "c");
  EXPECT_EQ(Avant_Premier("abc", ";"), "abc");
  EXPECT_EQ(Apres_Premier("abc", ";"), "abc");
  EXPECT_EQ(Avant_Dernier("abc", ";"), "");
  EXPECT_EQ(Apres_Dernier("abc", ";"), "");
  // A separator of more than one character is never found.
  EXPECT_EQ(Avant_Premier("a;;b", ";;"), "a;;b");
  EXPECT_EQ(Apres_Dernier("a;;b", ";;"), "");
}

TEST(StringCutting, ReplaceAllDoesNotRescanReplacedText) {
  EXPECT_EQ(Remplacer_Tout("a\tb\t", "\t", " "), "a b ");
  EXPECT_EQ(Remplacer_Tout("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(Remplacer_Tout("abab", "ab", "b"), "bb");
  EXPECT_EQ(Remplacer_Tout("xyz", "", "q"), "xyz");
}

TEST(NumberReading, LeadingNumericPrefix) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"10.5", 10.5}, {"-.5", -0.5},  {"+3", 3},     {"", 0},      {"X", 0},
      {".", 0},       {"-", 0},       {"1E2", 100},  {"1e2", 100}, {"2D-1", 0.2},
      {"1E", 1},      {"1E+", 1},     {"12abc", 12}, {"3.", 3},    {"0.25 X4", 0.25},
      {"1,5", 1},     {"1E999", 0},   {"-1E999", 0}, {"--1", 0},   {"007", 7},
      {" 5", 0},      {"5.5.5", 5.5}, {"1e-400", 0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(readNumber(c.text), c.value) << c.text;
}

TEST(NumberReading, WholeNumbersOnly) {
  EXPECT_EQ(readWholeNumber(" 0.5 "), 0.5);
  EXPECT_EQ(readWholeNumber("-2e3"), -2000);
  EXPECT_EQ(readWholeNumber("0"), 0);
  for (const char* bad : {"", " ", "1,5", "5mm", "abc", "-", "1e999", "1e"}) {
    EXPECT_FALSE(readWholeNumber(bad)) << bad;
  }
}

TEST(NumberReading, HugeDigitRunStaysFinite) {
  std::string many(100000, '9');
  EXPECT_EQ(readNumber(many), 0);  // out of range reads 0, never infinity
  EXPECT_DOUBLE_EQ(readNumber("0." + many), 1.0);
}

TEST(ShortestDecimalText, RoundTripsWithFewestDigits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {10, "10"},           {0.5, "0.5"},
      {-2.25, "-2.25"},     {0.1, "0.1"},
      {-0.0, "0"},          {1e20, "1E+20"},
      {1.5e-7, "1.5E-07"},  {123456.789, "123456.789"},
      {0.00001, "0.00001"}, {1.0 / 3, "0.3333333333333333"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(numberText(c.value), c.text) << c.value;
  for (double v : {0.1 + 0.2, 1e-9, 12345678.9, -7.000001}) {
    EXPECT_EQ(readNumber(numberText(v)), v) << numberText(v);
  }
}

TEST(Rounding, HalvesToEvenAndSaturates) {
  EXPECT_EQ(roundToInt32(2.5), 2);
  EXPECT_EQ(roundToInt32(3.5), 4);
  EXPECT_EQ(roundToInt32(-2.5), -2);
  EXPECT_EQ(roundToInt32(2.6), 3);
  EXPECT_EQ(roundToInt32(std::nan("")), 0);
  EXPECT_EQ(roundToInt32(1e300), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(roundToInt32(-1e300), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(roundToInt16(40000), 32767);
  EXPECT_EQ(roundToInt16(-6.5), -6);
}

TEST(Trim, BlanksAndTabs) {
  EXPECT_EQ(trim(" \t a b \t"), "a b");
  EXPECT_EQ(trimLeft("  x "), "x ");
  EXPECT_EQ(trimRight("  x "), "  x");
}

}  // namespace
}  // namespace tarvelo
