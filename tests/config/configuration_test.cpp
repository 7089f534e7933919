/*
 * Exercises loading and saving a situation file through a Session held by a fixture. Each test
 * either writes bytes into a temporary folder and calls Charger_Situation, or calls
 * SaveConfiguration and compares the rewritten file. Loaded tests check the view, stock, colour,
 * light and tool magazine values that the load fills. Reading falls back to a default for each
 * missing or unusable value, and a load also brings the file's CONFIG Version up to date. Saving
 * rewrites the sections it owns from the in-memory records while keeping leading comments, unknown
 * keys and sections, and the detail view keys found in the file. A last test covers
 * setLightsFromBoxes with no file at all.
 */
#include "config/configuration.hpp"

#include <gtest/gtest.h>

#include <clocale>

#include "app/configuration_file.hpp"
#include "app/session.hpp"
#include "app/situation.hpp"
#include "app/tool_library.hpp"
#include "base/encoding.hpp"
#include "config/ini_file.hpp"
#include "config/test_folder.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::DiskFull;
using testing::TestFolder;

// Situation file kept in the source tree with twelve tool slots; tests that load it copy it into
// the temporary folder first, so a save never touches this one.
const fs::path kTwelveTools =
    fs::path(TARVELO_SOURCE_DIR) / "tests/data/situations/base_12_tools.dat";

// Each test gets its own temporary folder, a UI that records what it is told, and a fresh Session
// bound to that UI; the Session is declared after the UI, so the UI already exists when the
// Session is constructed.
class ConfigurationTest : public ::testing::Test {
 protected:
  // Loads `bytes` as the current situation file.
  void load(const std::string& bytes) {
    // The path is stored in the setup before loading so that later saves and direct INI reads in
    // the test all reach the same file.
    session.setup.CheminSituation = folder.put("Base.dat", bytes);
    Charger_Situation(session, session.setup.CheminSituation);
  }
  std::string fileText() const {
    // Returns the saved file as UTF-8 text whatever code page it was written in, so expected
    // content can use accented literals.
    return decodeFileText(TestFolder::bytes(session.setup.CheminSituation)).utf8;
  }

  TestFolder folder;
  RecordingUi ui;
  Session session{ui};
};

TEST_F(ConfigurationTest, OnlyAStockSectionGivesEveryDefault) {
  // A lone stock section is enough for the load to count as done; every value checked below is the
  // default for its key.
  load("[BRUT]\r\n");
  ASSERT_TRUE(session.run.SituationChargee);
  const StockSetup& s = session.stock.setup;
  EXPECT_EQ(s.increment, 2);
  EXPECT_EQ(s.lengthX, 100);
  EXPECT_EQ(s.lengthY, 100);
  EXPECT_EQ(s.heightZ, 100);
  EXPECT_EQ(s.origin, Point3{});
  // The part colour defaults to 192 on each channel, scaled to the 0..1 range.
  EXPECT_DOUBLE_EQ(session.part.mesh.red, 192.0 / 255);
  EXPECT_DOUBLE_EQ(session.part.mesh.blue, 192.0 / 255);
  const Configuration& c = session.setup.config;
  EXPECT_EQ(c.background, Rgb{});
  EXPECT_EQ(c.zoomFactor, 0.1f);
  EXPECT_EQ(c.PasGrille, 20);
  EXPECT_EQ(c.lightMode, 0);
  // Light mode 0 leaves the lights as they were.
  Configuration defaults;
  // A fresh Configuration with SetDefaultLights applied is the reference for lights that no key
  // changed.
  SetDefaultLights(defaults);
  EXPECT_EQ(c.lights, defaults.lights);
  // The default base view has only its zoom non-zero, and the display view starts equal to it.
  EXPECT_EQ(c.baseView, (ViewValues{0, 0, 0, 0.01f, 0, 0, 0}));
  EXPECT_EQ(session.display.view, c.baseView);
  // With no tools in the library the magazine still holds slot 0, so indices line up with the
  // file's Outil1, Outil2... numbering, as the rewrite test shows with tools[1] written as
  // [Outil1].
  EXPECT_EQ(c.library.Nb_Outil, 0);
  EXPECT_EQ(session.magazine.tools.size(), 1u);
  EXPECT_EQ(session.magazine.holders.size(), 1u);
}

