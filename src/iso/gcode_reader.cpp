// The block reader of the world's dialects (ISO/Fanuc, RS274NGC, Siemens 840D).
//
// Reading choices (see also the report of the reader's author in the commit history):
// - A "/" at the start of a block (or right after its N number, "/1".."/9" as well) skips
//   the block: the block delete switch is taken as on, as machines run CAM programs.
// - "%" lines mark the start and the end of the program text: a "%" line after the first
//   block ends the program (what follows is ignored, as on Fanuc and LinuxCNC).
// - ISO and RS274NGC ignore every blank and tab outside comments ("G 1", "X - 1.5" read as
//   "G1", "X-1.5"); Siemens keeps them as separators.
// - ";" starts a comment in RS274NGC (Mach3, Grbl, LinuxCNC) and Siemens, and in ISO too:
//   Fanuc prints ";" as its end of block, after which nothing is meant to be read.
// - RS274NGC parameter assignments take effect at the end of their block (every value of the
//   block is read first); ISO (Fanuc) and Siemens assign at once, left to right.
// - A parameter read before it was given a value is said once and reads 0.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "iso/gcode_block.hpp"
#include "iso/gcode_expression.hpp"

namespace tarvelo {

// ---------------------------------------------------------------------------------------
// ParsedBlock, ProgramParameters

bool ParsedBlock::hasG(int32_t code) const {
  return std::find(gCodes.begin(), gCodes.end(), code) != gCodes.end();
}

bool ParsedBlock::hasM(int32_t code) const {
  return std::find(mCodes.begin(), mCodes.end(), code) != mCodes.end();
}

namespace {

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

double ProgramParameters::get(int32_t number) const {
  const auto it = numbered_.find(number);
  return it == numbered_.end() ? 0.0 : it->second;
}

void ProgramParameters::set(int32_t number, double value) { numbered_[number] = value; }

std::optional<double> ProgramParameters::named(std::string_view name) const {
  const auto it = named_.find(lowerCase(name));
  if (it == named_.end()) return std::nullopt;
  return it->second;
}

void ProgramParameters::setNamed(std::string_view name, double value) {
  named_[lowerCase(name)] = value;
}

bool ProgramParameters::has(int32_t number) const { return numbered_.count(number) != 0; }

void ProgramParameters::erase(int32_t number) { numbered_.erase(number); }

void ProgramParameters::eraseNamed(std::string_view name) {
  const auto it = named_.find(lowerCase(name));
  if (it != named_.end()) named_.erase(it);
}

std::vector<std::string> ProgramParameters::names() const {
  std::vector<std::string> out;
  out.reserve(named_.size());
  for (const auto& [name, value] : named_)
    out.push_back(name);
  return out;
}

// ---------------------------------------------------------------------------------------
// The reader

namespace {

// Texts of the reader (22000-22049).
constexpr int32_t kTextUnreadable = 22000;
constexpr int32_t kTextUnsetParameter = 22001;
constexpr int32_t kTextTwice = 22002;
constexpr int32_t kTextOpenComment = 22003;
constexpr int32_t kTextCalculation = 22004;
constexpr int32_t kTextTooDeep = 22005;
constexpr int32_t kTextOutOfRange = 22006;

// Bounds against hostile programs.
constexpr size_t kMaxWarnings = 1000;     // distinct warnings said; the rest are not
constexpr size_t kConstructLength = 40;   // characters of a construct a warning names

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (upper(text[i]) != upper(prefix[i])) return false;
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// At most `length` bytes of a text, not cut inside a UTF-8 character.
std::string shortened(std::string_view text, size_t length = kConstructLength) {
  if (text.size() <= length) return std::string(text);
  size_t end = length;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return std::string(text.substr(0, end)) + "...";
}

// One line of ISO or RS274NGC with its comments taken out and its blanks removed.
struct IsoLine {
  std::string code;  // upper case
  std::optional<std::string> message;
  bool percent = false;  // a "%" line
  std::optional<std::string> openComment;
};

// The text of a comment, and what it asks: (MSG, text) shows the text; (DEBUG, ...),
// (PRINT, ...), (LOG...) and (PROBE...) are LinuxCNC's own outputs, not for a simulator.
void readComment(std::string_view comment, IsoLine& line) {
  std::string_view body = trimmed(comment);
  // "MSG" possibly with blanks before its comma.
  if (startsWithNoCase(body, "MSG")) {
    std::string_view rest = trimmed(body.substr(3));
    if (!rest.empty() && rest.front() == ',') line.message = std::string(trimmed(rest.substr(1)));
  }
}

IsoLine cleanIsoLine(std::string_view text, bool semicolonComments) {
  IsoLine line;
  const std::string_view content = trimmed(text);
  if (!content.empty() && content.front() == '%') {
    line.percent = true;
    return line;
  }
  line.code.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') {
      const size_t close = text.find(')', i + 1);
      if (close == std::string_view::npos) {
        line.openComment = shortened(text.substr(i));
        readComment(text.substr(i + 1), line);
        break;
      }
      readComment(text.substr(i + 1, close - i - 1), line);
      i = close;
      continue;
    }
    if (c == ';' && semicolonComments) break;
    if (isBlank(c)) continue;
    // Other control characters (a form feed, a DOS end of file) are nothing.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) continue;
    line.code.push_back(upper(c));
  }
  return line;
}

struct Unit {
  std::string name;  // empty for the main program
  std::vector<ProgramLineText> lines;
};

}  // namespace

