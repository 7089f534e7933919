#include "iso/simple_interpreter.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/run_moves.hpp"
#include "app/session.hpp"
#include "app/setup_directives.hpp"
#include "config/ini_file.hpp"
#include "iso/block_reader.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

class BlocSimpleTest : public ::testing::Test {
 protected:
  uint32_t read(std::string_view line) {
    session.interp.etatSimple.mCode = kNoMCode;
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
      {"M2", 33023, 151},
      {"T1 M6", 32768, 151},
      {"M30", 16711935, 151},
      {"M3 S1000", 0, 151},
      {"G17", 0, 17},
      {"G1 X10 (APPROCHE)", 16711680, 1},
      {"(APPROCHE)", 4144959, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.line), c.colour) << c.line;
    EXPECT_EQ(session.interp.etatSimple.motionCode, c.motion) << c.line;
  }
}

TEST_F(BlocSimpleTest, LastOccurrenceOfALetterCounts) {
  read("G0 X1 G1 X2 Y3 Z-4.5 A1 B2 C3 F250 T7");
  const EtatSimple& st = session.interp.etatSimple;
  EXPECT_EQ(st.motionCode, 1);
  EXPECT_EQ(st.X, 2);
  EXPECT_EQ(st.Y, 3);
  EXPECT_EQ(st.Z, -4.5);
  EXPECT_EQ(st.A + st.B + st.C, 6);
  EXPECT_EQ(st.fText, "250");
  EXPECT_EQ(st.T, 7);
}

TEST_F(BlocSimpleTest, NoMotionYetBecomesLinearAndRed) {
  session.interp.etatSimple.motionCode = kNoMotion;
  EXPECT_EQ(read("%"), 255u);
  EXPECT_EQ(session.interp.etatSimple.motionCode, 1);
}

// As on the machine: an M word leaves the motion modal, a line of M words alone does not
// move, the words beside a comment are read, and a number may stand apart from its letter.
TEST_F(BlocSimpleTest, MWordsCommentsAndBlanksLeaveTheMoveAsTheMachineMakesIt) {
  const EtatSimple& st = session.interp.etatSimple;
  read("G1 X1");
  EXPECT_EQ(read("M3"), 0u);
  EXPECT_EQ(st.mCode, 3);
  EXPECT_FALSE(st.moves);
  read("X10");
  EXPECT_EQ(st.motionCode, 1);
  EXPECT_TRUE(st.moves);
  EXPECT_EQ(st.X, 10);
  read("G0 X-910 Y0 M3");
  EXPECT_EQ(st.motionCode, 0);
  EXPECT_TRUE(st.moves);
  EXPECT_EQ(st.X, -910);
  EXPECT_EQ(read("G1 X10 (APPROCHE)"), 16711680u);
  EXPECT_TRUE(st.moves);
  EXPECT_EQ(st.X, 10);
  EXPECT_EQ(read("(APPROCHE X50)"), 4144959u);
  EXPECT_FALSE(st.moves);
  EXPECT_EQ(st.X, 10);
  read("X  15.000 Y 2");
  EXPECT_EQ(st.X, 15);
  EXPECT_EQ(st.Y, 2);
}

TEST_F(BlocSimpleTest, LowerCaseLettersAreNotWords) {
  read("G1 t5 x3");
  EXPECT_EQ(session.interp.etatSimple.T, 0);
  EXPECT_EQ(session.interp.etatSimple.X, 0);
}

TEST_F(BlocSimpleTest, StockDirectives) {
  EXPECT_EQ(read("(ORIGINE X10 Y-20 Z5)"), 250u);
  EXPECT_EQ(session.stock.setup.origin, (Point3{10, -20, 5}));
  ASSERT_EQ(ui.stockOrigins.size(), 1u);

  EXPECT_EQ(read("(BLK FORM DIM X150 Y80 Z40)"), 250u);
  EXPECT_EQ(session.stock.setup.lengthX, 150);
  EXPECT_EQ(session.stock.setup.lengthY, 80);
  EXPECT_EQ(session.stock.setup.heightZ, 40);

  struct Case {
    const char* line;
    double increment;
  } increments[] = {{"(INCREMENT 0.5)", 0.5},
                    {"(INCREMENT 0)", 1},
                    {"(INCREMENT -3)", 1},
                    {"( INCREMENT 0.25 )", 0.25}};
  for (const auto& c : increments) {
    EXPECT_EQ(read(c.line), 250u) << c.line;
    EXPECT_EQ(session.stock.setup.increment, c.increment) << c.line;
    EXPECT_EQ(session.stock.IncrementCourant, c.increment) << c.line;
  }
  EXPECT_EQ(read("(ORDINARY COMMENT)"), 4144959u);
}

