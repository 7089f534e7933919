#include "app/session.hpp"

#include "app/situation.hpp"
#include "app/stock_commands.hpp"

namespace tarvelo {

Session::Session(UiPort& port) : ui(port) {
  SetDefaultLights(setup.config);
}

void Session::startRunRecords() {
  run.counters = {};
  run.runToolChanges.clear();
  run.collisions.events.clear();
  run.watch.timedList = nullptr;
  run.toolRefused = false;
}

void Session::Afficher_Statut(std::string_view text, int level) {
  ui.showStatus(text, level);
}

void Session::Effacer_Statut() {
  ui.showStatus("", 0);
}

void loadSituationAtStartUp(Session& session, const std::filesystem::path& path) {
  session.setup.CheminSituation = path;
  Charger_Situation(session, path);
  // The first drawing of the view builds the default stock when no situation gave one.
  if (session.stock.grid.countX() == 0) ReinitStock(session);
  session.stock.IncrementCourant = session.stock.setup.increment;
}

}  // namespace tarvelo
