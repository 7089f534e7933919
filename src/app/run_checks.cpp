/*
 * Watches a run besides its cuts. beginRunChecks resets RunWatch and the feed, checks the grid
 * step against the smallest tool the program names and mounts the start tool. noteMoveChecks,
 * noteDwellTime, noteToolChangeTime and noteLineChecks then add time, count moves made with a tool
 * and moves that reach the stock, and give each warning once. endRunChecks says why nothing was
 * cut and writes the times into the tree. Time goes to the interpreter's machiningTime and,
 * through RunWatch's timedList and timedEntry, to the last tool change recorded, so each change
 * gathers the time of the moves after it.
 */
#include "app/run_checks.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "app/session.hpp"
#include "app/tool_library.hpp"
#include "base/text.hpp"
#include "iso/block_reader.hpp"
#include "iso/full_interpreter.hpp"
#include "motion/cycle_time.hpp"
#include "motion/geometry.hpp"
#include "motion/tool_change.hpp"
#include "tools/tool_profile.hpp"

namespace tarvelo {

namespace {

constexpr int32_t kFeedMissing = 20771;
constexpr int32_t kCoarseGrid = 20772;
constexpr int32_t kNoTool = 20773;
constexpr int32_t kNoStock = 20774;
constexpr int32_t kLowerCase = 20775;
constexpr int32_t kLineLimit = 20776;
constexpr int32_t kTimeLimit = 20777;
constexpr int32_t kNoMove = 20778;
constexpr int32_t kMachiningTime = 1544;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The words of a line: before its first bracket and its first semicolon.
std::string_view withoutComments(std::string_view line) {
  // find gives npos for a missing sign, so a line with neither is kept whole; "G1 X5 (a) ;b" gives
  // "G1 X5 ".
  return line.substr(0, std::min(line.find('('), line.find(';')));
}

void addSeconds(RunWatch& w, InterpreterState& interp, double seconds) {
  interp.machiningTime += seconds;
  // The index is checked against the list's size, so no entry outside the list is touched.
  if (w.timedList && w.timedEntry < w.timedList->size())
    (*w.timedList)[w.timedEntry].seconds += seconds;
}

// The tools the run will cut with: those the program names, the start tool, the mounted one.
void checkGridAgainstTools(RunState& run, const Magazine& magazine, const StockState& stock,
                           UserChannel user, std::string_view programText) {
  std::vector<int32_t> tools = programToolNumbers(programText);
  tools.push_back(run.startTool);
  tools.push_back(magazine.currentTool);
  int32_t smallest = 0;
  for (int32_t T : tools) {
    // Numbers with no slot or with no positive diameter are passed over; a NaN diameter also fails
    // the test.
    if (T <= 0 || !magazine.hasSlot(T) || !(magazine.tools[T].Diametre > 0)) continue;
    if (smallest == 0 || magazine.tools[T].Diametre < magazine.tools[smallest].Diametre) {
      smallest = T;
    }
  }
  // When no tool has a usable diameter, the grid is not checked.
  if (smallest == 0) return;
  const double radius = magazine.tools[smallest].Diametre / 2;
  // The grid's own increment is used once it is positive; before that the current increment stands
  // in.
  const double step = stock.grid.increment > 0 ? stock.grid.increment : stock.IncrementCourant;
  const double fit = fittingGridStep(radius);
  // For a 6 mm tool the radius is 3 and the fit is 0.6, so a step of 1 warns and a step of 0.5
  // does not.
  if (!(step > fit)) return;
  addRunWarning(run, user,
                user.Msg(kCoarseGrid, {numberText(step), std::to_string(smallest),
                                       numberText(radius), numberText(fit)}));
}

void mountStartTool(Session& session, bool full) {
  const int32_t T = session.run.startTool;
  const int32_t before = session.magazine.currentTool;
  // A refused change has said why; the run goes on with the spindle as it was.
  if (!Changer_Outil(session.magazine, session.ui, session.setup.texts, T)) return;
  if (session.run.options.TestCollAvecHolder) session.magazine.buildHolderSections();
  // A full run records the change in the interpreter's ToolChangeList, and a simple run records it
  // in runToolChanges.
  auto& list = full ? session.interp.ToolChangeList : session.run.runToolChanges;
  const ToolRecord& tool = session.magazine.tools[static_cast<size_t>(T)];
  // As a start tool, this entry gets no node of its own in showTimesInFileNode.
  list.push_back({toolChangeText(T, toolShortName(tool, session.setup.texts)),
                  static_cast<int16_t>(T), "T" + std::to_string(T) + " M6", 0});
  ++session.run.counters.toolChanges;
  // before lets the time be charged only when another tool was really mounted.
  noteToolChangeTime(session.run, session.interp, session.magazine, session.setup.config.cycleRates,
                     list, before);
}

// The time of each tool change of a run over a file under its tree node, and the total
// under the file node.
void showTimesInFileNode(Tree& tree, const RunState& run, double machiningTime, UserChannel user) {
  // Keys derive from CleFichier: "Temps_" plus the file for the total, "Outil_" plus the file plus
  // n for change n.
  const std::string& file = run.CleFichier;
  if (!tree.contains(file)) return;
  const auto timeText = [&](double seconds) {
    return user.Msg(kMachiningTime, {Duree_Texte(seconds)});
  };
  const auto show = [&](const std::string& parent, const std::string& key, double seconds) {
    if (!tree.contains(parent)) return;
    if (tree.contains(key)) {
      tree.setText(key, timeText(seconds));
    } else {
      tree.add(parent, key, timeText(seconds), 35);
    }
  };
  show(file, "Temps_" + file, machiningTime);
  // The program's own changes are numbered from 1 in the tree; a start tool has no node.
  size_t n = 0;
  for (const ToolChangeEntry& t : run.runToolChanges) {
    if (t.lineNumber == 0) continue;
    ++n;
    show("Outil_" + file + std::to_string(n), "Temps_" + file + std::to_string(n), t.seconds);
  }
}

}  // namespace

void noteDwellTime(RunState& run, InterpreterState& interp, double seconds) {
  if (seconds > 0) addSeconds(run.watch, interp, seconds);
}

void addRunWarning(RunState& run, UserChannel user, const std::string& text) {
  run.watch.warnings.push_back(text);
  user.Afficher_Statut(text, 0);
}

double simpleFeed(const InterpreterState& interp) {
  // A text that reads as zero, negative or not a number gives 0.
  const double f = readNumber(interp.etatSimple.fText);
  return f > 0 ? f : 0;
}

double fullFeed(const InterpreterState& interp) {
  const MachineState& m = interp.machine;
  const double f = m.fValue;
  // A NaN feed also fails the test and gives 0.
  if (!(f > 0)) return 0;
  // Feeds are per minute in the units of the program.
  return m.unitsText == "IN" ? f * 25.4 : f;
}

bool hasLowerCaseAddress(std::string_view line) {
  const std::string_view words = withoutComments(line);
  // The bound keeps next inside the words. "g0 x1" is true at 'g', while "(g0)" is false because
  // the comment is dropped, and "go" is false.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    const char c = words[i];
    const char next = words[i + 1];
    if (c >= 'a' && c <= 'z' && (isDigit(next) || next == '.' || next == '-' || next == '+')) {
      return true;
    }
  }
  return false;
}

