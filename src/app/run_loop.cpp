#include "app/run_loop.hpp"

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>

#include "app/dialect_run.hpp"
#include "app/full_run.hpp"
#include "app/run_checks.hpp"
#include "app/session.hpp"
#include "app/session_machine.hpp"
#include "app/tool_library.hpp"
#include "base/atomic_file.hpp"
#include "base/encoding.hpp"
#include "base/text.hpp"
#include "iso/block_reader.hpp"
#include "iso/program_file.hpp"
#include "iso/simple_interpreter.hpp"
#include "ports/program_editor.hpp"

namespace tarvelo {

namespace {

constexpr int32_t kNoSituation = 20602;
constexpr int32_t kNoProgram = 20601;
constexpr int32_t kToolRefused = 20603;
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

// What one run carries from line to line.
struct SimpleRun {
  bool firstMove = true;
  bool fromFile = false;
};

// Executes what the simple interpreter asked for on one line: the tool change, then the
// move. False when a tool change was refused.
bool executeSimpleLine(Session& session, SimpleRun& run, std::string_view block,
                       int32_t linePosition, int32_t lineNumber) {
  EtatSimple& st = session.interp.etatSimple;
  ++session.run.counters.lines;
  if (st.mCode == 6) {
    if (!runToolChange(session, st.T, block, lineNumber, run.fromFile)) return false;
    run.firstMove = true;
  } else if (st.mCode == 30) {
    Changer_Outil(session, 0);
  }

  bool moved = false;
  // A comment, a directive or a line of M words alone is never a move, even while the modal
  // motion code would repeat the last one.
  switch (st.moves ? st.motionCode : kNoMotion) {
    case 0:
    case 1:
      Noter_Point(session, st.X, st.Y, st.Z);
      if (run.firstMove) {
        run.firstMove = false;
      } else {
        noteMoveChecks(session, session.run.PointPrecedent, session.run.PointCourant,
                       st.motionCode == 0, simpleFeed(session));
        notePathMove(session, session.run.PointPrecedent, session.run.PointCourant,
                     st.motionCode == 0, simpleFeed(session), lineNumber, linePosition);
        Execute_Deplacement_Lineaire(session, session.run.PointPrecedent, session.run.PointCourant,
                                     linePosition, lineNumber, st.motionCode == 0);
        moved = true;
      }
      break;
    case 55:
      showProgramOrigin(session, {st.X, st.Y, st.Z});
      st.motionCode = kNoMotion;
      break;
    default:
      break;
  }
  // A move yields by itself; other lines yield here so that a long stretch of comments or
  // set-up lines still answers a stop request.
  if (!moved) session.ui.processEvents();
  noteLineChecks(session, session.run.currentBlock, lineNumber);
  return true;
}

bool endsWithLineBreak(const ProgramEditor& editor) {
  const char16_t last = editor.charAt(editor.length() - 1);
  return last == u'\r' || last == u'\n';
}

// The two refusals of the run commands (the run from the caret needs no program file), then
// the start time in the status panel; nothing when refused.
std::optional<Clock::time_point> startCommand(Session& session, bool needProgram) {
  if (!session.run.SituationChargee) {
    session.Afficher_Statut(session.Msg(kNoSituation));
    return std::nullopt;
  }
  if (needProgram && session.run.FichierIso.empty()) {
    session.Afficher_Statut(session.Msg(kNoProgram));
    return std::nullopt;
  }
  session.Effacer_Statut();
  const auto start = session.run.now();
  session.Afficher_Statut(session.Msg(20604, {clockText(start)}));
  return start;
}

void showEndTimes(Session& session, Clock::time_point start) {
  const auto end = session.run.now();
  session.Afficher_Statut(session.Msg(20605, {clockText(end)}));
  session.Afficher_Statut(session.Msg(20606, {elapsedText(start, end)}));
}

// The line loop of Simuler_Programme.
bool simulateEditorLines(Session& session, ProgramEditor& editor, int32_t& position,
                         bool oneLineOnly);

}  // namespace

bool runToolChange(Session& session, int32_t T, std::string_view block, int32_t lineNumber,
                   bool inTree) {
  const int32_t before = session.magazine.currentTool;
  if (!Changer_Outil(session, T)) {
    session.Afficher_Statut(session.Msg(kToolRefused), 0);
    session.run.toolRefused = true;
    return false;
  }
  ++session.run.counters.toolChanges;
  const ToolRecord& tool = session.magazine.tools[session.magazine.currentTool];
  const std::string text =
      "T" + std::to_string(T) + " - (" + toolShortName(tool, session.setup.texts) + ")";
  auto& list = session.run.runToolChanges;
  list.push_back({text, static_cast<int16_t>(T), std::string(block), lineNumber});
  noteToolChangeTime(session, list, before);
  if (inTree) {
    session.tree.add("Outil_" + session.run.CleFichier,
                     "Outil_" + session.run.CleFichier + std::to_string(list.size()), text, 3);
    if (session.display.TestCollAvecHolder) session.magazine.buildHolderSections();
  }
  return true;
}

bool Simuler_Programme(Session& session, ProgramEditor& editor, int32_t& position,
                       bool oneLineOnly) {
  session.display.PathPoints.assign(1, PathPoint{});
  session.run.StopDemande = false;
  session.interp.etatSimple.motionCode = kNoMotion;
  session.startRunRecords();
  editor.setSelection(editor.selectionStart(), 0);
  // A run over the whole text is watched; a step or a run from the caret is not.
  const bool whole = !oneLineOnly && editor.selectionStart() == 0;
  if (whole) beginRunChecks(session, editor.text(), false);
  const bool completed = simulateEditorLines(session, editor, position, oneLineOnly);
  if (whole) endRunChecks(session, completed);
  return completed;
}

namespace {

bool simulateEditorLines(Session& session, ProgramEditor& editor, int32_t& position,
                         bool oneLineOnly) {
  int32_t lineNumber = 0;
  SimpleRun run;
  for (;;) {
    position = editor.selectionStart();
    ++lineNumber;
    Selectionner_Ligne(editor);
    const std::string text = editor.selectedText();
    const std::string block = Normaliser_Bloc(text);
    session.run.currentBlock = withoutLineEnd(text);
    session.interp.etatSimple.mCode = kNoMCode;
    editor.setSelectionColor(Bloc_Simple(session, block));
    // Directives may have replaced the session's tables; the selection is still ours.
    if (!executeSimpleLine(session, run, block, editor.selectionStart(), lineNumber)) {
      return false;
    }
    session.ui.progress(editor.selectionStart() + editor.selectionLength(), editor.length());
    if (session.run.StopDemande) return false;
    const int32_t before = editor.selectionStart();
    const int32_t next = before + editor.selectionLength();
    editor.setSelection(next, 0);
    if (oneLineOnly || next == before) break;
    // A last line without a line break ends the text: selecting "the line at the end" would
    // select it again.
    if (next == editor.length() && !endsWithLineBreak(editor)) break;
  }
  return true;
}

}  // namespace

namespace {

// The simple run of a file whose text was read already (nothing when it could not be).
bool simulateFile(Session& session, const std::filesystem::path& path,
                  const std::optional<std::string>& text) {
  session.display.PathPoints.assign(1, PathPoint{});
  session.run.StopDemande = false;
  session.startRunRecords();
  // The tools the program names are looked for in its text: T words are plain ASCII.
  beginRunChecks(session, text.value_or(""), false);
  const bool completed = runProgramFileLines(session, path);
  if (text) endRunChecks(session, completed);
  return completed;
}

}  // namespace

bool Simuler_Fichier(Session& session, const std::filesystem::path& path) {
  return simulateFile(session, path, path.empty() ? std::nullopt : readFileBytes(path));
}

namespace {

// A whole program by the interpreter its plan names: from its file (the simple reader reads
// the file line by line) or, without a file, from the editor.
bool runPlannedProgram(Session& session, ProgramEditor& editor, const std::string& text,
                       const std::filesystem::path* file) {
  RunPlan& plan = session.run.plan;
  plan = planProgramRun(text, chosenDialect(session), session.run.fullAsked);
  session.Afficher_Statut(dialectText(session, plan.dialect), 0);
  std::string fullText;
  if (plan.interpreter == ProgramInterpreter::FullNum && plan.limit && !session.run.fullAsked) {
    fullText =
        session.Msg(kFullInterpreter, {plan.limit->word, std::to_string(plan.limit->lineNumber)});
    session.Afficher_Statut(fullText, 0);
  }
  bool completed = false;
  switch (plan.interpreter) {
    case ProgramInterpreter::Simple:
      if (file) return simulateFile(session, *file, text);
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

bool runProgramFileLines(Session& session, const std::filesystem::path& path) {
  session.interp.etatSimple.motionCode = kNoMotion;
  SimpleRun run;
  run.fromFile = true;
  const auto execute = [&](const std::string& line, int32_t lineNumber, int32_t linePosition) {
    const std::string block = Normaliser_Bloc(line);
    session.run.currentBlock = line;
    session.interp.etatSimple.mCode = kNoMCode;
    Bloc_Simple(session, block);
    if (!executeSimpleLine(session, run, block, linePosition, lineNumber)) {
      return LineVerdict::Abort;
    }
    return session.run.StopDemande ? LineVerdict::Stop : LineVerdict::Next;
  };
  return readProgramFile(session.ui, path, 0, execute, session.setup.texts);
}

bool runEditorCommand(Session& session, ProgramEditor& editor) {
  const auto start = startCommand(session, true);
  if (!start) return false;
  editor.setSelection(0, 0);
  session.ui.rebuildStockDisplay(true);
  session.run.SimulationEnCours = true;
  const bool completed = runProgramText(session, editor) || session.run.StopDemande;
  session.run.SimulationEnCours = false;
  session.ui.rebuildStockDisplay(true);
  showEndTimes(session, *start);
  session.ui.processEvents();
  session.ui.repaint();
  session.ui.rebuildStockDisplay(false);
  return completed;
}

bool runFromCaretCommand(Session& session, ProgramEditor& editor) {
  const auto start = startCommand(session, false);
  if (!start) return false;
  int32_t position = editor.selectionStart();
  const bool completed =
      Simuler_Programme(session, editor, position, false) || session.run.StopDemande;
  showEndTimes(session, *start);
  return completed;
}

bool runFileCommand(Session& session, ProgramEditor& editor) {
  const auto start = startCommand(session, true);
  if (!start) return false;
  editor.setSelection(0, 0);
  session.ui.rebuildStockDisplay(true);
  editor.setText("");

  session.tree.remove(session.run.CleFichier);
  addProgramFileNode(session);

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

void addProgramFileNode(Session& session) {
  Tree& tree = session.tree;
  const std::string& key = session.run.CleFichier;
  // Without the set-up tree (a headless run) the file node stands at the top.
  tree.add(tree.contains("FICHIER") ? "FICHIER" : "", key, session.run.FichierIso, 2);
  tree.add(key, "Outil_" + key, session.Msg(20613), 3);
  tree.add(key, "Event_" + key, session.Msg(20614), 7);
}

void noteOpenedProgram(Session& session, const std::filesystem::path& path) {
  session.run.FichierIso = path.string();
  session.run.CleFichier = "Fichier_" + std::to_string(session.tree.size());
}

}  // namespace tarvelo
