#include "app/display_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/session.hpp"
#include "config/ini_file.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

class DisplayCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tarvelo_display_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
    session.setup.CheminSituation = dir / "Base.dat";
    std::ofstream(session.setup.CheminSituation) << "[MACHINE]\nVitesse_Rapide=5000\n";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  RecordingUi ui;
  Session session{ui};
};

// The menu's five items: the one chosen is the only one checked, and the situation keeps the
// key beside the machine's other values.
TEST_F(DisplayCommandsTest, ADialectChosenIsTheOnlyOneCheckedAndGoesIntoTheSituation) {
  for (std::string_view key : kDialectKeys) {
    chooseDialect(session.setup, ui, key);
    EXPECT_EQ(session.setup.config.programs.dialect, key == "auto" ? "" : std::string(key));
    EXPECT_EQ(ReadIniString("MACHINE", "Dialecte", session.setup.CheminSituation), key);
    EXPECT_EQ(ReadIniString("MACHINE", "Vitesse_Rapide", session.setup.CheminSituation), "5000");
    for (std::string_view other : kDialectKeys)
      EXPECT_EQ(dialectChosen(session.setup, other), other == key) << key << " / " << other;
  }
  EXPECT_TRUE(ui.statusHistory.empty());
}

TEST_F(DisplayCommandsTest, ADialectThatCannotBeWrittenHoldsForTheSessionAndIsSaid) {
  session.setup.CheminSituation = dir / "no folder" / "Base.dat";
  chooseDialect(session.setup, ui, "siemens");
  EXPECT_TRUE(dialectChosen(session.setup, "siemens"));
  EXPECT_EQ(ui.status, session.Msg(20667, {"MACHINE", session.setup.CheminSituation.string()}));
}

// A path shown must never join the moves of before and after the switch.
TEST_F(DisplayCommandsTest, SwitchingThePathEitherWayStartsItAgain) {
  for (bool on : {true, false}) {
    session.display.PathPoints.resize(5);
    togglePathRecording(session.run.options, session.display);
    EXPECT_EQ(session.run.options.VoirParcours, on);
    EXPECT_EQ(session.display.PathPoints.size(), 1u);
  }
}

// The part's and the background's colours are kept for the next start; the path's is its
// first point's, even when the path holds none yet.
TEST_F(DisplayCommandsTest, AChosenColourGoesWhereItIsDrawnAndThePreferencesKeepIt) {
  const int32_t orange = 0x0080FF;  // red 255, green 128, blue 0
  choosePartColour(session.part, session.setup, orange);
  EXPECT_DOUBLE_EQ(session.part.mesh.red, 1.0);
  EXPECT_NEAR(session.part.mesh.green, 128 / 255.0, 1e-9);
  EXPECT_DOUBLE_EQ(session.part.mesh.blue, 0.0);
  EXPECT_EQ(session.setup.user.Couleur_Piece, orange);

  session.display.PathPoints.clear();
  choosePathColour(session.display, orange);
  ASSERT_EQ(session.display.PathPoints.size(), 1u);
  EXPECT_DOUBLE_EQ(session.display.PathPoints[0].r, 1.0);

  chooseBackgroundColour(session.setup, orange);
  EXPECT_DOUBLE_EQ(session.setup.config.background.r, 1.0);
  EXPECT_EQ(session.setup.user.Couleur_Ecran, orange);
}

TEST_F(DisplayCommandsTest, OnlyASlotOfTheMagazineHasAColourToChange) {
  session.magazine.tools.resize(3);
  session.magazine.tools[2].Couleur = 0x00FF00;
  EXPECT_EQ(toolColour(session.magazine, 2), 0x00FF00u);
  for (int n : {0, 3, -1})
    EXPECT_FALSE(toolColour(session.magazine, n)) << n;
}

// A situation that gives no working increment: the tool menu's load leaves one the stock can
// be built with, the library's keeps what the session had.
TEST_F(DisplayCommandsTest, OnlyTheToolMenusLoadGivesAMissingIncrement) {
  for (bool fromToolMenu : {true, false}) {
    session.stock.IncrementCourant = 0;
    loadSituationCommand(session, dir / "missing.dat", fromToolMenu);
    EXPECT_EQ(session.setup.CheminSituation, dir / "missing.dat");
    EXPECT_EQ(session.stock.IncrementCourant, fromToolMenu ? 1 : 0);
  }
}

}  // namespace
}  // namespace tarvelo
