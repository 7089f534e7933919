#include "app/stock_from_program.hpp"

#include <algorithm>

#include "app/dialect_run.hpp"
#include "app/program_analysis.hpp"
#include "app/session.hpp"
#include "app/stock_commands.hpp"

namespace tarvelo {

bool stockDimensionsCommand(Session& session) {
  const bool analysed = Analyser_Fichier(session, session.run.FichierIso, true);
  UpdateStockTexts(session.tree, session.stock.setup, session.setup.texts);
  return analysed;
}

bool stockFromProgramExtent(Session& session, double margin) {
  // The extent of this program only, not of those analysed before it.
  session.interp.programExtent = {};
  // A program of a world dialect is measured by its own interpreter: inches, arcs, cycles and
  // offsets are where its moves go, not where its words say.
  if (const auto world = worldProgramExtent(session.run, session.setup, session.stock.setup,
                                            session.magazine, session.run.FichierIso)) {
    if (!*world) return false;
    session.interp.programExtent = **world;
  } else if (!Analyser_Fichier(session, session.run.FichierIso, false)) {
    return false;
  }
  const ProgramExtent& zone = session.interp.programExtent;
  const double top = zone.min.z < 0 ? 0 : zone.max.z;
  StockSetup& s = session.stock.setup;
  // A flat program (or one that never leaves Z0) still gets a stock one margin thick, at
  // least the grid step; a thicker stock grows downwards, so that its top stays where the
  // program's Z0 is.
  const double floorSize = std::max(margin, s.increment);
  s.heightZ = std::max(top - (zone.min.z - margin), floorSize);
  s.origin = {zone.min.x - margin, zone.min.y - margin, top - s.heightZ};
  s.lengthX = std::max(zone.max.x - zone.min.x + 2 * margin, floorSize);
  s.lengthY = std::max(zone.max.y - zone.min.y + 2 * margin, floorSize);
  ReinitStock(session.stock, session.setup.user, session.channel());
  UpdateStockTexts(session.tree, session.stock.setup, session.setup.texts);
  return true;
}

}  // namespace tarvelo
