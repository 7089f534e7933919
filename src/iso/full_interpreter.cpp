#include "iso/full_interpreter.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "base/text.hpp"
#include "iso/block_reader.hpp"
#include "iso/evaluator.hpp"
#include "iso/machine.hpp"
#include "iso/sub_programs.hpp"
#include "motion/arc_move.hpp"

namespace tarvelo {

namespace {

bool has(std::string_view text, char c) {
  return text.find(c) != std::string_view::npos;
}
bool has(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether a word's text is one number and nothing else. Only a test: the value is read by
// the common number reader.
bool isWholeNumber(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits = 0;
  while (i < t.size() && isDigit(t[i]))
    ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && isDigit(t[i]))
      ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exponent = 0;
    while (i < t.size() && isDigit(t[i]))
      ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == t.size();
}

// T, F, S and M count only when the text after their first occurrence, up to its first
// blank, is a number.
bool numericWord(std::string_view block, char letter) {
  const auto at = block.find(letter);
  if (at == std::string_view::npos) return false;
  return isWholeNumber(Avant_Premier(block.substr(at + 1), " "));
}

// The number after the first (or last) occurrence of a letter, cut at its first blank.
double numberAfterFirst(std::string_view text, std::string_view letter) {
  return readNumber(Avant_Premier(Apres_Premier(text, letter), " "));
}
double numberAfterLast(std::string_view text, std::string_view letter) {
  return readNumber(Avant_Premier(Apres_Dernier(text, letter), " "));
}

// The text after the first occurrence of a part of any length (the cutting helpers take
// one-character separators only); the whole text when it is absent.
std::string_view afterPart(std::string_view text, std::string_view part) {
  const auto at = text.find(part);
  return at == std::string_view::npos ? text : text.substr(at + part.size());
}

int16_t toInt16(double integerPart) {
  if (!(integerPart == integerPart)) return 0;
  if (integerPart <= std::numeric_limits<int16_t>::min())
    return std::numeric_limits<int16_t>::min();
  if (integerPart >= std::numeric_limits<int16_t>::max())
    return std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(integerPart);
}

// The number a runtime error of an invalid argument carries.
constexpr int kInvalidArgument = 5;

void applyGCode(IsoContext& iso, int32_t code, bool& incremental) {
  BlockState& b = iso.state.blockState;
  MachineState& m = iso.state.machine;
  switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 23:
      b.motion = static_cast<int16_t>(code);
      b.hasMotionG = true;
      break;
    case 17:
    case 18:
    case 19:
    case -17:
    case -18:
    case -19:
      b.plane = static_cast<int16_t>(code < 0 ? -code : code);
      break;
    case 40:
    case 41:
    case 42:
    case 43:
      b.compensationCode = static_cast<int16_t>(code);
      b.hasCompensationG = true;
      break;
    case 51:
      b.mirror = 51;
      break;
    case 53:
    case 54:
    case 59:
      incremental = false;
      b.origin = static_cast<int16_t>(code);
      break;
    case 70:
    case 71:
      b.units = static_cast<int16_t>(code);
      m.unitsText = code == 70 ? "IN" : "MM";
      Appliquer_Unite(iso);
      break;
    case 77:
    case 79:
      b.subProgram = static_cast<int16_t>(code);
      b.hasMotionG = false;
      break;
    case 90:
      b.distance = 90;
      incremental = false;
      break;
    case 91:
      b.distance = 91;
      incremental = true;
      break;
    default:
      break;
  }
}

void resetAtProgramEnd(IsoContext& iso) {
  MachineState& m = iso.state.machine;
  m.AxisFactors = {1, 1, 1, 1, 1, 1};
  m.arcReversal = false;
  m.fValue = 0;
  m.sValue = 0;
  m.spindle.clear();
  m.coolant.clear();
  m.compensation.clear();
}

// An assignment Ln=expression. Returns with nothing done for a number outside the table.
void assign(IsoContext& iso, std::string_view block) {
  const int32_t n = roundToInt32(numberAfterFirst(block, "L"));
  auto& table = iso.state.variables.l;
  if (n < 0 || static_cast<size_t>(n) >= table.size()) {
    iso.status(iso.texts.Msg(20100, {std::to_string(n), std::to_string(table.size() - 1)}), 0);
    return;
  }
  const double value =
      Evaluer(Apres_Dernier(block, "="), iso.state.evaluatorVariables, iso.ui, iso.texts);
  table[n] = value;
  Definir_Variable(iso.state.evaluatorVariables, iso.ui, "L" + std::to_string(n), value, iso.texts);
  iso.status(iso.texts.Msg(1681) + std::to_string(n) + "=" + numberText(value), 0);
  iso.state.blockState.assignment = n;
}

void readMWord(IsoContext& iso, std::string_view block) {
  BlockState& b = iso.state.blockState;
  MachineState& m = iso.state.machine;
  m.M = roundToInt16(numberAfterLast(block, "M"));
  b.hasM = true;
  switch (m.M) {
    case 3:
      m.spindle = "M03";
      b.hasSpindleM = true;
      break;
    case 4:
      m.spindle = "M04";
      b.hasSpindleM = true;
      break;
    case 5:
      m.spindle = "M05";
      b.hasSpindleM = true;
      break;
    case 66:
      m.M = 6;
      break;
    case 8:
      m.coolant = "M08";
      b.hasCoolantM = true;
      break;
    case 9:
      m.coolant = "M09";
      b.hasCoolantM = true;
      break;
    default:
      break;
  }
}

// X, Y, Z, then C, B, A (C only without "$C"), I, J, K and R.
void readCoordinates(IsoContext& iso, std::string_view block, BlockValues& v) {
  BlockState& b = iso.state.blockState;
  const IsoVariables& vars = iso.state.variables;
  auto axis = [&](char letter, double& value, bool& flag) {
    if (!has(block, letter)) return;
    value = Valeur_Mot(block, std::string_view(&letter, 1), vars);
    flag = true;
    b.hasCoordinate = true;
  };
  axis('X', v.X, b.hasX);
  axis('Y', v.Y, b.hasY);
  axis('Z', v.Z, b.hasZ);
  if (!has(block, "$C")) axis('C', v.C, b.hasC);
  axis('B', v.B, b.hasB);
  axis('A', v.A, b.hasA);

  auto centre = [&](char letter, double& value, bool& flag) {
    const std::string numbered = std::string(1, letter) + "1=";
    const std::string absolute = std::string(1, letter) + "=AC(";
    const std::string_view forms[] = {numbered, absolute};
    bool found = false;
    for (std::string_view form : forms) {
      if (!found && has(block, form)) {
        value = Valeur_Mot(afterPart(block, form), "", vars);
        found = true;
      }
    }
    if (!found && has(block, letter)) {
      value = Valeur_Mot(block, std::string_view(&letter, 1), vars);
      found = true;
    }
    if (found) {
      flag = true;
      b.hasCoordinate = true;
    }
  };
  centre('I', v.I, b.hasI);
  centre('J', v.J, b.hasJ);
  centre('K', v.K, b.hasK);

  if (has(block, 'R')) {
    iso.state.machine.R = Valeur_Mot(block, "R", vars);
    b.hasR = true;
    b.hasCoordinate = true;
  }
}

// The end of the block's move on the six axes.
Axes6 targetOf(const IsoContext& iso, const BlockValues& v) {
  const BlockState& b = iso.state.blockState;
  const MachineState& m = iso.state.machine;
  Axes6 t = m.position;
  if (m.incremental) {
    t.x += v.X;
    t.y += v.Y;
    t.z += v.Z;
    t.a += v.A;
    t.b += v.B;
    t.c += v.C;
    return t;
  }
  if (b.hasX) t.x = v.X;
  if (b.hasY) t.y = v.Y;
  if (b.hasZ) t.z = v.Z;
  if (b.hasA) t.a = v.A;
  if (b.hasB) t.b = v.B;
  if (b.hasC) t.c = v.C;
  return t;
}

void scale(IsoContext& iso, BlockValues& v) {
  const MachineState& m = iso.state.machine;
  const double units = m.unitsFactor;
  const auto& f = m.AxisFactors;
  v.X *= units * f[0];
  v.Y *= units * f[1];
  v.Z *= units * f[2];
  v.I *= units * f[0];
  v.J *= units * f[1];
  v.K *= units * f[2];
  v.A *= f[3];
  v.B *= f[4];
  v.C *= f[5];
  if (iso.state.blockState.hasR) iso.state.machine.R *= units;
}

// The linear move of the full interpreter: from the machine position to the target, with
// the block's line position; the position becomes the target. A G0 is cut as a rapid, so
// that one through material is reported as in the runs over a whole program.
void linearMove(IsoContext& iso, const Axes6& target, const BlockRun& run, bool rapid) {
  MachineState& m = iso.state.machine;
  iso.machine.straightMove({m.position.xyz(), target.xyz(), run.position, run.lineNumber, rapid,
                            PathMark::IfShown, m.positionKnown});
  m.position = target;
  m.positionKnown = true;
}

// An arc of direction 2 or 3 from the machine position to the target; its collision
// outcome becomes an event.
void arcMove(IsoContext& iso, int16_t direction, const Axes6& target, const BlockValues& v,
             const std::string& line, BlockRun& run) {
  MachineState& m = iso.state.machine;
  Point3 centre{v.I, v.J, v.K};
  Point3 normal;
  Axes6 mid;
  const Axes6 start = m.position;
  if (!Centre_Arc(direction, start, target, centre, normal, m.R, iso.state.blockState.plane, mid)) {
    iso.ui.messageBox(iso.texts.Msg(20101, {numberText(m.R)}), iso.texts.Msg(20102),
                      MessageButtons::Ok, MessageIcon::Critical);
    return;
  }
  ProgramMove whole;
  whole.kind = MoveKind::Arc;
  whole.from = start.xyz();
  whole.to = target.xyz();
  whole.axis = normal;
  const Point3 rise = start.xyz() - centre;
  whole.centre = centre + normal * (rise.x * normal.x + rise.y * normal.y + rise.z * normal.z);
  whole.lineNumber = run.lineNumber;
  whole.linePosition = run.position;
  iso.machine.pathArc(whole);
  bool holderCollision = false;
  std::string error;
  const PathMark mark = run.recordPath ? PathMark::Always : PathMark::Never;
  const bool walked = Execute_Deplacement_Circulaire(
      m.position, target, mid, start, centre, normal, m.R,
      [&](const Axes6& from, const Axes6& to) {
        holderCollision |= iso.machine.straightMove(
            {from.xyz(), to.xyz(), run.position, run.lineNumber, false, mark});
      },
      error);
  if (!walked) {
    iso.ui.messageBox(iso.texts.Msg(2030) + " (" + std::to_string(kInvalidArgument) + ") -" + error,
                      iso.texts.Msg(20103), MessageButtons::Ok, MessageIcon::Critical);
    return;
  }
  // Chords are cut as feed moves: only the holder can collide in them.
  if (!holderCollision) return;
  Ajouter_Evenement(iso, EventKind::HolderCollision, iso.texts.Msg(direction == 2 ? 1692 : 1695),
                    target.xyz(), line, false, 0, "");
  run.eventKind = EventKind::HolderCollision;
}

void showOrigin(IsoContext& iso, const BlockValues& v) {
  BlockState& b = iso.state.blockState;
  MachineState& m = iso.state.machine;
  if (b.origin == 54 || b.origin == 59) {
    if (b.hasX) m.ProgramOrigin.x = v.X;
    if (b.hasY) m.ProgramOrigin.y = v.Y;
    if (b.hasZ) m.ProgramOrigin.z = v.Z;
    const double units = m.unitsFactor;
    iso.machine.showProgramOrigin(
        {m.ProgramOrigin.x / units, m.ProgramOrigin.y / units, m.ProgramOrigin.z / units});
    b.origin = 0;
  } else if (b.origin == 53) {
    b.origin = 0;
  }
}

}  // namespace

