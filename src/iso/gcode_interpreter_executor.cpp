#include "iso/gcode_interpreter_executor.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>

#include "base/text.hpp"
#include "iso/canned_cycles.hpp"
#include "iso/cutter_compensation.hpp"

namespace tarvelo {

namespace {

constexpr double kInch = 25.4;
constexpr int32_t kNoMotion = -1;

double& along(Point3& p, int axis) {
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}
double along(const Point3& p, int axis) {
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}
Point3 unit(int axis, double sign) {
  Point3 p{0, 0, 0};
  along(p, axis) = sign;
  return p;
}
// `v` turned about Z by `degrees`, counter-clockwise seen from +Z.
Point3 turned(const Point3& v, double degrees) {
  if (degrees == 0) return v;
  const double a = degrees * 3.14159265358979323846 / 180;
  const double c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// The axes of a plane, ordered so that G3 runs counter-clockwise about +normal: G17 X Y (Z),
// G18 Z X (Y): G2 is clockwise seen from +Y, as RS274NGC's arcs in the ZX plane are;
// G19 Y Z (X).
struct Plane {
  int first = 0;
  int second = 1;
  int normal = 2;
};
constexpr Plane kPlaneXY{0, 1, 2};
constexpr Plane kPlaneZX{2, 0, 1};
constexpr Plane kPlaneYZ{1, 2, 0};

bool isCycle(int32_t motion) {
  return motion == gCode(73) || motion == gCode(74) || motion == gCode(76) ||
         (motion >= gCode(81) && motion <= gCode(89));
}
bool isPath(int32_t motion) {
  return motion == gCode(0) || motion == gCode(1) || motion == gCode(2) || motion == gCode(3);
}

std::string gName(int32_t tenths) {
  return "G" + numberText(tenths / 10.0);
}

// A length as the user reads it in a warning: to a ten-thousandth of a millimetre.
std::string shortNumber(double v) {
  return numberText(std::round(v * 1e4) / 1e4);
}

std::string upper(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Whether the word `letter` of a block is written as a number with a decimal point
// ("P1." "P0.5"), comments aside: Fanuc reads a dwell P without one as milliseconds.
bool writtenWithPoint(std::string_view text, char letter) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (c == '(') {
      i = text.find(')', i);
      if (i == std::string_view::npos) return false;
    } else if (c == ';') {
      return false;
    } else if (c == letter) {
      size_t j = i + 1;
      while (j < text.size() && (text[j] == ' ' || text[j] == '+' || text[j] == '-'))
        ++j;
      while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) ||
                                 text[j] == ' ' || text[j] == '.')) {
        if (text[j] == '.') return true;
        ++j;
      }
      return false;
    }
  }
  return false;
}

// G codes that change nothing of the path: path blending and exact stop, look-ahead and
// smoothing, tool length offsets (the program drives the tip), the cancels of what is not
// carried out, the spindle's speed mode.
bool changesNothing(int32_t g, Dialect dialect) {
  static const std::set<int32_t> common = {gCode(9),     gCode(15),    gCode(40), gCode(43),
                                           gCode(43, 1), gCode(43, 2), gCode(44), gCode(49),
                                           gCode(50),    gCode(50, 1), gCode(61), gCode(61, 1),
                                           gCode(64),    gCode(69),    gCode(94), gCode(97)};
  if (common.count(g)) return true;
  switch (dialect) {
    case Dialect::Rs274:
      return g == gCode(8);  // radius mode (a lathe's)
    case Dialect::Siemens: {
      static const std::set<int32_t> siemens = {
          gCode(25),  gCode(26),  gCode(60),  gCode(62),  gCode(340), gCode(341),
          gCode(450), gCode(451), gCode(601), gCode(602), gCode(603), gCode(621),
          gCode(641), gCode(642), gCode(643), gCode(644), gCode(645)};
      return siemens.count(g) > 0;
    }
    default: {
      static const std::set<int32_t> iso = {gCode(5),   gCode(5, 1), gCode(8),
                                            gCode(62),  gCode(63),   gCode(100),
                                            gCode(103), gCode(187),  gCode(13, 1)};
      return iso.count(g) > 0;
    }
  }
}

// M codes that change nothing of the path: stops that wait for the operator (the simulation
// goes on), the spindle, coolant, overrides, orientation, the ends and calls the reader took.
bool mChangesNothing(int32_t m) {
  static const std::set<int32_t> codes = {0,  1,  3,  4,  5,  7,  8,  9,  17, 19,
                                          29, 48, 49, 50, 51, 52, 53, 97, 98, 99};
  return codes.count(m) > 0;
}

// Siemens commands that change nothing of the path.
bool commandChangesNothing(std::string_view name) {
  static const std::set<std::string, std::less<>> names = {
      "BRISK",  "SOFT",    "DRIVE",    "FFWON",     "FFWOF",    "CFC",    "CFTCP",  "CFIN",
      "COMPOF", "COMPON",  "COMPCAD",  "COMPCURV",  "CYCLE832", "UPATH",  "SPATH",  "TRAFOOF",
      "SPOS",   "SPOSA",   "STOPRE",   "WAITM",     "WAITE",    "FNORM",  "FLIN",   "FCUB",
      "DIAMOF", "WALIMON", "WALIMOF",  "DISPLON",   "DISPLOF",  "SAVE",   "DRFOF",  "PTP",
      "CP",     "RTLION",  "STOPFIFO", "STARTFIFO", "SBLOF",    "SBLON",  "NORM",   "CDON",
      "CDOF",   "CDOF2",   "TCOABS",   "TCOFR",     "CUT2D",    "CUT2DF", "TOFFOF", "ORIWKS",
      "ORIMKS", "SETMS"};
  return names.count(name) > 0;
}

}  // namespace

struct GcodeExecutor::State {
  State(const GcodeSetup& s, MoveSink& k, const TextTable& t)
      : setup(s),
        sink(k),
        texts(t),
        dialect(s.dialect),
        relativeCentres(dialectProfile(s.dialect).relativeArcCentres),
        work(s.workOffsets),
        extra(s.extraWorkOffsets),
        ref28(s.referenceG28),
        ref30(s.referenceG30),
        pos(s.startPosition.value_or(Point3{0, 0, 0})),
        known(s.startPosition.has_value()),
        mounted(s.startTool),
        selected(s.startTool) {
    // Fanuc and Siemens power up in G0; RS274NGC in no motion at all (it refuses axis words
    // until a motion code comes). Fanuc returns to the initial level (G98), LinuxCNC to R.
    motion = dialect == Dialect::Rs274 ? kNoMotion : gCode(0);
    retractToInitial = dialect != Dialect::Rs274;
  }

