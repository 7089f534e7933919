/*
 * Forwards the session's calls to the interpreter's forms that take an IsoContext. For each call a
 * SessionIso wraps the session in a SessionMachine, built with runProgramFileLines and fullFeed,
 * and that context lives only for the one call. Analyser_Fichier also restarts the path points
 * before the analysis and, when it succeeds, rebuilds the simulation tree.
 */
#include "app/program_analysis.hpp"

#include "app/run_checks.hpp"
#include "app/session.hpp"
#include "app/session_machine.hpp"
#include "app/simple_run.hpp"
#include "app/simulation_tree.hpp"
#include "iso/machine.hpp"
#include "iso/sub_programs.hpp"

namespace tarvelo {

namespace {

// The interpreters' view of the session for one call.
struct SessionIso {
  // machine is declared before iso, so it is built first and is complete when iso takes it.
  explicit SessionIso(Session& session)
      : machine(session, runProgramFileLines, fullFeed),
        iso{session.interp, machine, session.ui, session.setup.texts} {}
  SessionMachine machine;
  IsoContext iso;
};

}  // namespace

uint32_t Executer_Bloc(Session& session, std::string& line, BlockRun& run) {
  SessionIso context(session);
  return Executer_Bloc(context.iso, line, run);
}

uint32_t Analyser_Bloc(Session& session, std::string_view block, BlockValues& values,
                       bool& incremental) {
  SessionIso context(session);
  return Analyser_Bloc(context.iso, block, values, incremental);
}

void Ajouter_Evenement(Session& session, EventKind kind, std::string_view message,
                       const Point3& target, std::string_view blockText, bool inSubProgram,
                       int32_t repeat, std::string_view callingBlock) {
  SessionIso context(session);
  Ajouter_Evenement(context.iso, kind, message, target, blockText, inSubProgram, repeat,
                    callingBlock);
}

bool Analyser_Fichier(Session& session, const std::filesystem::path& path, bool keepLists) {
  // The path starts over with a single default point before the analysis adds its own.
  session.display.PathPoints.assign(1, PathPoint{});
  SessionIso context(session);
  if (!Analyser_Fichier(context.iso, path, keepLists)) return false;
  // Only a successful analysis rebuilds the tree; a failed one returns with the earlier tree left
  // as it was.
  BuildSimulationTree(session.tree, session.run, session.setup, session.part, session.interp);
  return true;
}

}  // namespace tarvelo
