#include "base/text_table.hpp"

#include <algorithm>
#include <string_view>

#include "base/text.hpp"

namespace tarvelo {

namespace {

struct Text {
  int32_t id;
  const char* french;
  const char* english;
};

// Texts that serve as prefixes end without a blank: a table loses trailing blanks.
constexpr Text kTexts[] = {
    {2, "Halvicor", "Halvicor"},
    {100, "Vous devez relancer le programme pour avoir les bons réglages",
     "You must restart the program to get the right settings"},
    {154, "Répertoire Racine ou Null  interdit", "Root or Null Directory forbiden"},
    {1524, "Condition :", "Condition:"},
    {1530, "Origine pièce X=", "Part origin X="},
    {1531, " Y=", " Y="},
    {1532, " Z=", " Z="},
    {1534, "Origine programme X=", "Program origin X="},
    {1535, "Position départ X=", "Start position X="},
    {1536, "Outils machine (", "Machine tools ("},
    {1537, " outil(s))", " tool(s))"},
    {1540, "Evénements", "Events"},
    {1541, "Changements d'outil", "Tool changes"},
    {1542, "Evénement(s)", "Event(s)"},
    {1543, "Temps", "Time"},
    {1544, "Temps d'usinage :", "Machining time:"},
    {1545, "Zone du programme", "Program extent"},
    {1546, "Point mini", "Minimum point"},
    {1547, "Point maxi", "Maximum point"},
    {1548, "Nombre d'appels :", "Call count:"},
    {1623, "Erreur chargement outil", "Tool loading error"},
    {1624, "Arrêt programme (M0)", "Program stop (M0)"},
    {1625, "Arrêt demandé pendant l'arrêt programme", "Stop requested during the program stop"},
    {1633, "Affectation L", "Assignment L"},
    {1641, "Simulation arrêtée par l'utilisateur", "Simulation stopped by the user"},
    {1642, "Saut vers N", "Jump to N"},
    {1675, "Pas à pas : attente de la ligne suivante", "Step mode: waiting for the next line"},
    {1676, "Fin de programme dans un sous-programme", "End of program inside a sub-program"},
    {1677, "Arrêt sur point d'arrêt", "Stopped at a breakpoint"},
    {1681, "Variable L", "Variable L"},
    {1691, "G2 : collision outil", "G2: tool collision"},
    {1692, "G2 : collision porte-outil", "G2: holder collision"},
    {1693, "G2 : collision", "G2: collision"},
    {1694, "G3 : collision outil", "G3: tool collision"},
    {1695, "G3 : collision porte-outil", "G3: holder collision"},
    {1696, "G3 : collision", "G3: collision"},
    {2012, "Chargez d'abord un fichier de situation", "Load a situation file first"},
    {2030, "Erreur dans le calcul de l'arc", "Error in the arc calculation"},
    {7011, "Emplacement vide", "Empty slot"},
};

std::string debugText(const Text& t) {
  if (t.id == 2) return t.french;
  if (t.id == 100) return "Message 100";
  return std::to_string(t.id);
}

const TextTable& defaultTable() {
  static const TextTable table = LoadTextTable(kLanguageDefault);
  return table;
}

}  // namespace

std::string TextTable::Msg(int32_t id) const {
  if (entries.empty() || languageId == 0) {
    if (this == &defaultTable()) return {};
    return defaultTable().Msg(id);
  }
  const auto it =
      std::find_if(entries.begin(), entries.end(), [id](const TextEntry& e) { return e.id == id; });
  return it == entries.end() ? std::string() : it->text;
}

TextTable LoadTextTable(int32_t languageId) {
  TextTable table;
  table.languageId = languageId;
  for (const Text& t : kTexts) {
    std::string text;
    switch (languageId) {
      case kLanguageDefault:
      case kLanguageFrench:
        text = t.french;
        break;
      case kLanguageEnglish:
        text = t.english;
        break;
      case kLanguageDebug:
        text = debugText(t);
        break;
      default:
        return table;
    }
    table.entries.push_back({t.id, std::string(trimRight(text))});
  }
  return table;
}

}  // namespace tarvelo
