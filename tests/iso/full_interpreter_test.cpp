#include "iso/full_interpreter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_analysis.hpp"
#include "app/session.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {

void PrintTo(const Axes6& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ", " << p.z << ", " << p.a << ", " << p.b << ", " << p.c
      << ")";
}
void PrintTo(const Point3& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

namespace {

class ExecuterBlocTest : public ::testing::Test {
 protected:
  ExecuterBlocTest() {
    session.run.moveTrace = &moves;
    // These runs start with the tool known to stand at zero.
    session.interp.machine.positionKnown = true;
    session.magazine.tools.resize(4);
    for (int i = 1; i < 4; ++i) {
      session.magazine.tools[i].Type = kToolFlat;
      session.magazine.tools[i].Nom = "F" + std::to_string(i);
    }
  }

  BlockRun run(std::string line, int32_t position = 0) {
    BlockRun r;
    r.position = position;
    r.lineNumber = ++lineNumber;
    Executer_Bloc(session, line, r);
    return r;
  }
  const Axes6& pos() const { return session.interp.machine.position; }

  RecordingUi ui;
  Session session{ui};
  std::vector<MoveRecord> moves;
  int32_t lineNumber = 0;
};

TEST_F(ExecuterBlocTest, LinearMovesRunFromThePositionToTheTarget) {
  run("G0 X10 Y5 Z2", 7);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].start, (Point3{0, 0, 0}));
  EXPECT_EQ(moves[0].end, (Point3{10, 5, 2}));
  EXPECT_EQ(moves[0].linePosition, 7);
  EXPECT_EQ(moves[0].lineNumber, 1);
  EXPECT_TRUE(moves[0].rapid);  // a rapid through material is reported as in the other runs
  EXPECT_EQ(pos(), (Axes6{10, 5, 2, 0, 0, 0}));
  EXPECT_EQ(session.run.PointCourant, (Point3{10, 5, 2}));

  // The motion code returns to 1 at every block: Y5 alone is a linear move.
  run("Y-5");
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[1].start, (Point3{10, 5, 2}));
  EXPECT_EQ(moves[1].end, (Point3{10, -5, 2}));
}

TEST_F(ExecuterBlocTest, ModalStateLastsOneBlock) {
  struct Step {
    const char* line;
    Axes6 position;
    size_t moves;
  } steps[] = {
      {"G1 X5", {5, 0, 0, 0, 0, 0}, 1},
      {"G91 G1 X10", {15, 0, 0, 0, 0, 0}, 2},
      {"X10", {10, 0, 0, 0, 0, 0}, 3},              // G91 lasted one block: absolute again
      {"G91 X1 Y2 Z3 A4", {10, 0, 0, 0, 0, 0}, 3},  // a G word without motion G: no move
      {"G91 G1 X1 Y2 Z3 A4", {11, 2, 3, 4, 0, 0}, 4},
      {"G90 X10 Y10", {11, 2, 3, 4, 0, 0}, 4},  // a G word and no motion G word
      {"G55 X1", {11, 2, 3, 4, 0, 0}, 4},
      {"G23 X1 Y1", {11, 2, 3, 4, 0, 0}, 4},  // circle through a point: read, not run
      {"CIP X1 Y1 I1=2 J1=3", {11, 2, 3, 4, 0, 0}, 4},
      {"N20 X0 Y0 (BACK)", {0, 0, 3, 4, 0, 0}, 5},
      {"(X5 Y5)", {0, 0, 3, 4, 0, 0}, 5},
      {"N30 (X5 Y5)", {0, 0, 3, 4, 0, 0}, 5},
      {"% G1 X7", {0, 0, 3, 4, 0, 0}, 5},   // only the G words of a "%" line count
      {"/G1 X3", {3, 0, 3, 4, 0, 0}, 6},    // block delete is executed all the same
      {"G1 x9 y9", {3, 0, 3, 4, 0, 0}, 6},  // lower case is no word
      {"G1 C90 B45", {3, 0, 3, 4, 45, 90}, 7},
  };
  for (const auto& s : steps) {
    run(s.line);
    EXPECT_EQ(pos(), s.position) << s.line;
    EXPECT_EQ(moves.size(), s.moves) << s.line;
  }
  EXPECT_EQ(session.interp.machine.N, 30);
}

TEST_F(ExecuterBlocTest, VariablesInWords) {
  session.interp.variables.l[3] = 12.5;
  session.interp.variables.diese[4] = -2;
  run("G1 Y#4 XL3");
  EXPECT_EQ(pos().x, 12.5);
  EXPECT_EQ(pos().y, -2);
}

TEST_F(ExecuterBlocTest, InchesUseTheSinglePrecisionFactorAndStay) {
  run("G70");
  EXPECT_EQ(session.interp.machine.unitsText, "IN");
  EXPECT_EQ(session.interp.unitsCaption, "Halvicor (in)");
  EXPECT_EQ(ui.caption, "Halvicor (in)");
  run("G1 X1 Y-2");
  EXPECT_EQ(pos().x, static_cast<double>(25.4f));
  EXPECT_EQ(pos().y, -2 * static_cast<double>(25.4f));
  run("G1 X2");  // no units code: still inches
  EXPECT_EQ(pos().x, 2 * static_cast<double>(25.4f));
  run("G71 G1 X3");
  EXPECT_EQ(pos().x, 3);
  EXPECT_EQ(session.interp.unitsCaption, "Halvicor (mm)");
}

