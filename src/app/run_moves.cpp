#include "app/run_moves.hpp"

#include <string>
#include <vector>

#include "app/run_checks.hpp"
#include "app/session.hpp"
#include "app/tool_library.hpp"
#include "base/text.hpp"
#include "motion/linear_move.hpp"
#include "motion/tool_change.hpp"

namespace tarvelo {

namespace {

constexpr int32_t kToolRefused = 20603;
constexpr int kToolCollisionImage = 5;
constexpr int kHolderCollisionImage = 6;

// A key met again (the same line run twice, the chords of one arc) keeps its place and takes
// the new text. Without the event group (a run from the editor before any run from the file)
// the node is not shown; the session's event list still has it.
void showEventNode(Tree& tree, const std::string& parent, const std::string& key,
                   const std::string& text, int image) {
  if (tree.contains(key)) {
    tree.setText(key, text);
    tree.setImage(key, image);
    return;
  }
  tree.add(parent, key, text, image);
}

// Hangs a collision under the file's events. Section 0 is the tool, 1.. the holder sections.
void showCollision(Tree& tree, const std::string& file, UserChannel user, const RunEvent& event) {
  std::string key = "L-" + file;
  if (event.section != 0) key += "PO" + std::to_string(event.section);
  key += '-';
  key += std::to_string(event.linePosition);
  showEventNode(tree, "Event_" + file, key, event.text,
                event.section == 0 ? kToolCollisionImage : kHolderCollisionImage);
  if (event.section != 0) {
    user.Afficher_Statut(user.Msg(20664, {numberText(event.depth)}), 0);
  }
}

// The drawn path follows a dog-leg rapid: its corners go in before the end point that the
// move's line has just recorded (nothing when the path is not recorded).
void drawDogLeg(const RunOptions& options, DisplayState& display, const Point3& end,
                const std::vector<Point3>& legs) {
  auto& path = display.PathPoints;
  if (!options.VoirParcours || legs.size() < 2 || path.size() < 2) return;
  const PathPoint last = path.back();
  if (!(Point3{last.x, last.y, last.z} == end)) return;
  path.pop_back();
  for (const Point3& p : legs)
    path.push_back({p.x, p.y, p.z, last.r, last.g, last.b});
}

}  // namespace

void Execute_Deplacement_Lineaire(Session& session, const Point3& start, const Point3& end,
                                  int32_t linePosition, int32_t lineNumber, bool rapid) {
  RunState& run = session.run;
  ++run.counters.moves;
  if (run.moveTrace) run.moveTrace->push_back({start, end, linePosition, lineNumber, rapid});

  CuttingContext context{session.stock.grid,     session.stock.envelope,
                         session.magazine,       session.stock.setup.origin,
                         run.options.ModeCalcul, run.options.TestCollAvecHolder,
                         run.collisions,         run.StopDemande,
                         session.setup.texts};
  const size_t before = run.collisions.events.size();
  std::string failure;
  if (rapid && session.setup.user.dogLegRapids) {
    // Each leg is tested and cuts as a move of its own; the first failure is the one shown.
    const std::vector<Point3> legs = dogLegPoints(start, end);
    Point3 from = start;
    for (const Point3& to : legs) {
      std::string f =
          cutStraightMove(context, from, to, linePosition, lineNumber, rapid, run.currentBlock);
      if (failure.empty()) failure = std::move(f);
      from = to;
    }
    drawDogLeg(run.options, session.display, end, legs);
  } else {
    failure =
        cutStraightMove(context, start, end, linePosition, lineNumber, rapid, run.currentBlock);
  }
  for (size_t i = before; i < run.collisions.events.size(); ++i)
    showCollision(session.tree, run.CleFichier, session.channel(), run.collisions.events[i]);
  if (!failure.empty()) {
    session.ui.messageBox(failure, session.Msg(20000), MessageButtons::Ok, MessageIcon::None);
  }

  if (run.options.VisuPendantSimu) {
    // A run shows the coarse stock; a stepped line, the fine one.
    session.ui.rebuildStockDisplay(run.SimulationEnCours);
    session.ui.repaint();
  }
  // A stop request can arrive between moves.
  session.ui.processEvents();
}

void notePathMove(const RunState& run, const Magazine& magazine, const Point3& from,
                  const Point3& to, bool rapid, double feed, int32_t lineNumber,
                  int32_t linePosition) {
  if (!run.pathListener) return;
  ProgramMove m;
  m.kind = rapid ? MoveKind::Rapid : MoveKind::Feed;
  m.from = from;
  m.to = to;
  m.feed = rapid ? 0 : feed;
  m.tool = magazine.currentTool;
  m.lineNumber = lineNumber;
  m.linePosition = linePosition;
  run.pathListener(m);
}

void Noter_Point(RunState& run, DisplayState& display, double x, double y, double z) {
  run.PointPrecedent = run.PointCourant;
  if (run.options.VoirParcours) display.PathPoints.push_back({x, y, z, 0, 0, 0});
  run.PointCourant = {x, y, z};
}

void showProgramOrigin(DisplayState& display, UiPort& ui, const Point3& origin) {
  auto& boxes = display.AxeOrigine;
  boxes[0] = numberText(origin.x);
  boxes[1] = numberText(origin.y);
  boxes[2] = numberText(origin.z);
  ui.showProgramOrigin(origin);
}

void programOriginTyped(DisplayState& display, InterpreterState& interp, UiPort& ui, int box,
                        std::string_view text) {
  auto& boxes = display.AxeOrigine;
  if (box < 0 || box >= static_cast<int>(boxes.size())) return;
  boxes[box] = text;
  Point3& origin = interp.machine.ProgramOrigin;
  double* const values[] = {&origin.x, &origin.y, &origin.z};
  if (box < 3) *values[box] = readNumber(text);
  ui.repaint();
}

bool runToolChange(Session& session, int32_t T, std::string_view block, int32_t lineNumber,
                   bool inTree) {
  const int32_t before = session.magazine.currentTool;
  if (!Changer_Outil(session.magazine, session.ui, session.setup.texts, T)) {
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
  noteToolChangeTime(session.run, session.interp, session.magazine, session.setup.config.cycleRates,
                     list, before);
  if (inTree) {
    session.tree.add("Outil_" + session.run.CleFichier,
                     "Outil_" + session.run.CleFichier + std::to_string(list.size()), text, 3);
    if (session.run.options.TestCollAvecHolder) session.magazine.buildHolderSections();
  }
  return true;
}

void RAZ_Interpreteur(InterpreterState& interp, DisplayState& display, UiPort& ui) {
  interp.etatSimple.motionCode = kNoMotion;
  interp.machine.positionKnown = false;
  display.PathPoints.assign(2, PathPoint{});
  display.PathPoints[1].r = 1;
  ui.repaint();
}

}  // namespace tarvelo
