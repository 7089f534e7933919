#include "motion/tool_change.hpp"

#include <string>

#include "app/session.hpp"

namespace tarvelo {

bool Changer_Outil(Session& session, int32_t T) {
  const int32_t highestSlot = static_cast<int32_t>(session.tools.size()) - 1;
  if (T == session.currentTool) {
    session.Effacer_Statut();
    session.Afficher_Statut("Chargement de T" + std::to_string(T), 2);
  } else if (T > highestSlot) {
    session.Effacer_Statut();
    session.Afficher_Statut("Outil Inexistant dans magasin courant", 2);
    return false;
  } else if (T < 0 || (T != 0 && session.tools[T].Type == 0)) {
    // A negative number names no slot: refused like an empty one.
    session.Effacer_Statut();
    session.Afficher_Statut("Pas d'outil dans le magasin !!!!!", 2);
    return false;
  } else {
    if (session.currentTool > 0) session.currentTool = 0;
    if (T > 0) {
      session.Execute_mouvement();
      session.currentTool = static_cast<int16_t>(T);
    }
    session.Execute_mouvement();
  }
  const uint32_t colour = session.tools[session.currentTool].Couleur;
  session.cutColour = colour == 0 ? kDefaultToolColour : colour;
  return true;
}

}  // namespace tarvelo
