#include "app/seams.hpp"

#include "app/session.hpp"

namespace tarvelo {

void ReinitStock(Session& session) {
  // Stand-in until the Z-map exists: the stock definition is kept, no grid is built.
  session.Afficher_Statut("Réinitialisation brut : grille non disponible", 0);
}

bool readSituationFile(Session& /*session*/, const std::filesystem::path& /*path*/) {
  // Stand-in until the situation-file reader exists: nothing is read, tables stay empty.
  return true;
}

void buildHolderSections(Session& /*session*/) {
  // Stand-in until holder sections exist: the holder is not tested.
}

}  // namespace tarvelo
