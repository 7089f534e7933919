#include "app/run_loop.hpp"

#include <ctime>
#include <optional>
#include <string>

#include "app/dialect_run.hpp"
#include "app/full_run.hpp"
#include "app/run_checks.hpp"
#include "app/session.hpp"
#include "app/simple_run.hpp"
#include "app/simulation_tree.hpp"
#include "base/atomic_file.hpp"
#include "base/encoding.hpp"
#include "base/text.hpp"
#include "iso/program_file.hpp"
#include "ports/program_editor.hpp"

namespace tarvelo {

namespace {

constexpr int32_t kNoSituation = 20602;
constexpr int32_t kNoProgram = 20601;
constexpr int32_t kFullInterpreter = 22103;

using Clock = std::chrono::system_clock;

std::string clockText(Clock::time_point t) {
  const std::time_t tt = Clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

std::string elapsedText(Clock::time_point from, Clock::time_point to) {
  const auto total = std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
  const long long s = total < 0 ? 0 : total;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
  return buf;
}

// The two refusals of the run commands (the run from the caret needs no program file), then
// the start time in the status panel; nothing when refused.
std::optional<Clock::time_point> startCommand(const RunState& run, UserChannel user,
                                              bool needProgram) {
  if (!run.SituationChargee) {
    user.Afficher_Statut(user.Msg(kNoSituation));
    return std::nullopt;
  }
  if (needProgram && run.FichierIso.empty()) {
    user.Afficher_Statut(user.Msg(kNoProgram));
    return std::nullopt;
  }
  user.Effacer_Statut();
  const auto start = run.now();
  user.Afficher_Statut(user.Msg(20604, {clockText(start)}));
  return start;
}

void showEndTimes(const RunState& run, UserChannel user, Clock::time_point start) {
  const auto end = run.now();
  user.Afficher_Statut(user.Msg(20605, {clockText(end)}));
  user.Afficher_Statut(user.Msg(20606, {elapsedText(start, end)}));
}

}  // namespace

namespace {

// A whole program by the interpreter its plan names: from its file (the simple reader reads
// the file line by line) or, without a file, from the editor.
bool runPlannedProgram(Session& session, ProgramEditor& editor, const std::string& text,
                       const std::filesystem::path* file) {
  RunPlan& plan = session.run.plan;
  plan = planProgramRun(text, chosenDialect(session.run, session.setup), session.run.fullAsked);
  session.Afficher_Statut(dialectText(session.setup.texts, plan.dialect), 0);
  std::string fullText;
  if (plan.interpreter == ProgramInterpreter::FullNum && plan.limit && !session.run.fullAsked) {
    fullText =
        session.Msg(kFullInterpreter, {plan.limit->word, std::to_string(plan.limit->lineNumber)});
    session.Afficher_Statut(fullText, 0);
  }
  bool completed = false;
  switch (plan.interpreter) {
    case ProgramInterpreter::Simple:
      if (file) return simulateProgramFile(session, *file, text);
      {
        int32_t position = 0;
        return Simuler_Programme(session, editor, position, false);
      }
    case ProgramInterpreter::FullNum:
      if (file) editor.setText(text);
      completed = runFullProgram(session, editor);
      break;
    case ProgramInterpreter::World:
      // The program stays in the editor, whose positions count the text's own line breaks:
      // a pick then finds the line that cut.
      if (file) editor.setText(text);
      session.display.PathPoints.assign(1, PathPoint{});
      session.run.StopDemande = false;
      session.startRunRecords();
      beginRunChecks(session, text, false);
      completed = runWorldProgram(session, programLines(text), plan.dialect.dialect);
      endRunChecks(session, completed);
      break;
  }
  // The run's checks start its warnings afresh: the choice of interpreter goes first.
  if (!fullText.empty()) {
    auto& warnings = session.run.watch.warnings;
    warnings.insert(warnings.begin(), fullText);
  }
  return completed;
}

}  // namespace

bool runProgramFile(Session& session, ProgramEditor& editor, const std::filesystem::path& path) {
  const auto bytes = path.empty() ? std::nullopt : readFileBytes(path);
  // An unreadable file is said by the reading of the simple run, as always.
  if (!bytes) return Simuler_Fichier(session, path);
  return runPlannedProgram(session, editor, decodeFileText(*bytes).utf8, &path);
}

bool runProgramText(Session& session, ProgramEditor& editor) {
  return runPlannedProgram(session, editor, editor.text(), nullptr);
}

bool runEditorCommand(Session& session, ProgramEditor& editor) {
  const auto start = startCommand(session.run, session.channel(), true);
  if (!start) return false;
  editor.setSelection(0, 0);
  session.ui.rebuildStockDisplay(true);
  session.run.SimulationEnCours = true;
  const bool completed = runProgramText(session, editor) || session.run.StopDemande;
  session.run.SimulationEnCours = false;
  session.ui.rebuildStockDisplay(true);
  showEndTimes(session.run, session.channel(), *start);
  session.ui.processEvents();
  session.ui.repaint();
  session.ui.rebuildStockDisplay(false);
  return completed;
}

bool runFromCaretCommand(Session& session, ProgramEditor& editor) {
  const auto start = startCommand(session.run, session.channel(), false);
  if (!start) return false;
  int32_t position = editor.selectionStart();
  const bool completed =
      Simuler_Programme(session, editor, position, false) || session.run.StopDemande;
  showEndTimes(session.run, session.channel(), *start);
  return completed;
}

bool runFileCommand(Session& session, ProgramEditor& editor) {
  const auto start = startCommand(session.run, session.channel(), true);
  if (!start) return false;
  editor.setSelection(0, 0);
  session.ui.rebuildStockDisplay(true);
  editor.setText("");

  session.tree.remove(session.run.CleFichier);
  addProgramFileNode(session.tree, session.run, session.setup.texts);

  session.run.SimulationEnCours = true;
  const bool completed = runProgramFile(session, editor, session.run.FichierIso);
  session.run.SimulationEnCours = false;

  const auto t2 = session.run.now();
  session.Afficher_Statut(session.Msg(20607, {clockText(t2)}));
  session.Afficher_Statut(session.Msg(20608, {elapsedText(*start, t2)}));
  session.ui.processEvents();
  session.ui.rebuildStockDisplay(true);
  const auto t3 = session.run.now();
  session.Afficher_Statut(session.Msg(20609, {clockText(t3)}));
  session.Afficher_Statut(session.Msg(20610, {elapsedText(t2, t3)}));
  session.ui.processEvents();
  session.ui.rebuildStockDisplay(false);
  session.ui.repaint();
  const auto t4 = session.run.now();
  session.Afficher_Statut(session.Msg(20611, {clockText(t4)}));
  session.Afficher_Statut(session.Msg(20612, {elapsedText(t3, t4)}));
  session.ui.processEvents();
  return completed;
}

}  // namespace tarvelo
