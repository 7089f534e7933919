// The block reader of the world's dialects: Siemens 840D.
//
// Reading choices:
// - ";" comments, blanks separate words; names and addresses are read in upper case, the
//   texts between quotes as written.
// - R parameters are the numbered parameters (R12 is parameters().get(12)); they start at 0.
//   DEF REAL/INT/BOOL/CHAR names are named parameters, 0 or their initial value; a name
//   assigned without DEF is said once and created.
// - X=AC(..) / X=IC(..) set `forms` (DC, ACP, ACN read as AC); CR= is the arc radius, handed
//   on as the R word. The frame and mode commands (TRANS, ATRANS, ROT, AROT, SCALE, MIRROR,
//   SUPA, G500, G505..G599, TRAFOOF, FNORM...) become `command`, their axis words `words`;
//   ROT/AROT RPL=a gives the argument a. NAME(args) calls (CYCLE81(...), CYCLE800(),
//   SETMS(1)) become `command` and `arguments` (an empty or text argument is nothing);
//   MCALL CYCLE81(...) becomes "MCALL CYCLE81", MCALL alone "MCALL".
// - Sub-programs: L123 or a bare name (P3: three runs) are the files the sink gives for
//   "L123" / "NAME"; M17, RET, M2 and M30 return from them (M17 and RET in the main program
//   end it, said once). GOTOF / GOTOB / GOTO / GOTOC go to a label ("NAME:") or an N number.
// - IF/ELSE/ENDIF, WHILE/ENDWHILE, FOR/ENDFOR, REPEAT/UNTIL, LOOP/ENDLOOP and IF .. GOTOx.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "iso/gcode_reader_impl.hpp"