  const GcodeSetup& setup;
  MoveSink& sink;
  const TextTable& texts;
  Dialect dialect;
  GcodeRunResult result;

  // Modal state.
  bool relativeCentres;
  bool incremental = false;
  double scale = 1;      // program length units to mm
  double feedScale = 1;  // program feed units to mm (Siemens G70 leaves feeds metric)
  Plane plane = kPlaneXY;
  int32_t motion;
  int32_t lastPath = gCode(0);  // the last of G0..G3, what axis words run as after G80
  int32_t feedMode = gCode(94);
  double feedWord = 0;  // F as written
  double feedMm = 0;    // F in mm (per minute or per revolution)
  double spindle = 0;
  bool retractToInitial;

  // Offsets, in mm in the frame of the moves.
  std::array<Point3, 9> work;
  std::array<double, 9> workRotation{};  // RS274NGC's G10 L2 R: degrees about Z
  std::array<Point3, 48> extra;
  int activeWork = 0;  // 0..8 G54..G59.3, 100 + n extra n, -1 none (Siemens G500)
  Point3 external;     // Fanuc's G10 L2 P0
  Point3 local;        // G52 (RS274NGC keeps it with G92's)
  Point3 g92;
  Point3 g92Stored;  // what G92.3 brings back
  Point3 trans;      // Siemens TRANS / ATRANS, G58 / G59
  std::optional<Point3> ref28;
  std::optional<Point3> ref30;
  std::optional<Point3> intermediate;  // G28/G30's, for G29

  // The tool.
  Point3 pos;
  bool known;
  int32_t mounted;
  int32_t selected;  // -1: a name no tool has
  std::optional<double> dWord;

  // Drilling cycles: the level the cycle started at and the sticky words. R and the depth
  // stay as written (in mm) and are read again in every block in the distance mode of that
  // block: a sticky depth after a new R is measured from the new R in G91.
  double cycleInitial = 0;
  std::optional<double> cycleRWord;
  std::optional<double> cycleDepthWord;
  double cycleQ = 0;
  double cycleDwell = 0;
  // Siemens MCALL: the cycle run after every positioning block.
  std::optional<ParsedBlock> modalCall;

  CutterCompensation compensation{[this](const ProgramMove& m) { return deliver(m); }};

  // The block being carried out.
  const ParsedBlock* block = nullptr;
  int32_t line = 0;
  bool probe = false;  // G31/G38.x: this block's axis words are a feed move
  bool ended = false;
  bool failed = false;
  bool stopped = false;
  std::set<std::string, std::less<>> said;
  std::set<int32_t> arcLinesSaid;

  // ---- Saying things ----

  void warnOnce(std::string_view key, std::string_view text) {
    if (said.insert(std::string(key)).second) sink.warning(text, line);
  }
  void notCarriedOut(std::string_view word) {
    if (said.count(word)) return;
    said.insert(std::string(word));
    sink.warning(texts.Msg(22050, {word, std::to_string(line)}), line);
  }
  bool fail(std::string_view text) {
    sink.warning(text, line);
    failed = true;
    return false;
  }
  std::string lineText() const { return std::to_string(line); }

  // ---- Coordinates ----

  Point3 workOffset() const {
    if (activeWork < 0) return {};
    if (activeWork >= 100) return extra[static_cast<size_t>(activeWork - 100)];
    return work[static_cast<size_t>(activeWork)];
  }
  // Everything between the program's coordinates and the frame of the moves but G92's.
  Point3 offsetButG92() const { return workOffset() + external + local + trans; }
  Point3 offset() const { return offsetButG92() + g92; }
  // The rotation of the work coordinate system in use, in degrees about Z. The program's
  // point is offset by G92/G52 (and the others that move with it), turned about the work
  // origin, then moved by the work offset, as LinuxCNC composes them.
  double rotation() const {
    return activeWork >= 0 && activeWork < 9 ? workRotation[static_cast<size_t>(activeWork)] : 0;
  }
  Point3 innerOffset() const { return external + local + trans + g92; }
  Point3 toFrame(const Point3& p) const {
    return turned(p + innerOffset(), rotation()) + workOffset();
  }
  Point3 toProgram(const Point3& f) const {
    return turned(f - workOffset(), -rotation()) - innerOffset();
  }
  // RS274NGC's G52 writes the same offset as G92.
  Point3& localOffset() { return dialect == Dialect::Rs274 ? g92 : local; }

  bool hasAxis(const ParsedBlock& b, int axis) const {
    return b.has(static_cast<char>('X' + axis));
  }
  bool hasAnyAxis(const ParsedBlock& b) const {
    return hasAxis(b, 0) || hasAxis(b, 1) || hasAxis(b, 2);
  }
  bool absoluteWord(const ParsedBlock& b, char letter) const {
    const AxisForm form = b.forms[letter - 'A'];
    return form == AxisForm::Absolute || (form == AxisForm::Modal && !incremental);
  }
  // Where the axis words of a block send the tool; `machine`: G53/SUPA, no offsets.
  Point3 target(const ParsedBlock& b, bool machine) const {
    if (!machine && rotation() != 0) return rotatedTarget(b);
    Point3 t = pos;
    const Point3 off = machine ? Point3{} : offset();
    for (int i = 0; i < 3; ++i) {
      const char letter = static_cast<char>('X' + i);
      if (!b.has(letter)) continue;
      const double v = b.value(letter) * scale;
      along(t, i) = machine || absoluteWord(b, letter) ? v + along(off, i) : along(pos, i) + v;
    }
    return t;
  }
  // Under a rotation X and Y are read together in the program's frame; an axis the words
  // leave where it is stays exactly there.
  Point3 rotatedTarget(const ParsedBlock& b) const {
    Point3 p = toProgram(pos);
    for (int i = 0; i < 3; ++i) {
      const char letter = static_cast<char>('X' + i);
      if (!b.has(letter)) continue;
      const double v = b.value(letter) * scale;
      along(p, i) = absoluteWord(b, letter) ? v : along(p, i) + v;
    }
    Point3 t = toFrame(p);
    for (int i = 0; i < 3; ++i)
      if (std::abs(along(t, i) - along(pos, i)) < 1e-9) along(t, i) = along(pos, i);
    return t;
  }
  // A level along an axis, absolute in the program or from `from`.
  double level(double word, int axis, double from) const {
    return incremental ? from + word * scale : word * scale + along(offset(), axis);
  }