void Init_Bloc(BlockState& state) {
  state = BlockState{};
}

void Appliquer_Unite(IsoContext& iso) {
  MachineState& m = iso.state.machine;
  if (m.unitsText == "IN") {
    m.unitsFactor = 25.4f;
  } else {
    m.unitsText = "MM";
    m.unitsFactor = 1;
  }
  iso.state.unitsCaption = iso.texts.Msg(2) + " (" + (m.unitsText == "IN" ? "in" : "mm") + ")";
  iso.ui.setCaption(iso.state.unitsCaption);
}

void Lire_Codes_G(IsoContext& iso, std::string_view text, bool& incremental) {
  // Views, not copies, and no search for a blank past the last one: a line of a million G
  // words is read in one pass.
  std::string_view rest = text;
  bool blanks = true;
  for (size_t g = rest.find('G'); g != std::string_view::npos; g = rest.find('G')) {
    const std::string_view part = rest.substr(g + 1);
    const size_t blank = blanks ? part.find(' ') : std::string_view::npos;
    blanks = blank != std::string_view::npos;
    applyGCode(iso, roundToInt32(readNumber(part.substr(0, blank))), incremental);
    iso.state.blockState.hasGWord = true;
    rest = blanks ? part.substr(blank + 1) : part;
  }
}

