/*
 * Builds a Session through the Bench fixture, runs straight tool moves through
 * Execute_Deplacement_Lineaire, and checks what each move leaves behind. That means the cut
 * heights and colours on the stock grid, the collision reports in run.collisions, the event nodes
 * under the file's tree node, the status text, stop requests and display refreshes. Each test
 * builds its own Bench, so no state carries over between tests. An arc test drives the same checks
 * chord by chord through SessionMachine. A closing test checks dogLegPoints on its own.
 */
#include "motion/linear_move.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/run_checks.hpp"
#include "app/run_moves.hpp"
#include "app/session.hpp"
#include "app/session_machine.hpp"
#include "app/stock_commands.hpp"
#include "motion/arc_move.hpp"
#include "motion/tool_change.hpp"
#include "ports/memory_ports.hpp"
#include "tools/holder_sections.hpp"
#include "tools/tool_profile.hpp"

namespace tarvelo {
namespace {

// The packed colour whose green byte is full; it is tool 1's colour, so a cut with no collision
// shows it.
constexpr uint32_t kGreen = 65280;

// A 100 x 100 x 100 stock at increment 1, a file node with its event group, and tool 1, a
// flat end mill of diameter 4 whose holder has two cylinders: diameter 20 from 5 mm above the
// tip, diameter 40 from 25 mm above it.
struct Bench {
  Bench() {
    session.stock.setup.lengthX = session.stock.setup.lengthY = session.stock.setup.heightZ = 100;
    session.stock.IncrementCourant = 1;
    ReinitStock(session.stock, session.setup.user, session.channel());
    session.magazine.tools.assign(3, ToolRecord{});
    session.magazine.tools[1].Type = kToolFlat;
    session.magazine.tools[1].Diametre = 4;
    session.magazine.tools[1].Couleur = kGreen;
    session.magazine.holders.assign(3, HolderRecord{});
    session.magazine.holders[1].Dec_Z = 5;
    // Each point pairs a radius with a height above Dec_Z: radius 10 up to 20, then radius 20 up
    // to 50. With Dec_Z = 5, the step sits 25 mm above the tip.
    session.magazine.holders[1].points = {{10, 0}, {10, 20}, {20, 20}, {20, 50}};
    // run.CleFichier and the node key Fichier_3 match, and the event keys such as "L-Fichier_3-40"
    // are built from them.
    session.run.CleFichier = "Fichier_3";
    session.tree.add("", "Fichier_3", "prog.nc", 2);
    session.tree.add("Fichier_3", "Event_Fichier_3", "Evénement(s)", 7);
    Changer_Outil(session.magazine, session.ui, session.setup.texts, 1);
    session.magazine.buildHolderSections();
  }
  // The defaults 40 and 4 are the program position and line number that appear in event keys
  // ("-40") and event texts ("Ligne :4").
  void move(Point3 from, Point3 to, bool rapid, int32_t position = 40, int32_t line = 4) {
    Execute_Deplacement_Lineaire(session, from, to, position, line, rapid);
  }
  // With increment 1 and no origin shift, node (i, j) sits at stock point (i, j) mm.
  double height(int32_t i, int32_t j) const { return session.stock.grid.cell(i, j).height; }
  std::vector<const TreeNode*> events() const { return session.tree.children("Event_Fichier_3"); }

  RecordingUi ui;
  Session session{ui};
};

TEST(LinearMove, ARapidThroughMaterialIsReportedAndAFeedIsNot) {
  for (const bool rapid : {true, false}) {
    SCOPED_TRACE(rapid ? "G0" : "G1");
    Bench b;
    b.move({-20, 50, 90}, {120, 50, 90}, rapid, 40, 4);
    const StockCell cut = b.session.stock.grid.cell(50, 50);
    EXPECT_EQ(cut.height, 90);
    EXPECT_EQ(cut.linePosition, 40);
    // Node (50, 53) lies 3 mm off the path, beyond the tool's radius of 2, so it stays at full
    // height.
    EXPECT_EQ(b.height(50, 53), 100);
    EXPECT_FALSE(b.session.run.StopDemande);
    if (rapid) {
      EXPECT_EQ(cut.colour, kCollisionColour);
      const auto events = b.events();
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0]->key, "L-Fichier_3-40");
      EXPECT_EQ(events[0]->text, "Ligne :4");
      EXPECT_EQ(events[0]->image, 5);
      EXPECT_EQ(b.session.run.collisions.tool, 1);
      ASSERT_EQ(b.session.run.collisions.events.size(), 1u);
      const RunEvent& e = b.session.run.collisions.events[0];
      EXPECT_EQ(e.kind, EventKind::RapidThroughMaterial);
      EXPECT_EQ(e.lineNumber, 4);
      EXPECT_EQ(e.linePosition, 40);
      EXPECT_EQ(e.section, 0);
      EXPECT_EQ(e.text, "Ligne :4");
      EXPECT_EQ(e.position, (Point3{120, 50, 90}));
      // Depth is the 100 mm top minus the 90 mm cut. The position is the move's end point, and a
      // tool collision does not request a stop.
      EXPECT_EQ(e.depth, 10);
    } else {
      EXPECT_EQ(cut.colour, kGreen);
      EXPECT_TRUE(b.events().empty());
      EXPECT_EQ(b.session.run.collisions.tool, 0);
      EXPECT_TRUE(b.session.run.collisions.events.empty());
    }
  }
}