namespace tarvelo {

using namespace gcode_reader;

namespace {

bool isNameStart(char c) {
  return isUpper(c) || c == '_' || c == '$';
}
bool isNameChar(char c) {
  return isUpper(c) || isDigit(c) || c == '_' || c == '$';
}

void skipBlanks(std::string_view code, size_t& pos) {
  while (pos < code.size() && isBlank(code[pos]))
    ++pos;
}

std::string_view nameAt(std::string_view code, size_t pos) {
  if (pos >= code.size() || !isNameStart(code[pos])) return {};
  size_t end = pos + 1;
  while (end < code.size() && isNameChar(code[end]))
    ++end;
  return code.substr(pos, end - pos);
}

// "=" that is an assignment, not "==".
bool assignmentAt(std::string_view code, size_t pos) {
  return pos < code.size() && code[pos] == '=' && (pos + 1 >= code.size() || code[pos + 1] != '=');
}

// A text between quotes at pos: its content; pos after the closing quote.
std::optional<std::string> quotedAt(std::string_view code, size_t& pos) {
  if (pos >= code.size() || code[pos] != '"') return std::nullopt;
  const size_t close = code.find('"', pos + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string text(code.substr(pos + 1, close - pos - 1));
  pos = close + 1;
  return text;
}

// The commands Siemens writes by name that a block hands on as its `command`.
bool isCommand(std::string_view name) {
  static constexpr std::string_view kCommands[] = {
      "TRANS",    "ATRANS",    "ROT",     "AROT",    "SCALE",    "ASCALE", "MIRROR",   "AMIRROR",
      "SUPA",     "TRAFOOF",   "TRAORI",  "TRACYL",  "TRANSMIT", "FNORM",  "FLIN",     "FCUB",
      "SOFT",     "BRISK",     "CFC",     "CFTCP",   "CFIN",     "STOPRE", "DIAMON",   "DIAMOF",
      "DIAM90",   "FFWON",     "FFWOF",   "CUT2D",   "CUT2DF",   "CUT3DC", "CUT3DFS",  "ORIWKS",
      "ORIMKS",   "ORIAXES",   "ORIVECT", "SPOF",    "COMPON",   "COMPOF", "COMPCURV", "COMPCAD",
      "UPATH",    "SPATH",     "WALIMON", "WALIMOF", "CYCLE832", "MCALL",  "DISPLON",  "DISPLOF",
      "SAVE",     "TOFFON",    "TOFFOF",  "DRFOF",   "PTP",      "CP",     "RTLION",   "RTLIOF",
      "STOPFIFO", "STARTFIFO", "WAITM",   "WAITE",   "SBLOF",    "SBLON",  "KONT",     "NORM",
      "KONTC",    "KONTT",     "CDON",    "CDOF",    "CDOF2",    "TCOABS", "TCOFR",
  };
  return std::find(std::begin(kCommands), std::end(kCommands), name) != std::end(kCommands);
}

// Frame commands outrank mode commands when a block writes several.
bool isFrameCommand(std::string_view name) {
  static constexpr std::string_view kFrames[] = {
      "TRANS", "ATRANS", "ROT", "AROT", "SCALE", "ASCALE", "MIRROR", "AMIRROR", "SUPA",
  };
  if (name.size() == 4 && name[0] == 'G' && name[1] == '5') return true;  // G500, G505..G599
  return std::find(std::begin(kFrames), std::end(kFrames), name) != std::end(kFrames);
}

// The Siemens addresses written NAME=value that this reader does not hand on.
bool isUnsupportedAddress(std::string_view name) {
  static constexpr std::string_view kAddresses[] = {
      "AR", "AP",  "RP",   "RND", "RNDM", "CHF",     "CHR",    "TURN",  "SPOS",  "SPOSA", "OFFN",
      "CT", "CIP", "ANG",  "SF",  "RPL",  "FAD",     "ACC",    "OVR",   "DISC",  "DISR",  "DISCL",
      "FB", "FRC", "FRCM", "PL",  "ADIS", "ADISPOS", "STOPRE", "SPCON", "SPCOF",
  };
  return std::find(std::begin(kAddresses), std::end(kAddresses), name) != std::end(kAddresses);
}

}  // namespace

namespace gcode_reader {

std::string cleanSiemensLine(std::string_view text) {
  std::string code;
  code.reserve(text.size());
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c == ';') break;
    if (c == '\t' || c == '\r' || c == '\n') {
      code.push_back(' ');
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) continue;
    code.push_back(quoted || c < 'a' || c > 'z' ? c : static_cast<char>(c - 'a' + 'A'));
  }
  return code;
}

}  // namespace gcode_reader

std::optional<ParsedBlock> GcodeReader::Impl::readSiemensLine(const ProgramLineText& text) {
  const std::string clean = cleanSiemensLine(text.text);
  const std::string_view code = clean;
  size_t pos = 0;
  skipBlanks(code, pos);
  if (pos >= code.size() || code[pos] == '%') return std::nullopt;
  if (code[pos] == '/') return std::nullopt;  // block delete
  if ((code[pos] == 'N' || code[pos] == ':') && pos + 1 < code.size() && isDigit(code[pos + 1])) {
    ++pos;
    while (pos < code.size() && isDigit(code[pos]))
      ++pos;
    skipBlanks(code, pos);
  }
  // A label.
  const std::string_view label = nameAt(code, pos);
  if (!label.empty() && pos + label.size() < code.size() && code[pos + label.size()] == ':') {
    pos += label.size() + 1;
    skipBlanks(code, pos);
  }
  if (pos >= code.size()) return std::nullopt;
  if (siemensStatement(code, pos)) return std::nullopt;

  ParsedBlock block;
  block.lineNumber = text.number;
  block.linePosition = text.position;
  block.text = text.text;
  siemensWords(code, pos, block);
  if (!carriesSomething(block)) return std::nullopt;
  return block;
}

