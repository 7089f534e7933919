#include "app/run_checks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "app/full_run.hpp"
#include "app/session.hpp"
#include "app/simple_run.hpp"
#include "app/simulation_tree.hpp"
#include "app/stock_commands.hpp"
#include "app/stock_from_program.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Rates that make hand-computed times round: rapids at 100 mm/s, a tool change 10 s.
class RunChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.run.SituationChargee = true;
    session.setup.config.cycleRates = {6000, 10};
    session.magazine.tools.assign(4, ToolRecord{});
    session.magazine.tools[1] = tool(kToolFlat, 10);  // flat, radius 5
    session.magazine.tools[2] = tool(kToolBall, 2);   // ball, radius 1
    session.magazine.tools[3] = tool(kToolFlat, 20);
    // A stock 100 x 100 x 20 with its top at Z0, a grid step of 1.
    session.stock.setup = {{0, 0, -20}, 100, 100, 20, 1};
    session.stock.IncrementCourant = 1;
    ReinitStock(session.stock, session.setup.user, session.channel());
    dir = fs::temp_directory_path() /
          ("tarvelo_run_checks_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  static ToolRecord tool(int16_t type, double diameter) {
    ToolRecord t;
    t.Type = type;
    t.Diametre = diameter;
    t.RayonCoin = type == kToolBall ? diameter / 2 : 0;
    t.LG = 50;
    t.LG_Coupe = 30;
    return t;
  }

  void load(const std::string& text) {
    const fs::path p = dir / "prog.nc";
    std::ofstream(p, std::ios::binary) << text;
    noteOpenedProgram(session.run, session.tree, p);
    editor.setText(text);
  }
  // The whole program with the simple or the full interpreter, as tarvelo-sim runs it.
  bool run(const std::string& text, bool full) {
    load(text);
    return full ? runFullProgram(session, editor)
                : Simuler_Fichier(session, session.run.FichierIso);
  }
  const std::vector<std::string>& warnings() const { return session.run.watch.warnings; }

  fs::path dir;
  RecordingUi ui;
  Session session{ui};
  MemoryEditor editor;
};

// ------------------------------------------------------------------------------ cycle time

