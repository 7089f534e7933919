#include "iso/block_reader.hpp"

#include "base/text.hpp"

namespace tarvelo {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Characters that may follow a number inside one word or expression.
bool continuesWord(char c) {
  switch (c) {
    case '.':
    case '=':
    case ',':
    case ')':
    case '(':
    case ' ':
    case '[':
    case ']':
      return true;
    default:
      return isDigit(c);
  }
}

}  // namespace

std::string Nettoyer_Ligne(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return std::string(trimRight(out));
}

std::string Normaliser_Bloc(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4 + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] == '\t' ? ' ' : text[i];
    out.push_back(c);
    if (isDigit(c) || c == '.') {
      const char next = i + 1 < text.size() ? (text[i + 1] == '\t' ? ' ' : text[i + 1]) : '\0';
      if (next == '\0' || !continuesWord(next)) out.push_back(' ');
    }
  }
  const auto g0 = out.find("G0");
  if (g0 != std::string::npos && (g0 + 2 >= out.size() || !isDigit(out[g0 + 2]))) {
    out.insert(g0 + 2, 1, '0');
  }
  const size_t lead = out.find_first_not_of(' ');
  out.erase(0, lead == std::string::npos ? out.size() : lead);
  std::erase_if(out, [](char c) { return c == '\r' || c == '\n'; });
  return out;
}

double Valeur_Mot(std::string_view text, std::string_view address, const IsoVariables& vars) {
  std::string_view rest = text;
  if (!address.empty()) {
    const auto at = text.find(address);
    if (at == std::string_view::npos) return 0;
    rest = text.substr(at + address.size());
  }
  auto variable = [&](char mark, const auto& table) -> double {
    const auto at = rest.find(mark);
    const int32_t n = roundToInt32(readNumber(trimLeft(rest.substr(at + 1))));
    return n >= 0 && static_cast<size_t>(n) < table.size() ? table[n] : 0.0;
  };
  if (rest.find('#') != std::string_view::npos) return variable('#', vars.diese);
  if (rest.find('L') != std::string_view::npos) return variable('L', vars.l);
  return readNumber(Avant_Premier(trimLeft(rest), " "));
}

BlockLine classifyLine(std::string_view block) {
  BlockLine line;
  line.programStart = block.find('%') != std::string_view::npos;
  line.blockDelete = !block.empty() && block[0] == '/';
  std::string rest(block);
  if ((block.size() > 0 && block[0] == 'N') || (block.size() > 1 && block[1] == 'N')) {
    const std::string afterN = Apres_Premier(block, "N");
    line.hasNumber = true;
    line.number = roundToInt32(readNumber(Avant_Premier(afterN, " ")));
    rest = trimLeft(Apres_Premier(afterN, " "));
  }
  const std::string_view restView = trimRight(rest);
  line.comment = (!block.empty() && block[0] == '(') || (!rest.empty() && rest[0] == '(') ||
                 block.find("MSG(") != std::string_view::npos ||
                 (!restView.empty() && restView.front() == '(' && restView.back() == ')') ||
                 (line.hasNumber && !rest.empty() && rest[0] == ';');
  if (!line.comment) line.body = Avant_Premier(rest, "(");
  return line;
}

}  // namespace tarvelo