// The lines of Siemens control: DEF, PROC, IF, ELSE, WHILE, FOR, REPEAT, LOOP and their ends.
bool GcodeReader::Impl::siemensStatement(std::string_view code, size_t pos) {
  const std::string_view word = nameAt(code, pos);
  if (word.empty()) return false;
  const int32_t at = line - 1;
  const Unit& u = currentUnit();
  const LineKind kind = u.marks[static_cast<size_t>(at)].kind;
  SiemensExpressions expressions(code, *this);
  size_t p = pos + word.size();
  const std::string construct = shortened(code.substr(pos));  // upper case, as read
  auto partner = [&]() -> std::optional<int32_t> {
    const auto it = u.partner.find(at);
    if (it == u.partner.end()) return std::nullopt;
    return it->second;
  };
  auto condition = [&]() {
    const auto v = expressions.expression(p);
    return v && *v != 0;
  };
  auto noEnd = [&]() {
    warn(kTextNoEnd, construct);
    endOfUnit();
  };
  switch (kind) {
    case LineKind::SiemensIf:
    case LineKind::SiemensWhile:
      // A false condition goes on after the partner (ELSE/ENDIF, ENDWHILE).
      if (!condition()) {
        if (const auto other = partner()) {
          line = *other + 1;
        } else {
          noEnd();
        }
      }
      return true;
    case LineKind::SiemensElse:
      // Reached from the IF's true branch: on after the ENDIF.
      if (const auto end = partner(); end && *end > at) {
        line = *end + 1;
      } else {
        noEnd();
      }
      return true;
    case LineKind::SiemensEndwhile:
    case LineKind::SiemensEndloop:
      if (const auto start = partner()) {
        line = kind == LineKind::SiemensEndwhile ? *start : *start + 1;
      } else {
        warn(kTextNoOpening, construct);
      }
      return true;
    case LineKind::SiemensUntil:
      if (const auto start = partner()) {
        if (!condition()) line = *start + 1;
      } else {
        warn(kTextNoOpening, construct);
      }
      return true;
    case LineKind::SiemensFor: {
      // FOR var = start TO end
      skipBlanks(code, p);
      const std::string_view var = nameAt(code, p);
      p += var.size();
      skipBlanks(code, p);
      ParameterRef ref;
      if (var.size() >= 2 && var[0] == 'R' && std::all_of(var.begin() + 1, var.end(), isDigit) &&
          var.size() <= 6) {
        int32_t n = 0;
        std::from_chars(var.data() + 1, var.data() + var.size(), n);
        ref.number = n;
      } else {
        ref.name = lowerCase(var);
      }
      std::optional<double> first;
      std::optional<double> last;
      if (!var.empty() && assignmentAt(code, p)) {
        ++p;
        first = expressions.expression(p);
        skipBlanks(code, p);
        if (first && code.substr(p, 2) == "TO") {
          p += 2;
          last = expressions.expression(p);
        }
      }
      if (!first || !last) {
        warn(kTextUnreadable, construct);
        if (const auto end = partner()) line = *end + 1;
        return true;
      }
      assign(ref, *first);
      frame().loopValues[at] = *last;
      frame().loopVariables[at] = ref;
      if (*first > *last) {
        if (const auto end = partner()) {
          line = *end + 1;
        } else {
          noEnd();
        }
      }
      return true;
    }
    case LineKind::SiemensEndfor: {
      const auto start = partner();
      if (!start) {
        warn(kTextNoOpening, construct);
        return true;
      }
      Frame& f = frame();
      const auto last = f.loopValues.find(*start);
      const auto var = f.loopVariables.find(*start);
      if (last == f.loopValues.end() || var == f.loopVariables.end()) return true;
      const double value = readParameter(var->second) + 1;
      assign(var->second, value);
      if (value <= last->second) line = *start + 1;
      return true;
    }
    case LineKind::SiemensEndif:
    case LineKind::SiemensRepeat:
    case LineKind::SiemensLoop:
      return true;
    default:
      break;
  }

  if (word == "IF") {
    // IF condition GOTOF label
    const bool go = condition();
    skipBlanks(code, p);
    const std::string_view jump = nameAt(code, p);
    if (jump != "GOTOF" && jump != "GOTOB" && jump != "GOTO" && jump != "GOTOC") {
      warn(kTextUnreadable, construct);
      return true;
    }
    p += jump.size();
    skipBlanks(code, p);
    size_t end = p;
    while (end < code.size() && !isBlank(code[end]))
      ++end;
    if (go)
      siemensJump(code.substr(p, end - p),
                  jump == "GOTOF"   ? 1
                  : jump == "GOTOB" ? -1
                                    : 0,
                  jump == "GOTOC");
    return true;
  }
  if (word == "DEF") {
    // DEF REAL A, B=2, C
    skipBlanks(code, p);
    const std::string_view type = nameAt(code, p);
    p += type.size();
    if (type != "REAL" && type != "INT" && type != "BOOL" && type != "CHAR") {
      warn(kTextUnsupported, "DEF " + std::string(type));
      return true;
    }
    for (;;) {
      skipBlanks(code, p);
      const std::string_view name = nameAt(code, p);
      if (name.empty() || name.size() > kMaxParameterName) {
        warn(kTextUnreadable, construct);
        return true;
      }
      p += name.size();
      skipBlanks(code, p);
      double value = 0;
      if (assignmentAt(code, p)) {
        ++p;
        const auto v = expressions.expression(p);
        if (!v) return true;
        value = *v;
        skipBlanks(code, p);
      }
      parameters.setNamed(name, value);
      if (p >= code.size()) return true;
      if (code[p] != ',') {
        warn(kTextUnreadable, construct);
        return true;
      }
      ++p;
    }
  }
  if (word == "PROC") {
    // The head of a sub-program; its parameters are not passed.
    if (code.find('(', p) != std::string_view::npos && code.find(')', p) != code.find('(', p) + 1)
      warn(kTextUnsupported, construct);
    return true;
  }
  if (word == "EXTERN" || word == "ENDPROC" || word == "GOTOS") return true;
  return false;
}

