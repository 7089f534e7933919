/*
 * Drives the full interpreter over the editor's text one line at a time. Each step selects the
 * line under the caret and passes it in a BlockRun to Executer_Bloc. The line is coloured with the
 * returned value, and the caret then moves on according to the BlockRun's jumped and programEnd
 * flags. Continuer_Programme first clears the stop request and the sub-program guards, and then
 * loops until the end of the text, M2/M30, or a stop. runFullProgram analyses the file, starts the
 * run records and checks, runs from the top and closes the checks. Both it and continueCommand
 * rebuild the simulation tree.
 */
#include "app/full_run.hpp"

#include <string>

#include "app/editor_services.hpp"
#include "app/program_analysis.hpp"
#include "app/run_checks.hpp"
#include "app/run_moves.hpp"
#include "app/session.hpp"
#include "app/simulation_tree.hpp"
#include "base/text.hpp"
#include "iso/full_interpreter.hpp"
#include "iso/simple_interpreter.hpp"
#include "iso/sub_programs.hpp"
#include "ports/program_editor.hpp"

namespace tarvelo {

namespace {

// Message numbers for the two refusals of continueCommand.
constexpr int32_t kNoSituation = 20600;
constexpr int32_t kNoProgram = 20601;

// The text shown when a run stops on a request: the depth guard of G77 names itself.
std::string stopText(const SubProgramState& sp, const TextTable& texts) {
  // Depth is tested before the block budget, so when both guards tripped, the depth text is the
  // one shown.
  if (sp.depthExceeded) return subProgramDepthText(texts);
  if (sp.blocksExceeded) return subProgramBlocksText(sp.blockBudget, texts);
  return texts.Msg(1641);
}

}  // namespace

bool Simuler_Ligne_Suivante(Session& session, ProgramEditor& editor) {
  if (!session.run.SituationChargee) {
    session.Afficher_Statut(session.Msg(2012), 0);
    return true;
  }
  session.run.StopDemande = false;
  // Cleared before the block runs, so that flags left by an earlier run do not carry into this
  // step.
  session.interp.subPrograms.depthExceeded = false;
  session.interp.subPrograms.blocksExceeded = false;
  Selectionner_Ligne(editor);
  BlockRun run;
  run.editor = &editor;
  run.position = editor.selectionStart();
  run.lineNumber = 1;
  std::string line = editor.selectedText();
  session.run.currentBlock = withoutLineEnd(line);
  editor.setSelectionColor(Executer_Bloc(session, line, run));
  if (run.eventKind != EventKind::None)
    AddLatestEvent(session.tree, session.run, session.interp, session.setup.texts, run.eventKind);
  // After a jump, the caret stays at the selection start instead of moving past the executed line
  // and its break.
  editor.setSelection(editor.selectionStart() + (run.jumped ? 0 : editor.selectionLength()), 0);
  return true;
}

bool Continuer_Programme(Session& session, ProgramEditor& editor, bool breakpointsArmed,
                         int32_t& position) {
  session.run.StopDemande = false;
  session.interp.subPrograms.depthExceeded = false;
  session.interp.subPrograms.blocksExceeded = false;
  editor.setSelection(editor.selectionStart(), 0);
  // In the editor's characters, not the file's bytes: an accented letter is one of each
  // only in some encodings.
  const int64_t fileSize = programTextLength(session.run.FichierIso);
  // A caret exactly at the end of the file's text restarts the run: marks cleared over the whole
  // length, the simple interpreter reset and the caret at 0.
  if (editor.selectionStart() == fileSize) {
    editor.setSelection(0, static_cast<int32_t>(fileSize));
    editor.setSelectionColor(0);
    editor.setSelectionUnderline(false);
    editor.setSelectionBold(false);
    RAZ_Interpreteur(session.interp, session.display, session.ui);
    editor.setSelection(0, 0);
  }
  // Counts the lines run by this call, including lines reached again through jumps, not the lines'
  // places in the file.
  int32_t lineNumber = 0;
  for (;;) {
    position = editor.selectionStart();
    Selectionner_Ligne(editor);
    // With breakpointsArmed false, the first line never stops the run, so a run can resume from
    // the bulleted line it stopped on.
    if (breakpointsArmed && editor.selectionBullet()) {
      session.Afficher_Statut(session.Msg(1677), 2);
      return false;
    }
    breakpointsArmed = true;

    BlockRun run;
    run.editor = &editor;
    run.position = position;
    run.lineNumber = ++lineNumber;
    ++session.run.counters.lines;
    std::string line = editor.selectedText();
    session.run.currentBlock = withoutLineEnd(line);
    editor.setSelectionColor(Executer_Bloc(session, line, run));
    // Progress is the end of the selected line against the editor's whole length.
    session.ui.progress(editor.selectionStart() + editor.selectionLength(), editor.length());
    noteLineChecks(session.run, session.channel(), line, lineNumber);

    if (run.toolRefused) {
      // The interpreter asked the run to stop: the refusal is the reason, not the user.
      session.run.toolRefused = true;
      session.run.StopDemande = false;
      session.Afficher_Statut(session.Msg(20603), 0);
      return false;
    }
    // Plain lines and tool changes record nothing. Assignments and program stops give the latest
    // event this line's offset. Every other kind does the same and ends the run when stop-on-error
    // is on.
    switch (run.eventKind) {
      case EventKind::None:
      case EventKind::ToolChange:
        break;
      case EventKind::Assignment:
      case EventKind::ProgramStop:
        if (!session.interp.EventList.empty())
          session.interp.EventList.back().programPosition = position;
        break;
      default:
        if (!session.interp.EventList.empty())
          session.interp.EventList.back().programPosition = position;
        if (session.run.options.ArretSurErreur) return false;
        break;
    }
    // Tested after the event handling, so the event's position is noted before a stop returns.
    if (session.run.StopDemande) {
      session.Afficher_Statut(stopText(session.interp.subPrograms, session.setup.texts), 2);
      return false;
    }
    // M2/M30 ends the loop as a completed run.
    if (run.programEnd) break;
    if (run.jumped) {
      editor.setSelection(editor.selectionStart(), 0);
      continue;
    }
    const int32_t before = editor.selectionStart();
    editor.setSelection(before + editor.selectionLength(), 0);
    // The last line may have no line break: past it there is nothing more to run.
    if (editor.selectionStart() == before || editor.selectionStart() >= editor.length()) break;
  }
  return true;
}

bool continueCommand(Session& session, ProgramEditor& editor) {
  if (!session.run.SituationChargee) {
    session.Afficher_Statut(session.Msg(kNoSituation), 2);
    return false;
  }
  if (session.run.FichierIso.empty()) {
    session.Afficher_Statut(session.Msg(kNoProgram), 2);
    return false;
  }
  // The run starts at the line after the caret's: that line is selected, then stepped over.
  // Breakpoints start disarmed, so a bullet on the first line run does not stop it.
  Selectionner_Ligne(editor);
  editor.setSelection(editor.selectionStart() + editor.selectionLength(), 0);
  int32_t position = 0;
  const bool completed = Continuer_Programme(session, editor, false, position);
  // The tree is rebuilt whether or not the run completed.
  BuildSimulationTree(session.tree, session.run, session.setup, session.part, session.interp);
  return completed;
}

bool runFullProgram(Session& session, ProgramEditor& editor) {
  // A failed analysis returns before any run record or check is started.
  if (!Analyser_Fichier(session, session.run.FichierIso, true)) return false;
  session.startRunRecords();
  // The analysis listed the T words it read; the run lists the changes it makes, each once.
  session.interp.ToolChangeList.clear();
  session.interp.machine.positionKnown = false;
  beginRunChecks(session, editor.text(), true);
  // The caret goes to 0 so that the run starts at the first line. Continuer_Programme itself
  // restarts only from a caret at the end of the file.
  editor.setSelection(0, 0);
  int32_t position = 0;
  const bool completed = Continuer_Programme(session, editor, false, position);
  // endRunChecks is told whether the run completed or stopped early.
  endRunChecks(session, completed);
  BuildSimulationTree(session.tree, session.run, session.setup, session.part, session.interp);
  return completed;
}

}  // namespace tarvelo