TEST(LinearMove, ARapidAboveTheMaterialIsNoCollision) {
  Bench b;
  // The tip only descends to the top face at z = 100, so it removes nothing and nothing is
  // reported.
  b.move({-20, 50, 101}, {120, 50, 100}, true);
  EXPECT_TRUE(b.events().empty());
  EXPECT_TRUE(b.session.run.collisions.events.empty());
}

// The tool passes 13 mm from the stock's side: only the holder's wider cylinder, 25 mm above
// the tip, reaches over the first nodes.
TEST(LinearMove, AHolderSectionInTheMaterialStopsTheRun) {
  Bench b;
  b.session.run.options.TestCollAvecHolder = true;
  b.move({-15, 20, 60}, {-15, 80, 60}, false, 40, 4);
  for (int32_t i = 0; i <= 5; ++i) {
    // The wide cylinder, radius 20 around x = −15, reaches x = 5, so nodes 0 to 5 are cut to its
    // bottom: 60 + 25 = 85.
    EXPECT_EQ(b.height(i, 50), 85) << i;
    EXPECT_EQ(b.session.stock.grid.cell(i, 50).colour, kCollisionColour) << i;
  }
  EXPECT_EQ(b.height(6, 50), 100);
  const auto events = b.events();
  ASSERT_EQ(events.size(), 1u);
  // "PO2" marks holder section 2, and the depth 15 is 100 − 85; a holder collision requests a
  // stop.
  EXPECT_EQ(events[0]->key, "L-Fichier_3PO2-40");
  EXPECT_EQ(events[0]->text, "PO Ligne :4{+15}");
  EXPECT_EQ(events[0]->image, 6);
  EXPECT_EQ(b.ui.status, "Collision Porte-outil détectée Lg=15");
  EXPECT_TRUE(b.session.run.StopDemande);
  EXPECT_EQ(b.session.run.collisions.holder, 1);
  EXPECT_EQ(b.session.run.collisions.tool, 0);
  ASSERT_EQ(b.session.run.collisions.events.size(), 1u);
  const RunEvent& e = b.session.run.collisions.events[0];
  EXPECT_EQ(e.kind, EventKind::HolderCollision);
  EXPECT_EQ(e.section, 2);
  EXPECT_EQ(e.depth, 15);
  EXPECT_EQ(e.text, "PO Ligne :4{+15}");
}

TEST(LinearMove, TheHolderIsNotTestedWhenTheTestIsOffOrNoToolIsMounted) {
  Bench off;
  off.move({-15, 20, 60}, {-15, 80, 60}, false);
  EXPECT_EQ(off.height(0, 50), 100);
  EXPECT_FALSE(off.session.run.StopDemande);

  // The sections of the last tool stay built, but the empty spindle carries no holder.
  Bench empty;
  empty.session.run.options.TestCollAvecHolder = true;
  Changer_Outil(empty.session.magazine, empty.session.ui, empty.session.setup.texts, 0);
  ASSERT_FALSE(empty.session.magazine.holderSections.empty());
  empty.move({-15, 20, 60}, {-15, 80, 60}, true);
  // Even a vertical rapid down to z = 0 through the stock's middle cuts nothing once tool 0 is
  // mounted.
  empty.move({50, 50, 120}, {50, 50, 0}, true);
  EXPECT_EQ(empty.height(0, 50), 100);
  EXPECT_EQ(empty.height(50, 50), 100);
  EXPECT_TRUE(empty.session.run.collisions.events.empty());
  EXPECT_FALSE(empty.session.run.StopDemande);
}