  // ---- Moves ----

  double effectiveFeed(double length) {
    double f = 0;
    if (feedMode == gCode(93)) {
      f = feedWord * length;
    } else if (feedMode == gCode(95)) {
      f = feedMm * spindle;
    } else {
      f = feedMm;
    }
    if (!(f > 0)) warnOnce("no feed", texts.Msg(22058, {lineText()}));
    return f;
  }

  bool deliver(const ProgramMove& m) {
    ++result.moves;
    if (!sink.move(m)) {
      stopped = true;
      return false;
    }
    return true;
  }

  // Every move passes here. The first one of a run whose start is unknown only records
  // where the tool is; a straight move of no length is no move.
  bool put(ProgramMove m) {
    m.tool = mounted;
    m.lineNumber = line;
    m.linePosition = block ? block->linePosition : 0;
    if (!known) {
      known = true;
      pos = m.to;
      return true;
    }
    if (m.kind != MoveKind::Arc && m.from == m.to) return true;
    pos = m.to;
    // Every move goes through the compensation, which hands it on unchanged while it is off.
    return compensation.add(m) || compensationFailed();
  }

  // The compensation refused the path (said, the run fails) or the sink asked to stop.
  bool compensationFailed() {
    if (const auto& e = compensation.error()) {
      const int32_t at = e->lineNumber;
      sink.warning(
          texts.Msg(22066, {std::to_string(at), texts.Msg(22070 + static_cast<int32_t>(e->fault))}),
          at);
      failed = true;
      return false;
    }
    stopped = true;
    return false;
  }

