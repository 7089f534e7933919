#include "app/session.hpp"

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

}  // namespace tarvelo