void GcodeReader::Impl::siemensWords(std::string_view code, size_t pos, ParsedBlock& block) {
  SiemensExpressions expressions(code, *this);
  std::optional<std::string> call;  // L123 or a name
  int64_t repeats = 1;
  auto setCommand = [&](std::string name) {
    if (block.command.empty() || (isFrameCommand(name) && !isFrameCommand(block.command))) {
      block.command = std::move(name);
    } else if (isFrameCommand(name)) {
      warn(kTextUnsupported, name);
    }
  };
  auto setAddress = [&](char letter, double value, AxisForm form, std::string_view construct) {
    if (letter == 'G' || letter == 'M') {
      setWord(block, letter, value, construct);
      return;
    }
    const auto i = static_cast<size_t>(letter - 'A');
    if (block.words[i]) warn(kTextTwice, std::string(1, letter));
    block.words[i] = value;
    block.forms[i] = form;
  };
  // After "=": AC(..), IC(..), a text or an expression.
  auto valueAfterEquals = [&](size_t& p, AxisForm& form) -> std::optional<double> {
    skipBlanks(code, p);
    form = AxisForm::Modal;
    const std::string_view name = nameAt(code, p);
    if (name == "AC" || name == "IC" || name == "DC" || name == "ACP" || name == "ACN") {
      size_t q = p + name.size();
      skipBlanks(code, q);
      if (q < code.size() && code[q] == '(') {
        form = name == "IC" ? AxisForm::Incremental : AxisForm::Absolute;
        p = q + 1;
        const auto v = expressions.expression(p);
        if (!v) return std::nullopt;
        skipBlanks(code, p);
        if (p >= code.size() || code[p] != ')') {
          warn(kTextUnreadable, shortened(code.substr(q)));
          return std::nullopt;
        }
        ++p;
        return v;
      }
    }
    return expressions.expression(p);
  };
  // Skips what could not be read, up to the next blank.
  auto skipWord = [&](size_t& p) {
    int depth = 0;
    bool quoted = false;
    while (p < code.size()) {
      const char c = code[p];
      if (c == '"') quoted = !quoted;
      if (!quoted && c == '(') ++depth;
      if (!quoted && c == ')' && depth > 0) --depth;
      if (!quoted && depth == 0 && isBlank(c)) break;
      ++p;
    }
  };

  while (pos < code.size()) {
    skipBlanks(code, pos);
    if (pos >= code.size()) break;
    const size_t start = pos;
    const char c = code[pos];
    if (!isNameStart(c)) {
      skipWord(pos);
      warn(kTextUnreadable, shortened(code.substr(start, pos - start)));
      continue;
    }
    const std::string_view name = nameAt(code, pos);
    const bool single = isUpper(c) && (pos + 1 >= code.size() || !isNameStart(code[pos + 1]));
    if (single) {
      // A one-letter address: X10, G1, L123, R1=.., X=.., X1=.., T="NAME".
      size_t p = pos + 1;
      size_t digitsEnd = p;
      while (digitsEnd < code.size() && isDigit(code[digitsEnd]))
        ++digitsEnd;
      size_t afterDigits = digitsEnd;
      skipBlanks(code, afterDigits);
      if (digitsEnd > p && assignmentAt(code, afterDigits)) {
        // R12=expr, or an address with an extension: S1=, X1=...
        if (digitsEnd - p > 5) {
          pos = afterDigits + 1;
          skipWord(pos);
          warn(kTextOutOfRange, shortened(code.substr(start, pos - start)));
          continue;
        }
        int32_t n = 0;
        std::from_chars(code.data() + p, code.data() + digitsEnd, n);
        p = afterDigits + 1;
        AxisForm form = AxisForm::Modal;
        const auto v = valueAfterEquals(p, form);
        pos = p;
        if (!v) {
          skipWord(pos);
          continue;
        }
        if (c == 'R') {
          ParameterRef ref;
          ref.number = n;
          assign(ref, *v);
        } else if (c == 'S' || c == 'M' || c == 'T' || c == 'D' || c == 'F' || c == 'H') {
          setAddress(c, *v, form, code.substr(start, pos - start));
        } else {
          warn(kTextUnsupported, shortened(code.substr(start, afterDigits - start)));
        }
        continue;
      }
      if (assignmentAt(code, p) || (p < code.size() && isBlank(code[p]) && [&] {
            size_t q = p;
            skipBlanks(code, q);
            return assignmentAt(code, q);
          }())) {
        skipBlanks(code, p);
        ++p;
        skipBlanks(code, p);
        if (c == 'T' && p < code.size() && code[p] == '"') {
          // The name as written: the quotes kept the case of the line.
          if (auto text = quotedAt(code, p)) {
            block.toolName = std::move(*text);
          } else {
            warn(kTextUnreadable, shortened(code.substr(start)));
            p = code.size();
          }
          pos = p;
          continue;
        }
        AxisForm form = AxisForm::Modal;
        const auto v = valueAfterEquals(p, form);
        pos = p;
        if (!v) {
          skipWord(pos);
          continue;
        }
        setAddress(c, *v, form, code.substr(start, pos - start));
        continue;
      }
      // A number after the letter, possibly after blanks and a sign.
      size_t q = p;
      skipBlanks(code, q);
      bool negative = false;
      if (q < code.size() && (code[q] == '-' || code[q] == '+')) {
        negative = code[q] == '-';
        ++q;
        skipBlanks(code, q);
      }
      bool outOfRange = false;
      const size_t numberStart = q;
      const auto number = readPlainNumber(code, q, outOfRange);
      if (!number) {
        pos = q > numberStart ? q : p;
        skipWord(pos);
        warn(outOfRange ? kTextOutOfRange : kTextUnreadable,
             shortened(code.substr(start, pos - start)));
        continue;
      }
      pos = q;
      const double value = negative ? -*number : *number;
      const std::string_view construct = code.substr(start, pos - start);
      if (c == 'L') {
        call = "L" + std::string(code.substr(numberStart, q - numberStart));
        continue;
      }
      if (c == 'N') continue;  // a block number further on
      if (c == 'O') {
        warn(kTextUnreadable, shortened(construct));
        continue;
      }
      if (c == 'R') {
        warn(kTextUnreadable, shortened(construct));
        continue;
      }
      if (c == 'P' && call) {
        repeats = static_cast<int64_t>(std::clamp(std::round(value), 0.0, 1e9));
        continue;
      }
      if (c == 'G' && value >= 500 && value < 600 && std::round(value) == value &&
          (value == 500 || value >= 505)) {
        setCommand("G" + std::to_string(static_cast<int32_t>(value)));
        continue;
      }
      setAddress(c, value, AxisForm::Modal, construct);
      continue;
    }

    // A name: a call NAME(..), an assignment NAME=.., a command, a jump, a sub-program.
    size_t p = pos + name.size();
    if (name.size() > kMaxParameterName) {
      pos = p;
      warn(kTextUnreadable, shortened(name));
      continue;
    }
    size_t q = p;
    skipBlanks(code, q);
    if (q < code.size() && code[q] == '(' && name != "AC" && name != "IC") {
      // NAME(arguments)
      p = q + 1;
      std::vector<std::optional<double>> arguments;
      std::string text;
      bool closed = false;
      bool good = true;
      while (p < code.size() && arguments.size() < 256) {
        skipBlanks(code, p);
        if (p < code.size() && code[p] == ')') {
          if (!arguments.empty() || name == "MSG") arguments.emplace_back();
          closed = true;
          ++p;
          break;
        }
        if (p < code.size() && code[p] == ',') {
          arguments.emplace_back();
          ++p;
          continue;
        }
        std::optional<double> argument;
        if (p < code.size() && code[p] == '"') {
          auto quoted = quotedAt(code, p);
          if (!quoted) {
            good = false;
            break;
          }
          text += *quoted;
          // MSG("a" << R1): the parts joined.
          skipBlanks(code, p);
          while (code.substr(p, 2) == "<<") {
            p += 2;
            skipBlanks(code, p);
            if (auto more = quotedAt(code, p)) {
              text += *more;
            } else if (const auto v = expressions.expression(p)) {
              char buffer[32];
              std::snprintf(buffer, sizeof buffer, "%g", *v);
              text += buffer;
            } else {
              good = false;
              break;
            }
            skipBlanks(code, p);
          }
        } else {
          argument = expressions.expression(p);
          if (!argument) {
            good = false;
            break;
          }
        }
        skipBlanks(code, p);
        if (p < code.size() && code[p] == ',') {
          arguments.push_back(argument);
          ++p;
          continue;
        }
        if (p < code.size() && code[p] == ')') {
          arguments.push_back(argument);
          closed = true;
          ++p;
          break;
        }
        good = false;
        break;
      }
      pos = p;
      if (!good || !closed) {
        skipWord(pos);
        warn(kTextUnreadable, shortened(code.substr(start, pos - start)));
        continue;
      }
      if (name == "MSG") {
        block.message = text;
        continue;
      }
      // A trailing empty argument of "f(a,)" is one; "f()" has none.
      if (arguments.size() == 1 && !arguments[0] && code.substr(q, 2) == "()") arguments.clear();
      std::string command(name);
      if (block.command == "MCALL") {
        block.command = "MCALL " + command;
      } else {
        setCommand(command);
      }
      block.arguments = std::move(arguments);
      continue;
    }
    if (assignmentAt(code, q)) {
      p = q + 1;
      AxisForm form = AxisForm::Modal;
      const auto v = valueAfterEquals(p, form);
      pos = p;
      if (!v) {
        skipWord(pos);
        continue;
      }
      if (name == "CR") {
        setAddress('R', *v, AxisForm::Modal, name);
      } else if (name == "RPL" && (block.command == "ROT" || block.command == "AROT")) {
        block.arguments = {*v};
      } else if (isUnsupportedAddress(name) || name[0] == '$') {
        warn(kTextUnsupported, std::string(name) + "=");
      } else {
        if (!parameters.named(name)) warn(kTextUndeclared, lowerCase(name));
        parameters.setNamed(name, *v);
      }
      continue;
    }
    pos = p;
    if (name == "GOTOF" || name == "GOTOB" || name == "GOTO" || name == "GOTOC") {
      skipBlanks(code, pos);
      const size_t targetStart = pos;
      while (pos < code.size() && !isBlank(code[pos]))
        ++pos;
      Pending jump;
      jump.kind = Pending::Kind::Jump;
      jump.target = std::string(code.substr(targetStart, pos - targetStart));
      jump.jumpDirection = name == "GOTOF" ? 1 : name == "GOTOB" ? -1 : 0;
      jump.quiet = name == "GOTOC";
      pending = std::move(jump);
      continue;
    }
    if (name == "RET") {
      Pending r;
      r.kind = Pending::Kind::Return;
      r.target = "RET";
      pending = std::move(r);
      continue;
    }
    if (isCommand(name)) {
      setCommand(std::string(name));
      continue;
    }
    if (name[0] == '$') {
      warn(kTextUnsupported, shortened(name));
      continue;
    }
    call = std::string(name);
  }

  // Returns and calls after the block's own words.
  if (block.hasM(17) || (frames.size() > 1 && (block.hasM(2) || block.hasM(30)))) {
    const bool m17 = block.hasM(17);
    block.mCodes.erase(std::remove_if(block.mCodes.begin(), block.mCodes.end(),
                                      [](int32_t m) { return m == 17 || m == 2 || m == 30; }),
                       block.mCodes.end());
    Pending r;
    r.kind = Pending::Kind::Return;
    r.target = m17 ? "M17" : "M30";
    pending = std::move(r);
  }
  if (call && pending.kind == Pending::Kind::None) {
    Pending p;
    p.kind = Pending::Kind::CallSiemens;
    p.target = *call;
    p.repeats = repeats;
    pending = std::move(p);
  }
}