  bool straight(MoveKind kind, const Point3& to, double feedFactor = 1) {
    ProgramMove m;
    m.kind = kind;
    m.from = pos;
    m.to = to;
    if (kind == MoveKind::Feed && known && !(to == pos)) {
      const Point3 d = to - pos;
      m.feed = effectiveFeed(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)) * feedFactor;
    }
    return put(m);
  }

  bool dwell(double seconds) {
    if (seconds > 0) sink.dwell(seconds, line);
    return true;
  }

  // ---- Arcs ----

  bool arc(const ParsedBlock& b, bool ccw, const Point3& end) {
    const Plane p = plane;
    // Under a rotation the arc is worked out in the program's frame, then turned.
    const double turn = rotation();
    const Point3 start = turn != 0 ? toProgram(pos) : pos;
    const Point3 finish = turn != 0 ? toProgram(end) : end;
    const Point3 origin = turn != 0 ? Point3{} : offset();
    const double a0 = along(start, p.first), b0 = along(start, p.second);
    const double a1 = along(finish, p.first), b1 = along(finish, p.second);
    double ca = 0, cb = 0;
    const bool radiusForm = b.has('R');  // Siemens' CR= comes as R
    if (radiusForm) {
      const double r = b.value('R') * scale;
      const double da = a1 - a0, db = b1 - b0;
      const double chord = std::hypot(da, db);
      if (chord < 1e-9) return fail(texts.Msg(22053, {lineText()}));
      const double half = chord / 2;
      if (half > std::abs(r) + setup.arcRadiusTolerance)
        return fail(texts.Msg(22052, {lineText(), shortNumber(r), shortNumber(half)}));
      const double t = std::sqrt(std::max(r * r - half * half, 0.0));
      // A positive R is the shorter arc: its centre lies left of the chord for G3, right
      // for G2; a negative R the other way.
      const double side = (ccw == (r > 0)) ? 1 : -1;
      ca = (a0 + a1) / 2 - side * t * db / chord;
      cb = (b0 + b1) / 2 + side * t * da / chord;
    } else {
      const char la = static_cast<char>('I' + p.first), lb = static_cast<char>('I' + p.second);
      if (!b.has(la) && !b.has(lb)) return fail(texts.Msg(22054, {lineText()}));
      auto centre = [&](char letter, int axis) {
        const double v = b.value(letter) * scale;
        const AxisForm form = b.forms[letter - 'A'];
        const bool absolute =
            form == AxisForm::Absolute || (form == AxisForm::Modal && !relativeCentres);
        return absolute ? v + along(origin, axis) : along(start, axis) + v;
      };
      ca = centre(la, p.first);
      cb = centre(lb, p.second);
    }
    const double r0 = std::hypot(a0 - ca, b0 - cb);
    const double r1 = std::hypot(a1 - ca, b1 - cb);
    if (r0 < 1e-9) return fail(texts.Msg(22055, {lineText()}));
    if (std::abs(r1 - r0) > setup.arcRadiusTolerance && arcLinesSaid.insert(line).second)
      sink.warning(texts.Msg(22051, {lineText(), shortNumber(r0), shortNumber(r1)}), line);

    ProgramMove m;
    m.kind = MoveKind::Arc;
    m.from = pos;
    m.to = end;
    m.centre = start;
    along(m.centre, p.first) = ca;
    along(m.centre, p.second) = cb;
    m.axis = unit(p.normal, ccw ? 1 : -1);
    if (turn != 0) {
      m.centre = toFrame(m.centre);
      m.axis = turned(m.axis, turn);
    }
    // RS274NGC's P counts the turns: P1 is the plain arc, P2 one more turn.
    if (dialect != Dialect::Siemens && b.has('P')) {
      const double turns = b.value('P');
      if (turns >= 1 && turns == std::floor(turns) && turns < 1e6) {
        m.turns = static_cast<int32_t>(turns) - 1;
      } else {
        warnOnce("P turns " + lineText(), texts.Msg(22068, {lineText(), numberText(turns)}));
      }
    }
    if (known) m.feed = effectiveFeed(m.arc().length());
    return put(m);
  }

  // ---- Drilling cycles ----

  void clearCycle() {
    cycleRWord.reset();
    cycleDepthWord.reset();
    cycleQ = 0;
    cycleDwell = 0;
  }

  // Seconds of a dwell word P: seconds in RS274NGC; Fanuc's without a decimal point are
  // milliseconds (P1500 is 1.5 s, P1.5 is 1.5 s as Haas reads it).
  double dwellP(const ParsedBlock& b) const {
    const double p = b.value('P');
    if (dialect == Dialect::Iso && !writtenWithPoint(b.text, 'P')) return p / 1000;
    return p;
  }

  bool cycle(const ParsedBlock& b) {
    const Plane p = plane;
    const int n = p.normal;
    const char depthLetter = static_cast<char>('X' + n);
    const std::string name = gName(motion);
    if (n != 2 && rotation() != 0) {
      notCarriedOut(name + " (G18/G19, G10 L2 R)");
      return true;
    }
    const double here = along(pos, n);
    const double origin = along(offset(), n);
    if (b.has('R')) cycleRWord = b.value('R') * scale;
    if (!cycleRWord) {
      warnOnce(name + " R", texts.Msg(22061, {lineText(), name}));
      cycleRWord = here - (incremental ? cycleInitial : origin);
    }
    if (b.has(depthLetter)) cycleDepthWord = b.value(depthLetter) * scale;
    if (!cycleDepthWord)
      return fail(texts.Msg(22059, {lineText(), name, std::string(1, depthLetter)}));
    // Incremental: R from the level the cycle started at (not from where the last hole
    // left the tool), the bottom from R.
    const double rLevel = incremental ? cycleInitial + *cycleRWord : *cycleRWord + origin;
    const double bottom = incremental ? rLevel + *cycleDepthWord : *cycleDepthWord + origin;
    if (b.has('Q')) cycleQ = std::abs(b.value('Q')) * scale;
    if (b.has('P')) cycleDwell = dwellP(b);

    DrillHole h;
    h.normal = n;
    h.r = rLevel;
    h.bottom = bottom;
    h.clear = retractToInitial ? std::max(cycleInitial, h.r) : h.r;
    h.dwell = cycleDwell;
    const bool rs274 = dialect == Dialect::Rs274;
    // Fanuc positions in the plane, then goes to R: from below R the tool is taken up to R
    // first, so that it never crosses lower than the program's planes.
    h.straightToClear = rs274;
    switch (motion / 10) {
      case 81:
        h.dwell = 0;
        break;
      case 82:
        break;
      case 83:
      case 73:
        h.pattern = motion == gCode(83) ? DrillPattern::DeepPeck : DrillPattern::ChipBreak;
        h.peck = cycleQ;
        h.dwell = 0;
        if (!(cycleQ > 0)) {
          warnOnce(name + " Q", texts.Msg(22060, {lineText(), name}));
          h.pattern = DrillPattern::Drill;
        }
        break;
      case 74:
      case 84:
        h.pattern = DrillPattern::FeedOut;
        h.feedOutToClear = rs274;
        break;
      case 85:
        h.pattern = DrillPattern::FeedOut;
        h.dwell = 0;
        break;
      case 89:
        h.pattern = DrillPattern::FeedOut;
        h.feedOutToClear = rs274;
        break;
      case 76:
      case 86:
      case 88:
        // G88's operator retracts by hand: the tool goes straight up, as LinuxCNC takes it.
        h.pattern = DrillPattern::RapidOut;
        break;
      case 87:
        if (!rs274) {
          notCarriedOut(name);
          return true;
        }
        h.pattern = DrillPattern::BackBore;
        along(h.shift, p.first) = b.value(static_cast<char>('I' + p.first)) * scale;
        along(h.shift, p.second) = b.value(static_cast<char>('I' + p.second)) * scale;
        // In G91 the top of the back bore is measured from the bottom of the hole.
        h.backBoreTop = level(b.value(static_cast<char>('I' + n)), n, bottom);
        break;
      default:
        notCarriedOut(name);
        return true;
    }

    // Repeats: L in RS274NGC, K (or L) in Fanuc; in incremental mode each repeat steps on.
    double repeats = 1;
    if (dialect == Dialect::Iso && b.has('K')) {
      repeats = b.value('K');
    } else if (b.has('L')) {
      repeats = b.value('L');
    }
    const int count = static_cast<int>(std::clamp(std::round(repeats), 0.0, 1e6));
    // LinuxCNC takes the tool up (or down) to R where it stands when the level the cycle
    // started at is below R, whatever the level the last hole left it at.
    if (rs274 && count > 0 && cycleInitial < h.r) {
      Point3 up = pos;
      along(up, n) = h.r;
      if (!straight(MoveKind::Rapid, up)) return false;
    }
    ParsedBlock across = b;
    across.words[static_cast<size_t>(depthLetter - 'A')].reset();
    for (int i = 0; i < count; ++i) {
      h.hole = target(across, false);
      if (!runSteps(drillHoleSteps(h, pos))) return false;
    }
    return true;
  }

  bool runSteps(const std::vector<CycleStep>& steps) {
    for (const CycleStep& s : steps) {
      bool ok = true;
      switch (s.kind) {
        case CycleStep::Kind::Rapid:
          ok = straight(MoveKind::Rapid, s.to);
          break;
        case CycleStep::Kind::Feed:
          ok = straight(MoveKind::Feed, s.to, s.feedFactor);
          break;
        case CycleStep::Kind::Dwell:
          ok = dwell(s.seconds);
          break;
      }
      if (!ok) return false;
    }
    return true;
  }

  // Siemens CYCLE81..CYCLE89 at the tool's position; levels are absolute in the program.
  bool siemensCycle(const ParsedBlock& b) {
    const std::string& name = b.command;
    auto arg = [&](size_t i) -> std::optional<double> {
      return i < b.arguments.size() ? b.arguments[i] : std::nullopt;
    };
    const int n = plane.normal;
    auto levelArg = [&](size_t i) -> std::optional<double> {
      if (auto v = arg(i)) return *v * scale + along(offset(), n);
      return std::nullopt;
    };
    const auto rtp = levelArg(0);
    const auto rfp = levelArg(1);
    const double sdis = std::abs(arg(2).value_or(0)) * scale;
    std::optional<double> bottom = levelArg(3);
    if (auto dpr = arg(4)) bottom = rfp.value_or(0) - std::abs(*dpr) * scale;
    if (!rtp) return fail(texts.Msg(22059, {lineText(), name, "RTP"}));
    if (!rfp) return fail(texts.Msg(22059, {lineText(), name, "RFP"}));
    if (!bottom) return fail(texts.Msg(22059, {lineText(), name, "DP/DPR"}));
    auto seconds = [&](size_t i) {
      // A negative dwell counts spindle turns.
      const double v = arg(i).value_or(0);
      return v >= 0 ? v : (spindle > 0 ? -v * 60 / spindle : 0);
    };

    if (name == "CYCLE83") {
      SiemensDeepDrill c;
      c.normal = n;
      c.returnPlane = *rtp;
      c.reference = *rfp;
      c.approach = *rfp + sdis;
      c.bottom = *bottom;
      c.firstLevel = *bottom;
      if (auto fdep = levelArg(5)) c.firstLevel = *fdep;
      if (auto fdpr = arg(6)) c.firstLevel = *rfp - std::abs(*fdpr) * scale;
      c.degression = std::abs(arg(7).value_or(0)) * scale;
      c.bottomDwell = seconds(8);
      c.startDwell = seconds(9);
      c.firstFeedFactor = arg(10).value_or(1) > 0 ? arg(10).value_or(1) : 1;
      c.swarfRemoval = arg(11).value_or(0) == 1;
      return runSteps(siemensDeepDrillSteps(c, pos));
    }
    DrillHole h;
    h.normal = n;
    h.hole = pos;
    h.clear = *rtp;
    h.r = *rfp + sdis;
    h.bottom = *bottom;
    if (name == "CYCLE81") {
    } else if (name == "CYCLE82") {
      h.dwell = seconds(5);
    } else if (name == "CYCLE84" || name == "CYCLE85" || name == "CYCLE89") {
      h.pattern = DrillPattern::FeedOut;
      h.dwell = seconds(5);
    } else {
      notCarriedOut(name);
      return true;
    }
    return runSteps(drillHoleSteps(h, pos));
  }

  // ---- G28 / G30 / G29 ----

  bool home(const ParsedBlock& b, int32_t code) {
    const bool second = code == gCode(30);
    if (second && b.has('P') && b.value('P') > 2) {
      notCarriedOut("G30 P" + numberText(b.value('P')));
      return true;
    }
    const bool named = hasAnyAxis(b);
    const Point3 through = target(b, false);
    intermediate = through;
    if (!straight(MoveKind::Rapid, through)) return false;
    const std::optional<Point3>& ref = second ? ref30 : ref28;
    // The axes named go to the reference, all of them when none is (RS274NGC, Haas).
    Point3 to = pos;
    if (ref) {
      for (int i = 0; i < 3; ++i)
        if (!named || hasAxis(b, i)) along(to, i) = along(*ref, i);
    } else {
      if (!named || hasAxis(b, 0) || hasAxis(b, 1))
        warnOnce(gName(code) + " reference", texts.Msg(22063, {lineText(), gName(code)}));
      to.z = std::max(pos.z, setup.safeZ);
    }
    return straight(MoveKind::Rapid, to);
  }

  bool returnFromHome(const ParsedBlock& b) {
    if (intermediate) {
      Point3 through = pos;
      for (int i = 0; i < 3; ++i)
        if (hasAxis(b, i)) along(through, i) = along(*intermediate, i);
      if (!straight(MoveKind::Rapid, through)) return false;
    }
    return straight(MoveKind::Rapid, target(b, false));
  }

  // ---- Offsets ----

  // The work offset a G10 P or a G54.1 P names; nullptr for none.
  Point3* offsetSlot(int p, bool extraTable) {
    if (extraTable) return p >= 1 && p <= 48 ? &extra[static_cast<size_t>(p - 1)] : nullptr;
    if (p == 0) {
      if (dialect == Dialect::Iso) return &external;
      if (activeWork < 0) return nullptr;
      return activeWork >= 100 ? &extra[static_cast<size_t>(activeWork - 100)]
                               : &work[static_cast<size_t>(activeWork)];
    }
    return p >= 1 && p <= 9 ? &work[static_cast<size_t>(p - 1)] : nullptr;
  }

  // G10 L2 sets an offset's values; L20 sets it so that the tool reads the values given
  // (RS274NGC) or, on Fanuc, sets the additional offsets of G54.1. Fanuc adds the values in
  // G91; LinuxCNC takes them as they are.
  void setOffset(const ParsedBlock& b) {
    const int l = static_cast<int>(std::lround(b.value('L')));
    const int p = static_cast<int>(std::lround(b.value('P')));
    const bool fanucExtra = l == 20 && dialect == Dialect::Iso;
    if (l != 2 && l != 20) {
      notCarriedOut("G10 L" + std::to_string(l));
      return;
    }
    Point3* slot = offsetSlot(p, fanucExtra);
    if (!slot) {
      sink.warning(
          texts.Msg(22067, {lineText(), "G10 L" + std::to_string(l) + " P" + std::to_string(p)}),
          line);
      return;
    }
    const bool reads = l == 20 && !fanucExtra;
    const bool adds = dialect == Dialect::Iso && incremental;
    const Point3 others = external + local + g92 + trans;
    // RS274NGC's R turns the system about Z (L2 only: rs274 refuses it with L20).
    double* turn = nullptr;
    if (!fanucExtra && slot >= work.data() && slot < work.data() + work.size())
      turn = &workRotation[static_cast<size_t>(slot - work.data())];
    if (b.has('R')) {
      if (dialect == Dialect::Rs274 && l == 2 && turn) {
        *turn = b.value('R');
      } else {
        notCarriedOut("G10 L" + std::to_string(l) + " R");
      }
    }
    if (reads && turn && *turn != 0) {
      // The tool's place read in that system, the axes named set to their values.
      Point3 at = turned(pos - *slot, -*turn) - others;
      for (int i = 0; i < 3; ++i)
        if (hasAxis(b, i)) along(at, i) = b.value(static_cast<char>('X' + i)) * scale;
      *slot = pos - turned(at + others, *turn);
      return;
    }
    for (int i = 0; i < 3; ++i) {
      const char letter = static_cast<char>('X' + i);
      if (!b.has(letter)) continue;
      const double v = b.value(letter) * scale;
      if (reads) {
        along(*slot, i) = along(pos, i) - along(others, i) - v;
      } else {
        along(*slot, i) = adds ? along(*slot, i) + v : v;
      }
    }
  }

  void selectWork(int32_t g, const ParsedBlock& b) {
    if (g >= gCode(54) && g <= gCode(59) && g % 10 == 0 &&
        !(dialect == Dialect::Siemens && g >= gCode(58))) {
      if (g == gCode(54) && dialect == Dialect::Iso && b.has('P')) {
        selectExtra(b, "G54 P");  // Haas
        return;
      }
      activeWork = (g - gCode(54)) / 10;
    } else if (g == gCode(59, 1) || g == gCode(59, 2) || g == gCode(59, 3)) {
      activeWork = 6 + (g - gCode(59, 1));
    } else if (g == gCode(54, 1) || g == gCode(154)) {
      selectExtra(b, gName(g) + " P");
    } else if (g >= gCode(110) && g <= gCode(129)) {
      activeWork = 100 + (g - gCode(110)) / 10;  // Haas: G110..G129 are G154 P1..P20
    } else if (g == gCode(500)) {
      activeWork = -1;
    } else if (g >= gCode(505) && g <= gCode(599)) {
      const int n = (g - gCode(505)) / 10;  // Siemens' settable frames beyond G57
      if (n < 48) {
        activeWork = 100 + n;
      } else {
        sink.warning(texts.Msg(22067, {lineText(), gName(g)}), line);
      }
    }
  }
  void selectExtra(const ParsedBlock& b, const std::string& word) {
    const int p = static_cast<int>(std::lround(b.value('P', 1)));
    if (p >= 1 && p <= 48) {
      activeWork = 100 + p - 1;
    } else {
      sink.warning(texts.Msg(22067, {lineText(), word + std::to_string(p)}), line);
    }
  }

  void setG92(const ParsedBlock& b) {
    // Under a rotation the tool's place is read in the program's frame.
    const Point3 inner = turned(pos - workOffset(), -rotation()) - (external + local + trans);
    for (int i = 0; i < 3; ++i)
      if (hasAxis(b, i))
        along(g92, i) = rotation() != 0
                            ? along(inner, i) - b.value(static_cast<char>('X' + i)) * scale
                            : along(pos, i) - along(offsetButG92(), i) -
                                  b.value(static_cast<char>('X' + i)) * scale;
    g92Stored = g92;
  }

  // ---- Tools and compensation ----

  bool changeTool(const ParsedBlock& b) {
    if (selected < 0) return true;  // a name no tool has: already said
    if (!stopCompensation()) return false;
    if (!sink.changeTool(selected, {b.text, b.lineNumber, b.linePosition})) {
      stopped = true;
      return false;
    }
    mounted = selected;
    return true;
  }

  bool stopCompensation() {
    return !compensation.active() || compensation.stop() || compensationFailed();
  }

  // G41/G42 take the radius of the tool D names (Fanuc's and LinuxCNC's D is a tool
  // number; Siemens' D is an edge of the mounted tool), or the mounted tool's; G41.1/G42.1
  // take D as a diameter.
  bool startCompensation(int32_t g) {
    const bool left = g == gCode(41) || g == gCode(41, 1);
    double radius = 0;
    if (g == gCode(41, 1) || g == gCode(42, 1)) {
      radius = dWord.value_or(0) * scale / 2;
    } else if (dWord && dialect != Dialect::Siemens) {
      radius = sink.toolRadius(static_cast<int32_t>(std::lround(*dWord)));
    } else {
      radius = sink.toolRadius(mounted);
    }
    // RS274NGC refuses G41/G42 while compensation is on: the side it runs on is kept.
    if (!compensation.start(left ? CutterCompensation::Side::Left : CutterCompensation::Side::Right,
                            radius))
      notCarriedOut(gName(g) + " (G41/G42 on)");
    return true;
  }

  // ---- One block ----

  bool run(const ParsedBlock& b);
  void setMotion(int32_t g);
  bool runMotion(const ParsedBlock& b, bool motionCoded, bool machine,
                 std::string_view machineWord);
  bool runCommand(const ParsedBlock& b, bool& machine, bool& consumed);
};