TEST_F(RunChecksTest, CycleTimeMatchesHandComputedTimes) {
  struct Case {
    const char* what;
    bool full;
    const char* program;
    double seconds;
  };
  // The first move of a run only places the tool: it takes no time.
  const Case cases[] = {
      // 50 mm at 600 mm/min, 50 mm back at the rapid rate, one tool change.
      {"lines, simple", false, "T1 M6\nG0 X0 Y0 Z10\nG1 X30 Y40 F600\nG0 X0 Y0\n", 5 + 0.5 + 10},
      {"lines, full", true, "T1 M6\nG0 X0 Y0 Z10\nG1 X30 Y40 F600\nG0 X0 Y0\n", 5 + 0.5 + 10},
      // The feed is modal; a change of F takes effect on its line.
      {"modal feed", true, "G0 X0 Y0 Z10\nG1 X60 F1200\nX0\nG1 X30 F300\n", 3 + 3 + 6},
      // A half circle of radius 10 about the origin at 10 mm/s.
      {"arc", true, "G0 X10 Y0 Z0\nG3 X-10 Y0 I0 J0 F600\n", 10 * std::numbers::pi / 10},
      // A range of two 1-second moves run once in the text, then three times by G77.
      {"G77 range", true, "G0 X0 Y0 Z0\nN10 G1 X10 F600\nN20 G1 X0\nN30 G77 N10 N20 S3\nM30\n",
       2 + 3 * 2},
      // A loop of two 1-second moves turned three times.
      {"G79 loop", true,
       "G0 X0 Y0 Z0\nL1=0\nN10 G1 X10 F600\nG1 X0\nL1=L1+1\nG79 [L1<3] N10\nM30\n", 3 * 2},
      // No F yet: counted at the rapid rate.
      {"no feed", false, "G0 X0 Y0 Z10\nG1 X100\nG1 X0 F600\n", 1 + 10},
      // One inch at 10 inches a minute: six seconds.
      {"G70", true, "G70\nG0 X0 Y0 Z0\nG1 X1 F10\n", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session.magazine.currentTool = 0;
    run(c.program, c.full);
    EXPECT_NEAR(session.interp.machiningTime, c.seconds, 1e-6);
  }
}

TEST_F(RunChecksTest, EachToolChangeCarriesTheTimeUpToTheNext) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full" : "simple");
    session.magazine.currentTool = 0;
    // T1: the change, 5 s; T1 again mounts nothing new: 1 s; T2: the change, 2 s. (After a
    // change the simple run only places the tool with the next move.)
    run("T1 M6\nG0 X0 Y0 Z10\nG1 X50 F600\nT1 M6\nG0 X50 Y0 Z10\nG1 X60\nT2 M6\n"
        "G0 X60 Y0 Z10\nG1 X80\n",
        full);
    const auto& list = full ? session.interp.ToolChangeList : session.run.runToolChanges;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_NEAR(list[0].seconds, 10 + 5, 1e-9);
    EXPECT_NEAR(list[1].seconds, 1, 1e-9);
    EXPECT_NEAR(list[2].seconds, 10 + 2, 1e-9);
    EXPECT_NEAR(session.interp.machiningTime, 28, 1e-9);
  }
  // The tree shows the total and each change's share.
  EXPECT_EQ(session.tree.find("TEMPS_DEPLACEMENT")->text, "Temps d'usinage : 28s");
  EXPECT_EQ(session.tree.find("Temps_Outil_1")->text, "Temps d'usinage : 15s");
  EXPECT_EQ(session.tree.find("Temps_Outil_3")->text, "Temps d'usinage : 12s");
}

TEST_F(RunChecksTest, AFeedMoveWithoutFeedIsFlaggedOnce) {
  run("T1 M6\nG0 X5 Y5 Z5\nG1 Z-1\nG1 X20\nG1 X30 F100\n", true);
  ASSERT_EQ(warnings().size(), 1u) << ::testing::PrintToString(warnings());
  EXPECT_EQ(warnings()[0],
            "Déplacement en avance sans F programmé (G1 Z-1) : compté à la vitesse rapide "
            "(6000 mm/min)");
  // The F of a former run (or of the analysis before the run) does not count for this one.
  run("T1 M6\nG0 X5 Y5 Z5\nG1 Z-1\n", true);
  EXPECT_EQ(warnings().size(), 1u);
}

// ------------------------------------------------------------------------------ grid fit

