#include "app/situation.hpp"

#include "app/seams.hpp"
#include "app/session.hpp"
#include "config/ini_file.hpp"

namespace tarvelo {

void Charger_Situation(Session& session, const std::filesystem::path& path) {
  if (!FileExists(path)) {
    session.Afficher_Statut("ATTENTION FICHIER INEXISTANT !!!", 0);
    session.Afficher_Statut(path.string(), 0);
    return;
  }
  session.Effacer_Statut();
  Init_Situation(session, path);
  session.ui.repaint();
  session.PathPoints.assign(1, PathPoint{});
}

void Init_Situation(Session& session, const std::filesystem::path& path) {
  session.currentTool = 0;
  Init_Interpreteur_Simple(session.etatSimple);
  readSituationFile(session, path);
  session.Effacer_Statut();
  session.SituationChargee = true;
}

}  // namespace tarvelo