TEST(LinearMove, ProgramPointsBecomeStockPointsWithTheProgrammedLength) {
  Bench b;
  b.session.stock.setup.origin = {10, 20, 0};
  b.session.magazine.tools[1].Diametre = 2;
  b.session.magazine.tools[1].LG_Prog = 5;
  // The origin is subtracted from program points and LG_Prog raises the tip, so program point (10,
  // 20, 0) reaches stock point (0, 0, 5).
  b.move({10, 20, 50}, {10, 20, 0}, true, 77, 9);
  // The tip reaches stock (0, 0, 5): the nodes within its radius of 1 and no others.
  EXPECT_EQ(b.height(0, 0), 5);
  EXPECT_EQ(b.height(1, 0), 5);
  EXPECT_EQ(b.height(0, 1), 5);
  // Node (1, 1) lies √2 from the tip, outside the radius of 1; nodes (1, 0) and (0, 1) lie exactly
  // 1 away and are cut.
  EXPECT_EQ(b.height(1, 1), 100);
  EXPECT_EQ(b.height(2, 0), 100);
  EXPECT_EQ(b.session.stock.grid.cell(0, 0).linePosition, 77);
  ASSERT_EQ(b.session.run.collisions.events.size(), 1u);
  // Depth is 100 − 5, while the reported position stays in program coordinates.
  EXPECT_EQ(b.session.run.collisions.events[0].depth, 95);
  EXPECT_EQ(b.session.run.collisions.events[0].position, (Point3{10, 20, 0}));
}

TEST(LinearMove, MeshModeNeverRecordsACollision) {
  Bench b;
  b.session.run.options.ModeCalcul = false;
  b.session.run.options.TestCollAvecHolder = true;
  b.move({-20, 50, 90}, {120, 50, 90}, true);
  b.move({-15, 20, 60}, {-15, 80, 60}, false);
  EXPECT_TRUE(b.events().empty());
  EXPECT_TRUE(b.session.run.collisions.events.empty());
  EXPECT_EQ(b.session.run.collisions.tool, 0);
  EXPECT_EQ(b.session.run.collisions.holder, 0);
  EXPECT_FALSE(b.session.run.StopDemande);
  // Moves and UI yields are still counted once per move when no collision is recorded.
  EXPECT_EQ(b.session.run.counters.moves, 2);
  EXPECT_EQ(b.ui.yields, 2);
}

TEST(LinearMove, AKeyMetAgainTakesTheNewTextInPlace) {
  Bench b;
  b.session.run.options.TestCollAvecHolder = true;
  b.move({-20, 50, 90}, {120, 50, 90}, true, 40, 4);
  b.move({-15, 20, 60}, {-15, 80, 60}, false, 40, 4);
  // The same line again, as a second run over the same file meets it.
  b.move({-20, 50, 80}, {120, 50, 80}, true, 40, 9);
  b.move({-15, 20, 50}, {-15, 80, 50}, false, 40, 9);
  // The rapids also bring the narrow holder cylinder into the material.
  const auto events = b.events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]->key, "L-Fichier_3-40");
  EXPECT_EQ(events[0]->text, "Ligne :9");
  EXPECT_EQ(events[1]->key, "L-Fichier_3PO1-40");
  EXPECT_EQ(events[1]->text, "PO Ligne :9{+10}");
  EXPECT_EQ(events[2]->key, "L-Fichier_3PO2-40");
  EXPECT_EQ(events[2]->text, "PO Ligne :9{+10}");
  // Every report is kept in collisions.events, six over the four moves. The tree keeps one node
  // per key, so a repeated key only replaces the node's text.
  EXPECT_EQ(b.session.run.collisions.events.size(), 6u);
}

TEST(LinearMove, WithoutAnEventGroupTheCollisionIsStillCounted) {
  Bench b;
  b.session.tree.clear();
  b.move({-20, 50, 90}, {120, 50, 90}, true);
  EXPECT_EQ(b.session.tree.size(), 0u);
  EXPECT_EQ(b.session.run.collisions.tool, 1);
  EXPECT_EQ(b.session.run.collisions.events.size(), 1u);
}

