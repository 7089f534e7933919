#include "app/session.hpp"

#include "app/situation.hpp"
#include "stock/stock_commands.hpp"

namespace tarvelo {

Session::Session(UiPort& port) : ui(port) {
  Init_Codes_ISO();
  SetDefaultLights(config);
}

void Session::useThreads(int threads) {
  stockGrid.workers = nullptr;
  workers.reset();
  if (threads > 1) workers = std::make_unique<WorkerPool>(threads);
  stockGrid.workers = workers.get();
}

void Session::Init_Codes_ISO() {
  Delimiteurs = {"%", "(", ")"};
  CodesISO.arcClockwise = 2;
  CodesISO.arcCounterClockwise = 3;
  CodesISO.circleThroughPoint = 23;
  CodesISO.subProgramCall = 77;
}

void Session::startRunRecords() {
  counters = {};
  runToolChanges.clear();
  runEvents.clear();
}

void Session::Afficher_Statut(std::string_view text, int level) {
  ui.showStatus(text, level);
}

void Session::Effacer_Statut() {
  ui.showStatus("", 0);
}

bool Session::Execute_mouvement() {
  ui.repaint();
  return true;
}

void loadSituationAtStartUp(Session& session, const std::filesystem::path& path) {
  session.CheminSituation = path;
  Charger_Situation(session, path);
  // The first drawing of the view builds the default stock when no situation gave one.
  if (session.stockGrid.countX() == 0) ReinitStock(session);
  session.IncrementCourant = session.stock.increment;
}

}  // namespace tarvelo