TEST_F(BlocSimpleTest, ToolLibNameThatLeavesTheFolderIsRefused) {
  session.setup.applicationFolder = "/nonexistent-folder";
  session.setup.CheminSituation = "/nonexistent-folder/Base.dat";
  for (const char* line : {"(TOOL_LIB ../../etc/passwd 3)", "(TOOL_LIB a/b 3)",
                           "(TOOL_LIB C:\\x 3)", "(TOOL_LIB .. 3)"}) {
    EXPECT_EQ(read(line), 250u);
    EXPECT_EQ(session.setup.CheminSituation, "/nonexistent-folder/Base.dat") << line;
  }
  // An empty name changes nothing either.
  read("(TOOL_LIB)");
  EXPECT_EQ(session.setup.CheminSituation, "/nonexistent-folder/Base.dat");
}

class LibraryDirectiveTest : public BlocSimpleTest {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("tarvelo-lib-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    session.setup.applicationFolder = dir;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(LibraryDirectiveTest, ToolLibCreatesTheLibraryThenLoadsIt) {
  EXPECT_EQ(read("(TOOL_LIB FRAISES 12)"), 250u);
  const auto file = dir / "FRAISES.dat";
  EXPECT_EQ(session.setup.CheminSituation, file);
  EXPECT_EQ(ReadIniString("LIB_OUTIL", "Nb_Outil", file), "12");
  EXPECT_EQ(ReadIniString("LIB_OUTIL", "Nom", file), file.string());
  EXPECT_EQ(ReadIniString("VUE", "Zoom_base", file), "0.01");
  EXPECT_EQ(ReadIniString("VUE", "Zm_base", file), "160");
  EXPECT_EQ(ReadIniString("VUE", "PasGrille", file), "10");
  EXPECT_TRUE(session.run.SituationChargee);
  // An existing library is loaded as it is, not rewritten.
  WriteIniString("LIB_OUTIL", "Nb_Outil", "3", file);
  read("(TOOL_LIB FRAISES 12)");
  EXPECT_EQ(ReadIniString("LIB_OUTIL", "Nb_Outil", file), "3");
}

TEST_F(LibraryDirectiveTest, ToolDefWritesNonEmptyFieldsOnly) {
  session.setup.CheminSituation = dir / "Base.dat";
  WriteIniString("Outil3", "Remarque", "garder", session.setup.CheminSituation);
  WriteIniString("Outil3", "LG", "77", session.setup.CheminSituation);
  EXPECT_EQ(read("(TOOL_DEF|3|2|10|0||20|10|255|FP10|45)"), 250u);
  const auto get = [&](const char* key) {
    return ReadIniString("Outil3", key, session.setup.CheminSituation);
  };
  EXPECT_EQ(get("Type"), "2");
  EXPECT_EQ(get("Diametre"), "10");
  EXPECT_EQ(get("Couleur"), "255");
  EXPECT_EQ(get("Nom"), "FP10");
  EXPECT_EQ(get("LG_Prog"), "45");
  EXPECT_EQ(get("LG"), "77");
  EXPECT_EQ(get("Remarque"), "garder");
  // Fewer fields than keys: the missing ones are left alone.
  read("(TOOL_DEF|4|1)");
  EXPECT_EQ(ReadIniString("Outil4", "Type", session.setup.CheminSituation), "1");
  EXPECT_EQ(ReadIniString("Outil4", "Diametre", session.setup.CheminSituation), "");
}

TEST(SimpleInterpreterResets, InitAndRaz) {
  RecordingUi ui;
  Session session(ui);
  session.interp.etatSimple.X = 5;
  session.interp.etatSimple.fText = "100";
  Init_Interpreteur_Simple(session.interp.etatSimple);
  EXPECT_EQ(session.interp.etatSimple.X, 0);
  EXPECT_EQ(session.interp.etatSimple.motionCode, 0);
  EXPECT_EQ(session.interp.etatSimple.fText, "0");
  RAZ_Interpreteur(session.interp, session.display, session.ui);
  EXPECT_EQ(session.interp.etatSimple.motionCode, kNoMotion);
  ASSERT_EQ(session.display.PathPoints.size(), 2u);
  EXPECT_EQ(session.display.PathPoints[1].r, 1);
}

}  // namespace
}  // namespace tarvelo