TEST_F(RunChecksTest, ACoarseGridIsSaidOnceWithTheStepThatFits) {
  struct Case {
    const char* program;
    double step;
    const char* warning;  // "" for none
  };
  const Case cases[] = {
      // Tool 1, radius 5: a fifth is 1.
      {"T1 M6\nG0 X0 Y0 Z10\n", 1, ""},
      {"T1 M6\nG0 X0 Y0 Z10\n", 2,
       "Pas de grille 2 mm grossier pour l'outil T1 (rayon 5 mm) : un pas de 1 mm conviendrait"},
      // The smallest tool of the program counts, wherever it comes; comments do not.
      {"T3 M6\nG0 X0 Y0 Z10\nT2 M6 (T1)\n", 1,
       "Pas de grille 1 mm grossier pour l'outil T2 (rayon 1 mm) : un pas de 0.2 mm conviendrait"},
      {"(T2)\nT3 M6\n", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    session.stock.IncrementCourant = session.stock.setup.increment = c.step;
    ReinitStock(session.stock, session.setup.user, session.channel());
    session.magazine.currentTool = 0;
    run(c.program, false);
    const auto coarse = std::count_if(warnings().begin(), warnings().end(),
                                      [](const auto& w) { return w.starts_with("Pas de grille"); });
    if (*c.warning) {
      EXPECT_EQ(coarse, 1);
      EXPECT_EQ(warnings().front(), c.warning);
    } else {
      EXPECT_EQ(coarse, 0);
    }
  }
}

TEST(RunCheckHelpers, ProgramToolsLowerCaseLinesAndFittingSteps) {
  EXPECT_EQ(programToolNumbers("T1M6\nG0 X1 (T9)\nM06 T15 ; T8\nT=\"DRILL\" M6\nT1 M6\nt4"),
            (std::vector<int32_t>{1, 15}));
  const std::pair<const char*, bool> lines[] = {
      {"g0 x1 y1", true},         {"G64p.001q.005", true},  {"n0040     x1 y0", true},
      {"G0 X1 (move x1)", false}, {"G0 X1 ; x1", false},    {"DEF REAL _X_HOME", false},
      {"MSG(\"a1\")", false},     {"#<scale> = .7", false},
  };
  for (const auto& [line, lower] : lines)
    EXPECT_EQ(hasLowerCaseAddress(line), lower) << line;
  EXPECT_DOUBLE_EQ(fittingGridStep(5), 1);
  EXPECT_DOUBLE_EQ(fittingGridStep(3.175), 0.635);
  EXPECT_DOUBLE_EQ(fittingGridStep(0.001), 0.001);
}

// ------------------------------------------------------------------------------ nothing cut

TEST_F(RunChecksTest, ARunThatCutsNothingSaysWhy) {
  struct Case {
    const char* what;
    int32_t startTool;
    const char* program;
    const char* warning;  // the start of the last warning; "" for none
  };
  const Case cases[] = {
      {"cuts", 0, "T1 M6\nG0 X10 Y10 Z5\nG1 Z-1 F100\n", ""},
      {"no tool", 0, "G0 X10 Y10 Z5\nG1 Z-1 F100\n", "Aucun outil monté"},
      {"start tool", 1, "G0 X10 Y10 Z5\nG1 Z-1 F100\n", ""},
      {"beside the stock", 0, "T1 M6\nG0 X200 Y10 Z5\nG1 Z-1 F100\n",
       "Les déplacements n'atteignent jamais le brut (X 0 à 100, Y 0 à 100, Z -20 à 0)"},
      {"above the stock", 0, "T1 M6\nG0 X10 Y10 Z5\nG1 Z1 F100\n", "Les déplacements n'atteignent"},
      {"no move", 0, "T1 M6\n", "Le programme ne fait aucun déplacement"},
  };
  for (bool full : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (full ? ", full" : ", simple"));
      ReinitStock(session.stock, session.setup.user, session.channel());
      session.magazine.currentTool = 0;
      session.run.startTool = c.startTool;
      run(c.program, full);
      if (*c.warning) {
        ASSERT_FALSE(warnings().empty());
        EXPECT_THAT(warnings().back(), ::testing::StartsWith(c.warning));
        EXPECT_THAT(ui.statusHistory, ::testing::Contains(warnings().back()));
      } else {
        EXPECT_THAT(warnings(), ::testing::IsEmpty());
      }
    }
  }
}

TEST_F(RunChecksTest, TheStartToolIsMountedAsAToolChangeOfTheRun) {
  session.run.startTool = 2;
  run("G0 X10 Y10 Z5\nG1 Z-1 F600\n", true);
  EXPECT_EQ(session.magazine.currentTool, 2);
  ASSERT_EQ(session.interp.ToolChangeList.size(), 1u);
  EXPECT_EQ(session.interp.ToolChangeList[0].blockText, "T2 M6");
  EXPECT_EQ(session.interp.ToolChangeList[0].lineNumber, 0);
  // The change and the 6 mm plunge at 10 mm/s.
  EXPECT_NEAR(session.interp.ToolChangeList[0].seconds, 10.6, 1e-9);
  // Stock coordinates: the top at 20.
  EXPECT_LT(session.stock.grid.heights()[session.stock.grid.index(10, 10)], 20);
}