struct GcodeReader::Impl : ExpressionHost {
  Impl(std::vector<ProgramLineText> lines, const DialectProfile& profile, MoveSink& sink,
       const TextTable& texts)
      : profile(profile), sink(sink), texts(texts) {
    units.push_back(Unit{{}, std::move(lines)});
  }

  const DialectProfile profile;
  MoveSink& sink;
  const TextTable& texts;
  ProgramParameters parameters;
  int64_t blocks = 0;

  std::vector<Unit> units;
  size_t unit = 0;
  size_t line = 0;
  bool ended = false;
  bool blockSeen = false;  // a block was read: a "%" line now ends the program

  const ProgramLineText* current = nullptr;  // the line being read, for warnings
  std::set<std::string> warned;

  // --- warnings

  int32_t lineNumber() const { return current ? current->number : 0; }

  void warn(int32_t id, std::string_view construct) {
    if (warned.size() >= kMaxWarnings) return;
    std::string key = std::to_string(id);
    key.push_back('\x1f');
    key.append(construct);
    if (!warned.insert(std::move(key)).second) return;
    const int32_t number = lineNumber();
    sink.warning(texts.Msg(id, {construct, std::to_string(number)}), number);
  }

  // --- ExpressionHost

  double readParameter(const ParameterRef& ref) override {
    if (!ref.name.empty()) {
      if (const auto v = parameters.named(ref.name)) return *v;
      warn(kTextUnsetParameter, "#<" + ref.name + ">");
      return 0;
    }
    if (ref.number == 0 || parameters.has(ref.number)) return parameters.get(ref.number);
    if (profile.siemensSyntax) return 0;  // R parameters start at 0
    warn(kTextUnsetParameter, "#" + std::to_string(ref.number));
    return 0;
  }

  bool parameterExists(const ParameterRef& ref) override {
    if (!ref.name.empty()) return parameters.named(ref.name).has_value();
    return parameters.has(ref.number);
  }

  void expressionProblem(ExpressionProblem problem, std::string_view construct) override {
    switch (problem) {
      case ExpressionProblem::Unreadable:
        warn(kTextUnreadable, shortened(construct));
        break;
      case ExpressionProblem::TooDeep:
        warn(kTextTooDeep, shortened(construct));
        break;
      case ExpressionProblem::Calculation:
        warn(kTextCalculation, shortened(construct));
        break;
      case ExpressionProblem::OutOfRange:
        warn(kTextOutOfRange, shortened(construct));
        break;
    }
  }

  void assign(const ParameterRef& ref, double value) {
    if (!ref.name.empty()) {
      parameters.setNamed(ref.name, value);
    } else if (ref.number > 0) {
      parameters.set(ref.number, value);
    } else {
      warn(kTextOutOfRange, "#0");
    }
  }

  // --- reading

  std::optional<ParsedBlock> next() {
    while (!ended) {
      if (sink.stopRequested()) return std::nullopt;
      const Unit& u = units[unit];
      if (line >= u.lines.size()) {
        ended = true;
        break;
      }
      current = &u.lines[line];
      ++line;
      ++blocks;
      if (auto block = readLine(*current)) return block;
    }
    return std::nullopt;
  }

  std::optional<ParsedBlock> readLine(const ProgramLineText& text) {
    if (profile.siemensSyntax) return readIsoLine(text);  // Siemens comes later
    return readIsoLine(text);
  }

  static bool carriesSomething(const ParsedBlock& b) {
    if (!b.gCodes.empty() || !b.mCodes.empty() || b.toolName || b.message || !b.command.empty())
      return true;
    return std::any_of(b.words.begin(), b.words.end(), [](const auto& w) { return w.has_value(); });
  }