TEST_F(ExecuterBlocTest, MirrorChangesSignsUntilProgramEnd) {
  run("G51 X- Y");
  EXPECT_EQ(session.interp.machine.AxisFactors[0], -1);
  EXPECT_EQ(session.interp.machine.AxisFactors[1], 1);
  EXPECT_TRUE(moves.empty());
  run("G1 X10 Y4");
  EXPECT_EQ(pos().x, -10);
  EXPECT_EQ(pos().y, 4);
  const BlockRun end = run("M30");
  EXPECT_TRUE(end.programEnd);
  EXPECT_EQ(session.interp.machine.AxisFactors[0], 1);
  run("G1 X10");
  EXPECT_EQ(pos().x, 10);
}

TEST_F(ExecuterBlocTest, ProgramEndReadsNothingElseAndResetsTexts) {
  run("M3 M8 S1000 F250 G41");
  EXPECT_EQ(session.interp.machine.coolant, "M08");  // the last M counts for the code...
  EXPECT_EQ(session.interp.machine.spindle, "");     // ...so M3 was not applied
  EXPECT_EQ(session.interp.machine.compensation, "G41");
  EXPECT_EQ(session.interp.machine.sText, "1000");
  EXPECT_EQ(session.interp.machine.fValue, 250);
  const BlockRun r = run("G1 X5 M2");
  EXPECT_TRUE(r.programEnd);
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(session.interp.machine.coolant, "");
  EXPECT_EQ(session.interp.machine.compensation, "");
  EXPECT_EQ(session.interp.machine.fValue, 0);
  EXPECT_EQ(session.interp.machine.fText, "250");  // the texts of F and S stay
}

TEST_F(ExecuterBlocTest, ToolWordsChangeTheToolAndNothingElse) {
  BlockRun r = run("T3 G0 X50");
  EXPECT_EQ(r.eventKind, EventKind::ToolChange);
  EXPECT_EQ(session.magazine.currentTool, 3);
  EXPECT_TRUE(moves.empty());
  ASSERT_EQ(session.interp.ToolChangeList.size(), 1u);
  EXPECT_EQ(session.interp.ToolChangeList[0].text, "T3 - (F3)");
  EXPECT_EQ(session.interp.ToolChangeList[0].blockText, "T3 G0 X50");

  // A refused change stops the run and is not listed: no move is made with the tool that
  // happened to be there.
  r = run("T7 M6");
  EXPECT_EQ(r.eventKind, EventKind::ToolChange);
  EXPECT_TRUE(r.toolRefused);
  EXPECT_TRUE(session.run.StopDemande);
  EXPECT_EQ(session.magazine.currentTool, 3);
  EXPECT_EQ(ui.status, "Changement d'outil refusé");

  run("T=\"CUTTER\" M6");  // not a numeric T: M6 with the last T
  EXPECT_EQ(session.interp.machine.T, 7);
  // A T word mounts its tool; the M6 after it is the same change, listed once.
  run("T1");
  run("M66");
  EXPECT_EQ(session.magazine.currentTool, 1);
  ASSERT_EQ(session.interp.ToolChangeList.size(), 2u);
  EXPECT_EQ(session.interp.ToolChangeList[1].T, 1);
}

TEST_F(ExecuterBlocTest, Assignments) {
  session.interp.variables.l[2] = 4;
  Definir_Variable(session.interp.evaluatorVariables, ui, "L2", 4);
  BlockRun r = run("L5=L2*3");
  EXPECT_EQ(r.eventKind, EventKind::Assignment);
  EXPECT_EQ(session.interp.variables.l[5], 12);
  EXPECT_EQ(ui.status, "L5=12");
  ASSERT_EQ(session.interp.EventList.size(), 1u);
  EXPECT_EQ(session.interp.EventList[0].kind, EventKind::Assignment);
  EXPECT_EQ(session.interp.EventList[0].message, "Affectation L5=12");
  EXPECT_EQ(session.interp.EventList[0].blockText, "L5=L2*3");

  // From the bracket on the text is a trailing comment.
  run("L5=(L2+1)*2");
  EXPECT_EQ(session.interp.variables.l[5], 0);

  // A variable assigned before is known to the expressions; L0 reports nothing.
  r = run("L0=L5+1");
  EXPECT_EQ(r.eventKind, EventKind::None);
  EXPECT_EQ(session.interp.variables.l[0], 1);
  EXPECT_EQ(session.interp.EventList.size(), 2u);

  // Outside the table: nothing is written.
  ui.boxes.clear();
  r = run("L99999=1");
  EXPECT_EQ(r.eventKind, EventKind::None);
  EXPECT_EQ(ui.status, "L99999 : variable hors de la table L0..L1124, affectation ignorée");
  EXPECT_TRUE(ui.boxes.empty());
  r = run("L-3=1");
  EXPECT_EQ(r.eventKind, EventKind::None);

  // The words of an assignment line are not read.
  run("L7=2 G1 X5");
  EXPECT_TRUE(moves.empty());
}