std::vector<int32_t> programToolNumbers(std::string_view programText) {
  std::vector<int32_t> tools;
  std::string_view rest = programText;
  while (!rest.empty()) {
    // Lines split at LF only; a CR left at the end of a line is never taken for a T word.
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.find('T') == std::string_view::npos) continue;
    const std::string words(withoutComments(line));
    for (size_t at = words.find('T'); at != std::string::npos; at = words.find('T', at + 1)) {
      // Only an upper-case T followed by a digit counts, so "TEXT" and "t5" add nothing.
      if (at + 1 >= words.size() || !isDigit(words[at + 1])) continue;
      // The number after T is read from the rest of the words and its fraction is dropped.
      const int32_t T = roundToInt32(std::trunc(readNumber(words.substr(at + 1))));
      // Each number is kept once, in the order it first appears.
      if (std::find(tools.begin(), tools.end(), T) == tools.end()) tools.push_back(T);
    }
  }
  return tools;
}

double fittingGridStep(double radius) {
  // A radius of 3 gives 0.6. A radius of 0.004 gives 0.0008, which rounds down to 0, so the floor
  // of 0.001 applies.
  return std::max(0.001, std::floor(radius / 5 * 1000) / 1000);
}

void beginRunChecks(Session& session, std::string_view programText, bool full) {
  RunState& run = session.run;
  // The watch is cleared before any warning of this run; the limits and their start are left
  // alone.
  run.watch = {};
  session.interp.machiningTime = 0;
  // A feed is modal within one run only.
  if (full) {
    // The full interpreter keeps the feed as a number and as text, while simpleFeed reads only the
    // simple reader's text.
    session.interp.machine.fValue = 0;
    session.interp.machine.fText = "0";
  } else {
    session.interp.etatSimple.fText = "0";
  }
  checkGridAgainstTools(run, session.magazine, session.stock, session.channel(), programText);
  // A start tool of 0 or less mounts nothing.
  if (run.startTool > 0) mountStartTool(session, full);
}

