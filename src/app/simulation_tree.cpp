/*
 * Builds and keeps up to date the simulation tree: machine origins and position, tool changes,
 * events, machining time and the program extent. BuildSimulationTree clears the tree and lays
 * everything out. RefreshSimulationTree updates the texts and appends only the entries not shown
 * yet, as long as the lists have only grown. AddLatestEvent hangs the newest entry under the
 * current file's groups. Entries are keyed by their 1-based index ("Outil_3", "Pt_Event_3"), and
 * these keys are how the code tells what is already shown. RunState::CleFichier names the parent
 * of the groups and records which layout the tree holds.
 */
#include "app/simulation_tree.hpp"

#include <string>

#include "app/session.hpp"
#include "base/text.hpp"
#include "motion/geometry.hpp"

namespace tarvelo {

namespace {

// Values are rounded to three places by Arrondi before they are written.
std::string shown(double value) {
  return numberText(Arrondi(value, 3));
}

std::string timeText(const InterpreterState& interp, const TextTable& texts) {
  return texts.Msg(1544, {Duree_Texte(interp.machiningTime)});
}

constexpr const char* kTimeNode = "TEMPS_DEPLACEMENT";

std::string eventKey(size_t j) {
  return "Pt_Event_" + std::to_string(j);
}
std::string toolChangeKey(size_t i) {
  return "Outil_" + std::to_string(i);
}

// When the tree refuses the event node, its children are skipped. The position line appears only
// for kinds that eventShowsPosition allows; an event inside a sub-program also shows its repeat
// count and calling line.
void addEvent(Tree& tree, const TextTable& texts, const std::string& group, const EventRecord& e,
              size_t j) {
  const std::string key = eventKey(j);
  if (!tree.add(group, key, e.message, eventImage(e.kind))) return;
  if (eventShowsPosition(e.kind)) {
    const Axes6& p = e.position;
    tree.add(key, key + "_LPoint",
             "X" + shown(p.x) + " Y" + shown(p.y) + " Z" + shown(p.z) + " A" + shown(p.a) + " B" +
                 shown(p.b) + " C" + shown(p.c),
             16);
  }
  tree.add(key, key + "_Ligne", e.blockText, 33);
  if (e.inSubProgram) {
    tree.add(key, key + "_Cpt", texts.Msg(1548, {std::to_string(e.repeat)}), 32);
    tree.add(key, key + "_LigneAppel", e.callingBlock, 31);
  }
}

// The time node of a tool change: its key does not start with "Outil", which names tools.
std::string toolTimeKey(size_t i) {
  return "Temps_" + toolChangeKey(i);
}

// Uses the same message, 1544, as the total time.
std::string toolTimeText(const TextTable& texts, const ToolChangeEntry& t) {
  return texts.Msg(1544, {Duree_Texte(t.seconds)});
}

// A tool change gets its program line and a time child keyed "Temps_Outil_i"; a refused node gets
// neither.
void addToolChange(const TextTable& texts, Tree& tree, const std::string& group,
                   const ToolChangeEntry& t, size_t i) {
  const std::string key = toolChangeKey(i);
  if (!tree.add(group, key, t.text, 2)) return;
  tree.add(key, key + "_Ligne", t.blockText, 12);
  tree.add(key, toolTimeKey(i), toolTimeText(texts, t), 35);
}

// The newest tool change is the one whose time still grows.
void refreshLatestToolTime(Tree& tree, const InterpreterState& interp, const TextTable& texts) {
  const auto& tools = interp.ToolChangeList;
  if (tools.empty()) return;
  // Keys are 1-based, so with 4 changes the newest is "Temps_Outil_4"; if it is not shown yet,
  // nothing changes here.
  const std::string key = toolTimeKey(tools.size());
  if (tree.contains(key)) tree.setText(key, toolTimeText(texts, tools.back()));
}

struct MachineTexts {
  std::string partOrigin, programOrigin, position;
};

// The three machine texts; the program origin's ED is always written as 0.
MachineTexts machineTexts(const PartModel& partModel, const InterpreterState& interp,
                          const TextTable& texts) {
  const Point3& part = partModel.mesh.position;
  const Point3& origin = interp.machine.ProgramOrigin;
  const Axes6& p = interp.machine.position;
  return {
      texts.Msg(1530) + shown(part.x) + texts.Msg(1531) + shown(part.y) + texts.Msg(1532) +
          shown(part.z) + " ED" + shown(partModel.mesh.angle),
      texts.Msg(1534) + shown(origin.x) + texts.Msg(1531) + shown(origin.y) + texts.Msg(1532) +
          shown(origin.z) + " ED" + shown(0),
      texts.Msg(1535) + shown(p.x) + texts.Msg(1531) + shown(p.y) + texts.Msg(1532) + shown(p.z)};
}

constexpr const char* kToolsGroup = "Outil_EVENEMENT";
constexpr const char* kEventsGroup = "Event_EVENEMENT";

// Number of entries 1..count the tree shows, found from the end: lists only grow between two
// builds, so this costs what was added since.
template <class KeyOf>
size_t shownEntries(const Tree& tree, size_t count, KeyOf keyOf) {
  // With count 5 and Outil_1 to Outil_3 shown, keys 5 and 4 are missed and 3 is returned. This
  // takes the shown entries to be a leading run of keys.
  size_t n = count;
  while (n > 0 && !tree.contains(keyOf(n)))
    --n;
  return n;
}

// Hangs the tool changes and events that the simulation tree does not show yet.
void addNewEntries(Tree& tree, const InterpreterState& interp, const TextTable& texts) {
  // Starting at the 0-based index equal to the shown count, each missing entry is added under key
  // i + 1.
  const auto& tools = interp.ToolChangeList;
  for (size_t i = shownEntries(tree, tools.size(), toolChangeKey); i < tools.size(); ++i)
    addToolChange(texts, tree, kToolsGroup, tools[i], i + 1);
  const auto& events = interp.EventList;
  for (size_t j = shownEntries(tree, events.size(), eventKey); j < events.size(); ++j)
    addEvent(tree, texts, kEventsGroup, events[j], j + 1);
}

}  // namespace

int eventImage(EventKind kind) {
  switch (kind) {
    case EventKind::HolderCollision:
      return 19;
    case EventKind::Assignment:
      return 20;
    case EventKind::ProgramStop:
      return 35;
    case EventKind::Jump:
      return 17;
    default:
      return 18;
  }
}

// Assignments and jumps get no position line.
bool eventShowsPosition(EventKind kind) {
  return kind != EventKind::Assignment && kind != EventKind::Jump;
}

void BuildSimulationTree(Tree& tree, RunState& run, const SetupState& setup, const PartModel& part,
                         const InterpreterState& interp) {
  // CleFichier is set before each top node and ends at "EVENEMENT", which is what
  // RefreshSimulationTree looks for to recognise this layout.
  tree.clear();

  run.CleFichier = "MACHINE";
  tree.add("", "MACHINE", setup.CheminSituation.string(), 7);
  tree.setExpanded("MACHINE", true);
  tree.setBold("MACHINE", true);
  const MachineTexts machine = machineTexts(part, interp, setup.texts);
  tree.add("MACHINE", "OriginePièce", machine.partOrigin, 37);
  tree.setExpanded("OriginePièce", true);
  tree.add("MACHINE", "OrigineProgramme", machine.programOrigin, 38);
  tree.setExpanded("OrigineProgramme", true);
  tree.add("MACHINE", "Position0", machine.position, 0);

  // The machine's own tool list is not kept: it is always empty.
  run.CleFichier = "LISTE_OUTIL";
  // The tool count is always shown as "0".
  tree.add("", "LISTE_OUTIL", setup.texts.Msg(1536, {"0"}) + setup.texts.Msg(1537), 2);

  run.CleFichier = "EVENEMENT";
  tree.add("", "EVENEMENT", setup.texts.Msg(1540), 8);
  tree.setExpanded("EVENEMENT", true);
  tree.add("EVENEMENT", kToolsGroup, setup.texts.Msg(1541), 3);
  tree.add("EVENEMENT", kEventsGroup, setup.texts.Msg(1542), 34);
  // Both groups are empty at this point, so every tool change and every event is added.
  addNewEntries(tree, interp, setup.texts);

  tree.add("EVENEMENT", "TEMPS", setup.texts.Msg(1543), 35);
  tree.add("TEMPS", kTimeNode, timeText(interp, setup.texts), 35);

  tree.add("EVENEMENT", "ZONE", setup.texts.Msg(1545), 15);
  const ProgramExtent& zone = interp.programExtent;
  tree.add("ZONE", "PT_Mini", setup.texts.Msg(1546), 16);
  tree.add("PT_Mini", "PT_Mini_X", "X " + shown(zone.min.x), 22);
  tree.add("PT_Mini", "PT_Mini_Y", "Y " + shown(zone.min.y), 23);
  tree.add("PT_Mini", "PT_Mini_Z", "Z " + shown(zone.min.z), 24);
  tree.add("ZONE", "PT_Maxi", setup.texts.Msg(1547), 16);
  tree.add("PT_Maxi", "PT_Maxi_X", "X " + shown(zone.max.x), 22);
  tree.add("PT_Maxi", "PT_Maxi_Y", "Y " + shown(zone.max.y), 23);
  tree.add("PT_Maxi", "PT_Maxi_Z", "Z " + shown(zone.max.z), 24);
}

// Skips rebuilding only when CleFichier is "EVENEMENT", both groups exist, and no key one past a
// list's end is shown. If Outil_1 to Outil_5 are shown and the list now holds 3, then Outil_4
// exists and the tree is rebuilt.
void RefreshSimulationTree(Tree& tree, RunState& run, const SetupState& setup,
                           const PartModel& part, const InterpreterState& interp) {
  // Anything but grown lists (a tree of another layout, lists cleared or replaced) is rebuilt.
  const bool grown = run.CleFichier == "EVENEMENT" && tree.contains(kToolsGroup) &&
                     tree.contains(kEventsGroup) &&
                     !tree.contains(toolChangeKey(interp.ToolChangeList.size() + 1)) &&
                     !tree.contains(eventKey(interp.EventList.size() + 1));
  if (!grown) {
    BuildSimulationTree(tree, run, setup, part, interp);
    return;
  }
  // The origin and position texts are replaced in place rather than rebuilt.
  const MachineTexts machine = machineTexts(part, interp, setup.texts);
  tree.setText("OriginePièce", machine.partOrigin);
  tree.setText("OrigineProgramme", machine.programOrigin);
  tree.setText("Position0", machine.position);
  // This updates the newest change only if it is already shown; a change not shown yet is added
  // just below with its current time.
  refreshLatestToolTime(tree, interp, setup.texts);
  addNewEntries(tree, interp, setup.texts);
  tree.setText(kTimeNode, timeText(interp, setup.texts));
}

// The groups are named after CleFichier ("Outil_" or "Event_" plus the key) and made on demand
// under the file node. The newest entry is keyed by the list's size; kind None only refreshes the
// times.
void AddLatestEvent(Tree& tree, const RunState& run, const InterpreterState& interp,
                    const TextTable& texts, EventKind kind) {
  const std::string& file = run.CleFichier;
  if (kind == EventKind::ToolChange) {
    const std::string group = "Outil_" + file;
    if (!tree.contains(group)) tree.add(file, group, texts.Msg(1541), 3);
    if (!interp.ToolChangeList.empty()) {
      addToolChange(texts, tree, group, interp.ToolChangeList.back(), interp.ToolChangeList.size());
    }
  } else if (kind != EventKind::None) {
    const std::string group = "Event_" + file;
    if (!tree.contains(group)) tree.add(file, group, texts.Msg(1542), 34);
    if (!interp.EventList.empty()) {
      addEvent(tree, texts, group, interp.EventList.back(), interp.EventList.size());
    }
  }
  refreshLatestToolTime(tree, interp, texts);
  tree.setText(kTimeNode, timeText(interp, texts));
}

// Its groups use the same names that AddLatestEvent looks for under this key.
void addProgramFileNode(Tree& tree, const RunState& run, const TextTable& texts) {
  const std::string& key = run.CleFichier;
  // Without the set-up tree (a headless run) the file node stands at the top.
  tree.add(tree.contains("FICHIER") ? "FICHIER" : "", key, run.FichierIso, 2);
  tree.add(key, "Outil_" + key, texts.Msg(20613), 3);
  tree.add(key, "Event_" + key, texts.Msg(20614), 7);
}

// The key comes from the tree's current size: a tree of 12 nodes gives "Fichier_12".
void noteOpenedProgram(RunState& run, const Tree& tree, const std::filesystem::path& path) {
  run.FichierIso = path.string();
  run.CleFichier = "Fichier_" + std::to_string(tree.size());
}

}  // namespace tarvelo