TEST_F(ConfigurationTest, VersionIsWrittenAtEveryReadAndNothingElse) {
  // The user comment, the unknown Auteur key and the stock section must survive the version
  // rewrite byte for byte.
  const std::string user = crlf({"; mon atelier", "[CONFIG]", "Version=Zevivadira 2.3.0",
                                 "Auteur=moi", "", "[BRUT]", "Increment=0.5"});
  load(user);
  std::string expected = user;
  // The old version text is 16 characters ("Zevivadira" is 10, a space, "2.3.0" is 5), so only
  // that span is swapped for the current version string.
  expected.replace(expected.find("Zevivadira 2.3.0"), 16, "Tarvelo 0.1.0");
  EXPECT_EQ(TestFolder::bytes(session.setup.CheminSituation), expected);

  // No CONFIG section yet: it is added at the end.
  load(crlf({"[BRUT]", "Increment=0.5"}));
  // The appended section follows a blank line and uses CRLF line ends.
  EXPECT_EQ(TestFolder::bytes(session.setup.CheminSituation),
            crlf({"[BRUT]", "Increment=0.5", "", "[CONFIG]", "Version=Tarvelo 0.1.0"}));

  // Up to date: the file is left alone.
  const std::string current = crlf({"[config]", "version=Tarvelo 0.1.0"});
  load(current);
  EXPECT_EQ(TestFolder::bytes(session.setup.CheminSituation), current);
}

TEST_F(ConfigurationTest, BackgroundFromFondEcranOnlyWhenItHasColour) {
  // Couleur_Fond_Ecran=255 sets the starting background to red {1,0,0}; FondEcran replaces it only
  // when it has at least three parts whose sum is above zero. Parts that are not numbers read as
  // 0, so "x,0.5,y" sums to 0.5 and is used, while "-1,0,0.5" sums to -0.5 and is not; a fourth
  // part is ignored.
  struct Case {
    const char* fondEcran;
    Rgb background;
  } cases[] = {
      {"0,0,0", {1, 0, 0}},  // three zeros: Couleur_Fond_Ecran stays
      {"1,1,1", {1, 1, 1}},
      {"0,0,0.2", {0, 0, 0.2}},
      {"0.5,0.5", {1, 0, 0}},  // fewer than three parts
      {"", {1, 0, 0}},
      {"-1,0,0.5", {1, 0, 0}},  // no colour in sum
      {"0.1,0.2,0.3,9", {0.1, 0.2, 0.3}},
      {"x,0.5,y", {0, 0.5, 0}},
  };
  for (const auto& c : cases) {
    load(crlf({"[VUE]", "Couleur_Fond_Ecran=255", "[COULEUR_OPENGL]",
               std::string("FondEcran=") + c.fondEcran}));
    EXPECT_EQ(session.setup.config.background, c.background) << c.fondEcran;
  }
}

