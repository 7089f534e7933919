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
    togglePathRecording(session.display);
    EXPECT_EQ(session.display.VoirParcours, on);
    EXPECT_EQ(session.display.PathPoints.size(), 1u);
  }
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
