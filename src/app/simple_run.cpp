#include "app/simple_run.hpp"

#include <string>

#include "app/run_checks.hpp"
#include "app/run_moves.hpp"
#include "app/session.hpp"
#include "app/session_machine.hpp"
#include "app/setup_directives.hpp"
#include "base/atomic_file.hpp"
#include "base/text.hpp"
#include "iso/block_reader.hpp"
#include "iso/program_file.hpp"
#include "iso/simple_interpreter.hpp"
#include "motion/tool_change.hpp"
#include "ports/program_editor.hpp"

namespace tarvelo {

namespace {

// What one run carries from line to line; its moves go through the machine every
// interpreter drives, timed at the simple reader's feed.
struct SimpleRun {
  explicit SimpleRun(Session& session) : machine(session, runProgramFileLines, simpleFeed) {}
  SessionMachine machine;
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
    Changer_Outil(session.magazine, session.ui, session.setup.texts, 0);
  }

  bool moved = false;
  // A comment, a directive or a line of M words alone is never a move, even while the modal
  // motion code would repeat the last one.
  switch (st.moves ? st.motionCode : kNoMotion) {
    case 0:
    case 1: {
      // The first move of a run only records where the tool is.
      StraightMove move;
      move.from = session.run.PointCourant;
      move.to = {st.X, st.Y, st.Z};
      move.linePosition = linePosition;
      move.lineNumber = lineNumber;
      move.rapid = st.motionCode == 0;
      move.cut = !run.firstMove;
      run.machine.straightMove(move);
      moved = !run.firstMove;
      run.firstMove = false;
      break;
    }
    case 55:
      showProgramOrigin(session.display, session.ui, {st.X, st.Y, st.Z});
      st.motionCode = kNoMotion;
      break;
    default:
      break;
  }
  // A move yields by itself; other lines yield here so that a long stretch of comments or
  // set-up lines still answers a stop request.
  if (!moved) session.ui.processEvents();
  noteLineChecks(session.run, session.channel(), session.run.currentBlock, lineNumber);
  return true;
}

bool endsWithLineBreak(const ProgramEditor& editor) {
  const char16_t last = editor.charAt(editor.length() - 1);
  return last == u'\r' || last == u'\n';
}

// The line loop of Simuler_Programme.
bool simulateEditorLines(Session& session, ProgramEditor& editor, int32_t& position,
                         bool oneLineOnly);

}  // namespace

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
  SimpleRun run(session);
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

bool simulateProgramFile(Session& session, const std::filesystem::path& path,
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

bool Simuler_Fichier(Session& session, const std::filesystem::path& path) {
  return simulateProgramFile(session, path, path.empty() ? std::nullopt : readFileBytes(path));
}

bool runProgramFileLines(Session& session, const std::filesystem::path& path) {
  session.interp.etatSimple.motionCode = kNoMotion;
  SimpleRun run(session);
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

}  // namespace tarvelo