TEST_F(ConfigurationTest, ZerosAndNonsenseTakeTheDefaults) {
  // Every value here is zero, negative, empty or not a number, except Mapping_Y, whose leading
  // number is used.
  load(crlf({"[VUE]", "Zoom_base=0", "Facteur_zoom=abc", "PasGrille=0", "Couleur_Piece=-5",
             "[BRUT]", "Increment=-1", "Mapping_X=0", "Mapping_Y=12.5mm",
             "Mapping_Z=", "[LIB_OUTIL]", "Nb_Outil=2.5"}));
  // Zoom_base=0 falls back to the 0.01 default and Facteur_zoom=abc to 0.1.
  EXPECT_EQ(session.setup.config.baseView.zoom, 0.01f);
  EXPECT_EQ(session.setup.config.zoomFactor, 0.1f);
  EXPECT_EQ(session.setup.config.PasGrille, 20);
  // Couleur_Piece=-5 is rejected, so green keeps 192/255.
  EXPECT_DOUBLE_EQ(session.part.mesh.green, 192.0 / 255);
  EXPECT_EQ(session.stock.setup.increment, 2);
  EXPECT_EQ(session.stock.setup.lengthX, 100);
  // "12.5mm" reads its leading 12.5 and ignores the unit text; Mapping_X=0 and an empty Mapping_Z
  // fall back to 100.
  EXPECT_EQ(session.stock.setup.lengthY, 12.5);
  EXPECT_EQ(session.stock.setup.heightZ, 100);
  EXPECT_EQ(session.setup.config.library.Nb_Outil, 2);  // halves to even
}

