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
//   M99. M98 P<n> looks for O<n> in the text, then in the file the sink gives for "O<n>"
//   (then "O0012" for P12); with more than four digits and no L/K, P holds the runs before
//   the program number: P31234 and P00031234 run O1234 three times (Fanuc's P<runs><4
//   digits>). M99 in the main program ends it (said once): a simulation does not loop
//   forever. M98, M99 and G65 are consumed here; the rest of their block is handed on first.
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

double ProgramParameters::get(int32_t number) const {
  const auto it = numbered_.find(number);
  return it == numbered_.end() ? 0.0 : it->second;
}

void ProgramParameters::set(int32_t number, double value) {
  numbered_[number] = value;
}

std::optional<double> ProgramParameters::named(std::string_view name) const {
  const auto it = named_.find(gcode_reader::lowerCase(name));
  if (it == named_.end()) return std::nullopt;
  return it->second;
}

void ProgramParameters::setNamed(std::string_view name, double value) {
  named_[gcode_reader::lowerCase(name)] = value;
}

bool ProgramParameters::has(int32_t number) const {
  return numbered_.count(number) != 0;
}

void ProgramParameters::erase(int32_t number) {
  numbered_.erase(number);
}

void ProgramParameters::eraseNamed(std::string_view name) {
  const auto it = named_.find(gcode_reader::lowerCase(name));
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

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                           text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

std::string shortened(std::string_view text, size_t length) {
  if (text.size() <= length) return std::string(text);
  size_t end = length;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return std::string(text.substr(0, end)) + "...";
}

}  // namespace gcode_reader

using namespace gcode_reader;

namespace {}  // namespace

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
  } else if (ref.number > 0 || (profile.siemensSyntax && ref.number == 0)) {
    parameters.set(ref.number, value);  // R0 is a Siemens parameter; #0 is always 0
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
      if (word == "IF" && rest.find("GOTO") == std::string_view::npos)
        kind = LineKind::SiemensIf;
      else if (word == "ELSE")
        kind = LineKind::SiemensElse;
      else if (word == "ENDIF")
        kind = LineKind::SiemensEndif;
      else if (word == "WHILE")
        kind = LineKind::SiemensWhile;
      else if (word == "ENDWHILE")
        kind = LineKind::SiemensEndwhile;
      else if (word == "FOR")
        kind = LineKind::SiemensFor;
      else if (word == "ENDFOR")
        kind = LineKind::SiemensEndfor;
      else if (word == "REPEAT" && rest.empty())
        kind = LineKind::SiemensRepeat;
      else if (word == "UNTIL")
        kind = LineKind::SiemensUntil;
      else if (word == "LOOP")
        kind = LineKind::SiemensLoop;
      else if (word == "ENDLOOP")
        kind = LineKind::SiemensEndloop;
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
        if (o->keyword == OKeyword::While) {
          // It closes a "do" when the label's last loop line before it, breaks and
          // continues aside, is that "do".
          for (auto k = list.rbegin(); k != list.rend(); ++k) {
            if (k->keyword == OKeyword::Break || k->keyword == OKeyword::Continue) continue;
            entry.closesDo = k->keyword == OKeyword::Do;
            break;
          }
        }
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

GcodeReader::GcodeReader(std::vector<ProgramLineText> lines, const DialectProfile& profile,
                         MoveSink& sink, const TextTable& texts)
    : impl_(std::make_unique<Impl>(std::move(lines), profile, sink, texts)) {}

GcodeReader::~GcodeReader() = default;

std::optional<ParsedBlock> GcodeReader::next() {
  return impl_->next();
}

ProgramParameters& GcodeReader::parameters() {
  return impl_->parameters;
}

int64_t GcodeReader::blocksRead() const {
  return impl_->blocks;
}

}  // namespace tarvelo
