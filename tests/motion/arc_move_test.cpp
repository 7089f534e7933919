#include "motion/arc_move.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/program_analysis.hpp"
#include "app/session.hpp"
#include "iso/full_interpreter.hpp"
#include "motion/geometry.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

// Runs blocks through the full interpreter and keeps the chords.
class ArcTest : public ::testing::Test {
 protected:
  // The arcs start from a known position: a run's first move would only record its end.
  ArcTest() {
    session.run.moveTrace = &moves;
    session.interp.machine.positionKnown = true;
  }

  BlockRun run(std::string line) {
    moves.clear();
    BlockRun r;
    r.position = 40;
    r.lineNumber = 3;
    Executer_Bloc(session, line, r);
    return r;
  }
  void at(double x, double y, double z) { session.interp.machine.position = {x, y, z, 0, 0, 0}; }

  // Largest distance of a chord end from a point, and the extreme of one coordinate.
  double maxRadiusError(const Point3& centre, double radius) const {
    double worst = 0;
    for (const auto& m : moves)
      worst = std::max(worst, std::fabs(Distance_Points(m.end, centre) - radius));
    return worst;
  }
  template <typename F>
  double extreme(F coordinate, bool highest) const {
    double best = coordinate(moves.front().end);
    for (const auto& m : moves)
      best = highest ? std::max(best, coordinate(m.end)) : std::min(best, coordinate(m.end));
    return best;
  }
  bool chained() const {
    for (size_t i = 1; i < moves.size(); ++i)
      if (!(moves[i].start == moves[i - 1].end)) return false;
    return true;
  }

  RecordingUi ui;
  Session session{ui};
  std::vector<MoveRecord> moves;
};

double X(const Point3& p) {
  return p.x;
}
double Y(const Point3& p) {
  return p.y;
}
double Z(const Point3& p) {
  return p.z;
}

TEST_F(ArcTest, ClockwiseHalfCircleByItsCentre) {
  run("G17 G2 X10 Y0 I5 J0");
  ASSERT_NEAR(moves.size(), 1800, 1);  // 0.1 degree per chord
  EXPECT_TRUE(chained());
  EXPECT_EQ(moves.front().start, (Point3{0, 0, 0}));
  EXPECT_EQ(moves.back().end, (Point3{10, 0, 0}));
  EXPECT_LT(maxRadiusError({5, 0, 0}, 5), 1e-9);
  EXPECT_NEAR(extreme(Y, true), 5, 1e-6);  // from +Z the arc passes above the chord
  EXPECT_GT(extreme(Y, false), -1e-9);
  EXPECT_EQ(moves[900].end.z, 0);
  for (const auto& m : moves) {
    EXPECT_EQ(m.linePosition, 40);
    EXPECT_EQ(m.lineNumber, 3);
    EXPECT_FALSE(m.rapid);
  }
  EXPECT_EQ(session.interp.machine.position, (Axes6{10, 0, 0, 0, 0, 0}));
  EXPECT_EQ(session.interp.machine.R, 5);  // the centre form leaves its radius
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ArcTest, CounterClockwiseHalfCircleByItsCentre) {
  run("G3 X10 I5 J0");
  EXPECT_NEAR(moves.size(), 1800, 1);
  EXPECT_NEAR(extreme(Y, false), -5, 1e-6);
  EXPECT_LT(extreme(Y, true), 1e-9);
}

TEST_F(ArcTest, FullCircleWhenTheEndIsTheStart) {
  at(10, 0, 0);
  run("G2 X10 Y0 I5 J0");
  EXPECT_NEAR(moves.size(), 3600, 1);
  EXPECT_NEAR(extreme(X, false), 0, 1e-6);
  EXPECT_NEAR(extreme(Y, true), 5, 1e-6);
  EXPECT_NEAR(extreme(Y, false), -5, 1e-6);
  EXPECT_EQ(moves.back().end, (Point3{10, 0, 0}));
  // Clockwise seen from +Z: from (10, 0) the first chord goes down.
  EXPECT_LT(moves.front().end.y, 0);
}

