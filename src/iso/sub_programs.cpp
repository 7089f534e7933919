#include "iso/sub_programs.hpp"

#include <algorithm>
#include <string>

#include "app/program_editor.hpp"
#include "app/run_loop.hpp"
#include "app/session.hpp"
#include "base/line_reader.hpp"
#include "base/text.hpp"
#include "base/utf16.hpp"
#include "iso/block_reader.hpp"
#include "iso/evaluator.hpp"
#include "iso/full_interpreter.hpp"
#include "iso/interpreter_messages.hpp"
#include "iso/simple_interpreter.hpp"
#include "iso/simulation_tree.hpp"

namespace tarvelo {

namespace {

bool has(std::string_view text, char c) {
  return text.find(c) != std::string_view::npos;
}

std::string msg(int id) {
  return interpreterMessage(id);
}

// The program file a G77 H calls: the number's digits, in the folder of the current
// program. Nothing else of the block reaches the path.
std::filesystem::path subProgramPath(const Session& session, int32_t H) {
  const std::string& program = session.FichierIso;
  const auto cut = program.find_last_of("/\\");
  if (H <= 0 || cut == std::string::npos) return {};
  return std::filesystem::path(program.substr(0, cut)) / std::to_string(H);
}

void showWindow(Session& session) {
  const G77Window& w = session.subPrograms.window;
  session.ui.showG77Window(w.visible, w.text, w.blockColours);
}

// Counts the G77 calls running one inside the other.
struct DepthGuard {
  explicit DepthGuard(Session& s) : session(s) { ++session.subPrograms.depth; }
  ~DepthGuard() {
    SubProgramState& state = session.subPrograms;
    --state.depth;
    state.DansSousProgramme = state.depth > 0;
    if (state.depth == 0) {
      state.window.visible = false;
      showWindow(session);
    }
  }
  Session& session;
};

// The character offset of `found` at a line start of the text, or -1.
int32_t findBlockLine(const std::string& text, const std::string& found) {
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
  if (text.size() > 2 * kMaxG77WindowText) {
    size_t cut = 0;
    while (text.size() - cut > kMaxG77WindowText) {
      const size_t next = text.find("\r\n", cut + 2);
      if (next == std::string::npos) break;
      cut = next;
    }
    text.erase(0, cut);
  }
  auto& colours = window.blockColours;
  if (colours.size() > 2 * kMaxG77WindowText) {
    colours.erase(colours.begin(), colours.end() - static_cast<std::ptrdiff_t>(kMaxG77WindowText));
  }
}

}  // namespace

std::string subProgramDepthText() {
  return "G77 : plus de " + std::to_string(kMaxSubProgramDepth) +
         " appels imbriqués, simulation arrêtée";
}

std::string subProgramBlocksText(int64_t budget) {
  return "G77 : plus de " + std::to_string(budget) + " blocs exécutés, simulation arrêtée";
}

G77Call Lire_G77(std::string_view block) {
  G77Call call;
  if (has(block, 'H')) {
    call.H = roundToInt32(readNumber(Avant_Premier(Apres_Premier(block, "H"), " ")));
    return call;
  }
  std::string rest = Apres_Premier(Apres_Premier(block, "G"), "N");
  call.firstN = roundToInt32(readNumber(rest));
  rest = Apres_Premier(rest, "N");
  call.lastN = roundToInt32(readNumber(rest));
  call.S = has(rest, 'S') ? roundToInt32(readNumber(Apres_Premier(rest, "S"))) : 1;
  return call;
}

G79Jump Lire_G79(std::string_view block, const Vars& vars, UiPort& ui) {
  G79Jump jump;
  jump.target =
      roundToInt32(readNumber(Avant_Premier(Apres_Dernier(Apres_Premier(block, "G"), "N"), " ")));
  std::string condition;
  if (has(block, '[')) {
    const auto open = block.find('[');
    const auto close = block.rfind(']');
    if (close != std::string_view::npos && close > open) {
      condition = block.substr(open + 1, close - open - 1);
    }
  } else {
    condition = trim(Avant_Dernier(Apres_Premier(block, "9"), "N"));
  }
  jump.result = condition.empty() ? true : Evaluer_Condition(condition, vars, ui);
  return jump;
}

void executeG77(Session& session, std::string_view block, const std::string& line, BlockRun& run) {
  SubProgramState& sp = session.subPrograms;
  MachineState& m = session.machine;
  if (sp.depth >= kMaxSubProgramDepth) {
    session.Afficher_Statut(subProgramDepthText(), 2);
    sp.depthExceeded = true;
    session.StopDemande = true;
    return;
  }
  const G77Call call = Lire_G77(block);
  if (sp.depth == 0) sp.blocksRun = 0;
  sp.window.visible = true;
  DepthGuard depth(session);
  sp.DansSousProgramme = true;

  if (call.H != 0) {
    const std::filesystem::path path = subProgramPath(session, call.H);
    if (!path.empty() && std::filesystem::is_regular_file(path)) Simuler_Fichier(session, path);
    return;
  }

  sp.window.text.clear();
  sp.window.blockColours.clear();
  showWindow(session);
  session.ui.processEvents();
  const BlockTable& table = sp.TableBlocsN;
  // A range without blocks runs nothing, however often it is repeated.
  const int64_t first = table.nextFrom(call.firstN);
  if (first < 0 || first > call.lastN) return;
  for (int32_t i = 1; i <= call.S; ++i) {
    for (int64_t j = first; j >= 0 && j <= call.lastN;) {
      if (session.StopDemande) {
        if (!sp.depthExceeded && !sp.blocksExceeded) session.Afficher_Statut(msg(1641), 2);
        return;
      }
      // Repeats multiply: S and nested ranges could run for ever from a few lines.
      if (++sp.blocksRun > sp.blockBudget) {
        session.Afficher_Statut(subProgramBlocksText(sp.blockBudget), 2);
        sp.blocksExceeded = true;
        session.StopDemande = true;
        return;
      }
      std::string text = table.at(j);
      sp.window.text += "\r\n" + text;
      showWindow(session);
      session.ui.processEvents();

      const size_t eventsBefore = session.EventList.size();
      sp.window.blockColours.push_back(Executer_Bloc(session, text, run));
      boundWindow(sp.window);
      showWindow(session);
      // Only an event this block recorded is completed (a tool change records none).
      if (run.eventKind != event_kind::kNone && session.EventList.size() > eventsBefore) {
        EventRecord& e = session.EventList.back();
        e.inSubProgram = true;
        e.repeat = i;
        e.callingBlock = eventText(line);
        e.placement = session.mesh.position;
        e.placementAngle = session.mesh.angle;
        e.programOrigin = m.ProgramOrigin;
        e.programOriginAngle = 0;
        RefreshSimulationTree(session);
      }
      if (m.jumpTarget != 0) {
        j = table.nextFrom(m.jumpTarget);
        m.jumpTarget = 0;
        continue;
      }
      if (sp.ModePasAPas) {
        session.Afficher_Statut(msg(1675), 0);
        sp.ContinuerDemande = false;
        while (!sp.ContinuerDemande && !session.StopDemande)
          session.ui.processEvents();
        if (session.StopDemande) {
          session.Afficher_Statut(msg(1641), 2);
          return;
        }
      }
      if (run.programEnd) {
        session.Afficher_Statut(msg(1676), 0);
        return;
      }
      j = table.nextFrom(j + 1);
    }
  }
}

void executeG79(Session& session, std::string_view block, const std::string& line,
                const Axes6& target, BlockRun& run) {
  SubProgramState& sp = session.subPrograms;
  const G79Jump jump = Lire_G79(block, session.evaluatorVariables, session.ui);
  if (session.StopDemande) {
    session.Afficher_Statut(msg(1641), 2);
    return;
  }
  const std::string& found = sp.TableBlocsN.at(jump.target);
  if (!jump.result || found.empty()) return;
  const std::string text = msg(1642) + std::to_string(jump.target);
  if (sp.DansSousProgramme) {
    session.machine.jumpTarget = jump.target;
  } else {
    if (!run.editor) return;
    const int32_t at = findBlockLine(run.editor->text(), found);
    if (at < 0) return;
    run.editor->setSelection(at, textLength(found));
    run.jumped = true;
    // A jump back is how a program loops: it must answer a stop request like a move does.
    session.ui.processEvents();
  }
  Ajouter_Evenement(session, 6, text, target.xyz(), line, false, 0, "");
  RefreshSimulationTree(session);
}

bool Analyser_Fichier(Session& session, const std::filesystem::path& path, bool keepLists) {
  session.etatSimple.motionCode = kNoMotion;
  session.PathPoints.assign(1, PathPoint{});
  SubProgramState& sp = session.subPrograms;
  sp.TableBlocsN.clear();
  session.StopDemande = false;
  session.ui.setBusy(true);
  LineReader reader(path);
  if (path.empty() || !reader.isOpen()) {
    session.ui.setBusy(false);
    return false;
  }
  const int64_t total = reader.size();

  BlockValues values;
  bool incremental = false;
  int32_t lineNumber = 0;
  ProgramExtent& zone = session.programExtent;
  std::string line;
  while (reader.next(line)) {
    ++lineNumber;
    const std::string block = Normaliser_Bloc(line);
    session.machine.M = kNoMCode;
    Analyser_Bloc(session, block, values, incremental);
    const BlockState& b = session.blockState;
    if (b.hasN) sp.TableBlocsN.store(session.machine.N, Nettoyer_Ligne(line));
    if (b.hasT && session.machine.M != 6) {
      const int16_t T = session.machine.T;
      const bool slot = T >= 0 && static_cast<size_t>(T) < session.tools.size();
      session.ToolChangeList.push_back(
          {"T" + std::to_string(T) + " - (" + (slot ? session.tools[T].Nom : std::string()) + ")",
           T, eventText(Nettoyer_Ligne(line)), lineNumber});
    }
    zone.min = {std::min(zone.min.x, values.X), std::min(zone.min.y, values.Y),
                std::min(zone.min.z, values.Z)};
    zone.max = {std::max(zone.max.x, values.X), std::max(zone.max.y, values.Y),
                std::max(zone.max.z, values.Z)};
    session.ui.progress(reader.bytesRead(), total);
    session.ui.processEvents();
    if (session.StopDemande) {
      session.Afficher_Statut(msg(1641), 2);
      break;
    }
  }
  if (!session.StopDemande && reader.bytesRead() < total) {
    session.Afficher_Statut(fileChangedText(path, lineNumber), 2);
  }
  if (!keepLists) {
    session.EventList.clear();
    session.ToolChangeList.clear();
  }
  BuildSimulationTree(session);
  session.ui.setBusy(false);
  Init_Bloc(session.blockState);
  return true;
}

}  // namespace tarvelo