void GcodeReader::Impl::siemensJump(std::string_view target, int32_t direction, bool quiet) {
  const Unit& u = currentUnit();
  const std::vector<int32_t>* lines = nullptr;
  if (target.size() >= 2 && (target[0] == 'N' || target[0] == ':') &&
      std::all_of(target.begin() + 1, target.end(), isDigit)) {
    size_t p = 1;
    int64_t n = 0;
    for (; p < target.size() && p < 16; ++p)
      n = n * 10 + (target[p] - '0');
    const auto it = u.nNumbers.find(n);
    if (it != u.nNumbers.end()) lines = &it->second;
  } else {
    const auto it = u.labels.find(std::string(target));
    if (it != u.labels.end()) lines = &it->second;
  }
  const int32_t from = line - 1;
  if (lines) {
    if (direction >= 0) {
      const auto forward = std::upper_bound(lines->begin(), lines->end(), from);
      if (forward != lines->end()) {
        line = *forward;
        return;
      }
    }
    if (direction <= 0) {
      const auto backward = std::lower_bound(lines->begin(), lines->end(), from);
      if (backward != lines->begin()) {
        line = *std::prev(backward);
        return;
      }
      // A label on the jumping line itself.
      if (backward != lines->end() && *backward == from) {
        line = from;
        return;
      }
    }
  }
  if (!quiet) warn(kTextNoJumpTarget, shortened(target));
}

void GcodeReader::Impl::siemensCall(const std::string& name, int64_t repeats,
                                    std::string_view construct) {
  if (repeats < 1) return;
  const auto index = loadFile(name);
  if (!index) {
    warn(kTextNoSubProgram, name);
    return;
  }
  Frame f;
  f.kind = FrameKind::SiemensCall;
  f.unit = *index;
  f.bodyStart = 0;
  f.repeatsLeft = std::min(repeats, kMaxRepeats) - 1;
  pushFrame(std::move(f), construct);
}

}  // namespace tarvelo