TEST_F(RunChecksTest, LowerCaseLinesAreNamedOnce) {
  run("G0 X10 Y10 Z5\n(a comment x1)\nn102 g0 x0 y0 z0 f30\nx1 y1\nG1 X20\n", true);
  ASSERT_GE(warnings().size(), 1u);
  EXPECT_EQ(warnings()[0],
            "Ligne 3 ignorée, adresses en minuscules : n102 g0 x0 y0 z0 f30 (les lignes suivantes "
            "de ce genre aussi)");
  EXPECT_EQ(std::count_if(warnings().begin(), warnings().end(),
                          [](const auto& w) { return w.starts_with("Ligne"); }),
            1);
}

// ------------------------------------------------------------------------------ limits

TEST_F(RunChecksTest, LimitsStopAfterTheCurrentLine) {
  // A loop that never ends.
  const char* endless = "G0 X0 Y0 Z10\nN10 G1 X10 F600\nG1 X0\nG79 N10\n";
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full" : "simple");
    session.run.limits = {};
    session.run.limits.maxLines = 3;
    run(full ? endless : "G0 X0 Y0 Z10\nG1 X10 F600\nG1 X0\nG1 X10\n", full);
    EXPECT_TRUE(session.run.StopDemande);
    EXPECT_EQ(session.run.limits.reached, RunLimit::Lines);
    EXPECT_EQ(session.run.counters.lines, 3);
    EXPECT_THAT(ui.statusHistory, ::testing::Contains("Arrêt : limite de 3 lignes atteinte"));
    // A limit that stopped the run is the reason it cut nothing more: no other warning.
    EXPECT_THAT(warnings(), ::testing::IsEmpty());
  }
  // A time already past stops at the first yield.
  session.run.limits = {};
  session.run.limits.maxSeconds = 1e-9;
  EXPECT_FALSE(run(endless, true));
  EXPECT_EQ(session.run.limits.reached, RunLimit::Time);
  EXPECT_LE(session.run.counters.lines, 2);
}

// ------------------------------------------------------------------------------ stock

TEST_F(RunChecksTest, StockFromTheProgramExtent) {
  struct Case {
    const char* program;
    double margin;
    Point3 origin, size;
  };
  const Case cases[] = {
      // The top of the part at Z0.
      {"G0 X10 Y20 Z5\nG1 Z-3 F100\nG1 X60 Y70\n", 0, {0, 0, -3}, {60, 70, 3}},
      {"G0 X10 Y20 Z5\nG1 Z-3 F100\nG1 X60 Y70\n", 2, {-2, -2, -5}, {64, 74, 5}},
      {"G0 X-10 Y-20 Z5\nG1 Z-3 F100\nG1 X60 Y70\n", 0, {-10, -20, -3}, {70, 90, 3}},
      // Never below Z0: the stock reaches up to the highest Z.
      {"G0 X10 Y20 Z5\nG1 Z1 F100\n", 1, {-1, -1, -1}, {12, 22, 6}},
      // Shallower than the grid step: the stock is one step thick, its top still at Z0.
      {"G0 X10 Y20 Z5\nG1 Z-0.05 F100\nG1 X60\n", 0, {0, 0, -1}, {60, 20, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    load(c.program);
    ASSERT_TRUE(stockFromProgramExtent(session, c.margin));
    const StockSetup& s = session.stock.setup;
    EXPECT_EQ(s.origin, c.origin);
    EXPECT_EQ((Point3{s.lengthX, s.lengthY, s.heightZ}), c.size);
    EXPECT_DOUBLE_EQ(session.stock.grid.lengthX, c.size.x);
  }
}

}  // namespace
}  // namespace tarvelo
