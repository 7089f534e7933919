#include "iso/simple_interpreter.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "base/text.hpp"

namespace tarvelo {

namespace {

bool has(std::string_view block, char letter) {
  return block.find(letter) != std::string_view::npos;
}
bool has(std::string_view block, std::string_view text) {
  return block.find(text) != std::string_view::npos;
}

// The number of the word whose letter stands at position at: up to the next blank. Blanks
// between the letter and its number ("X  15.000") belong to the word, as on the machine.
double wordAt(std::string_view block, size_t at) {
  std::string_view rest = block.substr(at + 1);
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  return readNumber(rest.substr(0, rest.find(' ')));
}

// The line without its bracketed comments: "G1 X10 (APPROCHE)" is the move G1 X10.
std::string withoutBrackets(std::string_view block) {
  std::string words;
  int depth = 0;
  for (char c : block) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      depth = depth > 0 ? depth - 1 : 0;
    } else if (depth == 0) {
      words += c;
    }
  }
  return words;
}

bool hasLetter(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return c >= 'A' && c <= 'Z'; });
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

// "(TOOL_LIB NAME 12)": the name and the slot count; nothing for "(TOOL_LIB)" or no name.
std::optional<ToolLibDirective> toolLib(std::string_view block) {
  const std::string inside = bracketText(block);
  // "(TOOL_LIB)" names no library (cutting at an absent blank would name it "TOOL_LIB").
  if (inside.find(' ') == std::string::npos) return std::nullopt;
  std::string name = Avant_Premier(trim(Apres_Premier(inside, " ")), " ");
  if (name.empty()) return std::nullopt;
  return ToolLibDirective{std::move(name), roundToInt32(closingNumber(block))};
}

// "(TOOL_DEF 3 |2|10|...)": the keys of section "Outil3" in the order the fields give them;
// empty fields are left out.
std::optional<ToolDefDirective> toolDef(std::string_view block) {
  const std::string text = bracketText(block);
  if (text.find('|') == std::string::npos) return std::nullopt;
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
  ToolDefDirective def;
  // The tool number carries the blank that word separation put after it; a section name
  // with a trailing blank would never be found again.
  def.section = "Outil" + std::string(trim(fields[0]));
  for (size_t i = 1; i < fields.size() && i <= std::size(kKeys); ++i) {
    if (!fields[i].empty()) def.keys.emplace_back(kKeys[i - 1], fields[i]);
  }
  return def;
}

uint32_t commentLine(std::string_view block, SetupDirectives* directives) {
  SetupDirectives ignored;
  SetupDirectives& d = directives ? *directives : ignored;
  uint32_t colour = line_colour::kComment;
  if (has(block, "ORIGINE")) {
    d.stockOrigin = Point3{wordValue(block, 'X'), wordValue(block, 'Y'), wordValue(block, 'Z')};
    colour = line_colour::kDirective;
  }
  if (has(block, "BLK FORM DIM")) {
    d.stockSize = Point3{wordValue(block, 'X'), wordValue(block, 'Y'), wordValue(block, 'Z')};
    colour = line_colour::kDirective;
  }
  if (has(block, "INCREMENT ")) {
    double value = closingNumber(block);
    // Zero means "unset"; a negative step would describe no grid at all.
    if (value <= 0) value = 1;
    d.increment = value;
    colour = line_colour::kDirective;
  }
  if (has(block, "TOOL_LIB")) {
    d.toolLib = toolLib(block);
    colour = line_colour::kDirective;
  }
  if (has(block, "TOOL_DEF")) {
    d.toolDef = toolDef(block);
    colour = line_colour::kDirective;
  }
  if (has(block, "INIT_LIB")) {
    d.initLib = true;
    return line_colour::kDirective;
  }
  return colour;
}

}  // namespace

uint32_t Bloc_Simple(EtatSimple& st, std::string_view block, SetupDirectives* directives) {
  st.moves = true;
  if (has(block, '(') || has(block, ')')) {
    const uint32_t colour = commentLine(block, directives);
    // A directive is never a move; words before or after a plain comment are.
    const std::string words = withoutBrackets(block);
    if (colour == line_colour::kDirective || !hasLetter(words)) {
      st.moves = false;
      return colour;
    }
    return Bloc_Simple(st, words, nullptr);
  }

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

  word('G', [&](double v) { st.motionCode = roundToInt16(v); });
  // An M word leaves the motion modal, as the machine does ("G0 X-910 Y0 M3" moves, and so
  // does "X10" after a line "M3"); a line of M words alone does not move.
  std::optional<uint32_t> mColour;
  word('M', [&](double v) {
    st.mCode = roundToInt16(v);
    mColour = st.mCode == 6    ? line_colour::kToolChange
              : st.mCode == 2  ? line_colour::kSpecial
              : st.mCode == 30 ? line_colour::kProgramEnd
                               : line_colour::kOther;
    st.moves = std::ranges::any_of(std::string_view("XYZABC"), [&](char axis) {
      return last[static_cast<size_t>(axis - 'A')] != kNone;
    });
  });
  word('T', [&](double v) { st.T = roundToInt16(v); });
  word('F', [&](double v) { st.fText = numberText(v); });
  const std::pair<char, double*> axes[] = {{'X', &st.X}, {'Y', &st.Y}, {'Z', &st.Z},
                                           {'C', &st.C}, {'B', &st.B}, {'A', &st.A}};
  for (const auto& axis : axes)
    word(axis.first, [&](double v) { *axis.second = v; });
  if (mColour) return *mColour;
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
      return line_colour::kOther;
  }
}

void Init_Interpreteur_Simple(EtatSimple& state) {
  state = EtatSimple{};
  state.motionCode = 0;
  state.mCode = 0;
}

}  // namespace tarvelo
