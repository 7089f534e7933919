#include "app/simulation_tree.hpp"

#include <string>

#include "app/session.hpp"
#include "base/text.hpp"
#include "motion/geometry.hpp"

namespace tarvelo {

namespace {

std::string shown(double value) {
  return numberText(Arrondi(value, 3));
}

std::string timeText(const Session& session) {
  return session.Msg(1544, {Duree_Texte(session.interp.machiningTime)});
}

constexpr const char* kTimeNode = "TEMPS_DEPLACEMENT";

std::string eventKey(size_t j) {
  return "Pt_Event_" + std::to_string(j);
}
std::string toolChangeKey(size_t i) {
  return "Outil_" + std::to_string(i);
}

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

std::string toolTimeText(const Session& session, const ToolChangeEntry& t) {
  return session.Msg(1544, {Duree_Texte(t.seconds)});
}

void addToolChange(const Session& session, Tree& tree, const std::string& group,
                   const ToolChangeEntry& t, size_t i) {
  const std::string key = toolChangeKey(i);
  if (!tree.add(group, key, t.text, 2)) return;
  tree.add(key, key + "_Ligne", t.blockText, 12);
  tree.add(key, toolTimeKey(i), toolTimeText(session, t), 35);
}

// The newest tool change is the one whose time still grows.
void refreshLatestToolTime(Session& session) {
  const auto& tools = session.interp.ToolChangeList;
  if (tools.empty()) return;
  const std::string key = toolTimeKey(tools.size());
  if (session.tree.contains(key)) session.tree.setText(key, toolTimeText(session, tools.back()));
}

struct MachineTexts {
  std::string partOrigin, programOrigin, position;
};

MachineTexts machineTexts(const Session& session) {
  const Point3& part = session.part.mesh.position;
  const Point3& origin = session.interp.machine.ProgramOrigin;
  const Axes6& p = session.interp.machine.position;
  return {session.Msg(1530) + shown(part.x) + session.Msg(1531) + shown(part.y) +
              session.Msg(1532) + shown(part.z) + " ED" + shown(session.part.mesh.angle),
          session.Msg(1534) + shown(origin.x) + session.Msg(1531) + shown(origin.y) +
              session.Msg(1532) + shown(origin.z) + " ED" + shown(0),
          session.Msg(1535) + shown(p.x) + session.Msg(1531) + shown(p.y) + session.Msg(1532) +
              shown(p.z)};
}

constexpr const char* kToolsGroup = "Outil_EVENEMENT";
constexpr const char* kEventsGroup = "Event_EVENEMENT";

// Number of entries 1..count the tree shows, found from the end: lists only grow between two
// builds, so this costs what was added since.
template <class KeyOf>
size_t shownEntries(const Tree& tree, size_t count, KeyOf keyOf) {
  size_t n = count;
  while (n > 0 && !tree.contains(keyOf(n)))
    --n;
  return n;
}

// Hangs the tool changes and events that the simulation tree does not show yet.
void addNewEntries(Session& session) {
  Tree& tree = session.tree;
  const auto& tools = session.interp.ToolChangeList;
  for (size_t i = shownEntries(tree, tools.size(), toolChangeKey); i < tools.size(); ++i)
    addToolChange(session, tree, kToolsGroup, tools[i], i + 1);
  const auto& events = session.interp.EventList;
  for (size_t j = shownEntries(tree, events.size(), eventKey); j < events.size(); ++j)
    addEvent(tree, session.setup.texts, kEventsGroup, events[j], j + 1);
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

bool eventShowsPosition(EventKind kind) {
  return kind != EventKind::Assignment && kind != EventKind::Jump;
}

void BuildSimulationTree(Session& session) {
  Tree& tree = session.tree;
  tree.clear();

  session.run.CleFichier = "MACHINE";
  tree.add("", "MACHINE", session.setup.CheminSituation.string(), 7);
  tree.setExpanded("MACHINE", true);
  tree.setBold("MACHINE", true);
  const MachineTexts texts = machineTexts(session);
  tree.add("MACHINE", "OriginePièce", texts.partOrigin, 37);
  tree.setExpanded("OriginePièce", true);
  tree.add("MACHINE", "OrigineProgramme", texts.programOrigin, 38);
  tree.setExpanded("OrigineProgramme", true);
  tree.add("MACHINE", "Position0", texts.position, 0);

  // The machine's own tool list is not kept: it is always empty.
  session.run.CleFichier = "LISTE_OUTIL";
  tree.add("", "LISTE_OUTIL", session.Msg(1536, {"0"}) + session.Msg(1537), 2);

  session.run.CleFichier = "EVENEMENT";
  tree.add("", "EVENEMENT", session.Msg(1540), 8);
  tree.setExpanded("EVENEMENT", true);
  tree.add("EVENEMENT", kToolsGroup, session.Msg(1541), 3);
  tree.add("EVENEMENT", kEventsGroup, session.Msg(1542), 34);
  addNewEntries(session);

  tree.add("EVENEMENT", "TEMPS", session.Msg(1543), 35);
  tree.add("TEMPS", kTimeNode, timeText(session), 35);

  tree.add("EVENEMENT", "ZONE", session.Msg(1545), 15);
  const ProgramExtent& zone = session.interp.programExtent;
  tree.add("ZONE", "PT_Mini", session.Msg(1546), 16);
  tree.add("PT_Mini", "PT_Mini_X", "X " + shown(zone.min.x), 22);
  tree.add("PT_Mini", "PT_Mini_Y", "Y " + shown(zone.min.y), 23);
  tree.add("PT_Mini", "PT_Mini_Z", "Z " + shown(zone.min.z), 24);
  tree.add("ZONE", "PT_Maxi", session.Msg(1547), 16);
  tree.add("PT_Maxi", "PT_Maxi_X", "X " + shown(zone.max.x), 22);
  tree.add("PT_Maxi", "PT_Maxi_Y", "Y " + shown(zone.max.y), 23);
  tree.add("PT_Maxi", "PT_Maxi_Z", "Z " + shown(zone.max.z), 24);
}

void RefreshSimulationTree(Session& session) {
  Tree& tree = session.tree;
  // Anything but grown lists (a tree of another layout, lists cleared or replaced) is rebuilt.
  const bool grown = session.run.CleFichier == "EVENEMENT" && tree.contains(kToolsGroup) &&
                     tree.contains(kEventsGroup) &&
                     !tree.contains(toolChangeKey(session.interp.ToolChangeList.size() + 1)) &&
                     !tree.contains(eventKey(session.interp.EventList.size() + 1));
  if (!grown) {
    BuildSimulationTree(session);
    return;
  }
  const MachineTexts texts = machineTexts(session);
  tree.setText("OriginePièce", texts.partOrigin);
  tree.setText("OrigineProgramme", texts.programOrigin);
  tree.setText("Position0", texts.position);
  refreshLatestToolTime(session);
  addNewEntries(session);
  tree.setText(kTimeNode, timeText(session));
}

void AddLatestEvent(Session& session, EventKind kind) {
  Tree& tree = session.tree;
  const std::string& file = session.run.CleFichier;
  if (kind == EventKind::ToolChange) {
    const std::string group = "Outil_" + file;
    if (!tree.contains(group)) tree.add(file, group, session.Msg(1541), 3);
    if (!session.interp.ToolChangeList.empty()) {
      addToolChange(session, tree, group, session.interp.ToolChangeList.back(),
                    session.interp.ToolChangeList.size());
    }
  } else if (kind != EventKind::None) {
    const std::string group = "Event_" + file;
    if (!tree.contains(group)) tree.add(file, group, session.Msg(1542), 34);
    if (!session.interp.EventList.empty()) {
      addEvent(tree, session.setup.texts, group, session.interp.EventList.back(),
               session.interp.EventList.size());
    }
  }
  refreshLatestToolTime(session);
  tree.setText(kTimeNode, timeText(session));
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