uint32_t Analyser_Bloc(IsoContext& iso, std::string_view normalised, BlockValues& v,
                       bool& incremental) {
  BlockState& b = iso.state.blockState;
  MachineState& m = iso.state.machine;
  Init_Bloc(b);
  if (has(normalised, '%')) {
    Lire_Codes_G(iso, normalised, incremental);
    return 0;
  }
  const BlockLine line = classifyLine(normalised);
  b.blockDelete = line.blockDelete;
  if (line.hasNumber) {
    b.hasN = true;
    m.N = line.number;
  }
  if (line.comment) return 0;
  std::string block = line.body;

  if (has(block, "$L") ||
      (has(block, 'L') && has(block, '=') && !has(block, "G77") && !has(block, "G79"))) {
    assign(iso, block);
    return 0;
  }
  const IsoVariables& vars = iso.state.variables;
  if (numericWord(block, 'T')) {
    m.T = toInt16(std::trunc(Valeur_Mot(block, "T", vars)));
    b.hasT = true;
  }
  if (numericWord(block, 'F')) {
    const double f = Valeur_Mot(block, "F", vars);
    m.fText = numberText(f);
    m.fValue = static_cast<float>(f);
    b.hasF = true;
  }
  if (numericWord(block, 'S')) {
    const double s = Valeur_Mot(block, "S", vars);
    m.sText = numberText(s);
    m.sValue = static_cast<float>(s);
    b.hasS = true;
  }
  bool programEnd = false;
  if (numericWord(block, 'M')) {
    readMWord(iso, block);
    if (m.M == 2 || m.M == 30) {
      resetAtProgramEnd(iso);
      programEnd = true;
    }
  }
  if (!programEnd) {
    Lire_Codes_G(iso, block, incremental);
    if (has(block, "CIP")) {
      b.motion = 23;
      b.hasMotionG = true;
      block = std::string(afterPart(block, "CIP"));
    }
    m.H = roundToInt16(Valeur_Mot(block, "H", vars));
    b.hasH = has(block, 'H');
    readCoordinates(iso, block, v);
  }

  if (b.distance == 90) incremental = false;
  if (b.distance == 91) incremental = true;
  if (b.hasMotionG && b.motion >= 0 && b.motion <= 3) b.hasMotion = true;
  if (programEnd) return 0;

  if (b.hasGWord) {
    if (b.subProgram == 77 || b.subProgram == 79 || b.origin == 53 || b.origin == 54 ||
        b.origin == 59) {
      return 0;
    }
    switch (b.compensationCode) {
      case 40:
      case 41:
      case 42:
        m.compensation = "G" + std::to_string(b.compensationCode);
        break;
      default:
        break;
    }
    if (b.mirror == 51) {
      const std::pair<char, bool> axes[] = {{'X', b.hasX}, {'Y', b.hasY}, {'Z', b.hasZ},
                                            {'A', b.hasA}, {'B', b.hasB}, {'C', b.hasC}};
      for (size_t i = 0; i < std::size(axes); ++i) {
        if (!axes[i].second) continue;
        const bool minus = has(block, std::string{axes[i].first, '-'});
        m.AxisFactors[i] = minus ? -1 : 1;
        m.arcReversal = minus;
      }
    }
    return 0;
  }
  if (b.hasCoordinate) b.hasMotion = true;
  return 0;
}

