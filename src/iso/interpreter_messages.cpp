#include "iso/interpreter_messages.hpp"

namespace tarvelo {

std::string interpreterMessage(int id) {
  switch (id) {
    case 1524:
      return "Condition : ";
    case 1530:
      return "Origine pièce X";
    case 1531:
      return " Y";
    case 1532:
      return " Z";
    case 1534:
      return "Origine programme X";
    case 1535:
      return "Position X";
    case 1536:
      return "Machine : ";
    case 1537:
      return " outil(s)";
    case 1540:
      return "Evénements de simulation";
    case 1541:
      return "Changements d'outil";
    case 1542:
      return "Evénements";
    case 1543:
      return "Temps";
    case 1544:
      return "Temps d'usinage : ";
    case 1545:
      return "Zone programmée";
    case 1546:
      return "Point mini";
    case 1547:
      return "Point maxi";
    case 1548:
      return "Passage n° ";
    case 1623:
      return "Changement d'outil refusé";
    case 1624:
      return "Arrêt programme (M0)";
    case 1625:
      return "Arrêt demandé pendant l'attente M0";
    case 1633:
      return "Affectation L";
    case 1641:
      return "Simulation arrêtée à la demande";
    case 1642:
      return "Saut au bloc N";
    case 1675:
      return "Pas à pas : Entrée pour le bloc suivant";
    case 1676:
      return "Fin de programme rencontrée dans le sous-programme";
    case 1677:
      return "Arrêt sur point d'arrêt";
    case 1681:
      return "L";
    case 1691:
      return "G2 : collision de l'outil";
    case 1692:
      return "G2 : collision du porte-outil";
    case 1693:
      return "G2 : collisions de l'outil et du porte-outil";
    case 1694:
      return "G3 : collision de l'outil";
    case 1695:
      return "G3 : collision du porte-outil";
    case 1696:
      return "G3 : collisions de l'outil et du porte-outil";
    case 2012:
      return "Vous devez charger la situation avant de simuler";
    case 2030:
      return "Erreur dans le tracé de l'arc";
    case 7011:
      return "Emplacement vide ";
    default:
      return "";
  }
}

}  // namespace tarvelo
