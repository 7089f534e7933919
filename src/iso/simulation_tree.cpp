#include "iso/simulation_tree.hpp"

#include <string>

#include "app/session.hpp"
#include "base/text.hpp"
#include "iso/interpreter_messages.hpp"
#include "motion/geometry.hpp"

namespace tarvelo {

namespace {

std::string msg(int id) {
  return interpreterMessage(id);
}

std::string shown(double value) {
  return numberText(Arrondi(value, 3));
}

std::string timeText(const Session& session) {
  return msg(1544) + Duree_Texte(session.machiningTime);
}

constexpr const char* kTimeNode = "TEMPS_DEPLACEMENT";

void addEvent(Tree& tree, const std::string& group, const EventRecord& e, size_t j) {
  const std::string key = "Pt_Event_" + std::to_string(j);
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
    tree.add(key, key + "_Cpt", msg(1548) + std::to_string(e.repeat), 32);
    tree.add(key, key + "_LigneAppel", e.callingBlock, 31);
  }
}

void addToolChange(Tree& tree, const std::string& group, const ToolChangeEntry& t, size_t i) {
  const std::string key = "Outil_" + std::to_string(i);
  if (!tree.add(group, key, t.text, 2)) return;
  tree.add(key, key + "_Ligne", t.blockText, 12);
}

}  // namespace

int eventImage(int16_t kind) {
  switch (kind) {
    case 1:
      return 21;
    case 2:
      return 19;
    case 3:
      return 14;
    case 4:
      return 20;
    case 5:
      return 35;
    case 6:
      return 17;
    default:
      return 18;
  }
}

bool eventShowsPosition(int16_t kind) {
  return kind != 4 && kind != 6;
}

void BuildSimulationTree(Session& session) {
  Tree& tree = session.tree;
  tree.clear();

  session.CleFichier = "MACHINE";
  tree.add("", "MACHINE", session.CheminSituation.string(), 7);
  tree.setExpanded("MACHINE", true);
  tree.setBold("MACHINE", true);
  const Point3& part = session.mesh.position;
  tree.add("MACHINE", "OriginePièce",
           msg(1530) + shown(part.x) + msg(1531) + shown(part.y) + msg(1532) + shown(part.z) +
               " ED" + shown(session.mesh.angle),
           37);
  tree.setExpanded("OriginePièce", true);
  const Point3& origin = session.machine.ProgramOrigin;
  tree.add("MACHINE", "OrigineProgramme",
           msg(1534) + shown(origin.x) + msg(1531) + shown(origin.y) + msg(1532) + shown(origin.z) +
               " ED" + shown(0),
           38);
  tree.setExpanded("OrigineProgramme", true);
  const Axes6& p = session.machine.position;
  tree.add("MACHINE", "Position0",
           msg(1535) + shown(p.x) + msg(1531) + shown(p.y) + msg(1532) + shown(p.z), 0);

  if (!session.programFileName.empty()) {
    session.CleFichier = "FICHIER_ISO";
    tree.add("", "FICHIER_ISO", session.programFileName, 1);
  }
  if (!session.partFileName.empty()) {
    session.CleFichier = "FICHIER_STL";
    tree.add("", "FICHIER_STL", session.partFileName, 36);
  }
  // The machine's own tool list is not kept: it is always empty.
  session.CleFichier = "LISTE_OUTIL";
  tree.add("", "LISTE_OUTIL", msg(1536) + "0" + msg(1537), 2);

  session.CleFichier = "EVENEMENT";
  tree.add("", "EVENEMENT", msg(1540), 8);
  tree.setExpanded("EVENEMENT", true);
  const std::string tools = "Outil_EVENEMENT";
  tree.add("EVENEMENT", tools, msg(1541), 3);
  for (size_t i = 0; i < session.ToolChangeList.size(); ++i)
    addToolChange(tree, tools, session.ToolChangeList[i], i + 1);
  const std::string events = "Event_EVENEMENT";
  tree.add("EVENEMENT", events, msg(1542), 34);
  for (size_t j = 0; j < session.EventList.size(); ++j)
    addEvent(tree, events, session.EventList[j], j + 1);

  tree.add("EVENEMENT", "TEMPS", msg(1543), 35);
  tree.add("TEMPS", kTimeNode, timeText(session), 35);

  tree.add("EVENEMENT", "ZONE", msg(1545), 15);
  const ProgramExtent& zone = session.programExtent;
  tree.add("ZONE", "PT_Mini", msg(1546), 16);
  tree.add("PT_Mini", "PT_Mini_X", "X " + shown(zone.min.x), 22);
  tree.add("PT_Mini", "PT_Mini_Y", "Y " + shown(zone.min.y), 23);
  tree.add("PT_Mini", "PT_Mini_Z", "Z " + shown(zone.min.z), 24);
  tree.add("ZONE", "PT_Maxi", msg(1547), 16);
  tree.add("PT_Maxi", "PT_Maxi_X", "X " + shown(zone.max.x), 22);
  tree.add("PT_Maxi", "PT_Maxi_Y", "Y " + shown(zone.max.y), 23);
  tree.add("PT_Maxi", "PT_Maxi_Z", "Z " + shown(zone.max.z), 24);
}

void AddLatestEvent(Session& session, int16_t kind) {
  Tree& tree = session.tree;
  const std::string& file = session.CleFichier;
  if (kind == 2) {
    const std::string group = "Outil_" + file;
    if (!tree.contains(group)) tree.add(file, group, msg(1541), 3);
    if (!session.ToolChangeList.empty()) {
      addToolChange(tree, group, session.ToolChangeList.back(), session.ToolChangeList.size());
    }
  } else if (kind != 0) {
    const std::string group = "Event_" + file;
    if (!tree.contains(group)) tree.add(file, group, msg(1542), 34);
    if (!session.EventList.empty()) {
      addEvent(tree, group, session.EventList.back(), session.EventList.size());
    }
  }
  tree.setText(kTimeNode, timeText(session));
}

}  // namespace tarvelo
