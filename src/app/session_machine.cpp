#include "app/session_machine.hpp"

#include <string>
#include <vector>

#include "app/run_checks.hpp"
#include "app/run_loop.hpp"
#include "app/session.hpp"
#include "app/simulation_tree.hpp"
#include "app/situation.hpp"
#include "app/stock_commands.hpp"
#include "app/tool_library.hpp"
#include "base/text.hpp"
#include "config/ini_file.hpp"
#include "iso/sub_programs.hpp"
#include "motion/linear_move.hpp"
#include "motion/tool_change.hpp"

namespace tarvelo {

namespace {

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
void showCollision(Session& session, const RunEvent& event) {
  const std::string& file = session.run.CleFichier;
  std::string key = "L-" + file;
  if (event.section != 0) key += "PO" + std::to_string(event.section);
  key += '-';
  key += std::to_string(event.linePosition);
  showEventNode(session.tree, "Event_" + file, key, event.text,
                event.section == 0 ? kToolCollisionImage : kHolderCollisionImage);
  if (event.section != 0) {
    session.Afficher_Statut(session.Msg(20664, {numberText(event.depth)}), 0);
  }
}

// A library named by a program is a plain file name in the application folder: a name that
// could reach another folder is refused.
bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos;
}

void createLibraryFile(Session& session, const std::filesystem::path& path, int32_t count) {
  const ViewValues& v = session.display.view;
  const std::pair<const char*, std::string> vue[] = {
      {"Xm_base", singleNumberText(v.xm)},
      {"Ym_base", singleNumberText(v.ym)},
      {"Zm_base", singleNumberText(v.zm)},
      {"Zoom_base", singleNumberText(v.zoom)},
      {"PosX_base", singleNumberText(v.posX)},
      {"PosY_base", singleNumberText(v.posY)},
      {"GrilleX", "10"},
      {"GrilleY", "10"},
      {"PasGrille", "10"},
  };
  bool ok = WriteIniString("LIB_OUTIL", "Nom", path.string(), path) &&
            WriteIniString("LIB_OUTIL", "Nb_Outil", std::to_string(count), path);
  for (const auto& [key, value] : vue)
    ok = ok && WriteIniString("VUE", key, value, path);
  if (!ok) session.Afficher_Statut(session.Msg(20665, {path.string()}), 0);
}

void useToolLibrary(Session& session, const ToolLibDirective& lib) {
  if (!isPlainFileName(lib.name)) {
    session.Afficher_Statut(session.Msg(20666, {lib.name}), 0);
    return;
  }
  session.setup.CheminSituation = session.setup.applicationFolder / (lib.name + ".dat");
  if (!FileExists(session.setup.CheminSituation)) {
    createLibraryFile(session, session.setup.CheminSituation, lib.slots);
  }
  loadToolLibrary(session, session.setup.CheminSituation);
}

void writeToolDefinition(Session& session, const ToolDefDirective& def) {
  const std::filesystem::path& path = session.setup.CheminSituation;
  for (const auto& [key, value] : def.keys) {
    if (!WriteIniString(def.section, key, value, path)) {
      session.Afficher_Statut(session.Msg(20667, {def.section, path.string()}), 0);
      return;
    }
  }
}

// The interpreters' view of the session for one call.
struct SessionIso {
  explicit SessionIso(Session& session)
      : machine(session), iso{session.interp, machine, session.ui, session.setup.texts} {}
  SessionMachine machine;
  IsoContext iso;
};

}  // namespace

bool SessionMachine::straightMove(const StraightMove& move) {
  Session& session = session_;
  RunState& run = session.run;
  const Point3& to = move.to;
  if (move.path == PathMark::IfShown) {
    run.PointCourant = move.from;
    Noter_Point(session, to.x, to.y, to.z);
  } else {
    run.PointPrecedent = move.from;
    run.PointCourant = to;
  }
  if (!move.cut) return false;
  if (move.path == PathMark::IfShown) {
    notePathMove(session, move.from, move.to, move.rapid, fullFeed(session), move.lineNumber,
                 move.linePosition);
  }
  const int64_t holderCollisions = run.collisions.holder;
  noteMoveChecks(session, run.PointPrecedent, run.PointCourant, move.rapid, fullFeed(session));
  Execute_Deplacement_Lineaire(session, run.PointPrecedent, run.PointCourant, move.linePosition,
                               move.lineNumber, move.rapid);
  // Arc chords are black in every direction.
  if (move.path == PathMark::Always) session.display.PathPoints.push_back({to.x, to.y, to.z});
  return run.collisions.holder > holderCollisions;
}

int32_t SessionMachine::mountedTool() const {
  return session_.magazine.currentTool;
}

void SessionMachine::pathArc(const ProgramMove& arc) {
  if (!session_.run.pathListener) return;
  ProgramMove m = arc;
  m.feed = fullFeed(session_);
  m.tool = session_.magazine.currentTool;
  session_.run.pathListener(m);
}

bool SessionMachine::changeTool(int32_t T) {
  const int32_t before = session_.magazine.currentTool;
  const bool changed = Changer_Outil(session_, T);
  noteToolChangeTime(session_, session_.interp.ToolChangeList, before);
  return changed;
}

std::string SessionMachine::toolName(int32_t T) const {
  const Magazine& magazine = session_.magazine;
  return magazine.hasSlot(T)
             ? toolShortName(magazine.tools[static_cast<size_t>(T)], session_.setup.texts)
             : std::string();
}