bool GcodeExecutor::State::run(const ParsedBlock& b) {
  block = &b;
  line = b.lineNumber;
  ++result.blocks;
  if (sink.stopRequested()) {
    stopped = true;
    return false;
  }
  if (b.message) sink.message(*b.message, line);

  const bool siemens = dialect == Dialect::Siemens;
  const bool iso = dialect == Dialect::Iso;
  std::optional<int32_t> motionCode;
  std::optional<int32_t> compCode;
  std::vector<int32_t> nonModal;
  bool machine = false;
  bool takesAxisWords = false;
  probe = false;
  std::string machineWord;
  for (int32_t g : b.gCodes) {
    if (isPath(g) || g == gCode(80) || g == gCode(73) || (g >= gCode(81) && g <= gCode(89)) ||
        (iso && (g == gCode(74) || g == gCode(76)))) {
      motionCode = g;
    } else if (g == gCode(17)) {
      plane = kPlaneXY;
    } else if (g == gCode(18)) {
      plane = kPlaneZX;
    } else if (g == gCode(19)) {
      plane = kPlaneYZ;
    } else if (!siemens && (g == gCode(20) || g == gCode(21))) {
      scale = feedScale = g == gCode(20) ? kInch : 1;
    } else if (siemens && (g == gCode(70) || g == gCode(71))) {
      scale = g == gCode(70) ? kInch : 1;  // G70/G71: lengths only, feeds stay metric
    } else if (siemens && (g == gCode(700) || g == gCode(710))) {
      scale = feedScale = g == gCode(700) ? kInch : 1;
    } else if (g == gCode(90) || g == gCode(91)) {
      incremental = g == gCode(91);
    } else if (g == gCode(90, 1) || g == gCode(91, 1)) {
      relativeCentres = g == gCode(91, 1);
    } else if (g == gCode(93) || g == gCode(94) || g == gCode(95)) {
      feedMode = g;
    } else if (g == gCode(40) || g == gCode(41) || g == gCode(42) || g == gCode(41, 1) ||
               g == gCode(42, 1)) {
      compCode = g;
    } else if (g == gCode(98) || g == gCode(99)) {
      retractToInitial = g == gCode(98);
    } else if ((g >= gCode(54) && g <= gCode(59) && g % 10 == 0 && !(siemens && g >= gCode(58))) ||
               g == gCode(59, 1) || g == gCode(59, 2) || g == gCode(59, 3) || g == gCode(54, 1) ||
               (iso && (g == gCode(154) || (g >= gCode(110) && g <= gCode(129) && g % 10 == 0))) ||
               (siemens && (g == gCode(500) || (g >= gCode(505) && g <= gCode(599))))) {
      selectWork(g, b);
    } else if (g == gCode(53) || (siemens && g == gCode(153))) {
      machine = true;
      machineWord = gName(g);
    } else if (g == gCode(4) || g == gCode(10) || g == gCode(28) || g == gCode(28, 1) ||
               g == gCode(29) || g == gCode(30) || g == gCode(30, 1) || g == gCode(52) ||
               g == gCode(92) || g == gCode(92, 1) || g == gCode(92, 2) || g == gCode(92, 3) ||
               (siemens &&
                (g == gCode(58) || g == gCode(59) || g == gCode(74) || g == gCode(75)))) {
      nonModal.push_back(g);
    } else if (g == gCode(68) || g == gCode(51) || g == gCode(51, 1)) {
      // Rotation, scaling, mirror: their axis words are a centre, not a move.
      notCarriedOut(gName(g));
      takesAxisWords = true;
    } else if (g == gCode(31) || (g >= gCode(38, 2) && g <= gCode(38, 5))) {
      // A probe or skip move stops where it touches; run it in full as a feed move.
      notCarriedOut(gName(g));
      probe = true;
    } else if (!changesNothing(g, dialect)) {
      notCarriedOut(gName(g));
    }
  }

  // Feed, spindle, tool, in the order RS274NGC gives them.
  const bool dwellBlock = std::find(nonModal.begin(), nonModal.end(), gCode(4)) != nonModal.end();
  if (b.has('F') && !(siemens && dwellBlock)) {
    feedWord = b.value('F');
    feedMm = feedWord * feedScale;
  }
  if (b.has('S') && !(siemens && dwellBlock)) spindle = b.value('S');
  if (b.has('D')) dWord = b.value('D');
  if (b.toolName) {
    selected = sink.toolByName(*b.toolName);
    if (selected == 0) {
      sink.warning(texts.Msg(22057, {lineText(), *b.toolName}), line);
      selected = -1;
    }
  } else if (b.has('T')) {
    selected = roundToInt32(b.value('T'));
  }
  bool end = false;
  for (int32_t m : b.mCodes) {
    if (m == 6) {
      if (!changeTool(b)) return false;
    } else if (m == 2 || m == 30) {
      end = true;
    } else if (!mChangesNothing(m)) {
      notCarriedOut("M" + std::to_string(m));
    }
  }
  // The other axes stay at 0: a word that leaves one there (A0 of a set-up block) moves
  // nothing.
  for (char letter : {'A', 'B', 'C', 'U', 'V', 'W', 'E'})
    if (b.has(letter) && b.value(letter) != 0) notCarriedOut(std::string(1, letter));

  // Dwell: seconds in P (RS274NGC), X or P (Fanuc, see dwellP), F or spindle turns in S
  // (Siemens).
  bool consumed = takesAxisWords;
  if (dwellBlock) {
    double seconds = 0;
    if (dialect == Dialect::Rs274) {
      seconds = b.value('P');
    } else if (iso) {
      seconds = b.has('X') ? b.value('X') : dwellP(b);
      consumed = b.has('X');
    } else if (b.has('F')) {
      seconds = b.value('F');
    } else if (b.has('S')) {
      seconds = spindle > 0 ? b.value('S') * 60 / spindle : 0;
      if (!(spindle > 0)) notCarriedOut("G4 S");
    }
    dwell(seconds);
  }

  if (compCode) {
    if (*compCode == gCode(40)) {
      if (!stopCompensation()) return false;
    } else if (!startCompensation(*compCode)) {
      return false;
    }
  }

  for (int32_t g : nonModal) {
    if (g == gCode(4)) continue;
    consumed = true;
    if (g == gCode(10)) {
      setOffset(b);
    } else if (g == gCode(28) || g == gCode(30)) {
      if (!home(b, g)) return false;
    } else if (g == gCode(28, 1)) {
      ref28 = pos;
    } else if (g == gCode(30, 1)) {
      ref30 = pos;
    } else if (g == gCode(29)) {
      if (!returnFromHome(b)) return false;
    } else if (g == gCode(52)) {
      for (int i = 0; i < 3; ++i)
        if (hasAxis(b, i)) along(localOffset(), i) = b.value(static_cast<char>('X' + i)) * scale;
    } else if (g == gCode(92)) {
      setG92(b);
    } else if (g == gCode(92, 1)) {
      g92 = g92Stored = {};
    } else if (g == gCode(92, 2)) {
      g92 = {};
    } else if (g == gCode(92, 3)) {
      g92 = g92Stored;
    } else if (g == gCode(58) || g == gCode(59)) {
      // Siemens' axial programmable offsets: G58 replaces, G59 adds.
      for (int i = 0; i < 3; ++i)
        if (hasAxis(b, i)) {
          const double v = b.value(static_cast<char>('X' + i)) * scale;
          along(trans, i) = g == gCode(58) ? v : along(trans, i) + v;
        }
    } else if (g == gCode(74) || g == gCode(75)) {
      // Siemens' reference and fixed points: the axes named (all when none) go straight to
      // G28's reference.
      Point3 to = pos;
      if (ref28) {
        for (int i = 0; i < 3; ++i)
          if (!hasAnyAxis(b) || hasAxis(b, i)) along(to, i) = along(*ref28, i);
      } else {
        warnOnce(gName(g) + " reference", texts.Msg(22063, {lineText(), gName(g)}));
        to.z = std::max(pos.z, setup.safeZ);
      }
      if (!straight(MoveKind::Rapid, to)) return false;
    }
  }

  if (!b.command.empty() && !runCommand(b, machine, consumed)) return false;
  if (machine && machineWord.empty()) machineWord = "SUPA";
  if (motionCode) setMotion(*motionCode);
  // Axis words G10, G28, G92, TRANS... took are no move.
  if (!consumed && !runMotion(b, motionCode.has_value(), machine, machineWord)) return false;
  if (end) {
    ended = true;
    return false;
  }
  return true;
}