TEST_F(ArcTest, RadiusFormTakesTheShortArcInBothDirections) {
  run("G2 X10 R10");
  EXPECT_NEAR(moves.size(), 600, 1);
  EXPECT_LT(maxRadiusError({5, -std::sqrt(75.0), 0}, 10), 1e-9);
  EXPECT_NEAR(extreme(Y, true), 10 - std::sqrt(75.0), 1e-6);

  at(0, 0, 0);
  run("G3 X10 R10");
  EXPECT_NEAR(moves.size(), 600, 1);
  EXPECT_LT(maxRadiusError({5, std::sqrt(75.0), 0}, 10), 1e-9);
  EXPECT_NEAR(extreme(Y, false), -(10 - std::sqrt(75.0)), 1e-6);

  // A later arc with neither R nor I J K keeps the last radius.
  at(0, 0, 0);
  run("G2 X10");
  EXPECT_LT(maxRadiusError({5, -std::sqrt(75.0), 0}, 10), 1e-9);
}

TEST_F(ArcTest, RadiusShorterThanHalfTheChordRefusesTheBlock) {
  const BlockRun r = run("G2 X10 R4");
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(r.eventKind, EventKind::None);
  EXPECT_EQ(session.interp.machine.position, (Axes6{}));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Critical);
  EXPECT_NE(ui.boxes[0].text.find("Rayon 4"), std::string::npos);
}

TEST_F(ArcTest, OtherPlanes) {
  // G18: the centre's Y is the start's, the arc runs counter-clockwise about -Y.
  at(0, 2, 0);
  run("G18 G2 X10 Z0 I5 J99 K0");
  EXPECT_LT(maxRadiusError({5, 2, 0}, 5), 1e-9);
  EXPECT_NEAR(extreme(Z, false), -5, 1e-6);
  EXPECT_NEAR(extreme(Y, true), 2, 1e-12);
  // The plane lasts one block.
  at(0, 0, 0);
  run("G2 X10 Z0 I5 K0");
  EXPECT_NEAR(extreme(Y, true), 5, 1e-6);

  at(0, 0, 0);
  run("G19 G2 Y10 Z0 J5 K0");
  EXPECT_LT(maxRadiusError({0, 5, 0}, 5), 1e-9);
  EXPECT_NEAR(extreme(Z, true), 5, 1e-6);
  at(0, 0, 0);
  run("G-19 G3 Y10 Z0 J5 K0");
  EXPECT_NEAR(extreme(Z, false), -5, 1e-6);
}

TEST_F(ArcTest, HelixMovesTheNormalAxisAlongTheTurn) {
  run("G2 X10 Y0 Z-4 I5 J0");
  EXPECT_NEAR(moves.size(), 1800, 1);
  EXPECT_NEAR(moves[899].end.z, -2, 1e-9);  // 90 degrees of 180: halfway down
  for (const auto& m : moves)
    EXPECT_NEAR(Distance_Points({m.end.x, m.end.y, 0}, {5, 0, 0}), 5, 1e-9);
  EXPECT_EQ(session.interp.machine.position.z, -4);

  // A full turn of a helix: same place in the plane, another depth.
  at(10, 0, 0);
  run("G3 X10 Y0 Z-1 I5 J0");
  EXPECT_NEAR(moves.size(), 3600, 1);
  EXPECT_NEAR(extreme(X, false), 0, 1e-6);
}

TEST_F(ArcTest, UnitsAndMirrorApplyToTheCentre) {
  run("G70 G3 X1 I0.5 J0");
  EXPECT_LT(maxRadiusError({0.5 * 25.4f, 0, 0}, 0.5 * 25.4f), 1e-6);
  run("G71");
  at(0, 0, 0);
  run("G51 X-");
  run("G2 X10 I5 J0");  // mirrored in X: the arc runs counter-clockwise
  EXPECT_EQ(moves.back().end, (Point3{-10, 0, 0}));
  EXPECT_LT(maxRadiusError({-5, 0, 0}, 5), 1e-9);
  EXPECT_NEAR(extreme(Y, true), 5, 1e-6);
  // The program end takes the mirror away.
  run("M30");
  at(0, 0, 0);
  run("G2 X10 I5 J0");
  EXPECT_NEAR(extreme(Y, true), 5, 1e-6);
  EXPECT_EQ(moves.back().end.x, 10);
}

