/*
 * Prepares lines of an ISO program for reading and pulls values out of them. Line breaks are
 * stripped, numbers get a blank after them, and a bare G0 becomes G00. A block is split into its
 * number, flags and body, and values are read after an address, directly or through the # or L
 * variable tables.
 */
#include "iso/block_reader.hpp"

#include <cstring>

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
  // Room for the worst case (a blank after every character, one '0' inserted), written through
  // a pointer: this runs once per line of every program.
  std::string out(2 * text.size() + 1, '\0');
  char* o = out.data();
  const size_t n = text.size();
  // A blank follows each number unless the next character continues it: "G1X10Y5" becomes "G1 X10
  // Y5 ", the trailing blank kept.
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i] == '\t' ? ' ' : text[i];
    *o++ = c;
    if (isDigit(c) || c == '.') {
      const char next = i + 1 < n ? (text[i + 1] == '\t' ? ' ' : text[i + 1]) : '\0';
      if (next == '\0' || !continuesWord(next)) *o++ = ' ';
    }
  }
  size_t size = static_cast<size_t>(o - out.data());
  const std::string_view written(out.data(), size);
  const auto g0 = written.find("G0");
  // Only the first "G0" is looked at; when nothing or a non-digit follows it, the tail moves right
  // one place and a '0' goes in, so "G0 X5 " becomes "G00 X5 ".
  if (g0 != std::string_view::npos && (g0 + 2 >= size || !isDigit(written[g0 + 2]))) {
    char* at = out.data() + g0 + 2;
    std::memmove(at + 1, at, size - (g0 + 2));
    *at = '0';
    ++size;
  }
  // Leading blanks go first, then the line breaks wherever they are.
  size_t from = 0;
  while (from < size && out[from] == ' ')
    ++from;
  size_t kept = 0;
  for (size_t i = from; i < size; ++i) {
    const char c = out[i];
    if (c != '\r' && c != '\n') out[kept++] = c;
  }
  out.resize(kept);
  return out;
}

double Valeur_Mot(std::string_view text, std::string_view address, const IsoVariables& vars) {
  std::string_view rest = text;
  // The first occurrence of the address is used, and a missing address gives 0; an empty address
  // reads from the start.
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
  // A '#' or 'L' anywhere after the address selects a table, and an index outside it reads as 0.
  // Otherwise the number runs to the next blank: "X12.5 Y3" with address "X" gives 12.5.
  if (rest.find('#') != std::string_view::npos) return variable('#', vars.diese);
  if (rest.find('L') != std::string_view::npos) return variable('L', vars.l);
  return readNumber(Avant_Premier(trimLeft(rest), " "));
}

BlockLine classifyLine(std::string_view block) {
  BlockLine line;
  line.programStart = block.find('%') != std::string_view::npos;
  line.blockDelete = !block.empty() && block[0] == '/';
  std::string rest(block);
  // An N in second place allows one leading character, such as the block-delete '/'. Example: "N10
  // G1 X5" gives number 10 and rest "G1 X5".
  if ((block.size() > 0 && block[0] == 'N') || (block.size() > 1 && block[1] == 'N')) {
    const std::string afterN = Apres_Premier(block, "N");
    line.hasNumber = true;
    line.number = roundToInt32(readNumber(Avant_Premier(afterN, " ")));
    rest = trimLeft(Apres_Premier(afterN, " "));
  }
  const std::string_view restView = trimRight(rest);
  // `rest` is the whole block when the line has no number; for a comment, `body` keeps its
  // default.
  line.comment = (!block.empty() && block[0] == '(') || (!rest.empty() && rest[0] == '(') ||
                 block.find("MSG(") != std::string_view::npos ||
                 (!restView.empty() && restView.front() == '(' && restView.back() == ')') ||
                 (line.hasNumber && !rest.empty() && rest[0] == ';');
  if (!line.comment) line.body = Avant_Premier(rest, "(");
  return line;
}

}  // namespace tarvelo
