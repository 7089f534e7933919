#include "app/run_plan.hpp"

#include <algorithm>
#include <cmath>

#include "base/text.hpp"
#include "base/utf16.hpp"

namespace tarvelo {

namespace {

bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The words of one NUM line the simple reader cannot carry: the G codes it does not know,
// L variables and # parameters, CIP arcs. Comments are left out.
// `words` is the caller's buffer, reused from line to line.
std::optional<std::string> lineLimit(std::string_view line, std::string& words) {
  words.clear();
  int depth = 0;
  for (char c : line) {
    if (c == '(') ++depth;
    if (depth == 0) words += upper(c);
    if (c == ')' && depth > 0) --depth;
  }
  if (words.find('#') != std::string::npos) return "#";
  if (words.find("CIP") != std::string::npos) return "CIP";
  for (size_t i = 0; i < words.size(); ++i) {
    const char c = words[i];
    if (i > 0 && isLetter(words[i - 1])) continue;  // inside a name such as "$L"
    if (c == 'L' && i + 1 < words.size() && (isDigit(words[i + 1]) || words[i + 1] == ' ')) {
      // L words are variables: an assignment or a value read.
      return "L";
    }
    if (c != 'G') continue;
    size_t j = i + 1;
    while (j < words.size() && words[j] == ' ')
      ++j;
    size_t end = j;
    while (end < words.size() && (isDigit(words[end]) || words[end] == '.'))
      ++end;
    if (end == j) continue;
    const double value = readNumber(words.substr(j, end - j));
    if (value != std::floor(value) || value > 1000) continue;
    const int code = static_cast<int>(value);
    switch (code) {
      case 2:
      case 3:
      case 23:
      case 51:
      case 59:
      case 70:
      case 77:
      case 79:
      case 91:
        return "G" + std::to_string(code);
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<SimpleReaderLimit> simpleReaderLimit(std::string_view text) {
  int32_t number = 1;
  size_t start = 0;
  std::string words;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (auto word = lineLimit(text.substr(start, end - start), words))
      return SimpleReaderLimit{*word, number};
    if (end == text.size()) break;
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    ++number;
  }
  return std::nullopt;
}

RunPlan planProgramRun(std::string_view text, std::string_view chosen, bool full) {
  RunPlan plan;
  if (const auto dialect = dialectFromName(chosen)) {
    plan.dialect.dialect = *dialect;
    plan.dialect.evidence = DialectEvidence::Chosen;
  } else {
    plan.dialect = detectDialect(text);
  }
  if (plan.dialect.dialect != Dialect::Num) {
    plan.interpreter = ProgramInterpreter::World;
    return plan;
  }
  plan.limit = simpleReaderLimit(text);
  plan.interpreter = full || plan.limit ? ProgramInterpreter::FullNum : ProgramInterpreter::Simple;
  return plan;
}

std::vector<ProgramLineText> programLines(std::string_view text) {
  std::vector<ProgramLineText> lines;
  int32_t number = 0;
  int64_t position = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    lines.push_back({std::string(line), ++number,
                     static_cast<int32_t>(std::min<int64_t>(position, INT32_MAX))});
    position += textLength(line);
    if (end == text.size()) break;
    const size_t next =
        end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    position += static_cast<int64_t>(next - end);
    start = next;
  }
  return lines;
}

}  // namespace tarvelo