bool GcodeExecutor::State::runCommand(const ParsedBlock& b, bool& machine, bool& consumed) {
  const std::string name = upper(b.command);
  const bool axes = hasAnyAxis(b);
  if (name == "TRANS" || name == "ATRANS") {
    // TRANS replaces the programmable frame (TRANS alone clears it); ATRANS adds to it.
    if (name == "TRANS") trans = {};
    for (int i = 0; i < 3; ++i)
      if (hasAxis(b, i)) along(trans, i) += b.value(static_cast<char>('X' + i)) * scale;
    consumed = true;
  } else if (name == "ROT" || name == "SCALE" || name == "MIRROR") {
    // Alone they clear the whole programmable frame.
    if (axes || !b.arguments.empty()) {
      notCarriedOut(name);
    } else {
      trans = {};
    }
    consumed = true;
  } else if (name == "SUPA") {
    machine = true;
  } else if (name.size() == 4 && name[0] == 'G' && name[1] == '5' &&
             std::isdigit(static_cast<unsigned char>(name[2])) &&
             std::isdigit(static_cast<unsigned char>(name[3]))) {
    selectWork(gCode(std::stoi(name.substr(1))), b);  // G500, G505..G599
  } else if (name == "MCALL") {
    modalCall.reset();
  } else if (name.rfind("MCALL ", 0) == 0) {
    modalCall = b;
    modalCall->command = name.substr(6);
  } else if (name == "CYCLE800") {
    // The swivel cycle with no angle and no shift (CYCLE800() resets it) moves nothing.
    bool moves = false;
    for (size_t i = 4; i < b.arguments.size() && i <= 12; ++i)
      moves = moves || b.arguments[i].value_or(0) != 0;
    if (moves) notCarriedOut(name);
  } else if (name.rfind("CYCLE8", 0) == 0 && name.size() == 7) {
    if (!siemensCycle(b)) return false;
  } else if (!commandChangesNothing(name)) {
    notCarriedOut(name);
  }
  return true;
}

