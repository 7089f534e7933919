// The block reader of the world's dialects: the program units, the calls and returns, ISO
// (Fanuc) and RS274NGC. Siemens 840D is in gcode_reader_siemens.cpp.
//
// Reading choices:
// - A "/" at the start of a block (or right after its N number; "/1".."/9" as well) skips
//   the block: the block delete switch is taken as on, as machines run CAM programs.
// - "%" lines mark the start and the end of a program text: a "%" line after the text's
//   first block ends it (what follows is not read, as on Fanuc and LinuxCNC).
// - ISO and RS274NGC ignore every blank and tab outside comments ("G 1", "X - 1.5" read as
//   "G1", "X-1.5", and "#<my name>" as "#<myname>", as LinuxCNC does); Siemens keeps them
//   as separators.
// - ";" starts a comment in RS274NGC (Mach3, Grbl, LinuxCNC) and Siemens, and in ISO too:
//   Fanuc prints ";" as its end of block, after which nothing is meant to be read.
// - RS274NGC parameter assignments take effect at the end of their block (every value of the
//   block is read first, as LinuxCNC does); ISO (Fanuc) and Siemens assign at once, left to
//   right.
// - A parameter read before it was given a value is said once and reads 0 (#0 reads 0
//   silently; Siemens R parameters start at 0).
// - ISO: the first O block of the text is the main program's own; the main program ends
//   where the next O block starts (said once), a sub-program returns there if it has no
//   M99. M98 P<n> looks for O<n> in the text, then in the file the sink gives for "O<n>";
//   with more than four digits and no L/K, P holds the runs before the program number:
//   P31234 and P00031234 run O1234 three times (Fanuc's P<runs><4 digits>). M99 in the main
//   program ends it (said once): a simulation does not loop forever. M98, M99 and G65 are
//   consumed here; the rest of their block is handed on first.
// - RS274NGC: o-word subs are found anywhere in the text, then in the file the sink gives
//   for their name ("o<name> call": "name", lower case; "o100 call": "100"); a file without
//   "sub" lines is the sub-program as a whole. A call sets #1..#30 (the missing arguments 0)
//   and hides the caller's local names (those without a leading "_") until it returns.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "iso/gcode_reader_impl.hpp"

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
  for (const auto& entry : named_)
    out.push_back(entry.first);
  return out;
}

// ---------------------------------------------------------------------------------------
// Helpers

namespace gcode_reader {

std::string shortened(std::string_view text, size_t length) {
  if (text.size() <= length) return std::string(text);
  size_t end = length;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return std::string(text.substr(0, end)) + "...";
}

}  // namespace gcode_reader

using namespace gcode_reader;

