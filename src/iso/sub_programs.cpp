/*
 * Runs the G77 sub-program calls and G79 jumps of the ISO block executor, and pre-reads a program
 * file so that those calls can find their blocks. Analyser_Fichier fills TableBlocsN with the
 * cleaned line of each N-numbered block. executeG77 later replays a range of that table S times
 * through Executer_Bloc, or hands a file named by H to the machine. Nesting depth, the block
 * budget, the G77 window and the DansSousProgramme flag live in iso.state.subPrograms and are
 * shared by nested calls; DepthGuard keeps depth and flag in step on every return. A G79 inside a
 * sub-program leaves its target in machine.jumpTarget for the G77 loop to take after the block;
 * outside one, it selects the target line in the editor.
 */
#include "iso/sub_programs.hpp"

#include <algorithm>
#include <string>

#include "base/text.hpp"
#include "base/utf16.hpp"
#include "iso/block_reader.hpp"
#include "iso/evaluator.hpp"
#include "iso/full_interpreter.hpp"
#include "iso/machine.hpp"
#include "iso/program_file.hpp"
#include "iso/simple_interpreter.hpp"
#include "ports/program_editor.hpp"

namespace tarvelo {

namespace {

bool has(std::string_view text, char c) {
  return text.find(c) != std::string_view::npos;
}

// The program file a G77 H calls: the number's digits, in the folder of the current
// program. Nothing else of the block reaches the path.
std::filesystem::path subProgramPath(const std::filesystem::path& program, int32_t H) {
  // An H of zero or less, or an unnamed current program, gives an empty path, which executeG77
  // treats as nothing to run.
  if (H <= 0 || program.empty()) return {};
  const std::string text = program.string();
  const auto cut = text.find_last_of("/\\");
  // A program named without a folder lies in the current one.
  if (cut == std::string::npos) return std::filesystem::path(".") / std::to_string(H);
  // A cut at 0 keeps the root separator: for "/main" and H 12 this gives "/12", whereas substr(0,
  // 0) would give the relative "12".
  return std::filesystem::path(text.substr(0, cut == 0 ? 1 : cut)) / std::to_string(H);
}

void showWindow(IsoContext& iso) {
  const G77Window& w = iso.state.subPrograms.window;
  iso.ui.showG77Window(w.visible, w.text, w.blockColours);
}

// Counts the G77 calls running one inside the other.
struct DepthGuard {
  explicit DepthGuard(IsoContext& context) : iso(context) { ++iso.state.subPrograms.depth; }
  // Runs on every return from executeG77 after the guard is built, early returns included. Only
  // when the outermost call ends is the window hidden and shown hidden.
  ~DepthGuard() {
    SubProgramState& state = iso.state.subPrograms;
    --state.depth;
    // The flag follows the depth, so an outer call that is still running stays in sub-program mode
    // after an inner call returns.
    state.DansSousProgramme = state.depth > 0;
    if (state.depth == 0) {
      state.window.visible = false;
      showWindow(iso);
    }
  }
  IsoContext& iso;
};

// The character offset of `found` at a line start of the text, or -1.
int32_t findBlockLine(const std::string& text, const std::string& found) {
  // Every occurrence is tried, not only the first, because the block text can also appear inside
  // another line. The offset is measured with textLength so that it is in the same units as the
  // editor selection made from it.
  for (size_t at = text.find(found); at != std::string::npos; at = text.find(found, at + 1)) {
    if (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r') {
      return textLength(std::string_view(text).substr(0, at));
    }
  }
  return -1;
}

// The G77 window keeps the newest blocks: past twice its bound the text drops its oldest
// blocks down to the bound (the newest block always stays), and the colours keep as many.
void boundWindow(G77Window& window) {
  std::string& text = window.text;
  // Trimming waits until the text reaches twice the bound, so the erase runs now and then rather
  // than after every block.
  if (text.size() > 2 * kMaxG77WindowText) {
    size_t cut = 0;
    while (text.size() - cut > kMaxG77WindowText) {
      // Blocks are appended as "\r\n" plus text, so each cut lands on a separator; searching from
      // cut + 2 steps past the separator at cut. The loop stops at the first cut that leaves at
      // most the bound, or at the last separator.
      const size_t next = text.find("\r\n", cut + 2);
      if (next == std::string::npos) break;
      cut = next;
    }
    text.erase(0, cut);
  }
  auto& colours = window.blockColours;
  // The colours are trimmed on the same doubling rule to exactly kMaxG77WindowText entries,
  // keeping the newest.
  if (colours.size() > 2 * kMaxG77WindowText) {
    colours.erase(colours.begin(), colours.end() - static_cast<std::ptrdiff_t>(kMaxG77WindowText));
  }
}

}  // namespace

std::string subProgramDepthText(const TextTable& texts) {
  return texts.Msg(20121, {std::to_string(kMaxSubProgramDepth)});
}

std::string subProgramBlocksText(int64_t budget, const TextTable& texts) {
  return texts.Msg(20122, {std::to_string(budget)});
}

std::string_view withoutComment(std::string_view block) {
  // Round brackets inside the condition of a jump are part of its expression: the comment
  // starts after the square bracket that closes the condition.
  size_t from = 0;
  int depth = 0;
  // Without a '[' the loop never runs, from stays 0, and the comment starts at the first '('. For
  // "G79 N40 [(V1) > 2] (loop)", depth returns to 0 at the ']', so the result is "G79 N40 [(V1) >
  // 2] ".
  for (size_t i = block.find('['); i < block.size(); ++i) {
    if (block[i] == '[') ++depth;
    if (block[i] == ']' && --depth == 0) {
      from = i;
      break;
    }
  }
  return block.substr(0, block.find('(', from));
}

G77Call Lire_G77(std::string_view block) {
  G77Call call;
  // An H word wins: its number, up to the next space, is the call, and any N or S words are
  // ignored.
  if (has(block, 'H')) {
    call.H = roundToInt32(readNumber(Avant_Premier(Apres_Premier(block, "H"), " ")));
    return call;
  }
  // The first N after the G gives firstN and the next one gives lastN; with no S word the range
  // runs once. "G77 N10 N50 S3" gives 10, 50 and 3.
  std::string rest = Apres_Premier(Apres_Premier(block, "G"), "N");
  call.firstN = roundToInt32(readNumber(rest));
  rest = Apres_Premier(rest, "N");
  call.lastN = roundToInt32(readNumber(rest));
  call.S = has(rest, 'S') ? roundToInt32(readNumber(Apres_Premier(rest, "S"))) : 1;
  return call;
}

G79Jump Lire_G79(std::string_view block, const Vars& vars, UiPort& ui, const TextTable& texts) {
  G79Jump jump;
  // The target is the last N after the G, so the block's own number before the G is not taken.
  // "N20 G79 N40" gives 40.
  jump.target =
      roundToInt32(readNumber(Avant_Premier(Apres_Dernier(Apres_Premier(block, "G"), "N"), " ")));
  std::string condition;
  // A bracketed condition spans from the first '[' to the last ']'. Without brackets, the
  // condition is whatever lies between the "9" of G79 and the last N; an empty condition always
  // holds.
  if (has(block, '[')) {
    const auto open = block.find('[');
    const auto close = block.rfind(']');
    if (close != std::string_view::npos && close > open) {
      condition = block.substr(open + 1, close - open - 1);
    }
  } else {
    condition = trim(Avant_Dernier(Apres_Premier(block, "9"), "N"));
  }
  jump.result = condition.empty() ? true : Evaluer_Condition(condition, vars, ui, texts);
  return jump;
}

void executeG77(IsoContext& iso, std::string_view block, const std::string& line, BlockRun& run) {
  SubProgramState& sp = iso.state.subPrograms;
  MachineState& m = iso.state.machine;
  // The depth check comes first and sets depthExceeded, so the generic stop message at the block
  // loop does not replace the depth message.
  if (sp.depth >= kMaxSubProgramDepth) {
    iso.status(subProgramDepthText(iso.texts), 2);
    sp.depthExceeded = true;
    iso.machine.requestStop();
    return;
  }
  const G77Call call = Lire_G77(block);
  // The block count restarts only at the outermost call, so one budget covers a whole nest of
  // calls and repeats.
  if (sp.depth == 0) sp.blocksRun = 0;
  sp.window.visible = true;
  // The guard is built after the depth check, so that early return leaves depth untouched.
  DepthGuard depth(iso);
  sp.DansSousProgramme = true;

  if (call.H != 0) {
    const std::filesystem::path path = subProgramPath(iso.machine.programFile(), call.H);
    std::error_code ec;
    // A missing or non-regular file runs nothing and gives no message; the guard still unwinds the
    // depth.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
    // The tool goes on from where the sub-program left it.
    const Point3 end = iso.machine.runSubProgram(path, m.position.xyz());
    m.position.x = end.x;
    m.position.y = end.y;
    m.position.z = end.z;
    return;
  }

  // Each range call starts the window afresh.
  sp.window.text.clear();
  sp.window.blockColours.clear();
  showWindow(iso);
  iso.ui.processEvents();
  const BlockTable& table = sp.TableBlocsN;
  // A range without blocks runs nothing, however often it is repeated.
  const int64_t first = table.nextFrom(call.firstN);
  if (first < 0 || first > call.lastN) return;
  for (int32_t i = 1; i <= call.S; ++i) {
    for (int64_t j = first; j >= 0 && j <= call.lastN;) {
      // The stop check runs before each block. The generic stop text is shown only when the stop
      // did not come from a limit, which has already given its own text.
      if (iso.machine.stopRequested()) {
        if (!sp.depthExceeded && !sp.blocksExceeded) iso.status(iso.texts.Msg(1641), 2);
        return;
      }
      // Repeats multiply: S and nested ranges could run for ever from a few lines.
      if (++sp.blocksRun > sp.blockBudget) {
        iso.status(subProgramBlocksText(sp.blockBudget, iso.texts), 2);
        sp.blocksExceeded = true;
        iso.machine.requestStop();
        return;
      }
      std::string text = table.at(j);
      sp.window.text += "\r\n" + text;
      showWindow(iso);
      iso.ui.processEvents();

      // The event count is taken before the block so that an event added by this block can be told
      // from older ones.
      const size_t eventsBefore = iso.state.EventList.size();
      // One colour is pushed per block, in the same order as its line in the window text.
      sp.window.blockColours.push_back(Executer_Bloc(iso, text, run));
      boundWindow(sp.window);
      showWindow(iso);
      // Only an event this block recorded is completed (a tool change records none).
      if (run.eventKind != EventKind::None && iso.state.EventList.size() > eventsBefore) {
        EventRecord& e = iso.state.EventList.back();
        e.inSubProgram = true;
        e.repeat = i;
        e.callingBlock = eventText(line);
        const PartPlacement placement = iso.machine.partPlacement();
        e.placement = placement.position;
        e.placementAngle = placement.angle;
        e.programOrigin = m.ProgramOrigin;
        e.programOriginAngle = 0;
        iso.machine.eventsChanged();
      }
      // A G79 run inside this range set jumpTarget. Execution moves to the first stored block from
      // that number on, and the target is cleared so it applies once. continue skips the step wait
      // and the end check, and a target past lastN ends this repeat.
      if (m.jumpTarget != 0) {
        j = table.nextFrom(m.jumpTarget);
        m.jumpTarget = 0;
        continue;
      }
      // In step mode, events are pumped until the user asks to continue or a stop is requested.
      if (sp.ModePasAPas) {
        iso.status(iso.texts.Msg(1675), 0);
        sp.ContinuerDemande = false;
        while (!sp.ContinuerDemande && !iso.machine.stopRequested())
          iso.ui.processEvents();
        if (iso.machine.stopRequested()) {
          iso.status(iso.texts.Msg(1641), 2);
          return;
        }
      }
      // A program end ends the range and all its remaining repeats.
      if (run.programEnd) {
        iso.status(iso.texts.Msg(1676), 0);
        return;
      }
      j = table.nextFrom(j + 1);
    }
  }
}

void executeG79(IsoContext& iso, std::string_view block, const std::string& line,
                const Axes6& target, BlockRun& run) {
  SubProgramState& sp = iso.state.subPrograms;
  const G79Jump jump = Lire_G79(block, iso.state.evaluatorVariables, iso.ui, iso.texts);
  // A stop already requested by the time the condition has been read ends the jump with the stop
  // text.
  if (iso.machine.stopRequested()) {
    iso.status(iso.texts.Msg(1641), 2);
    return;
  }
  const std::string& found = sp.TableBlocsN.at(jump.target);
  // A false condition, or a target with no stored block, does nothing and records no event.
  if (!jump.result || found.empty()) return;
  const std::string text = iso.texts.Msg(1642) + std::to_string(jump.target);
  // Inside a sub-program the jump is left to the G77 loop, which reads jumpTarget after this
  // block.
  if (sp.DansSousProgramme) {
    iso.state.machine.jumpTarget = jump.target;
  } else {
    if (!run.editor) return;
    // Outside a sub-program the target line is selected in the editor; run.jumped is set only once
    // that line has been found.
    const int32_t at = findBlockLine(run.editor->text(), found);
    if (at < 0) return;
    run.editor->setSelection(at, textLength(found));
    run.jumped = true;
    // A jump back is how a program loops: it must answer a stop request like a move does.
    iso.ui.processEvents();
  }
  // The jump event is recorded in both cases.
  Ajouter_Evenement(iso, EventKind::Jump, text, target.xyz(), line, false, 0, "");
  iso.machine.eventsChanged();
}

bool Analyser_Fichier(IsoContext& iso, const std::filesystem::path& path, bool keepLists) {
  // The motion code, the block table and the stop request are reset before reading, so blocks from
  // an earlier file cannot remain.
  iso.state.etatSimple.motionCode = kNoMotion;
  SubProgramState& sp = iso.state.subPrograms;
  sp.TableBlocsN.clear();
  iso.machine.clearStop();
  BlockValues values;
  bool incremental = false;
  ProgramExtent& zone = iso.state.programExtent;
  const auto analyse = [&](const std::string& line, int32_t lineNumber, int32_t) {
    const std::string block = Normaliser_Bloc(line);
    // M is reset for each line so that the M6 test below sees only this block's M; a T word in an
    // M6 block is not listed.
    iso.state.machine.M = kNoMCode;
    Analyser_Bloc(iso, block, values, incremental);
    const BlockState& b = iso.state.blockState;
    if (b.hasN) sp.TableBlocsN.store(iso.state.machine.N, Nettoyer_Ligne(line));
    if (b.hasT && iso.state.machine.M != 6) {
      const int16_t T = iso.state.machine.T;
      iso.state.ToolChangeList.push_back({toolChangeText(T, iso.machine.toolName(T)), T,
                                          eventText(Nettoyer_Ligne(line)), lineNumber});
    }
    // values keeps its coordinates from line to line, so a line without X, Y or Z still widens the
    // extent with the last ones.
    zone.min = {std::min(zone.min.x, values.X), std::min(zone.min.y, values.Y),
                std::min(zone.min.z, values.Z)};
    zone.max = {std::max(zone.max.x, values.X), std::max(zone.max.y, values.Y),
                std::max(zone.max.z, values.Z)};
    iso.ui.processEvents();
    // Events are pumped after each line so that a stop request made during the reading ends it
    // with the stop text.
    if (!iso.machine.stopRequested()) return LineVerdict::Next;
    iso.status(iso.texts.Msg(1641), 2);
    return LineVerdict::Stop;
  };
  if (!readProgramFile(iso.ui, path, 2, analyse, iso.texts)) return false;
  // The lists are emptied after the reading, so tool changes gathered by this analysis are kept
  // only with keepLists.
  if (!keepLists) {
    iso.state.EventList.clear();
    iso.state.ToolChangeList.clear();
  }
  Init_Bloc(iso.state.blockState);
  return true;
}

}  // namespace tarvelo