TEST(LinearMove, LiveUpdateRebuildsTheStockAfterEveryMove) {
  Bench b;
  const int repaintsBefore = b.ui.repaints;
  b.ui.stockDisplays.clear();
  b.move({0, 0, 200}, {10, 0, 200}, false);
  EXPECT_TRUE(b.ui.stockDisplays.empty());
  EXPECT_EQ(b.ui.repaints, repaintsBefore);

  // Live update needs VisuPendantSimu; SimulationEnCours only picks the flag that is pushed into
  // stockDisplays.
  b.session.run.options.VisuPendantSimu = true;
  b.session.run.SimulationEnCours = true;
  b.move({10, 0, 200}, {20, 0, 200}, false);
  b.session.run.SimulationEnCours = false;
  b.move({20, 0, 200}, {30, 0, 200}, false);
  // Coarse while a run goes on, fine for a stepped line.
  EXPECT_EQ(b.ui.stockDisplays, (std::vector<bool>{true, false}));
  EXPECT_EQ(b.ui.repaints, repaintsBefore + 2);
  EXPECT_EQ(b.ui.yields, 3);
}

TEST(LinearMove, CoordinatesNoGridCanHoldChangeNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Infinite, NaN and far-off end points; the test only requires that every grid height stays
  // finite.
  const Point3 ends[] = {{inf, 50, 50}, {nan, 50, 50}, {50, 50, -inf}, {1e12, 1e12, 50}};
  for (const Point3& end : ends) {
    Bench b;
    b.session.run.options.TestCollAvecHolder = true;
    b.move({50, 50, 50}, end, true);
    for (const double h : b.session.stock.grid.heights())
      ASSERT_TRUE(std::isfinite(h));
  }
}

TEST(LinearMove, AnArcKnowsWhenItsChordsMetTheHolder) {
  // A half circle from (-15, 20) to (-15, 80) bulging towards the stock, at tip height 60.
  const auto arc = [](Bench& b) {
    Axes6 start{-15, 20, 60}, end{-15, 80, 60}, mid;
    Point3 centre{-15, 50, 60}, normal;
    double radius = 0;
    // The arc has radius 30 about (−15, 50), so its far point is x = 15. That is why node (15, 50)
    // is cut to 60 in the plain run.
    Centre_Arc(3, start, end, centre, normal, radius, 17, mid);
    Axes6 position = start;
    SessionMachine machine(b.session, nullptr, fullFeed);
    bool holderMet = false;
    std::string error;
    const auto chord = [&](const Axes6& from, const Axes6& to) {
      // straightMove's result is OR-ed in, so one chord that meets the holder marks the whole arc.
      holderMet |= machine.straightMove({from.xyz(), to.xyz(), 40, 4, false, PathMark::Never});
    };
    EXPECT_TRUE(Execute_Deplacement_Circulaire(position, end, mid, start, centre, normal, radius,
                                               chord, error));
    return holderMet;
  };
  Bench plain;
  EXPECT_FALSE(arc(plain));
  EXPECT_EQ(plain.height(15, 50), 60);  // the tool cut, a feed collides with nothing

  Bench holder;
  holder.session.run.options.TestCollAvecHolder = true;
  EXPECT_TRUE(arc(holder));
  EXPECT_TRUE(holder.session.run.StopDemande);
}

}  // namespace
}  // namespace tarvelo

namespace tarvelo {
namespace {

// All axes start together at the same speed; each corner is where one more axis arrives.
TEST(DogLegPoints, EachAxisArrivesAfterItsOwnTravel) {
  // For (0, 0, 0) to (10, −6, 2): after 2 mm every axis has moved 2 and z stops, giving (2, −2,
  // 2). After 6 mm y stops, giving (6, −6, 2). X then finishes alone. A move that changes nothing
  // yields just its end point.
  const struct {
    Point3 from, to;
    std::vector<Point3> points;
  } cases[] = {
      {{0, 0, 0}, {10, 4, 0}, {{4, 4, 0}, {10, 4, 0}}},
      {{0, 0, 10}, {10, -4, 0}, {{4, -4, 6}, {10, -4, 0}}},
      {{0, 0, 0}, {10, -6, 2}, {{2, -2, 2}, {6, -6, 2}, {10, -6, 2}}},
      {{0, 0, 0}, {0, 0, -5}, {{0, 0, -5}}},
      {{1, 1, 1}, {4, -2, 4}, {{4, -2, 4}}},  // an equal diagonal stays straight
      {{1, 2, 3}, {1, 2, 3}, {{1, 2, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.to.x) + "," + testing::PrintToString(c.to.y));
    EXPECT_EQ(dogLegPoints(c.from, c.to), c.points);
  }
}

}  // namespace
}  // namespace tarvelo