namespace {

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

// One line of ISO or RS274NGC with its comments taken out and its blanks removed.
struct IsoLine {
  std::string code;  // upper case
  std::optional<std::string> message;
  bool percent = false;  // a "%" line
  std::optional<std::string> openComment;
};

// (MSG, text) shows the text; (DEBUG, ...), (PRINT, ...), (LOG...), (PROBE...) are LinuxCNC's
// own outputs, not for a simulator, and any other comment is only a comment.
void readComment(std::string_view comment, IsoLine& line) {
  const std::string_view body = trimmed(comment);
  if (startsWithNoCase(body, "MSG")) {
    const std::string_view rest = trimmed(body.substr(3));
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

// The N number at pos (N10, N10.5), skipped; its whole part when it has one.
std::optional<int64_t> skipNNumber(std::string_view code, size_t& pos) {
  if (pos + 1 >= code.size() || code[pos] != 'N' || !isDigit(code[pos + 1])) return std::nullopt;
  ++pos;
  int64_t n = 0;
  size_t digits = 0;
  while (pos < code.size() && isDigit(code[pos])) {
    if (digits < 15) n = n * 10 + (code[pos] - '0');
    ++digits;
    ++pos;
  }
  if (pos < code.size() && code[pos] == '.') {
    ++pos;
    while (pos < code.size() && isDigit(code[pos]))
      ++pos;
  }
  return n;
}

// A whole number of at most 15 digits at pos.
std::optional<int64_t> readInteger(std::string_view code, size_t& pos) {
  size_t end = pos;
  int64_t n = 0;
  while (end < code.size() && isDigit(code[end])) {
    if (end - pos >= 15) return std::nullopt;
    n = n * 10 + (code[end] - '0');
    ++end;
  }
  if (end == pos) return std::nullopt;
  pos = end;
  return n;
}

std::string_view letters(std::string_view code, size_t pos) {
  size_t end = pos;
  while (end < code.size() && isUpper(code[end]))
    ++end;
  return code.substr(pos, end - pos);
}

// The O-word at pos of an RS274NGC line: its label ("100", "<NAME>") and keyword.
struct OWord {
  std::string label;
  OKeyword keyword = OKeyword::None;
  size_t after = 0;  // the position after the keyword
  std::string keywordText;
};

std::optional<OWord> readOWord(std::string_view code, size_t pos) {
  if (pos + 1 >= code.size() || code[pos] != 'O') return std::nullopt;
  ++pos;
  OWord o;
  if (code[pos] == '<') {
    const size_t close = code.find('>', pos + 1);
    if (close == std::string_view::npos || close == pos + 1 || close - pos > kMaxParameterName)
      return std::nullopt;
    o.label = std::string(code.substr(pos, close + 1 - pos));
    pos = close + 1;
  } else if (isDigit(code[pos])) {
    while (pos < code.size() && code[pos] == '0')
      ++pos;
    const size_t start = pos;
    while (pos < code.size() && isDigit(code[pos]))
      ++pos;
    if (pos - start > 15) return std::nullopt;
    o.label = pos == start ? "0" : std::string(code.substr(start, pos - start));
  } else {
    return std::nullopt;
  }
  const std::string_view word = letters(code, pos);
  struct Entry {
    std::string_view text;
    OKeyword keyword;
  };
  static constexpr Entry kKeywords[] = {
      {"SUB", OKeyword::Sub},           {"ENDSUB", OKeyword::Endsub},
      {"CALL", OKeyword::Call},         {"RETURN", OKeyword::Return},
      {"IF", OKeyword::If},             {"ELSEIF", OKeyword::Elseif},
      {"ELSE", OKeyword::Else},         {"ENDIF", OKeyword::Endif},
      {"WHILE", OKeyword::While},       {"ENDWHILE", OKeyword::Endwhile},
      {"DO", OKeyword::Do},             {"BREAK", OKeyword::Break},
      {"CONTINUE", OKeyword::Continue}, {"REPEAT", OKeyword::Repeat},
      {"ENDREPEAT", OKeyword::Endrepeat},
  };
  for (const Entry& e : kKeywords)
    if (word == e.text) o.keyword = e.keyword;
  o.keywordText = std::string(word);
  o.after = pos + word.size();
  return o;
}

// Fanuc's argument letters of G65: A -> #1, B -> #2 ... Z -> #26 (0: not an argument).
constexpr int32_t kG65Argument[26] = {
    1,  2,  3,  7,  8,  9,  0,  11, 4,  5,  6,  0,  13,  // A..M
    0,  0,  0,  17, 18, 19, 20, 21, 22, 23, 24, 25, 26,  // N..Z
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The reader's core

GcodeReader::Impl::Impl(std::vector<ProgramLineText> lines, const DialectProfile& profile,
                        MoveSink& sink, const TextTable& texts)
    : profile(profile), sink(sink), texts(texts) {
  auto main = std::make_unique<Unit>();
  main->lines = std::move(lines);
  scan(*main);
  units.push_back(std::move(main));
  frames.push_back(Frame{});
}

void GcodeReader::Impl::warn(int32_t id, std::string_view construct) {
  warn(id, construct, {});
}

void GcodeReader::Impl::warn(int32_t id, std::string_view construct, std::string_view third) {
  if (warned.size() >= kMaxWarnings) return;
  std::string key = std::to_string(id);
  key.push_back('\x1f');
  key.append(construct);
  if (!warned.insert(std::move(key)).second) return;
  const int32_t number = lineNumber();
  sink.warning(texts.Msg(id, {construct, std::to_string(number), third}), number);
}

double GcodeReader::Impl::readParameter(const ParameterRef& ref) {
  if (!ref.name.empty()) {
    if (const auto v = parameters.named(ref.name)) return *v;
    if (profile.siemensSyntax) {
      warn(kTextUndeclared, ref.name);
    } else {
      warn(kTextUnsetParameter, "#<" + ref.name + ">");
    }
    return 0;
  }
  if (ref.number == 0 || parameters.has(ref.number)) return parameters.get(ref.number);
  if (profile.siemensSyntax) return 0;  // R parameters start at 0
  warn(kTextUnsetParameter, "#" + std::to_string(ref.number));
  return 0;
}

bool GcodeReader::Impl::parameterExists(const ParameterRef& ref) {
  if (!ref.name.empty()) return parameters.named(ref.name).has_value();
  return parameters.has(ref.number);
}

bool GcodeReader::Impl::isVariable(std::string_view name) {
  return parameters.named(name).has_value();
}

void GcodeReader::Impl::expressionProblem(ExpressionProblem problem, std::string_view construct) {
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

void GcodeReader::Impl::assign(const ParameterRef& ref, double value) {
  if (!ref.name.empty()) {
    parameters.setNamed(ref.name, value);
  } else if (ref.number > 0) {
    parameters.set(ref.number, value);
  } else {
    warn(kTextOutOfRange, profile.siemensSyntax ? "R0" : "#0");
  }
}

bool GcodeReader::Impl::carriesSomething(const ParsedBlock& b) {
  if (!b.gCodes.empty() || !b.mCodes.empty() || b.toolName || b.message || !b.command.empty())
    return true;
  return std::any_of(b.words.begin(), b.words.end(), [](const auto& w) { return w.has_value(); });
}

std::optional<ParsedBlock> GcodeReader::Impl::next() {
  int64_t withoutBlock = 0;
  while (!ended) {
    if ((withoutBlock & 4095) == 0 && sink.stopRequested()) return std::nullopt;
    if (++withoutBlock > kMaxLinesWithoutBlock) {
      warn(kTextEndlessLoop, std::to_string(kMaxLinesWithoutBlock));
      ended = true;
      break;
    }
    if (pending.kind != Pending::Kind::None) {
      runPending();
      continue;
    }
    Unit& u = currentUnit();
    if (line >= u.endLine) {
      endOfUnit();
      continue;
    }
    current = &u.lines[static_cast<size_t>(line)];
    ++line;
    ++blocks;
    arrivedByJump = std::exchange(jumpedToBranch, false);
    if (auto block = readLine(*current)) return block;
  }
  return std::nullopt;
}

std::optional<ParsedBlock> GcodeReader::Impl::readLine(const ProgramLineText& text) {
  if (profile.siemensSyntax) return readSiemensLine(text);
  return readIsoLine(text);
}

void GcodeReader::Impl::endOfUnit() {
  if (frames.size() > 1) {
    returnFromCall();
  } else {
    ended = true;
  }
}

bool GcodeReader::Impl::returnFromCall(std::optional<int64_t> returnToN) {
  if (frames.size() <= 1) return false;
  Frame& f = frames.back();
  if (f.repeatsLeft > 0) {
    --f.repeatsLeft;
    f.loopValues.clear();
    unit = f.unit;
    line = f.bodyStart;
    return true;
  }
  if (f.kind == FrameKind::Rs274Call || f.kind == FrameKind::G65) {
    for (const auto& [number, value] : f.savedNumbered) {
      if (value) {
        parameters.set(number, *value);
      } else {
        parameters.erase(number);
      }
    }
  }
  if (f.namedScope) {
    for (const std::string& name : parameters.names())
      if (name.empty() || name[0] != '_') parameters.eraseNamed(name);
    for (const auto& [name, value] : f.savedNamed)
      parameters.setNamed(name, value);
  }
  unit = f.returnUnit;
  line = f.returnLine;
  frames.pop_back();
  if (returnToN) jumpToN(*returnToN, "M99 P" + std::to_string(*returnToN), 1, false);
  return true;
}

bool GcodeReader::Impl::pushFrame(Frame f, std::string_view construct) {
  if (frames.size() >= kMaxCallDepth) {
    warn(kTextCallsTooDeep, shortened(construct), std::to_string(kMaxCallDepth));
    return false;
  }
  f.returnUnit = unit;
  f.returnLine = line;
  if (f.kind == FrameKind::Rs274Call) {
    f.namedScope = true;
    for (const std::string& name : parameters.names()) {
      if (!name.empty() && name[0] == '_') continue;
      f.savedNamed.emplace_back(name, *parameters.named(name));
      parameters.eraseNamed(name);
    }
  }
  unit = f.unit;
  line = f.bodyStart;
  frames.push_back(std::move(f));
  return true;
}

std::optional<size_t> GcodeReader::Impl::loadFile(const std::string& name) {
  const auto known = files.find(name);
  if (known != files.end()) return known->second;
  std::optional<size_t> index;
  if (units.size() < kMaxUnits) {
    if (auto lines = sink.subProgramFile(name)) {
      auto u = std::make_unique<Unit>();
      u->name = name;
      u->lines = std::move(*lines);
      scan(*u);
      units.push_back(std::move(u));
      index = units.size() - 1;
    }
  }
  files.emplace(name, index);
  return index;
}

void GcodeReader::Impl::jumpToN(int64_t n, std::string_view construct, int32_t direction,
                                bool quiet) {
  const Unit& u = currentUnit();
  const auto it = u.nNumbers.find(n);
  const int32_t from = line - 1;  // the line being read
  if (it != u.nNumbers.end()) {
    const std::vector<int32_t>& at = it->second;
    if (direction >= 0) {
      const auto forward = std::upper_bound(at.begin(), at.end(), from);
      if (forward != at.end()) {
        line = *forward;
        return;
      }
    }
    if (direction <= 0) {
      const auto backward = std::upper_bound(at.begin(), at.end(), from);
      if (backward != at.begin()) {
        line = *std::prev(backward);
        return;
      }
    }
    if (direction > 0 && !at.empty() && profile.programNumbers) {
      // Fanuc looks from the start of the program when the number is not further on.
      line = at.front();
      return;
    }
  }
  if (!quiet) warn(kTextNoJumpTarget, shortened(construct));
}

void GcodeReader::Impl::runPending() {
  Pending p = std::move(pending);
  pending = Pending{};
  switch (p.kind) {
    case Pending::Kind::None:
      break;
    case Pending::Kind::CallM98:
      callProgramNumber(p.number, p.repeats, FrameKind::M98, {}, p.target);
      break;
    case Pending::Kind::CallG65:
      callProgramNumber(p.number, p.repeats, FrameKind::G65, p.arguments, p.target);
      break;
    case Pending::Kind::CallSiemens:
      siemensCall(p.target, p.repeats, p.target);
      break;
    case Pending::Kind::Return:
      if (frames.size() > 1) {
        returnFromCall(p.returnToN);
      } else {
        warn(kTextEndInMain, p.target);
        ended = true;
      }
      break;
    case Pending::Kind::Jump:
      if (profile.siemensSyntax) {
        siemensJump(p.target, p.jumpDirection, p.quiet);
      } else {
        jumpToN(p.number, p.target, p.jumpDirection, p.quiet);
      }
      break;
    case Pending::Kind::End:
      ended = true;
      break;
  }
}

// What a program text holds for the control flow, read once: N numbers, labels, O blocks,
// O-words, the pairs of WHILE/END and of Siemens structures, the "%" that ends it.
void GcodeReader::Impl::scan(Unit& u) {
  const auto count = static_cast<int32_t>(std::min<size_t>(u.lines.size(), INT32_MAX));
  u.marks.assign(static_cast<size_t>(count), LineMark{});
  u.endLine = count;
  bool blockSeen = false;
  std::vector<std::pair<int32_t, int32_t>> fanucOpen;  // (m, line)
  std::vector<int32_t> siemensOpen;                    // lines of open structures
  for (int32_t i = 0; i < count; ++i) {
    const std::string_view text = u.lines[static_cast<size_t>(i)].text;
    if (profile.siemensSyntax) {
      if (!trimmed(text).empty() && trimmed(text).front() == '%') continue;
      const std::string code = cleanSiemensLine(text);
      size_t pos = 0;
      while (pos < code.size() && isBlank(code[pos]))
        ++pos;
      if (pos < code.size() && code[pos] == '/') continue;
      if (pos < code.size() && (code[pos] == 'N' || code[pos] == ':') && pos + 1 < code.size() &&
          isDigit(code[pos + 1])) {
        ++pos;
        if (const auto n = readInteger(code, pos)) u.nNumbers[*n].push_back(i);
        while (pos < code.size() && isBlank(code[pos]))
          ++pos;
      }
      // A label: a name followed by ":".
      size_t end = pos;
      while (end < code.size() && (isUpper(code[end]) || isDigit(code[end]) || code[end] == '_'))
        ++end;
      if (end > pos && end < code.size() && code[end] == ':' &&
          (isUpper(code[pos]) || code[pos] == '_')) {
        u.labels[std::string(code.substr(pos, end - pos))].push_back(i);
        pos = end + 1;
        while (pos < code.size() && isBlank(code[pos]))
          ++pos;
      }
      size_t wordEnd = pos;
      while (wordEnd < code.size() && (isUpper(code[wordEnd]) || code[wordEnd] == '_'))
        ++wordEnd;
      const std::string_view word = std::string_view(code).substr(pos, wordEnd - pos);
      const std::string_view rest = trimmed(std::string_view(code).substr(wordEnd));
      LineKind kind = LineKind::Plain;
      if (word == "IF" && rest.find("GOTO") == std::string_view::npos) kind = LineKind::SiemensIf;
      else if (word == "ELSE") kind = LineKind::SiemensElse;
      else if (word == "ENDIF") kind = LineKind::SiemensEndif;
      else if (word == "WHILE") kind = LineKind::SiemensWhile;
      else if (word == "ENDWHILE") kind = LineKind::SiemensEndwhile;
      else if (word == "FOR") kind = LineKind::SiemensFor;
      else if (word == "ENDFOR") kind = LineKind::SiemensEndfor;
      else if (word == "REPEAT" && rest.empty()) kind = LineKind::SiemensRepeat;
      else if (word == "UNTIL") kind = LineKind::SiemensUntil;
      else if (word == "LOOP") kind = LineKind::SiemensLoop;
      else if (word == "ENDLOOP") kind = LineKind::SiemensEndloop;
      u.marks[static_cast<size_t>(i)].kind = kind;
      auto closes = [&](LineKind opening, bool keepOpen) {
        // The innermost open structure must be of the kind this line closes.
        if (siemensOpen.empty()) return;
        const int32_t top = siemensOpen.back();
        LineKind topKind = u.marks[static_cast<size_t>(top)].kind;
        if (topKind == LineKind::SiemensElse) {
          if (opening != LineKind::SiemensIf) return;
        } else if (topKind != opening) {
          return;
        }
        u.partner[top] = i;
        u.partner[i] = top;
        siemensOpen.pop_back();
        if (keepOpen) siemensOpen.push_back(i);
      };
      switch (kind) {
        case LineKind::SiemensIf:
        case LineKind::SiemensWhile:
        case LineKind::SiemensFor:
        case LineKind::SiemensRepeat:
        case LineKind::SiemensLoop:
          if (siemensOpen.size() < 4096) siemensOpen.push_back(i);
          break;
        case LineKind::SiemensElse:
          closes(LineKind::SiemensIf, true);
          break;
        case LineKind::SiemensEndif:
          closes(LineKind::SiemensIf, false);
          break;
        case LineKind::SiemensEndwhile:
          closes(LineKind::SiemensWhile, false);
          break;
        case LineKind::SiemensEndfor:
          closes(LineKind::SiemensFor, false);
          break;
        case LineKind::SiemensUntil:
          closes(LineKind::SiemensRepeat, false);
          break;
        case LineKind::SiemensEndloop:
          closes(LineKind::SiemensLoop, false);
          break;
        default:
          break;
      }
      continue;
    }

    const IsoLine clean = cleanIsoLine(text, profile.semicolonComments);
    if (clean.percent) {
      if (blockSeen) {
        u.endLine = i;
        break;
      }
      continue;
    }
    const std::string_view code = clean.code;
    if (code.empty()) continue;
    size_t pos = 0;
    if (code[pos] == '/') continue;
    if (const auto n = skipNNumber(code, pos)) u.nNumbers[*n].push_back(i);
    if (pos < code.size() && code[pos] == '/') continue;
    if (profile.oWordControl) {
      if (const auto o = readOWord(code, pos); o && o->keyword != OKeyword::None) {
        blockSeen = true;
        auto& list = u.oLines[o->label];
        OLine entry{i, o->keyword, false};
        if (o->keyword == OKeyword::While && !list.empty() && list.back().keyword == OKeyword::Do)
          entry.closesDo = true;
        list.push_back(entry);
        continue;
      }
    }
    if (profile.programNumbers && pos + 1 < code.size() && (code[pos] == 'O' || code[pos] == ':') &&
        isDigit(code[pos + 1])) {
      size_t p = pos + 1;
      if (const auto n = readInteger(code, p)) {
        u.marks[static_cast<size_t>(i)] = {LineKind::ProgramNumber, 0};
        u.programs.emplace(*n, i);
        if (!blockSeen && u.firstProgramLine < 0) u.firstProgramLine = i;
        blockSeen = true;
        continue;
      }
    }
    blockSeen = true;
    if (profile.programNumbers && !profile.oWordControl) {
      // Fanuc's loops: WHILE [..] DOm ... ENDm, and DOm ... ENDm.
      const std::string_view word = letters(code, pos);
      int32_t m = -1;
      LineKind kind = LineKind::Plain;
      if (word == "WHILE") {
        const size_t at = code.rfind("DO");
        if (at != std::string_view::npos && at + 2 < code.size() && isDigit(code[at + 2])) {
          m = code[at + 2] - '0';
          kind = LineKind::FanucWhile;
        }
      } else if (word == "DO" && pos + 2 < code.size() && isDigit(code[pos + 2])) {
        m = code[pos + 2] - '0';
        kind = LineKind::FanucWhile;
      } else if (word == "END" && pos + 3 < code.size() && isDigit(code[pos + 3])) {
        m = code[pos + 3] - '0';
        kind = LineKind::FanucEnd;
      }
      if (kind == LineKind::FanucWhile) {
        u.marks[static_cast<size_t>(i)] = {kind, m};
        if (fanucOpen.size() < 4096) fanucOpen.emplace_back(m, i);
      } else if (kind == LineKind::FanucEnd) {
        u.marks[static_cast<size_t>(i)] = {kind, m};
        for (size_t k = fanucOpen.size(); k-- > 0;) {
          if (fanucOpen[k].first == m) {
            u.partner[fanucOpen[k].second] = i;
            u.partner[i] = fanucOpen[k].second;
            fanucOpen.resize(k);
            break;
          }
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// ISO and RS274NGC

namespace {

// Skips to the next place a word may start after something unreadable.
void resynchronise(std::string_view code, size_t& pos) {
  int depth = 0;
  while (pos < code.size()) {
    const char c = code[pos];
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    if (depth == 0 && (isUpper(c) || c == '#')) return;
    ++pos;
  }
}

}  // namespace

std::optional<ParsedBlock> GcodeReader::Impl::readIsoLine(const ProgramLineText& text) {
  IsoLine clean = cleanIsoLine(text.text, profile.semicolonComments);
  if (clean.percent) return std::nullopt;
  if (clean.openComment) warn(kTextOpenComment, *clean.openComment);
  const std::string_view code = clean.code;
  size_t pos = 0;
  if (code.empty() && !clean.message) return std::nullopt;
  if (pos < code.size() && code[pos] == '/') return std::nullopt;  // block delete
  skipNNumber(code, pos);
  if (pos < code.size() && code[pos] == '/') return std::nullopt;

  const LineMark mark = currentUnit().marks[static_cast<size_t>(line - 1)];
  if (mark.kind == LineKind::ProgramNumber) {
    const int32_t at = line - 1;
    if (frame().kind == FrameKind::Main) {
      if (at != currentUnit().firstProgramLine) {
        warn(kTextNextProgram, shortened(code.substr(pos)));
        ended = true;
      }
    } else {
      returnFromCall();
    }
    return std::nullopt;
  }
  if (profile.oWordControl && oWordStatement(code, pos)) return std::nullopt;
  if (profile.programNumbers && !profile.oWordControl && fanucStatement(code, pos))
    return std::nullopt;

  ParsedBlock block;
  block.lineNumber = text.number;
  block.linePosition = text.position;
  block.text = text.text;
  block.message = std::move(clean.message);
  std::vector<std::pair<char, double>> raw;
  readWords(code, pos, block, profile.programNumbers ? &raw : nullptr);
  if (profile.programNumbers) isoCallsOf(block, raw);
  if (!carriesSomething(block)) return std::nullopt;
  return block;
}

// The words of an ISO / RS274NGC block from pos, and its parameter assignments.
void GcodeReader::Impl::readWords(std::string_view code, size_t pos, ParsedBlock& block,
                                  std::vector<std::pair<char, double>>* raw) {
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
    if (raw) raw->emplace_back(c, *value);
    setWord(block, c, *value, code.substr(start, pos - start));
  }
  for (const auto& [ref, value] : deferred)
    assign(ref, value);
}

void GcodeReader::Impl::setWord(ParsedBlock& block, char letter, double value,
                                std::string_view construct) {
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
  if (letter == 'N') return;
  if (letter == 'O') {
    warn(kTextUnreadable, shortened(construct));
    return;
  }
  auto& word = block.words[static_cast<size_t>(letter - 'A')];
  if (word) warn(kTextTwice, std::string(1, letter));
  word = value;
}

namespace {

std::optional<int64_t> wholeOf(double v) {
  if (!(std::fabs(v) < 1e15)) return std::nullopt;
  return static_cast<int64_t>(std::llround(v));
}

void removeCode(std::vector<int32_t>& codes, int32_t code) {
  codes.erase(std::remove(codes.begin(), codes.end(), code), codes.end());
}

}  // namespace

// M98, M99 and G65 of an ISO block: taken out of the block, run after it.
void GcodeReader::Impl::isoCallsOf(ParsedBlock& block,
                                   const std::vector<std::pair<char, double>>& raw) {
  auto repeatCount = [&](double value, std::string_view construct) -> int64_t {
    const auto n = wholeOf(value);
    if (!n || *n < 0 || *n > kMaxRepeats) {
      warn(kTextOutOfRange, std::string(construct));
      return 1;
    }
    return *n;
  };
  auto take = [&](char letter) {
    auto& w = block.words[static_cast<size_t>(letter - 'A')];
    std::optional<double> v = w;
    w.reset();
    return v;
  };
  if (block.hasG(650)) {
    // A macro call: every letter of the block is an argument.
    Pending p;
    p.kind = Pending::Kind::CallG65;
    std::optional<double> program;
    std::optional<double> repeats;
    for (const auto& [letter, value] : raw) {
      if (letter == 'P') {
        program = value;
      } else if (letter == 'L') {
        repeats = value;
      } else if (const int32_t n = kG65Argument[letter - 'A']; n > 0) {
        p.arguments.emplace_back(n, value);
      }
    }
    block.words = {};
    block.mCodes.clear();
    removeCode(block.gCodes, 650);
    const auto number = program ? wholeOf(*program) : std::nullopt;
    if (!number) {
      warn(kTextUnreadable, "G65");
      return;
    }
    p.number = *number;
    p.repeats = repeats ? repeatCount(*repeats, "G65 L") : 1;
    p.target = "G65 P" + std::to_string(*number);
    pending = std::move(p);
    return;
  }
  if (block.hasG(660) || block.hasG(661)) {
    warn(kTextUnsupported, block.hasG(660) ? "G66" : "G66.1");
    removeCode(block.gCodes, 660);
    removeCode(block.gCodes, 661);
  }
  if (block.hasM(98)) {
    removeCode(block.mCodes, 98);
    const auto program = take('P');
    const auto l = take('L');
    const auto k = take('K');
    const auto number = program ? wholeOf(*program) : std::nullopt;
    if (!number || *number < 0) {
      warn(kTextUnreadable, "M98");
      return;
    }
    Pending p;
    p.kind = Pending::Kind::CallM98;
    p.number = *number;
    p.repeats = 1;
    if (l || k) {
      p.repeats = repeatCount(l ? *l : *k, l ? "M98 L" : "M98 K");
    } else if (*number > 9999) {
      // Fanuc's P<runs><number in four digits>: P31234 runs O1234 three times.
      p.repeats = *number / 10000;
      p.number = *number % 10000;
    }
    p.target = "M98 P" + std::to_string(*number);
    pending = std::move(p);
    return;
  }
  if (block.hasM(99)) {
    removeCode(block.mCodes, 99);
    Pending p;
    p.kind = Pending::Kind::Return;
    p.target = "M99";
    if (const auto n = take('P')) p.returnToN = wholeOf(*n);
    pending = std::move(p);
  }
}

void GcodeReader::Impl::callProgramNumber(int64_t number, int64_t repeats, FrameKind kind,
                                          const std::vector<std::pair<int32_t, double>>& arguments,
                                          std::string_view construct) {
  if (repeats < 1) return;  // L0: no run
  // The program in this text, in the main text, in the files already loaded, then its file.
  std::optional<size_t> found;
  int32_t start = 0;
  auto lookIn = [&](size_t index) {
    const auto it = units[index]->programs.find(number);
    if (it == units[index]->programs.end()) return false;
    found = index;
    start = it->second + 1;
    return true;
  };
  if (!lookIn(unit) && !lookIn(0)) {
    for (size_t i = 1; i < units.size() && !found; ++i)
      lookIn(i);
  }
  if (!found) {
    const std::string name = "O" + std::to_string(number);
    if (const auto index = loadFile(name)) {
      if (!lookIn(*index)) {
        found = index;
        start = 0;
      }
    }
  }
  if (!found) {
    warn(kTextNoSubProgram, "O" + std::to_string(number));
    return;
  }
  Frame f;
  f.kind = kind;
  f.unit = *found;
  f.bodyStart = start;
  f.repeatsLeft = std::min(repeats, kMaxRepeats) - 1;
  if (kind == FrameKind::G65) {
    for (int32_t n = 1; n <= 33; ++n) {
      f.savedNumbered.emplace_back(
          n, parameters.has(n) ? std::optional<double>(parameters.get(n)) : std::nullopt);
    }
  }
  if (!pushFrame(std::move(f), construct)) return;
  if (kind == FrameKind::G65) {
    for (int32_t n = 1; n <= 33; ++n)
      parameters.erase(n);
    for (const auto& [n, value] : arguments)
      parameters.set(n, value);
  }
}

// Fanuc's macro statements: GOTO n, IF [..] GOTO n, IF [..] THEN ..., WHILE [..] DOm, ENDm.
bool GcodeReader::Impl::fanucStatement(std::string_view code, size_t pos) {
  const std::string_view word = letters(code, pos);
  if (word.size() < 2) return false;
  BracketExpressions expressions(code, *this);
  const int32_t at = line - 1;
  const Unit& u = currentUnit();
  auto gotoAt = [&](size_t p) {
    const auto target = expressions.value(p);
    if (!target) return;
    const auto n = wholeOf(*target);
    if (!n) {
      warn(kTextOutOfRange, shortened(code));
      return;
    }
    jumpToN(*n, "GOTO" + std::to_string(*n), 1, false);
  };
  if (word == "GOTO") {
    gotoAt(pos + 4);
    return true;
  }
  if (word == "IF" && pos + 2 < code.size() && code[pos + 2] == '[') {
    size_t p = pos + 2;
    const auto condition = expressions.value(p);
    if (!condition) return true;
    const std::string_view then = letters(code, p);
    if (then.size() >= 4 && then.substr(0, 4) == "GOTO") {
      if (*condition != 0) gotoAt(p + 4);
      return true;
    }
    if (then.size() >= 4 && then.substr(0, 4) == "THEN") {
      if (*condition != 0) {
        ParsedBlock ignored;
        readWords(code, p + 4, ignored, nullptr);
        if (carriesSomething(ignored)) warn(kTextUnsupported, shortened(trimmed(current->text)));
      }
      return true;
    }
    warn(kTextUnreadable, shortened(trimmed(current->text)));
    return true;
  }
  const LineMark mark = u.marks[static_cast<size_t>(at)];
  if (mark.kind == LineKind::FanucWhile) {
    bool go = true;
    if (word == "WHILE") {
      size_t p = pos + 5;
      const auto condition = expressions.value(p);
      go = condition && *condition != 0;
    }
    if (!go) {
      const auto it = u.partner.find(at);
      if (it == u.partner.end()) {
        warn(kTextNoEnd, shortened(trimmed(current->text)));
        ended = frames.size() == 1;
        if (!ended) returnFromCall();
        return true;
      }
      line = it->second + 1;
    }
    return true;
  }
  if (mark.kind == LineKind::FanucEnd) {
    const auto it = u.partner.find(at);
    if (it == u.partner.end()) {
      warn(kTextNoOpening, shortened(trimmed(current->text)));
    } else {
      line = it->second;
    }
    return true;
  }
  if (word == "WHILE" || word == "DO" || word == "END") {
    warn(kTextUnreadable, shortened(trimmed(current->text)));
    return true;
  }
  return false;
}

std::optional<OLine> GcodeReader::Impl::nextOLine(const std::string& label, int32_t after,
                                                  std::initializer_list<OKeyword> kinds) {
  const auto it = currentUnit().oLines.find(label);
  if (it == currentUnit().oLines.end()) return std::nullopt;
  const auto& list = it->second;
  auto i = std::upper_bound(list.begin(), list.end(), after,
                            [](int32_t v, const OLine& o) { return v < o.line; });
  for (; i != list.end(); ++i)
    for (const OKeyword k : kinds)
      if (i->keyword == k) return *i;
  return std::nullopt;
}

std::optional<OLine> GcodeReader::Impl::previousOLine(const std::string& label, int32_t before,
                                                      std::initializer_list<OKeyword> kinds) {
  const auto it = currentUnit().oLines.find(label);
  if (it == currentUnit().oLines.end()) return std::nullopt;
  const auto& list = it->second;
  auto i = std::lower_bound(list.begin(), list.end(), before,
                            [](const OLine& o, int32_t v) { return o.line < v; });
  while (i != list.begin()) {
    --i;
    for (const OKeyword k : kinds)
      if (i->keyword == k && !(k == OKeyword::While && i->closesDo)) return *i;
  }
  return std::nullopt;
}

// An RS274NGC O-word line: sub, call, return, if, while, do, repeat, break, continue.
bool GcodeReader::Impl::oWordStatement(std::string_view code, size_t pos) {
  const auto o = readOWord(code, pos);
  if (!o) return false;
  const int32_t at = line - 1;
  const std::string construct = shortened(trimmed(current->text));
  const bool branch = arrivedByJump;
  if (o->keyword == OKeyword::None) {
    if (!profile.programNumbers && !(o->keywordText.empty() && o->after == code.size()))
      warn(kTextUnreadable, construct);
    return true;  // "O100" alone: a program number, nothing to do
  }
  BracketExpressions expressions(code, *this);
  auto condition = [&]() {
    size_t p = o->after;
    const auto v = expressions.value(p);
    return v && *v != 0;
  };
  // The branch after a false condition: the next elseif or else, or after the endif.
  auto skipBranch = [&]() {
    const auto target =
        nextOLine(o->label, at, {OKeyword::Elseif, OKeyword::Else, OKeyword::Endif});
    if (!target) {
      warn(kTextNoEnd, construct);
      endOfUnit();
      return;
    }
    if (target->keyword == OKeyword::Endif) {
      line = target->line + 1;
    } else {
      line = target->line;
      jumpedToBranch = true;
    }
  };
  auto afterEndif = [&]() {
    const auto end = nextOLine(o->label, at, {OKeyword::Endif});
    if (!end) {
      warn(kTextNoEnd, construct);
      endOfUnit();
      return;
    }
    line = end->line + 1;
  };
  switch (o->keyword) {
    case OKeyword::None:
      break;
    case OKeyword::Sub: {
      const auto end = nextOLine(o->label, at, {OKeyword::Endsub});
      if (!end) {
        warn(kTextNoEnd, construct);
        endOfUnit();
      } else {
        line = end->line + 1;
      }
      break;
    }
    case OKeyword::Endsub:
    case OKeyword::Return: {
      if (frames.size() <= 1 || frame().kind != FrameKind::Rs274Call) {
        warn(kTextNoOpening, construct);
        break;
      }
      size_t p = o->after;
      if (p < code.size()) {
        if (const auto v = expressions.value(p)) {
          parameters.setNamed("_value", *v);
          parameters.setNamed("_value_returned", 1);
        }
      }
      returnFromCall();
      break;
    }
    case OKeyword::Call: {
      std::vector<double> arguments;
      size_t p = o->after;
      while (p < code.size()) {
        const auto v = expressions.value(p);
        if (!v) break;
        if (arguments.size() < static_cast<size_t>(kMaxCallArguments)) arguments.push_back(*v);
      }
      callOWord(o->label, arguments, construct);
      break;
    }
    case OKeyword::If:
      if (!condition()) skipBranch();
      break;
    case OKeyword::Elseif:
      if (!branch) {
        afterEndif();
      } else if (!condition()) {
        skipBranch();
      }
      break;
    case OKeyword::Else:
      if (!branch) afterEndif();
      break;
    case OKeyword::Endif:
    case OKeyword::Do:
      break;
    case OKeyword::While: {
      const bool closesDo = [&] {
        const auto& list = currentUnit().oLines[o->label];
        const auto i = std::find_if(list.begin(), list.end(),
                                    [&](const OLine& l) { return l.line == at; });
        return i != list.end() && i->closesDo;
      }();
      if (closesDo) {
        if (condition()) {
          if (const auto start = previousOLine(o->label, at, {OKeyword::Do})) line = start->line + 1;
        }
        break;
      }
      if (!condition()) {
        const auto end = nextOLine(o->label, at, {OKeyword::Endwhile});
        if (!end) {
          warn(kTextNoEnd, construct);
          endOfUnit();
        } else {
          line = end->line + 1;
        }
      }
      break;
    }
    case OKeyword::Endwhile: {
      const auto start = previousOLine(o->label, at, {OKeyword::While});
      if (!start) {
        warn(kTextNoOpening, construct);
      } else {
        line = start->line;
      }
      break;
    }
    case OKeyword::Repeat: {
      size_t p = o->after;
      const auto count = expressions.value(p);
      const double n = count ? std::floor(*count) : 0;
      if (n < 1) {
        const auto end = nextOLine(o->label, at, {OKeyword::Endrepeat});
        if (!end) {
          warn(kTextNoEnd, construct);
          endOfUnit();
        } else {
          line = end->line + 1;
        }
      } else {
        frame().loopValues[at] = std::min(n, static_cast<double>(kMaxRepeats));
      }
      break;
    }
    case OKeyword::Endrepeat: {
      const auto start = previousOLine(o->label, at, {OKeyword::Repeat});
      if (!start) {
        warn(kTextNoOpening, construct);
        break;
      }
      auto& values = frame().loopValues;
      const auto it = values.find(start->line);
      if (it != values.end() && --it->second >= 1) {
        line = start->line + 1;
      } else if (it != values.end()) {
        values.erase(it);
      }
      break;
    }
    case OKeyword::Break: {
      const auto end = nextOLine(o->label, at,
                                 {OKeyword::Endwhile, OKeyword::Endrepeat, OKeyword::While});
      if (!end || (end->keyword == OKeyword::While && !end->closesDo)) {
        warn(kTextNoOpening, construct);
        break;
      }
      if (end->keyword == OKeyword::Endrepeat) {
        if (const auto start = previousOLine(o->label, at, {OKeyword::Repeat}))
          frame().loopValues.erase(start->line);
      }
      line = end->line + 1;
      break;
    }
    case OKeyword::Continue: {
      const auto end = nextOLine(o->label, at,
                                 {OKeyword::Endwhile, OKeyword::Endrepeat, OKeyword::While});
      if (!end || (end->keyword == OKeyword::While && !end->closesDo)) {
        warn(kTextNoOpening, construct);
        break;
      }
      if (end->keyword == OKeyword::Endwhile) {
        const auto start = previousOLine(o->label, at, {OKeyword::While});
        line = start ? start->line : end->line;
      } else {
        line = end->line;  // the endrepeat counts, the closing while tests
      }
      break;
    }
  }
  return true;
}

void GcodeReader::Impl::callOWord(const std::string& label, const std::vector<double>& arguments,
                                  std::string_view construct) {
  std::optional<size_t> found;
  int32_t start = 0;
  auto lookIn = [&](size_t index) {
    const auto it = units[index]->oLines.find(label);
    if (it == units[index]->oLines.end()) return false;
    for (const OLine& o : it->second) {
      if (o.keyword == OKeyword::Sub) {
        found = index;
        start = o.line + 1;
        return true;
      }
    }
    return false;
  };
  if (!lookIn(unit) && !lookIn(0)) {
    for (size_t i = 1; i < units.size() && !found; ++i)
      lookIn(i);
  }
  if (!found) {
    std::string name = label.front() == '<' ? label.substr(1, label.size() - 2) : label;
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (const auto index = loadFile(name)) {
      if (!lookIn(*index)) {
        found = index;
        start = 0;
      }
    }
    if (!found) {
      warn(kTextNoSubProgram, "o" + lowerCase(label));
      return;
    }
  }
  Frame f;
  f.kind = FrameKind::Rs274Call;
  f.unit = *found;
  f.bodyStart = start;
  for (int32_t n = 1; n <= kMaxCallArguments; ++n)
    f.savedNumbered.emplace_back(
        n, parameters.has(n) ? std::optional<double>(parameters.get(n)) : std::nullopt);
  if (!pushFrame(std::move(f), construct)) return;
  for (int32_t n = 1; n <= kMaxCallArguments; ++n)
    parameters.set(n, static_cast<size_t>(n) <= arguments.size() ? arguments[static_cast<size_t>(n - 1)] : 0.0);
}

// ---------------------------------------------------------------------------------------

GcodeReader::GcodeReader(std::vector<ProgramLineText> lines, const DialectProfile& profile,
                         MoveSink& sink, const TextTable& texts)
    : impl_(std::make_unique<Impl>(std::move(lines), profile, sink, texts)) {}

GcodeReader::~GcodeReader() = default;

std::optional<ParsedBlock> GcodeReader::next() { return impl_->next(); }

ProgramParameters& GcodeReader::parameters() { return impl_->parameters; }

int64_t GcodeReader::blocksRead() const { return impl_->blocks; }

}  // namespace tarvelo