TEST_F(ConfigurationTest, LightListsOnlyWithALightModeAndMissingPartsKeepTheirValue) {
  // Light mode 1 makes the light keys be read. aflLightAmbient1 gives one part, so the other parts
  // keep the default 0.2, and the fourth typed part of the diffuse list is not taken.
  load(crlf({"[COULEUR_OPENGL]", "DéfinitionLumières=1", "aflLightAmbient1=0.5",
             "aflLightDiffuse1=0.1,0.2,0.3,0.4", "aflLightPosition2=,5,"}));
  const auto& lights = session.setup.config.lights;
  EXPECT_EQ(session.setup.config.lightMode, 1);
  EXPECT_EQ(lights[0].ambient, (std::array<float, 4>{0.5f, 0.2f, 0.2f, 1}));
  EXPECT_EQ(lights[0].diffuse, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(lights[0].specular, (std::array<float, 4>{1, 1, 1, 1}));
  // Empty parts in ",5," read as 0, unlike missing parts, which keep the default; the fourth
  // component of each list is 1.
  EXPECT_EQ(lights[1].position, (std::array<float, 4>{0, 5, 0, 1}));

  // Light mode 0: the keys are not read at all.
  load(crlf({"[COULEUR_OPENGL]", "DéfinitionLumières=0", "aflLightAmbient1=0.9,0.9,0.9"}));
  EXPECT_EQ(session.setup.config.lightMode, 0);
  // lights still refers to the same session's configuration, so the 0.5 left by the first load
  // shows that the second load neither read the key nor reset the lights.
  EXPECT_EQ(lights[0].ambient[0], 0.5f);
}

TEST_F(ConfigurationTest, RealisticFileReadsCompletely) {
  // Copies the data file rather than calling load, which would write the given bytes instead.
  session.setup.CheminSituation = folder / "Base.dat";
  fs::copy_file(kTwelveTools, session.setup.CheminSituation);
  Charger_Situation(session, session.setup.CheminSituation);
  ASSERT_TRUE(session.run.SituationChargee);
  const Configuration& c = session.setup.config;
  // Every base view value here comes from the data file, and the display view is seeded from it.
  EXPECT_EQ(c.baseView, (ViewValues{35.5f, 0, 150, 0.012f, -100, 25.25f, -5}));
  EXPECT_EQ(session.display.view, c.baseView);
  EXPECT_EQ(c.zoomFactor, 0.15f);
  EXPECT_EQ(c.PasGrille, 25);
  // Backslashes and the accented folder name come through unchanged as text.
  EXPECT_EQ(c.Chemin_fichier, "D:\\Programmes\\Pièces\\");
  EXPECT_DOUBLE_EQ(session.part.mesh.red, 128.0 / 255);
  EXPECT_EQ(c.background, (Rgb{0.2, 0.2, 0.2}));
  EXPECT_EQ(c.lightMode, 2);
  EXPECT_EQ(c.lights[0].position, (std::array<float, 4>{0, 0, 9000, 1}));
  EXPECT_EQ(c.lights[1].specular, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(session.stock.setup.origin, (Point3{-10, -10, -45.5}));
  EXPECT_EQ(session.stock.setup.increment, 0.25);
  EXPECT_EQ(session.stock.setup.lengthY, 140.5);
  EXPECT_EQ(c.library.Nom, "Atelier fraisage");
  // Thirteen entries are slot 0 plus the twelve Outil and Porte_Outil slots of the file.
  ASSERT_EQ(session.magazine.tools.size(), 13u);
  ASSERT_EQ(session.magazine.holders.size(), 13u);
  EXPECT_EQ(session.magazine.tools[1].Remarque, "Fraise carbure Ø10 4 dents");
  EXPECT_EQ(session.magazine.tools[4].DiametreBou, 2);
  // A value with four decimals is read without rounding.
  EXPECT_EQ(session.magazine.tools[5].LgCone, 2.4034);
  EXPECT_EQ(session.magazine.tools[6].Nom, "Ébauche 20");
  // Slot 7 of the data file is empty, so its tool type is kToolEmpty and its holder has no points.
  EXPECT_EQ(session.magazine.tools[7].Type, kToolEmpty);
  EXPECT_EQ(session.magazine.tools[12].Diametre, 4.2);
  EXPECT_EQ(session.magazine.holders[1].Nom, "HSK63 pince ER25");
  EXPECT_EQ(session.magazine.holders[1].points.size(), 5u);
  EXPECT_EQ(session.magazine.holders[5].Dec_Z, 50.5);
  EXPECT_EQ(session.magazine.holders[3].points[2], (HolderPoint{12.5, 40}));
  EXPECT_TRUE(session.magazine.holders[7].points.empty());
}

TEST_F(ConfigurationTest, FullRewriteContent) {
  // The starting file mixes owned keys, a comment inside VUE, detail view keys, an unknown
  // GrilleX, user keys in tool sections, a ninth holder point, a foreign Machine section and a
  // second [Outil1] that the reader never reaches.
  session.setup.CheminSituation = folder.put("Base.dat", crlf({"; atelier",
                                                               "[CONFIG]",
                                                               "Version=Tarvelo 0.1.0",
                                                               "",
                                                               "[VUE]",
                                                               "; vue de detail",
                                                               "Xm_Auxiliaire=90",
                                                               "Zoom_Auxiliaire=0.03",
                                                               "PosZ_Auxiliaire=10",
                                                               "Xm_base=99",
                                                               "GrilleX=10",
                                                               "",
                                                               "[Outil1]",
                                                               "Remarque=garder",
                                                               "Type=1",
                                                               "",
                                                               "[Porte_Outil1]",
                                                               "Nom=ER25",
                                                               "P9=1.0,1.0",
                                                               "",
                                                               "[Machine]",
                                                               "Zoom_Last=0.02",
                                                               "",
                                                               "",
                                                               "[Outil1]",
                                                               "Remarque=jamais lue"}));
  Configuration& c = session.setup.config;
  // The records set here replace what the file says for the owned sections; the library claims two
  // tools, so slots 1 and 2 are written and slot 0 is not.
  c.baseView = ViewValues{};
  c.background = {0, 0, 0.2};
  c.library = {"Exemple", 2};
  // Stock origin (0,0,-30), lengths 120, 80 and 30, and increment 0.5, in the field order that the
  // expected BRUT lines show.
  session.stock.setup = {{0, 0, -30}, 120, 80, 30, 0.5};
  session.magazine.tools.assign(3, ToolRecord{});
  ToolRecord& ball = session.magazine.tools[1];
  ball.Type = kToolBall;
  ball.Couleur = 65280;
  ball.Diametre = ball.DiametreCorp = 6;
  ball.RayonCoin = ball.LG_Prog = 3;
  ball.LG = 50;
  ball.LG_Coupe = 20;
  session.magazine.holders.assign(3, HolderRecord{});
  session.magazine.holders[1].Dec_Z = 40;
  session.magazine.holders[1].points = {{0, 0}, {12.34, 0}, {12.34, 30.05}};

  ASSERT_TRUE(SaveConfiguration(session.setup, session.part, session.stock.setup, session.magazine,
                                session.ui));
  // The leading comment stays and gets a blank line; the comment inside VUE and Xm_base=99 are
  // gone; detail view keys keep the file's values, with absent ones written as 0; GrilleX moves to
  // the end of VUE. Couleur_Fond_Ecran=3342336 is 0x330000, blue 51 = 0.2*255 in the high byte,
  // and Couleur_Piece=12632256 is 0xC0C0C0. Holder points get one decimal, so 12.34 becomes 12.3
  // and 30.05 becomes 30.1. P9 is dropped, Nom=ER25 and Remarque=garder survive, and the unreached
  // [Outil1] copy disappears.
  const std::string expected = crlf({
      "; atelier",
      "",
      "[CONFIG]",
      "Version=Tarvelo 0.1.0",
      "",
      "[VUE]",
      "Facteur_Zoom=0.1",
      "Xm_base=30",
      "Ym_base=0",
      "Zm_base=160",
      "Zoom_base=0.01",
      "PosX_base=-120",
      "PosY_base=40",
      "PosZ_base=0",
      "Xm_Auxiliaire=90",
      "Ym_Auxiliaire=0",
      "Zm_Auxiliaire=0",
      "Zoom_Auxiliaire=0.03",
      "PosX_Auxiliaire=0",
      "PosY_Auxiliaire=0",
      "PosZ_Auxiliaire=10",
      "PasGrille=20",
      "Chemin_fichier=",
      "Couleur_Piece=12632256",
      "Couleur_Fond_Ecran=3342336",
      "GrilleX=10",
      "",
      "[BRUT]",
      "Increment=0.5",
      "Origine_Brut_X=0",
      "Origine_Brut_Y=0",
      "Origine_Brut_Z=-30",
      "Mapping_X=120",
      "Mapping_Y=80",
      "Mapping_Z=30",
      "",
      "[LIB_OUTIL]",
      "Nom=Exemple",
      "Nb_Outil=2",
      "",
      "[Outil1]",
      "Type=1",
      "Nom=",
      "Couleur=65280",
      "Diametre=6",
      "DiametreCorp=6",
      "RayonCoin=3",
      "LG=50",
      "LG_Coupe=20",
      "LG_Prog=3",
      "AngleCone=0",
      "DiametreBou=0",
      "LgCone=0",
      "Remarque=garder",
      "",
      "[Porte_Outil1]",
      "NB_point=3",
      "Dec_Z=40",
      "P1=0.0,0.0",
      "P2=12.3,0.0",
      "P3=12.3,30.1",
      "Nom=ER25",
      "",
      "[Outil2]",
      "Type=0",
      "Nom=",
      "Couleur=0",
      "Diametre=0",
      "DiametreCorp=0",
      "RayonCoin=0",
      "LG=0",
      "LG_Coupe=0",
      "LG_Prog=0",
      "AngleCone=0",
      "DiametreBou=0",
      "LgCone=0",
      "",
      "[Porte_Outil2]",
      "NB_point=0",
      "Dec_Z=0",
      "[COULEUR_OPENGL]",
      "DéfinitionLumières=2",
      "FondEcran=0,0,0.2",
      "aflLightAmbient1=0.2,0.2,0.2",
      "aflLightDiffuse1=1,1,1",
      "aflLightPosition1=0,0,8000",
      "aflLightSpecular1=1,1,1",
      "aflLightAmbient2=0.1,0.1,0.1",
      "aflLightDiffuse2=0.3,0.3,0.3",
      "aflLightPosition2=-8000,-8000,-8000",
      "aflLightSpecular2=1,1,1",
      "",
      "[Machine]",
      "Zoom_Last=0.02",
      "",
  });
  // Compared as decoded text here; the next check looks at the raw bytes instead.
  EXPECT_EQ(fileText(), expected);
  // The file keeps the format's code page.
  EXPECT_NE(TestFolder::bytes(session.setup.CheminSituation)
                .find("D\xE9"
                      "finitionLumi\xE8"
                      "res=2"),
            std::string::npos);
  // No load happened in this test, so the detail view was read from the file by the save itself,
  // with 0 for each key the file lacked.
  EXPECT_EQ(session.setup.config.detailView, (ViewValues{90, 0, 0, 0.03f, 0, 0, 10}));
}

TEST_F(ConfigurationTest, RewriteKeepsTheBaseViewReadAtLoadAndTheDetailViewOfTheFile) {
  session.setup.CheminSituation = folder / "Base.dat";
  fs::copy_file(kTwelveTools, session.setup.CheminSituation);
  Charger_Situation(session, session.setup.CheminSituation);
  // "&Update Info Vue" and "Update Info Vue Auxiliaire" write the file directly.
  session.display.view.xm = 12;
  ASSERT_TRUE(WriteIniString("VUE", "Xm_base", "12", session.setup.CheminSituation));
  ASSERT_TRUE(WriteIniString("VUE", "Xm_Auxiliaire", "77", session.setup.CheminSituation));
  // The save ignores both the displayed view's xm of 12 and the direct Xm_base=12 write, and puts
  // back 35.5, the base view read at load. The direct Xm_Auxiliaire=77 survives because the detail
  // view is taken from the file, as is PosZ_Auxiliaire=10 from the data file.
  ASSERT_TRUE(SaveConfiguration(session.setup, session.part, session.stock.setup, session.magazine,
                                session.ui));
  EXPECT_EQ(ReadIniString("VUE", "Xm_base", session.setup.CheminSituation), "35.5");
  EXPECT_EQ(ReadIniString("VUE", "Xm_Auxiliaire", session.setup.CheminSituation), "77");
  EXPECT_EQ(ReadIniString("VUE", "PosZ_Auxiliaire", session.setup.CheminSituation), "10");
}

TEST_F(ConfigurationTest, RewriteThenReadGivesTheSameSituationAndIsStable) {
  session.setup.CheminSituation = folder / "Base.dat";
  fs::copy_file(kTwelveTools, session.setup.CheminSituation);
  Charger_Situation(session, session.setup.CheminSituation);
  ASSERT_TRUE(SaveConfiguration(session.setup, session.part, session.stock.setup, session.magazine,
                                session.ui));
  // The first save's bytes are the reference for the stability check at the end.
  const std::string once = TestFolder::bytes(session.setup.CheminSituation);

  // A second session with its own UI loads the saved file, so no state carries over in memory.
  RecordingUi ui2;
  Session again(ui2);
  again.setup.CheminSituation = session.setup.CheminSituation;
  Charger_Situation(again, again.setup.CheminSituation);
  EXPECT_EQ(again.setup.config.baseView, session.setup.config.baseView);
  EXPECT_EQ(again.setup.config.zoomFactor, session.setup.config.zoomFactor);
  EXPECT_EQ(again.setup.config.background, session.setup.config.background);
  EXPECT_EQ(again.setup.config.lights, session.setup.config.lights);
  EXPECT_EQ(again.setup.config.Chemin_fichier, session.setup.config.Chemin_fichier);
  EXPECT_EQ(again.stock.setup.origin, session.stock.setup.origin);
  EXPECT_EQ(again.stock.setup.lengthY, session.stock.setup.lengthY);
  EXPECT_DOUBLE_EQ(again.part.mesh.red, session.part.mesh.red);
  ASSERT_EQ(again.magazine.tools.size(), session.magazine.tools.size());
  // Slot 0 is skipped; each later slot compares every listed tool field and the holder's points,
  // name and Z offset.
  for (size_t n = 1; n < again.magazine.tools.size(); ++n) {
    const ToolRecord& a = again.magazine.tools[n];
    const ToolRecord& b = session.magazine.tools[n];
    EXPECT_EQ(std::tie(a.Type, a.Nom, a.Remarque, a.Couleur, a.Diametre, a.RayonCoin, a.LG,
                       a.LG_Coupe, a.LG_Prog, a.LgCone, a.DiametreCorp, a.AngleCone, a.DiametreBou),
              std::tie(b.Type, b.Nom, b.Remarque, b.Couleur, b.Diametre, b.RayonCoin, b.LG,
                       b.LG_Coupe, b.LG_Prog, b.LgCone, b.DiametreCorp, b.AngleCone, b.DiametreBou))
        << "slot " << n;
    EXPECT_EQ(again.magazine.holders[n].points, session.magazine.holders[n].points) << "slot " << n;
    EXPECT_EQ(again.magazine.holders[n].Nom, session.magazine.holders[n].Nom) << "slot " << n;
    EXPECT_EQ(again.magazine.holders[n].Dec_Z, session.magazine.holders[n].Dec_Z) << "slot " << n;
  }
  // What the rewrite does not own is still there for the commands that read it.
  EXPECT_EQ(ReadIniString("Machine", "Zoom_Last", session.setup.CheminSituation), "0.02");
  EXPECT_EQ(ReadIniString("Porte_Outil3", "Remarque", session.setup.CheminSituation), "chaud");
  EXPECT_EQ(ReadIniString("VUE", "GrilleX", session.setup.CheminSituation), "10");
  EXPECT_EQ(ReadIniString("Porte_Outil4", "P1", session.setup.CheminSituation), "10.0,0.0");

  ASSERT_TRUE(
      SaveConfiguration(again.setup, again.part, again.stock.setup, again.magazine, again.ui));
  // Saving the reloaded state gives the same bytes, so load and save reach a fixed point after one
  // round trip.
  EXPECT_EQ(TestFolder::bytes(session.setup.CheminSituation), once);
}

TEST_F(ConfigurationTest, AFailedRewriteSaysSoAndLeavesTheFile) {
  session.setup.CheminSituation = folder / "Base.dat";
  fs::copy_file(kTwelveTools, session.setup.CheminSituation);
  Charger_Situation(session, session.setup.CheminSituation);
  const std::string before = TestFolder::bytes(session.setup.CheminSituation);
  {
    // While this guard is alive, writes fail for lack of space, and the save must report false.
    DiskFull full(64);
    EXPECT_FALSE(SaveConfiguration(session.setup, session.part, session.stock.setup,
                                   session.magazine, session.ui));
  }
  // Unchanged bytes and a single folder entry show that the save neither truncated the file nor
  // left a temporary file beside it.
  EXPECT_EQ(TestFolder::bytes(session.setup.CheminSituation), before);
  EXPECT_EQ(folder.entryCount(), 1u);
  // rfind starting at 0 can only match at position 0, so this checks that the status message
  // begins with the failure text followed by the path.
  EXPECT_EQ(
      ui.status.rfind("Impossible d'enregistrer " + session.setup.CheminSituation.string(), 0), 0u)
      << ui.status;

  // A folder in the way is not replaced either.
  session.setup.CheminSituation = folder.path();
  EXPECT_FALSE(SaveConfiguration(session.setup, session.part, session.stock.setup, session.magazine,
                                 session.ui));
  EXPECT_TRUE(fs::is_directory(folder.path()));
}

// Puts the process's C locale back as it was.
struct LocaleGuard {
  // The pointer setlocale returns can be overwritten by the next call, so the name is copied into
  // a string at construction.
  std::string saved = std::setlocale(LC_ALL, nullptr);
  // Runs on every exit path, including GTEST_SKIP and failed ASSERTs, so later tests run in the
  // locale they started with.
  ~LocaleGuard() { std::setlocale(LC_ALL, saved.c_str()); }
};

TEST_F(ConfigurationTest, NumbersIgnoreACommaLocale) {
  LocaleGuard guard;
  bool commaLocale = false;
  // Tries common names for German and French locales, which use a decimal comma; the first one
  // installed is kept.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_ALL, name)) {
      commaLocale = true;
      break;
    }
  }
  if (!commaLocale) GTEST_SKIP() << "no locale with a decimal comma is installed";
  // Confirms the C library now uses a comma, without which the test would prove nothing.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");

  load(crlf({"[VUE]", "Facteur_zoom=0.25", "[BRUT]", "Increment=0.5", "[LIB_OUTIL]", "Nb_Outil=1",
             "[Porte_Outil1]", "NB_Point=1", "P1=12.34,0.5"}));
  // Dot-decimal values from the file still read exactly under the comma locale.
  EXPECT_EQ(session.setup.config.zoomFactor, 0.25f);
  EXPECT_EQ(session.stock.setup.increment, 0.5);
  EXPECT_EQ(session.magazine.holders[1].points[0], (HolderPoint{12.34, 0.5}));
  // The point keeps 12.34 in memory, but its text has one decimal with a dot, and the comma only
  // separates the two coordinates.
  EXPECT_EQ(holderPointText(session.magazine.holders[1].points[0]), "12.3,0.5");
  ASSERT_TRUE(SaveConfiguration(session.setup, session.part, session.stock.setup, session.magazine,
                                session.ui));
  // After the save, written numbers still use dots: the default zoom is written as 0.01 and the
  // point as 12.3,0.5.
  EXPECT_EQ(ReadIniString("VUE", "Zoom_base", session.setup.CheminSituation), "0.01");
  EXPECT_EQ(ReadIniString("BRUT", "Increment", session.setup.CheminSituation), "0.5");
  EXPECT_EQ(ReadIniString("Porte_Outil1", "P1", session.setup.CheminSituation), "12.3,0.5");
}