void noteMoveChecks(Session& session, const Point3& from, const Point3& to, bool rapid,
                    double feed) {
  const CycleRates& rates = session.setup.config.cycleRates;
  RunWatch& w = session.run.watch;
  // Every move adds its time before the tool and stock checks, even when those return early.
  addSeconds(w, session.interp, moveSeconds(from, to, rapid, feed, rates));
  // A move that goes nowhere (a modal G1 repeated by a line without words) takes no time.
  if (!rapid && !(feed > 0) && !w.feedWarned && !(from == to)) {
    w.feedWarned = true;
    addRunWarning(
        session.run, session.channel(),
        session.Msg(kFeedMissing, {session.run.currentBlock, numberText(rates.rapidRate)}));
  }

  const Magazine& magazine = session.magazine;
  const ToolRecord& tool = magazine.mountedTool();
  // With the spindle empty or a tool without a positive diameter, the move counts neither as cut
  // with a tool nor as reaching the stock.
  if (magazine.currentTool == 0 || !(tool.Diametre > 0)) return;
  ++w.movesWithTool;
  // One move in the stock is enough for endRunChecks, so the box test stops once movesInStock is
  // 1.
  if (w.movesInStock > 0) return;
  // The move's box in stock coordinates, widened by the tool's radius, against the stock's.
  const Point3& origin = session.stock.setup.origin;
  const StockGrid& grid = session.stock.grid;
  const double r = tool.Diametre / 2;
  // With origin.x 0, a move from x 10 to x 30 and r 5, the band is 5 to 35.
  const double lowX = std::min(from.x, to.x) - origin.x - r;
  const double highX = std::max(from.x, to.x) - origin.x + r;
  const double lowY = std::min(from.y, to.y) - origin.y - r;
  const double highY = std::max(from.y, to.y) - origin.y + r;
  // The reference point of a ball is its centre, of a torus the height of its corner centres.
  const double belowReference = tool.Type == kToolBall    ? r
                                : tool.Type == kToolTorus ? tool.RayonCoin
                                                          : 0;
  // lowZ is the move's lowest Z in stock coordinates, shifted by LG_Prog and lowered by the
  // distance from the tool's reference point to its bottom.
  const double lowZ = std::min(from.z, to.z) - origin.z + tool.LG_Prog - belowReference;
  // The move reaches the stock when the boxes overlap in X and Y and its bottom is below the
  // stock's top; a NaN lowZ counts as outside.
  if (highX < 0 || lowX > grid.lengthX || highY < 0 || lowY > grid.lengthY ||
      !(lowZ < grid.heightZ)) {
    return;
  }
  ++w.movesInStock;
}

