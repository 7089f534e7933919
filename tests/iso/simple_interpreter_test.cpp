#include "iso/simple_interpreter.hpp"

#include <gtest/gtest.h>

#include "app/memory_ports.hpp"
#include "app/session.hpp"
#include "iso/block_reader.hpp"

namespace tarvelo {
namespace {

class BlocSimpleTest : public ::testing::Test {
 protected:
  uint32_t read(std::string_view line) {
    session.etatSimple.mCode = kNoMCode;
    return Bloc_Simple(session, Normaliser_Bloc(line));
  }
  RecordingUi ui;
  Session session{ui};
};

TEST_F(BlocSimpleTest, ColoursFollowTheLastCodes) {
  struct Case {
    const char* line;
    uint32_t colour;
    int16_t motion;
  } cases[] = {
      {"G0 X1", 255, 0},
      {"G1 X1", 16711680, 1},
      {"G55 X1", 14653050, 55},
      {"G150", 33023, 150},
      {"G151", 33023, 151},
      {"M2", 33023, 9999},
      {"T1 M6", 32768, 9999},
      {"M30", 16711935, 9999},
      {"M3 S1000", 0, 9999},
      {"G17", 0, 17},
      {"G1 X10 (APPROCHE)", 4144959, 17},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.line), c.colour) << c.line;
    EXPECT_EQ(session.etatSimple.motionCode, c.motion) << c.line;
  }
}

TEST_F(BlocSimpleTest, LastOccurrenceOfALetterCounts) {
  read("G0 X1 G1 X2 Y3 Z-4.5 A1 B2 C3 F250 T7");
  const EtatSimple& st = session.etatSimple;
  EXPECT_EQ(st.motionCode, 1);
  EXPECT_EQ(st.X, 2);
  EXPECT_EQ(st.Y, 3);
  EXPECT_EQ(st.Z, -4.5);
  EXPECT_EQ(st.A + st.B + st.C, 6);
  EXPECT_EQ(st.fText, "250");
  EXPECT_EQ(st.T, 7);
}

TEST_F(BlocSimpleTest, NoMotionYetBecomesLinearAndRed) {
  session.etatSimple.motionCode = kNoMotion;
  EXPECT_EQ(read("%"), 255u);
  EXPECT_EQ(session.etatSimple.motionCode, 1);
}

TEST_F(BlocSimpleTest, MWordSuspendsMotionUntilNextG) {
  read("G1 X1");
  read("M3");
  EXPECT_EQ(session.etatSimple.mCode, 3);
  read("X10");
  EXPECT_EQ(session.etatSimple.motionCode, kAfterMWord);
  EXPECT_EQ(session.etatSimple.X, 10);
  read("G1");
  EXPECT_EQ(session.etatSimple.motionCode, 1);
}

TEST_F(BlocSimpleTest, LowerCaseLettersAreNotWords) {
  read("G1 t5 x3");
  EXPECT_EQ(session.etatSimple.T, 0);
  EXPECT_EQ(session.etatSimple.X, 0);
}

TEST_F(BlocSimpleTest, StockDirectives) {
  EXPECT_EQ(read("(ORIGINE X10 Y-20 Z5)"), 250u);
  EXPECT_EQ(session.stock.origin, (Point3{10, -20, 5}));
  ASSERT_EQ(ui.stockOrigins.size(), 1u);

  EXPECT_EQ(read("(BLK FORM DIM X150 Y80 Z40)"), 250u);
  EXPECT_EQ(session.stock.lengthX, 150);
  EXPECT_EQ(session.stock.lengthY, 80);
  EXPECT_EQ(session.stock.heightZ, 40);

  struct Case {
    const char* line;
    double increment;
  } increments[] = {{"(INCREMENT 0.5)", 0.5},
                    {"(INCREMENT 0)", 1},
                    {"(INCREMENT -3)", 1},
                    {"( INCREMENT 0.25 )", 0.25}};
  for (const auto& c : increments) {
    EXPECT_EQ(read(c.line), 250u) << c.line;
    EXPECT_EQ(session.stock.increment, c.increment) << c.line;
    EXPECT_EQ(session.IncrementCourant, c.increment) << c.line;
  }
  EXPECT_EQ(read("(ORDINARY COMMENT)"), 4144959u);
}

TEST_F(BlocSimpleTest, ToolLibNameThatLeavesTheFolderIsRefused) {
  session.applicationFolder = "/nonexistent-folder";
  session.CheminSituation = "/nonexistent-folder/Base.dat";
  for (const char* line : {"(TOOL_LIB ../../etc/passwd 3)", "(TOOL_LIB a/b 3)",
                           "(TOOL_LIB C:\\x 3)", "(TOOL_LIB .. 3)"}) {
    EXPECT_EQ(read(line), 250u);
    EXPECT_EQ(session.CheminSituation, "/nonexistent-folder/Base.dat") << line;
  }
  // An empty name changes nothing either.
  read("(TOOL_LIB)");
  EXPECT_EQ(session.CheminSituation, "/nonexistent-folder/Base.dat");
}

TEST(SimpleInterpreterResets, InitAndRaz) {
  RecordingUi ui;
  Session session(ui);
  session.etatSimple.X = 5;
  session.etatSimple.fText = "100";
  Init_Interpreteur_Simple(session.etatSimple);
  EXPECT_EQ(session.etatSimple.X, 0);
  EXPECT_EQ(session.etatSimple.motionCode, 0);
  EXPECT_EQ(session.etatSimple.fText, "0");
  RAZ_Interpreteur(session);
  EXPECT_EQ(session.etatSimple.motionCode, kNoMotion);
  ASSERT_EQ(session.PathPoints.size(), 2u);
  EXPECT_EQ(session.PathPoints[1].r, 1);
}

}  // namespace
}  // namespace tarvelo
