#include "iso/simple_interpreter.hpp"

#include <array>
#include <vector>

#include "app/session.hpp"
#include "app/situation.hpp"
#include "base/text.hpp"
#include "config/ini_file.hpp"
#include "stock/stock_commands.hpp"
#include "tools/holder_sections.hpp"

namespace tarvelo {

namespace {

bool has(std::string_view block, char letter) {
  return block.find(letter) != std::string_view::npos;
}
bool has(std::string_view block, std::string_view text) {
  return block.find(text) != std::string_view::npos;
}

// The number of the word whose letter stands at position at: up to the next blank.
double wordAt(std::string_view block, size_t at) {
  const std::string_view rest = block.substr(at + 1);
  return readNumber(rest.substr(0, rest.find(' ')));
}

// A letter that occurs several times counts by its last occurrence.
double wordValue(std::string_view block, char letter) {
  const size_t at = block.rfind(letter);
  return at == std::string_view::npos ? 0 : wordAt(block, at);
}

// "(INCREMENT 0.5)", "(TOOL_LIB NAME 12)": the number that closes the directive.
double closingNumber(std::string_view block) {
  return readNumber(Apres_Dernier(trim(Avant_Premier(block, ")")), " "));
}

// The text inside the last bracket pair: "(TOOL_LIB A 3)" gives "TOOL_LIB A 3".
std::string bracketText(std::string_view block) {
  return std::string(trim(Avant_Premier(trim(Apres_Dernier(block, "(")), ")")));
}

// A library named by a program is a plain file name in the application folder: a name that
// could reach another folder is refused.
bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos;
}

void createLibraryFile(Session& session, const std::filesystem::path& path, int32_t count) {
  const auto& v = session.view;
  const std::pair<const char*, std::string> vue[] = {
      {"Xm_base", singleNumberText(v.xm)},
      {"Ym_base", singleNumberText(v.ym)},
      {"Zm_base", singleNumberText(v.zm)},
      {"Zoom_base", singleNumberText(v.zoom)},
      {"PosX_base", singleNumberText(v.posX)},
      {"PosY_base", singleNumberText(v.posY)},
      {"GrilleX", "10"},
      {"GrilleY", "10"},
      {"PasGrille", "10"},
  };
  bool ok = WriteIniString("LIB_OUTIL", "Nom", path.string(), path) &&
            WriteIniString("LIB_OUTIL", "Nb_Outil", std::to_string(count), path);
  for (const auto& [key, value] : vue)
    ok = ok && WriteIniString("VUE", key, value, path);
  if (!ok) session.Afficher_Statut("Impossible de créer " + path.string(), 0);
}

void toolLib(Session& session, std::string_view block) {
  const int32_t count = roundToInt32(closingNumber(block));
  const std::string inside = bracketText(block);
  // "(TOOL_LIB)" names no library (cutting at an absent blank would name it "TOOL_LIB").
  if (inside.find(' ') == std::string::npos) return;
  const std::string name = Avant_Premier(trim(Apres_Premier(inside, " ")), " ");
  if (name.empty()) return;
  if (!isPlainFileName(name)) {
    session.Afficher_Statut("TOOL_LIB : nom de librairie refusé " + name, 0);
    return;
  }
  session.CheminSituation = session.applicationFolder / (name + ".dat");
  if (!FileExists(session.CheminSituation)) {
    createLibraryFile(session, session.CheminSituation, count);
  }
  Charger_Situation(session, session.CheminSituation);
}

void toolDef(Session& session, std::string_view block) {
  const std::string text = bracketText(block);
  if (text.find('|') == std::string::npos) return;
  const std::string after = Apres_Premier(text, "|");
  std::string_view rest = after;
  std::vector<std::string> fields;
  for (;;) {
    const auto bar = rest.find('|');
    fields.emplace_back(rest.substr(0, bar));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  static constexpr const char* kKeys[] = {"Type",    "Diametre", "RayonCoin",
                                          "LG",      "LG_Coupe", "DiametreCorp",
                                          "Couleur", "Nom",      "LG_Prog"};
  // The tool number carries the blank that word separation put after it; a section name
  // with a trailing blank would never be found again.
  const std::string section = "Outil" + std::string(trim(fields[0]));
  for (size_t i = 1; i < fields.size() && i <= std::size(kKeys); ++i) {
    if (fields[i].empty()) continue;
    if (!WriteIniString(section, kKeys[i - 1], fields[i], session.CheminSituation)) {
      session.Afficher_Statut(
          "Impossible d'écrire " + section + " dans " + session.CheminSituation.string(), 0);
      return;
    }
  }
}

uint32_t commentLine(Session& session, std::string_view block) {
  uint32_t colour = line_colour::kComment;
  if (has(block, "ORIGINE")) {
    session.stock.origin = {wordValue(block, 'X'), wordValue(block, 'Y'), wordValue(block, 'Z')};
    session.ui.showStockOrigin(session.stock.origin);
    colour = line_colour::kDirective;
  }
  if (has(block, "BLK FORM DIM")) {
    session.stock.lengthX = wordValue(block, 'X');
    session.stock.lengthY = wordValue(block, 'Y');
    session.stock.heightZ = wordValue(block, 'Z');
    ReinitStock(session);
    colour = line_colour::kDirective;
  }
  if (has(block, "INCREMENT ")) {
    double value = closingNumber(block);
    // Zero means "unset"; a negative step would describe no grid at all.
    if (value <= 0) value = 1;
    session.stock.increment = value;
    session.IncrementCourant = value;
    ReinitStock(session);
    colour = line_colour::kDirective;
  }
  if (has(block, "TOOL_LIB")) {
    toolLib(session, block);
    colour = line_colour::kDirective;
  }
  if (has(block, "TOOL_DEF")) {
    toolDef(session, block);
    colour = line_colour::kDirective;
  }
  if (has(block, "INIT_LIB")) {
    Charger_Situation(session, session.CheminSituation);
    return line_colour::kDirective;
  }
  return colour;
}

}  // namespace

uint32_t Bloc_Simple(Session& session, std::string_view block) {
  if (has(block, '(') || has(block, ')')) return commentLine(session, block);

  // Where each capital letter last occurs, found in one pass: a line asks for a dozen.
  constexpr size_t kNone = std::string_view::npos;
  std::array<size_t, 26> last;
  last.fill(kNone);
  for (size_t i = 0; i < block.size(); ++i) {
    const unsigned letter = static_cast<unsigned char>(block[i]) - 'A';
    if (letter < 26) last[letter] = i;
  }
  const auto word = [&](char letter, auto&& use) {
    const size_t at = last[static_cast<size_t>(letter - 'A')];
    if (at != kNone) use(wordAt(block, at));
  };

  EtatSimple& st = session.etatSimple;
  word('G', [&](double v) { st.motionCode = roundToInt16(v); });
  uint32_t colour = line_colour::kOther;
  word('M', [&](double v) {
    st.mCode = roundToInt16(v);
    st.motionCode = kAfterMWord;
    colour = st.mCode == 6    ? line_colour::kToolChange
             : st.mCode == 2  ? line_colour::kSpecial
             : st.mCode == 30 ? line_colour::kProgramEnd
                              : line_colour::kOther;
  });
  word('T', [&](double v) { st.T = roundToInt16(v); });
  word('F', [&](double v) { st.fText = numberText(v); });
  const std::pair<char, double*> axes[] = {{'X', &st.X}, {'Y', &st.Y}, {'Z', &st.Z},
                                           {'C', &st.C}, {'B', &st.B}, {'A', &st.A}};
  for (const auto& axis : axes)
    word(axis.first, [&](double v) { *axis.second = v; });
  switch (st.motionCode) {
    case 1:
      return line_colour::kLinear;
    case 55:
      return line_colour::kOrigin;
    case 150:
    case 151:
      return line_colour::kSpecial;
    case kNoMotion:
      st.motionCode = 1;
      return line_colour::kRapid;
    case 0:
      return line_colour::kRapid;
    default:
      return colour;
  }
}

void Init_Interpreteur_Simple(EtatSimple& state) {
  state = EtatSimple{};
  state.motionCode = 0;
  state.mCode = 0;
}

void RAZ_Interpreteur(Session& session) {
  session.etatSimple.motionCode = kNoMotion;
  session.PathPoints.assign(2, PathPoint{});
  session.PathPoints[1].r = 1;
  session.ui.repaint();
}

}  // namespace tarvelo
