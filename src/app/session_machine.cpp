/*
 * SessionMachine carries out, on a Session, the moves, tool changes, sub-program runs and stop
 * requests that the interpreters ask the Machine for. Moves and sub-programs share the run's
 * PointCourant and PointPrecedent: each straight move sets them first, then reports the path,
 * notes the checks and removes stock between them. Tool calls go through the session's magazine
 * and time the change against the tool mounted before. The stop flag is the run's StopDemande,
 * which the line loops read after each line.
 */
#include "app/session_machine.hpp"
#include "motion/tool_change.hpp"

#include "app/run_checks.hpp"
#include "app/run_moves.hpp"
#include "app/session.hpp"
#include "app/simulation_tree.hpp"
#include "app/tool_library.hpp"

namespace tarvelo {

// Returns true only when this move raised the holder-collision count; a move that does not cut
// only sets the points and returns false.
bool SessionMachine::straightMove(const StraightMove& move) {
  Session& session = session_;
  RunState& run = session.run;
  const Point3& to = move.to;
  if (move.path == PathMark::IfShown) {
    run.PointCourant = move.from;
    Noter_Point(run, session.display, to.x, to.y, to.z);
  } else {
    run.PointPrecedent = move.from;
    run.PointCourant = to;
  }
  // The first straight move of a simple run has cut false, so it only records where the tool
  // stands.
  if (!move.cut) return false;
  if (move.path == PathMark::IfShown) {
    notePathMove(run, session.magazine, move.from, move.to, move.rapid, feed_(session.interp),
                 move.lineNumber, move.linePosition);
  }
  // Sampled before the removal so that the result counts only this move's collisions: 3 before and
  // 4 after gives true.
  const int64_t holderCollisions = run.collisions.holder;
  // The checks and the removal read the run's previous and current points set above, not move.from
  // and move.to directly.
  noteMoveChecks(session, run.PointPrecedent, run.PointCourant, move.rapid, feed_(session.interp));
  Execute_Deplacement_Lineaire(session, run.PointPrecedent, run.PointCourant, move.linePosition,
                               move.lineNumber, move.rapid);
  // Arc chords are black in every direction.
  if (move.path == PathMark::Always) session.display.PathPoints.push_back({to.x, to.y, to.z});
  return run.collisions.holder > holderCollisions;
}

int32_t SessionMachine::mountedTool() const {
  return session_.magazine.currentTool;
}

// Without a listener nothing is reported; the copy is stamped with the feed and mounted tool at
// the time of the arc.
void SessionMachine::pathArc(const ProgramMove& arc) {
  if (!session_.run.pathListener) return;
  ProgramMove m = arc;
  m.feed = feed_(session_.interp);
  m.tool = session_.magazine.currentTool;
  session_.run.pathListener(m);
}

// The tool mounted before is kept so that the change is timed from it; the time is noted whether
// or not Changer_Outil accepted the change.
bool SessionMachine::changeTool(int32_t T) {
  const int32_t before = session_.magazine.currentTool;
  const bool changed = Changer_Outil(session_.magazine, session_.ui, session_.setup.texts, T);
  noteToolChangeTime(session_.run, session_.interp, session_.magazine,
                     session_.setup.config.cycleRates, session_.interp.ToolChangeList, before);
  return changed;
}

// A T with no slot in the magazine gives an empty name.
std::string SessionMachine::toolName(int32_t T) const {
  const Magazine& magazine = session_.magazine;
  return magazine.hasSlot(T)
             ? toolShortName(magazine.tools[static_cast<size_t>(T)], session_.setup.texts)
             : std::string();
}

// The sub-program's moves start from `from`, and the result is wherever they leave PointCourant;
// without a sub-program runner `from` comes back unchanged.
Point3 SessionMachine::runSubProgram(const std::filesystem::path& path, const Point3& from) {
  session_.run.PointCourant = from;
  if (subProgram_) subProgram_(session_, path);
  return session_.run.PointCourant;
}

std::filesystem::path SessionMachine::programFile() const {
  return session_.run.FichierIso;
}

PartPlacement SessionMachine::partPlacement() const {
  return {session_.part.mesh.position, session_.part.mesh.angle};
}

void SessionMachine::showProgramOrigin(const Point3& origin) {
  tarvelo::showProgramOrigin(session_.display, session_.ui, origin);
}

void SessionMachine::eventsChanged() {
  RefreshSimulationTree(session_.tree, session_.run, session_.setup, session_.part,
                        session_.interp);
}

bool SessionMachine::stopRequested() const {
  return session_.run.StopDemande;
}

void SessionMachine::requestStop() {
  session_.run.StopDemande = true;
}

void SessionMachine::clearStop() {
  session_.run.StopDemande = false;
}

}  // namespace tarvelo
