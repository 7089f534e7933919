#include "app/seams.hpp"

#include "app/session.hpp"

namespace tarvelo {

void ReinitStock(Session& session) {
  // Stand-in until the Z-map exists: the stock definition is kept, no grid is built.
  session.Afficher_Statut("Réinitialisation brut : grille non disponible", 0);
}

void buildHolderSections(Session& /*session*/) {
  // Stand-in until holder sections exist: the holder is not tested.
}

}  // namespace tarvelo