std::string eventText(std::string_view text) {
  if (text.size() <= kMaxEventText) return std::string(text);
  size_t cut = kMaxEventText;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return std::string(text.substr(0, cut)) + "...";
}

std::string toolChangeText(int32_t T, std::string_view name) {
  return "T" + std::to_string(T) + " - (" + std::string(name) + ")";
}

void Ajouter_Evenement(IsoContext& iso, EventKind kind, std::string_view text, const Point3& target,
                       std::string_view blockText, bool inSubProgram, int32_t repeat,
                       std::string_view callingBlock) {
  EventRecord e;
  e.kind = kind;
  e.message = text;
  e.target = target;
  e.blockText = eventText(blockText);
  e.position = iso.state.machine.position;
  const PartPlacement placement = iso.machine.partPlacement();
  e.placement = placement.position;
  e.placementAngle = placement.angle;
  e.programOrigin = iso.state.machine.ProgramOrigin;
  e.inSubProgram = inSubProgram;
  e.repeat = repeat;
  e.callingBlock = eventText(callingBlock);
  iso.state.EventList.push_back(std::move(e));
}

uint32_t Executer_Bloc(IsoContext& iso, std::string& line, BlockRun& run) {
  MachineState& m = iso.state.machine;
  const BlockState& b = iso.state.blockState;
  run.eventKind = EventKind::None;
  run.jumped = false;
  // A block of a G77 range belongs to the run of the calling block: a stop requested while
  // the range runs (Esc, between two blocks) must reach the range's loop.
  if (iso.state.subPrograms.depth == 0) iso.machine.clearStop();
  line = Nettoyer_Ligne(line);
  const std::string block = Normaliser_Bloc(line);
  if (block.empty()) return 0;
  if (iso.state.onBlock) iso.state.onBlock(line, run.position);

  m.M = kNoMCode;
  BlockValues v;
  Analyser_Bloc(iso, block, v, m.incremental);

  if (b.assignment >= 0) {
    const int32_t n = b.assignment;
    // L0 is written but reported nowhere.
    if (n > 0) {
      Ajouter_Evenement(
          iso, EventKind::Assignment,
          iso.texts.Msg(1633) + std::to_string(n) + "=" + numberText(iso.state.variables.l[n]), {},
          line, false, 0, "");
      run.eventKind = EventKind::Assignment;
    }
    return 0;
  }

  scale(iso, v);
  const Axes6 target = targetOf(iso, v);

  const bool toolWord = b.hasT && m.M != 6;
  if (toolWord || m.M == 6) {
    run.eventKind = EventKind::ToolChange;
    // A T word mounts its tool here; the M6 that follows for the same tool is the same
    // change, listed once. A change is listed before the machine mounts it, so that its time
    // goes to its entry.
    auto& list = iso.state.ToolChangeList;
    const bool another = toolWord ? m.T != iso.machine.mountedTool() : m.T != m.toolWordChange;
    m.toolWordChange = toolWord && another ? m.T : kNoToolWordChange;
    if (another)
      list.push_back(
          {toolChangeText(m.T, iso.machine.toolName(m.T)), m.T, eventText(line), run.lineNumber});
    if (!iso.machine.changeTool(m.T)) {
      // Cutting on with the tool that was there would be a path no machine makes.
      if (another) list.pop_back();
      iso.status(iso.texts.Msg(1623), toolWord ? 2 : 3);
      run.toolRefused = true;
      iso.machine.requestStop();
    }
    return 0;
  }
  if (m.M == 0) {
    Ajouter_Evenement(iso, EventKind::ProgramStop, iso.texts.Msg(1624), target.xyz(), line, false,
                      0, "");
    run.eventKind = EventKind::ProgramStop;
    m.release = false;
    while (!m.release && !iso.machine.stopRequested() && iso.ui.canWaitForOperator())
      iso.ui.processEvents();
    if (iso.machine.stopRequested()) {
      iso.status(iso.texts.Msg(1625), 2);
      return 0;
    }
  } else if (m.M == 2 || m.M == 30) {
    run.programEnd = true;
    return 0;
  }

  showOrigin(iso, v);

  // A trailing comment must not lend a call an H, nor a jump its target.
  if (b.subProgram == 77) {
    executeG77(iso, withoutComment(block), line, run);
    return 0;
  }
  if (b.subProgram == 79) {
    executeG79(iso, withoutComment(block), line, target, run);
    return 0;
  }

  if (b.hasMotion && b.hasCoordinate) {
    int16_t code = b.motion;
    if (m.arcReversal && (code == 2 || code == 3)) code = code == 2 ? 3 : 2;
    const bool straight = code == 0 || code == 1;
    const bool arc = code == 2 || code == 3;
    // The first move of a run does not know where the tool was: it only records its end.
    if (straight || (arc && !m.positionKnown)) {
      linearMove(iso, target, run, code == 0);
    } else if (arc) {
      arcMove(iso, code, target, v, line, run);
    }
  }

  if (iso.machine.stopRequested()) {
    iso.status(iso.texts.Msg(1641), 2);
    return 0;
  }
  return 0;
}

}  // namespace tarvelo
