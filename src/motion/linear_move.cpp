#include "motion/linear_move.hpp"

#include <string>

#include "app/session.hpp"
#include "base/text.hpp"
#include "stock/exact_removal.hpp"
#include "stock/mesh_removal.hpp"

namespace tarvelo {

namespace {

constexpr int kToolCollisionImage = 5;
constexpr int kHolderCollisionImage = 6;

ToolShape shapeOf(const ToolRecord& tool, double cornerRadius) {
  return {tool.Type, tool.Diametre, cornerRadius, tool.DiametreBou, tool.LgCone};
}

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

// Hangs a collision under the file's events and keeps it for the report of the run. Section
// 0 is the tool, 1.. the holder sections.
void reportCollision(Session& session, int16_t section, std::string text, double depth,
                     const Point3& end, int32_t linePosition, int32_t lineNumber) {
  const std::string& file = session.CleFichier;
  std::string key = "L-" + file;
  if (section != 0) key += "PO" + std::to_string(section);
  key += '-';
  key += std::to_string(linePosition);
  showEventNode(session.tree, "Event_" + file, key, text,
                section == 0 ? kToolCollisionImage : kHolderCollisionImage);
  const RunEventKind kind =
      section == 0 ? RunEventKind::RapidThroughMaterial : RunEventKind::HolderCollision;
  session.runEvents.push_back(
      {kind, lineNumber, linePosition, section, std::move(text), end, depth, session.currentBlock});
}

void exactMove(Session& session, Point3 S, Point3 E, const Point3& end, int32_t linePosition,
               int32_t lineNumber, bool rapid, size_t slot, const ToolRecord& tool) {
  StockGrid& grid = session.stockGrid;
  // The contact-angle solver may give up on many nodes of one move: one box says it.
  std::string failure;
  const RemovalMessageSink onMessage = [&failure](const std::string& text) {
    if (failure.empty()) failure = text;
  };

  const double length = ExactRemove(grid, S, E, shapeOf(tool, tool.RayonCoin), rapid, onMessage);
  if (length > 0) {
    ++session.collisions.tool;
    reportCollision(session, 0, "Ligne :" + std::to_string(lineNumber), length, end, linePosition,
                    lineNumber);
  }

  // The sections of the last holder built belong to no tool once the spindle is empty.
  if (session.TestCollAvecHolder && session.currentTool != 0) {
    const double decZ = slot < session.holders.size() ? session.holders[slot].Dec_Z : 0;
    S.z += decZ;
    E.z += decZ;
    for (size_t i = 0; i < session.holderSections.size(); ++i) {
      const HolderSection& section = session.holderSections[i];
      const Point3 lift{0, 0, section.zOffset};
      const double met =
          ExactRemove(grid, S + lift, E + lift, shapeOf(section.tool, 0), true, onMessage);
      if (!(met > 0)) continue;
      ++session.collisions.holder;
      reportCollision(session, static_cast<int16_t>(i + 1),
                      "PO Ligne :" + std::to_string(lineNumber) + "{+" + numberText(met) + "}", met,
                      end, linePosition, lineNumber);
      session.Afficher_Statut("Collision Porte-outil détectée Lg=" + numberText(met), 0);
      session.StopDemande = true;
    }
  }
  if (!failure.empty()) {
    session.ui.messageBox(failure, "Tarvelo", MessageButtons::Ok, MessageIcon::None);
  }
}

}  // namespace

bool Execute_Deplacement_Lineaire(Session& session, const Point3& start, const Point3& end,
                                  int32_t linePosition, int32_t lineNumber, bool rapid) {
  ++session.counters.moves;
  if (session.moveTrace) {
    session.moveTrace->push_back({start, end, linePosition, lineNumber, rapid});
  }
  static const ToolRecord kNoTool{};
  const auto slot = static_cast<size_t>(session.currentTool);
  const ToolRecord& tool = slot < session.tools.size() ? session.tools[slot] : kNoTool;

  Point3 S = start - session.stock.origin;
  Point3 E = end - session.stock.origin;
  S.z += tool.LG_Prog;
  E.z += tool.LG_Prog;

  StockGrid& grid = session.stockGrid;
  grid.currentLinePosition = linePosition;
  grid.currentCutColour = session.cutColour;
  if (session.ModeCalcul) {
    exactMove(session, S, E, end, linePosition, lineNumber, rapid, slot, tool);
  } else {
    // No collision is measured in this mode, and the holder is not tested.
    removeWithMeshEnvelope(grid, session.envelope, S, E, shapeOf(tool, tool.RayonCoin));
  }

  if (session.VisuPendantSimu) {
    // A run shows the coarse stock; a stepped line, the fine one.
    session.ui.rebuildStockDisplay(session.SimulationEnCours);
    session.ui.repaint();
  }
  // A stop request can arrive between moves.
  session.ui.processEvents();
  return true;
}

}  // namespace tarvelo