TEST_F(ExecuterBlocTest, ProgramStopWaitsForReleaseOrStop) {
  int waits = 0;
  ui.onYield = [&](int) {
    if (++waits == 3) session.interp.machine.release = true;
  };
  BlockRun r = run("G1 X5 M0");
  EXPECT_EQ(r.eventKind, EventKind::ProgramStop);
  EXPECT_EQ(waits, 4);  // three waits, then the move's own yield
  ASSERT_EQ(session.interp.EventList.size(), 1u);
  EXPECT_EQ(session.interp.EventList[0].kind, EventKind::ProgramStop);
  EXPECT_EQ(session.interp.EventList[0].target, (Point3{5, 0, 0}));
  EXPECT_EQ(pos().x, 5);

  ui.onYield = [&](int) { session.run.StopDemande = true; };
  r = run("G1 X9 M0");
  EXPECT_EQ(ui.status, "Arrêt demandé pendant l'attente M0");
  EXPECT_EQ(pos().x, 5);
}

TEST_F(ExecuterBlocTest, StopRequestDuringAMoveIsReported) {
  ui.onYield = [&](int) { session.run.StopDemande = true; };
  run("G1 X5");
  EXPECT_EQ(ui.status, "Simulation arrêtée à la demande");
  EXPECT_TRUE(session.run.StopDemande);
  // Every block starts without a stop request.
  ui.onYield = nullptr;
  run("G1 X6");
  EXPECT_FALSE(session.run.StopDemande);
}

TEST_F(ExecuterBlocTest, ProgramOriginIsShownAndDoesNotOffsetMoves) {
  run("G70");
  run("G54 X1 Z-2");
  EXPECT_EQ(session.interp.machine.ProgramOrigin.x, static_cast<double>(25.4f));
  EXPECT_EQ(session.interp.machine.ProgramOrigin.z, -2 * static_cast<double>(25.4f));
  ASSERT_EQ(ui.programOrigins.size(), 1u);
  EXPECT_DOUBLE_EQ(ui.programOrigins[0].x, 1);
  EXPECT_DOUBLE_EQ(ui.programOrigins[0].z, -2);
  EXPECT_TRUE(moves.empty());
  run("G71");
  run("G1 X1");
  EXPECT_EQ(pos().x, 1);
}

TEST(AnalyserBloc, EmptyAndSpecialLines) {
  RecordingUi ui;
  Session session{ui};
  BlockValues v;
  bool incremental = true;
  Analyser_Bloc(session, Normaliser_Bloc("% G91"), v, incremental);
  EXPECT_TRUE(incremental);  // a "%" line reads only its G words
  EXPECT_TRUE(session.interp.blockState.hasGWord);
  Analyser_Bloc(session, Normaliser_Bloc("N5 G1 X5"), v, incremental);
  EXPECT_FALSE(incremental);
  EXPECT_TRUE(session.interp.blockState.hasN);
  EXPECT_TRUE(session.interp.blockState.hasMotion);
  Analyser_Bloc(session, Normaliser_Bloc("G18 G2 X1 Z1 I1=0.5 K1=2"), v, incremental);
  EXPECT_EQ(session.interp.blockState.plane, 18);
  EXPECT_EQ(session.interp.blockState.motion, 2);
  EXPECT_EQ(v.I, 0.5);
  EXPECT_EQ(v.K, 2);
  Analyser_Bloc(session, Normaliser_Bloc("G-19 G3 X1 R5"), v, incremental);
  EXPECT_EQ(session.interp.blockState.plane, 19);
  EXPECT_EQ(session.interp.machine.R, 5);
}

TEST(AjouterEvenement, RecordsTheMomentsState) {
  RecordingUi ui;
  Session session{ui};
  session.interp.machine.position = {1, 2, 3, 4, 5, 6};
  session.interp.machine.ProgramOrigin = {7, 8, 9};
  session.part.mesh.position = {10, 11, 12};
  session.part.mesh.angle = 30;
  Ajouter_Evenement(session, EventKind::Jump, "msg", {1, 1, 1}, "G79 N10", true, 2, "G77 N1 N5");
  ASSERT_EQ(session.interp.EventList.size(), 1u);
  const EventRecord& e = session.interp.EventList[0];
  EXPECT_EQ(e.kind, EventKind::Jump);
  EXPECT_EQ(e.position, (Axes6{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(e.programOrigin, (Point3{7, 8, 9}));
  EXPECT_EQ(e.placement, (Point3{10, 11, 12}));
  EXPECT_EQ(e.placementAngle, 30);
  EXPECT_TRUE(e.inSubProgram);
  EXPECT_EQ(e.repeat, 2);
  EXPECT_EQ(e.callingBlock, "G77 N1 N5");
  EXPECT_EQ(e.programPosition, -1);
}

}  // namespace
}  // namespace tarvelo