  // Skips to the next place a word may start after something unreadable.
  static void resynchronise(std::string_view code, size_t& pos) {
    int depth = 0;
    while (pos < code.size()) {
      const char c = code[pos];
      if (c == '[') ++depth;
      if (c == ']' && depth > 0) --depth;
      if (depth == 0 && (isUpper(c) || c == '#')) return;
      ++pos;
    }
  }

  std::optional<ParsedBlock> readIsoLine(const ProgramLineText& text) {
    IsoLine clean = cleanIsoLine(text.text, profile.semicolonComments);
    if (clean.percent) {
      if (blockSeen) ended = true;
      return std::nullopt;
    }
    if (clean.openComment) warn(kTextOpenComment, *clean.openComment);
    const std::string_view code = clean.code;
    size_t pos = 0;
    if (code.empty() && !clean.message) return std::nullopt;
    if (pos < code.size() && code[pos] == '/') return std::nullopt;  // block delete
    if (pos < code.size() && code[pos] == 'N' && pos + 1 < code.size() &&
        (isDigit(code[pos + 1]) || code[pos + 1] == '.')) {
      ++pos;
      while (pos < code.size() && (isDigit(code[pos]) || code[pos] == '.'))
        ++pos;
      if (pos < code.size() && code[pos] == '/') return std::nullopt;
    }
    blockSeen = true;

    ParsedBlock block;
    block.lineNumber = text.number;
    block.linePosition = text.position;
    block.text = text.text;
    block.message = std::move(clean.message);
    readWords(code, pos, block);
    if (!carriesSomething(block)) return std::nullopt;
    return block;
  }

  // The words of an ISO / RS274NGC block from pos, and its parameter assignments.
  void readWords(std::string_view code, size_t pos, ParsedBlock& block) {
    BracketExpressions expressions(code, *this);
    std::vector<std::pair<ParameterRef, double>> deferred;
    while (pos < code.size()) {
      const char c = code[pos];
      const size_t start = pos;
      if (c == '#') {
        auto ref = expressions.parameter(pos);
        if (!ref) {
          resynchronise(code, pos);
          continue;
        }
        if (pos >= code.size() || code[pos] != '=') {
          warn(kTextUnreadable, shortened(code.substr(start, pos - start)));
          resynchronise(code, pos);
          continue;
        }
        ++pos;
        const auto value = expressions.expression(pos);
        if (!value) {
          resynchronise(code, pos);
          continue;
        }
        if (profile.oWordControl) {
          deferred.emplace_back(std::move(*ref), *value);
        } else {
          assign(*ref, *value);
        }
        continue;
      }
      if (!isUpper(c)) {
        ++pos;
        while (pos < code.size() && !isUpper(code[pos]) && code[pos] != '#')
          ++pos;
        warn(kTextUnreadable, shortened(code.substr(start, pos - start)));
        continue;
      }
      if (pos + 1 < code.size() && isUpper(code[pos + 1])) {
        // Letters run together: none of them but the last has a value.
        size_t end = pos;
        while (end + 1 < code.size() && isUpper(code[end + 1]))
          ++end;
        warn(kTextUnreadable, shortened(code.substr(start, end + 1 - start)));
        pos = end;
        continue;
      }
      ++pos;
      const auto value = expressions.value(pos);
      if (!value) {
        resynchronise(code, pos);
        continue;
      }
      setWord(block, c, *value, code.substr(start, pos - start));
    }
    for (const auto& [ref, value] : deferred)
      assign(ref, value);
  }

  void setWord(ParsedBlock& block, char letter, double value, std::string_view construct) {
    if (letter == 'G' || letter == 'M') {
      const double scaled = letter == 'G' ? value * 10 : value;
      if (!(std::fabs(scaled) < 1e8)) {
        warn(kTextOutOfRange, shortened(construct));
        return;
      }
      const auto code = static_cast<int32_t>(std::lround(scaled));
      (letter == 'G' ? block.gCodes : block.mCodes).push_back(code);
      return;
    }
    if (letter == 'N' || letter == 'O') return;
    auto& word = block.words[letter - 'A'];
    if (word) warn(kTextTwice, std::string(1, letter));
    word = value;
  }
};

GcodeReader::GcodeReader(std::vector<ProgramLineText> lines, const DialectProfile& profile,
                         MoveSink& sink, const TextTable& texts)
    : impl_(std::make_unique<Impl>(std::move(lines), profile, sink, texts)) {}

GcodeReader::~GcodeReader() = default;

std::optional<ParsedBlock> GcodeReader::next() { return impl_->next(); }

ProgramParameters& GcodeReader::parameters() { return impl_->parameters; }

int64_t GcodeReader::blocksRead() const { return impl_->blocks; }

}  // namespace tarvelo