TEST(LightBoxesTest, TypedComponentsSetTheLightsAndTheMode) {
  // Starts from default lights, then marks both ambient fourth components with 0.5 to see which
  // one setLightsFromBoxes keeps.
  Configuration config;
  SetDefaultLights(config);
  config.lights[0].ambient[3] = 0.5f;
  config.lights[1].ambient[3] = 0.5f;
  std::array<LightValues, 2> typed;
  // The four lists are ambient, diffuse, specular and position, in that order, as the checks below
  // read them; each carries 7 as its fourth part, and none of these reaches the lights.
  typed[0] = {{0.3f, 0.4f, 0.5f, 7}, {0.9f, 0.8f, 0.7f, 7}, {1, 0, 1, 7}, {10, 20, 30, 7}};
  typed[1] = {{0.1f, 0.2f, 0.3f, 7}, {0.6f, 0.5f, 0.4f, 7}, {0, 1, 0, 7}, {-1, -2, -3, 7}};

  // Passing false gives light mode 1, and passing true gives mode 2.
  setLightsFromBoxes(config, false, typed);
  EXPECT_EQ(config.lightMode, 1);
  // The fourth components are not typed: 1, except light 1's ambient keeps its own.
  EXPECT_EQ(config.lights[0].ambient, (std::array<float, 4>{0.3f, 0.4f, 0.5f, 0.5f}));
  EXPECT_EQ(config.lights[0].position, (std::array<float, 4>{10, 20, 30, 1}));
  EXPECT_EQ(config.lights[1].ambient, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_EQ(config.lights[1].specular, (std::array<float, 4>{0, 1, 0, 1}));
  EXPECT_EQ(config.lights[1].diffuse, (std::array<float, 4>{0.6f, 0.5f, 0.4f, 1}));

  setLightsFromBoxes(config, true, typed);
  EXPECT_EQ(config.lightMode, 2);
}

}  // namespace
}  // namespace tarvelo