TEST_F(ArcTest, GeometryFaultsShowTheErrorBox) {
  // The centre is the start: no frame.
  run("G2 X10 Y0 I0 J0");
  EXPECT_TRUE(moves.empty());
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].title,
            "ERROR Subroutine Execute_Deplacement_Circulaire in Module Déplacement");
  EXPECT_EQ(ui.boxes[0].text.rfind("Erreur dans le tracé de l'arc (5) -", 0), 0u);
  EXPECT_EQ(session.interp.machine.position, (Axes6{}));
}

TEST_F(ArcTest, PathPointsFollowTheChords) {
  session.display.PathPoints.assign(1, PathPoint{});
  run("G2 X10 I5 J0");
  EXPECT_EQ(session.display.PathPoints.size(), 1u + moves.size());
  EXPECT_EQ(session.display.PathPoints.back().x, 10);
  const size_t recorded = session.display.PathPoints.size();
  BlockRun r;
  std::string line = "G2 X0 I5 J0";
  r.recordPath = false;
  Executer_Bloc(session, line, r);
  EXPECT_EQ(session.display.PathPoints.size(), recorded);
}

TEST_F(ArcTest, AHolderCollisionInAChordBecomesTheArcsEvent) {
  ui.onYield = [&](int n) {
    if (n == 5) ++session.run.collisions.holder;
  };
  BlockRun r = run("G3 X0 I5 J0");
  EXPECT_EQ(r.eventKind, EventKind::HolderCollision);
  ASSERT_EQ(session.interp.EventList.size(), 1u);
  EXPECT_EQ(session.interp.EventList.back().kind, EventKind::HolderCollision);
  EXPECT_EQ(session.interp.EventList.back().message, "G3 : collision du porte-outil");
}

TEST(ArcHelpers, StepAngleAndCirclePoint) {
  EXPECT_EQ(Pas_Angulaire(5, 0), 0.1);
  EXPECT_THROW(Pas_Angulaire(0, 0), GeometryError);
  EXPECT_NEAR(Angle_Fin(0, 1, 1), 90, 1e-12);
  EXPECT_NEAR(Angle_Fin(0, -1, 1), 270, 1e-12);
  EXPECT_NEAR(Angle_Fin(-1, 0, 1), 180, 1e-12);
  EXPECT_EQ(Angle_Fin(1, -0.0, 1), 0);
  EXPECT_THROW(Angle_Fin(2, 0, 1), GeometryError);
  const Point3 p = Point_Cercle(90, 2);
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 2, 1e-12);
}

TEST(ArcHelpers, CentreForms) {
  Point3 C, N;
  EXPECT_TRUE(Centre_Par_Rayon(2, {0, 0, 0}, {10, 0, 0}, 10, C, N, 17));
  EXPECT_NEAR(C.x, 5, 1e-12);
  EXPECT_NEAR(C.y, -std::sqrt(75.0), 1e-12);
  EXPECT_EQ(N, (Point3{0, 0, -1}));
  EXPECT_FALSE(Centre_Par_Rayon(2, {0, 0, 0}, {10, 0, 0}, 4.9, C, N, 17));

  double R = 0;
  C = {5, 0, 99};
  Centre_Par_IJK(3, {0, 0, 1}, {10, 0, 1}, C, N, R, 17);
  EXPECT_EQ(C, (Point3{5, 0, 1}));
  EXPECT_EQ(N, (Point3{0, 0, 1}));
  EXPECT_EQ(R, 5);

  Axes6 mid;
  R = 0;
  C = {5, 0, 0};
  EXPECT_TRUE(Centre_Arc(2, {0, 0, 0, 10, 20, 30}, {10, 0, 0, 20, 40, 60}, C, N, R, 42, mid));
  EXPECT_EQ(N, (Point3{0, 0, -1}));  // an unknown plane is 17
  EXPECT_EQ(mid.a, 15);
  EXPECT_EQ(mid.b, 30);
  EXPECT_EQ(mid.c, 45);
}

}  // namespace
}  // namespace tarvelo