Point3 SessionMachine::runSubProgram(const std::filesystem::path& path, const Point3& from) {
  session_.run.PointCourant = from;
  runProgramFileLines(session_, path);
  return session_.run.PointCourant;
}

std::filesystem::path SessionMachine::programFile() const {
  return session_.run.FichierIso;
}

PartPlacement SessionMachine::partPlacement() const {
  return {session_.part.mesh.position, session_.part.mesh.angle};
}

void SessionMachine::showProgramOrigin(const Point3& origin) {
  tarvelo::showProgramOrigin(session_, origin);
}

void SessionMachine::eventsChanged() {
  RefreshSimulationTree(session_);
}

bool SessionMachine::stopRequested() const {
  return session_.run.StopDemande;
}

void SessionMachine::requestStop() {
  session_.run.StopDemande = true;
}

void SessionMachine::clearStop() {
  session_.run.StopDemande = false;
}

namespace {

// The drawn path follows a dog-leg rapid: its corners go in before the end point that the
// move's line has just recorded (nothing when the path is not recorded).
void drawDogLeg(DisplayState& display, const Point3& end, const std::vector<Point3>& legs) {
  auto& path = display.PathPoints;
  if (!display.VoirParcours || legs.size() < 2 || path.size() < 2) return;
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

  const DisplayState& display = session.display;
  CuttingContext context{
      session.stock.grid, session.stock.envelope,     session.magazine, session.stock.setup.origin,
      display.ModeCalcul, display.TestCollAvecHolder, run.collisions,   run.StopDemande,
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
    drawDogLeg(session.display, end, legs);
  } else {
    failure =
        cutStraightMove(context, start, end, linePosition, lineNumber, rapid, run.currentBlock);
  }
  for (size_t i = before; i < run.collisions.events.size(); ++i)
    showCollision(session, run.collisions.events[i]);
  if (!failure.empty()) {
    session.ui.messageBox(failure, session.Msg(20000), MessageButtons::Ok, MessageIcon::None);
  }

  if (display.VisuPendantSimu) {
    // A run shows the coarse stock; a stepped line, the fine one.
    session.ui.rebuildStockDisplay(run.SimulationEnCours);
    session.ui.repaint();
  }
  // A stop request can arrive between moves.
  session.ui.processEvents();
}

void notePathMove(Session& session, const Point3& from, const Point3& to, bool rapid, double feed,
                  int32_t lineNumber, int32_t linePosition) {
  if (!session.run.pathListener) return;
  ProgramMove m;
  m.kind = rapid ? MoveKind::Rapid : MoveKind::Feed;
  m.from = from;
  m.to = to;
  m.feed = rapid ? 0 : feed;
  m.tool = session.magazine.currentTool;
  m.lineNumber = lineNumber;
  m.linePosition = linePosition;
  session.run.pathListener(m);
}

void Noter_Point(Session& session, double x, double y, double z) {
  session.run.PointPrecedent = session.run.PointCourant;
  if (session.display.VoirParcours) session.display.PathPoints.push_back({x, y, z, 0, 0, 0});
  session.run.PointCourant = {x, y, z};
}

void showProgramOrigin(Session& session, const Point3& origin) {
  auto& boxes = session.display.AxeOrigine;
  boxes[0] = numberText(origin.x);
  boxes[1] = numberText(origin.y);
  boxes[2] = numberText(origin.z);
  session.ui.showProgramOrigin(origin);
}

void programOriginTyped(Session& session, int box, std::string_view text) {
  auto& boxes = session.display.AxeOrigine;
  if (box < 0 || box >= static_cast<int>(boxes.size())) return;
  boxes[box] = text;
  Point3& origin = session.interp.machine.ProgramOrigin;
  double* const values[] = {&origin.x, &origin.y, &origin.z};
  if (box < 3) *values[box] = readNumber(text);
  session.ui.repaint();
}

bool Changer_Outil(Session& session, int32_t T) {
  return Changer_Outil(session.magazine, session.ui, session.setup.texts, T);
}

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
  session.display.PathPoints.assign(1, PathPoint{});
  SessionIso context(session);
  if (!Analyser_Fichier(context.iso, path, keepLists)) return false;
  BuildSimulationTree(session);
  return true;
}

uint32_t Bloc_Simple(Session& session, std::string_view block) {
  SetupDirectives d;
  const uint32_t colour = Bloc_Simple(session.interp.etatSimple, block, &d);
  StockSetup& stock = session.stock.setup;
  if (d.stockOrigin) {
    stock.origin = *d.stockOrigin;
    session.ui.showStockOrigin(stock.origin);
  }
  if (d.stockSize) {
    stock.lengthX = d.stockSize->x;
    stock.lengthY = d.stockSize->y;
    stock.heightZ = d.stockSize->z;
    ReinitStock(session);
  }
  if (d.increment) {
    stock.increment = *d.increment;
    session.stock.IncrementCourant = *d.increment;
    ReinitStock(session);
  }
  if (d.toolLib) useToolLibrary(session, *d.toolLib);
  if (d.toolDef) writeToolDefinition(session, *d.toolDef);
  if (d.initLib) loadToolLibrary(session, session.setup.CheminSituation);
  return colour;
}

void RAZ_Interpreteur(Session& session) {
  session.interp.etatSimple.motionCode = kNoMotion;
  session.interp.machine.positionKnown = false;
  session.display.PathPoints.assign(2, PathPoint{});
  session.display.PathPoints[1].r = 1;
  session.ui.repaint();
}

}  // namespace tarvelo
