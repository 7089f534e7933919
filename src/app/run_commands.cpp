#include "app/run_commands.hpp"

#include <string>

#include "app/editor_services.hpp"
#include "app/session.hpp"
#include "app/simulation_tree.hpp"
#include "ports/program_editor.hpp"

namespace tarvelo {

void requestStop(RunState& run) {
  run.StopDemande = true;
  run.SimulationEnCours = false;
}

bool continueWaitingSubProgram(InterpreterState& interp, std::string_view command) {
  if (command != "ExecuteSuivant" && command != "Simulation_richtext_suivante") return false;
  if (!interp.subPrograms.DansSousProgramme) return false;
  interp.subPrograms.ContinuerDemande = true;
  return true;
}

void resetForRunFromStart(Session& session, ProgramEditor& editor) {
  RAZ_Affichage(session, editor);
  session.interp.EventList.clear();
  session.interp.ToolChangeList.clear();
  BuildSimulationTree(session.tree, session.run, session.setup, session.part, session.interp);
  session.interp.variables = {};
  session.interp.machine.AxisFactors = {1, 1, 1, 1, 1, 1};
  editor.setSelection(0, editor.length());
  editor.setSelectionColor(0);
  editor.setSelectionUnderline(false);
}

void openRunFileNodes(Tree& tree, const RunState& run) {
  const std::string& file = run.CleFichier;
  for (const std::string& key : {std::string("FICHIER"), file, "Outil_" + file, "Event_" + file})
    tree.setExpanded(key, true);
}

void showProgramZone(Tree& tree, RunState& run, const SetupState& setup, const PartModel& part,
                     const InterpreterState& interp) {
  BuildSimulationTree(tree, run, setup, part, interp);
  for (const char* key : {"ZONE", "PT_Mini", "PT_Maxi"})
    tree.setExpanded(key, true);
}

}  // namespace tarvelo