void noteToolChangeTime(RunState& run, InterpreterState& interp, const Magazine& magazine,
                        const CycleRates& rates, std::vector<ToolChangeEntry>& list,
                        int32_t before) {
  if (list.empty()) return;
  RunWatch& w = run.watch;
  // The watch keeps a pointer to list, so later moves and dwells add their seconds to this entry
  // until the next change.
  w.timedList = &list;
  w.timedEntry = list.size() - 1;
  const int32_t now = magazine.currentTool;
  // Unloading (now 0) or mounting the same tool again costs no time.
  if (now > 0 && now != before) addSeconds(w, interp, rates.toolChangeSeconds);
}

void noteLineChecks(RunState& run, UserChannel user, std::string_view line, int32_t lineNumber) {
  RunWatch& w = run.watch;
  // lowerCaseWarned keeps this to the first such line of the run.
  if (!w.lowerCaseWarned && hasLowerCaseAddress(line)) {
    w.lowerCaseWarned = true;
    addRunWarning(
        run, user,
        user.Msg(kLowerCase, {std::to_string(lineNumber), std::string(trim(eventText(line)))}));
  }
  // Called between lines, so both the line limit and the time limit are checked.
  runLimitReached(run, user, true);
}

bool runLimitReached(RunState& run, UserChannel user, bool betweenLines) {
  RunLimits& l = run.limits;
  if (l.reached == RunLimit::None) {
    const auto elapsed = [&] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - l.start).count();
    };
    // With maxLines 1000, the stop comes once counters.lines reaches 1000; a limit of 0 or less is
    // off.
    if (betweenLines && l.maxLines > 0 && run.counters.lines >= l.maxLines) {
      l.reached = RunLimit::Lines;
      user.Afficher_Statut(user.Msg(kLineLimit, {std::to_string(l.maxLines)}), 2);
    } else if (l.maxSeconds > 0 && elapsed() >= l.maxSeconds) {
      l.reached = RunLimit::Time;
      user.Afficher_Statut(user.Msg(kTimeLimit, {numberText(l.maxSeconds)}), 2);
    } else {
      return false;
    }
  }
  // Once a limit is reached, each later call requests the stop again and returns true without a
  // new status text.
  run.StopDemande = true;
  return true;
}

void endRunChecks(Session& session, bool completed) {
  RunState& run = session.run;
  const UserChannel user = session.channel();
  const RunWatch& w = run.watch;
  // Why nothing was cut, when nothing could be; a run stopped early (a limit, a request, a
  // collision) has said why it stopped, and that text stays the last.
  if (completed && !run.StopDemande && run.limits.reached == RunLimit::None) {
    // The causes are tried in order (no move, no tool, no stock), and only the first one is said.
    if (run.counters.moves == 0) {
      // A lower-case warning already explains why nothing moved, so no second warning is given.
      if (!w.lowerCaseWarned) addRunWarning(run, user, user.Msg(kNoMove));
    } else if (w.movesWithTool == 0) {
      addRunWarning(run, user, user.Msg(kNoTool));
    } else if (w.movesInStock == 0) {
      const StockSetup& s = session.stock.setup;
      // The text gives the stock's box, from its origin to the origin plus its size.
      addRunWarning(run, user,
                    user.Msg(kNoStock, {numberText(s.origin.x), numberText(s.origin.y),
                                        numberText(s.origin.z), numberText(s.origin.x + s.lengthX),
                                        numberText(s.origin.y + s.lengthY),
                                        numberText(s.origin.z + s.heightZ)}));
    }
  }
  // The times are shown even after an early stop.
  showTimesInFileNode(session.tree, run, session.interp.machiningTime, user);
}

}  // namespace tarvelo
