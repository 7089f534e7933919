// The block reader of the world's dialects: ISO (Fanuc) and RS274NGC lines, their words,
// O-words, O numbers with M98/M99/G65 and Fanuc's macro statements. The reading choices are
// written at the head of gcode_reader.cpp.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "iso/gcode_reader_impl.hpp"

namespace tarvelo {

using namespace gcode_reader;

namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (upper(text[i]) != upper(prefix[i])) return false;
  return true;
}

// (MSG, text) shows the text; (DEBUG, ...), (PRINT, ...), (LOG...), (PROBE...) are LinuxCNC's
// own outputs, not for a simulator, and any other comment is only a comment.
void readComment(std::string_view comment, IsoLine& line) {
  const std::string_view body = trimmed(comment);
  if (startsWithNoCase(body, "MSG")) {
    const std::string_view rest = trimmed(body.substr(3));
    if (!rest.empty() && rest.front() == ',') line.message = std::string(trimmed(rest.substr(1)));
  }
}

// Fanuc's argument letters of G65: A -> #1, B -> #2 ... Z -> #26 (0: not an argument).
constexpr int32_t kG65Argument[26] = {
    1, 2, 3, 7,  8,  9,  0,  11, 4,  5,  6,  0,  13,  // A..M
    0, 0, 0, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,  // N..Z
};

}  // namespace

namespace gcode_reader {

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
      {"SUB", OKeyword::Sub},
      {"ENDSUB", OKeyword::Endsub},
      {"CALL", OKeyword::Call},
      {"RETURN", OKeyword::Return},
      {"IF", OKeyword::If},
      {"ELSEIF", OKeyword::Elseif},
      {"ELSE", OKeyword::Else},
      {"ENDIF", OKeyword::Endif},
      {"WHILE", OKeyword::While},
      {"ENDWHILE", OKeyword::Endwhile},
      {"DO", OKeyword::Do},
      {"BREAK", OKeyword::Break},
      {"CONTINUE", OKeyword::Continue},
      {"REPEAT", OKeyword::Repeat},
      {"ENDREPEAT", OKeyword::Endrepeat},
  };
  for (const Entry& e : kKeywords)
    if (word == e.text) o.keyword = e.keyword;
  o.keywordText = std::string(word);
  o.after = pos + word.size();
  return o;
}

}  // namespace gcode_reader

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
    // Its file: "O12", then as Fanuc writes it, "O0012".
    std::vector<std::string> names = {"O" + std::to_string(number)};
    if (number < 1000) {
      std::string padded = std::to_string(number);
      padded.insert(0, 4 - padded.size(), '0');
      names.push_back("O" + padded);
    }
    for (const std::string& name : names) {
      if (found) break;
      if (const auto index = loadFile(name)) {
        if (!lookIn(*index)) {
          found = index;
          start = 0;
        }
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
        const auto lines = currentUnit().oLines.find(o->label);
        if (lines == currentUnit().oLines.end()) return false;
        const auto& list = lines->second;
        const auto i = std::lower_bound(list.begin(), list.end(), at,
                                        [](const OLine& l, int32_t v) { return l.line < v; });
        return i != list.end() && i->line == at && i->closesDo;
      }();
      if (closesDo) {
        if (condition()) {
          if (const auto start = previousOLine(o->label, at, {OKeyword::Do}))
            line = start->line + 1;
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
      const double n = count ? std::round(*count) : 0;  // LinuxCNC rounds: [2.7] is 3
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
      const auto end =
          nextOLine(o->label, at, {OKeyword::Endwhile, OKeyword::Endrepeat, OKeyword::While});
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
      const auto end =
          nextOLine(o->label, at, {OKeyword::Endwhile, OKeyword::Endrepeat, OKeyword::While});
      if (!end || (end->keyword == OKeyword::While && !end->closesDo)) {
        warn(kTextNoOpening, construct);
        break;
      }
      if (end->keyword == OKeyword::Endwhile) {
        const auto start = previousOLine(o->label, at, {OKeyword::While});
        line = start ? start->line : end->line;
      } else if (end->keyword == OKeyword::While) {
        // As LinuxCNC: back to the "do", the condition not tested.
        const auto start = previousOLine(o->label, at, {OKeyword::Do});
        line = start ? start->line + 1 : end->line;
      } else {
        line = end->line;  // the endrepeat counts (LinuxCNC has no continue in repeat)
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
    parameters.set(n, static_cast<size_t>(n) <= arguments.size()
                          ? arguments[static_cast<size_t>(n - 1)]
                          : 0.0);
}

}  // namespace tarvelo