void GcodeExecutor::State::setMotion(int32_t g) {
  if (g == gCode(80)) {
    motion = kNoMotion;
    clearCycle();
    return;
  }
  if (isCycle(g) && !isCycle(motion)) cycleInitial = along(pos, plane.normal);
  if (!isCycle(g)) clearCycle();
  motion = g;
  if (isPath(g)) lastPath = g;
}

bool GcodeExecutor::State::runMotion(const ParsedBlock& b, bool motionCoded, bool machine,
                                     std::string_view machineWord) {
  const bool axes = hasAnyAxis(b);
  if (isCycle(motion) && !probe) {
    if (axes || (motionCoded && b.has('R'))) return cycle(b);
    return true;
  }
  int32_t run = probe ? gCode(1) : motion;
  const bool arcWords = b.has('I') || b.has('J') || b.has('K') || b.has('R');
  if (run == kNoMotion) {
    if (!axes) return true;
    // RS274NGC refuses axis words with no motion mode; Fanuc keeps group 01 through a
    // cycle. Run them as the last G0..G3, and say so where LinuxCNC would stop.
    run = lastPath;
    if (dialect == Dialect::Rs274)
      warnOnce("no motion", texts.Msg(22064, {lineText(), gName(run)}));
  }
  bool moved = false;
  if (run == gCode(0) || run == gCode(1)) {
    if (!axes) return true;
    if (run == gCode(1) && feedMode == gCode(93) && !b.has('F'))
      warnOnce("G93 F", texts.Msg(22062, {lineText()}));
    const Point3 to = target(b, machine);
    if (machine && to.z < pos.z && to.z < setup.safeZ)
      warnOnce(std::string(machineWord) + " down",
               texts.Msg(22065, {lineText(), machineWord, shortNumber(to.z)}));
    if (!straight(run == gCode(0) ? MoveKind::Rapid : MoveKind::Feed, to)) return false;
    moved = true;
  } else if (run == gCode(2) || run == gCode(3)) {
    if (!axes && !arcWords) return true;
    if (feedMode == gCode(93) && !b.has('F')) warnOnce("G93 F", texts.Msg(22062, {lineText()}));
    if (!arc(b, run == gCode(3), target(b, machine))) return false;
    moved = true;
  }
  if (moved && modalCall) {
    ParsedBlock call = *modalCall;
    call.lineNumber = b.lineNumber;
    return siemensCycle(call);
  }
  return true;
}

GcodeExecutor::GcodeExecutor(const GcodeSetup& setup, MoveSink& sink, const TextTable& texts)
    : state_(std::make_unique<State>(setup, sink, texts)) {}

GcodeExecutor::~GcodeExecutor() = default;

bool GcodeExecutor::execute(const ParsedBlock& block) {
  if (state_->ended || state_->failed || state_->stopped) return false;
  return state_->run(block);
}

void GcodeExecutor::stopForBudget(int64_t budget) {
  state_->sink.warning(state_->texts.Msg(22056, {std::to_string(budget)}), state_->line);
  state_->failed = true;
}

GcodeRunResult GcodeExecutor::finish(bool endOfText) {
  State& s = *state_;
  // The reader, too, ends early when the sink asks to stop.
  if (!s.failed && s.sink.stopRequested()) s.stopped = true;
  if (!s.failed && !s.stopped) s.stopCompensation();
  GcodeRunResult r = s.result;
  r.failed = s.failed;
  r.stopped = s.stopped && !s.failed;
  r.completed = !s.failed && !s.stopped && (s.ended || endOfText);
  r.position = s.pos;
  return r;
}

}  // namespace tarvelo
