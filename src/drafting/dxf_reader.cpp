/*
 * Reads an ASCII DXF stream into a drawing set and its layer table. PairReader turns each two-line
 * group into a code with a cleaned value, and can give one pair back. DxfParser groups those pairs
 * into records, each starting at a code 0, and dispatches by section: TABLES fills the layers,
 * each BLOCK becomes an extra drawing moved to its base point, and ENTITIES fills the main
 * drawing. An old-style POLYLINE stays open in parser state across its VERTEX records and is
 * flushed by the next other record. Entity and point counters can stop the read with a message; a
 * reader stop becomes a message at the end, and limitInserts then removes inserts that are
 * circular or too large.
 */
#include "drafting/dxf_reader.hpp"

#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <set>
#include <string_view>
#include <unordered_map>

#include "base/encoding.hpp"
#include "base/line_reader.hpp"
#include "base/text.hpp"
#include "base/utf8_codec.hpp"

namespace tarvelo {

namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;
// One entity's pairs: far more than any real entity, little enough to hold.
constexpr size_t kMaxEntityPairs = 262144;
// Messages about left-out inserts: a hostile file could otherwise make one per insert.
constexpr size_t kMaxMessages = 20;

// Texts.
constexpr int32_t kMsgCaption = 21100;
constexpr int32_t kMsgBadCode = 21101;
constexpr int32_t kMsgNoValue = 21102;
constexpr int32_t kMsgLineTooLong = 21103;
constexpr int32_t kMsgTooManyEntities = 21104;
constexpr int32_t kMsgTooManyPoints = 21105;
constexpr int32_t kMsgTruncated = 21106;
constexpr int32_t kMsgSelfInsert = 21107;
constexpr int32_t kMsgTooLarge = 21108;
constexpr int32_t kMsgBinary = 21109;
constexpr int32_t kMsgUnreadable = 20707;

// Only the ASCII letters a to z change. Bytes of 0x80 and above pass through untouched, so UTF-8
// sequences stay valid.
void appendUpperAscii(std::string& out, std::string_view s) {
  for (char c : s)
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A value as the drawing keeps it: trimmed, as UTF-8 (DXF before 2007 is in the writer's code
// page, which for the shops we serve is Windows-1252), \U+XXXX escapes decoded, upper case.
std::string cleanValue(std::string_view raw) {
  std::string_view v = trim(raw);
  std::string decoded;
  bool ascii = true;
  for (char c : v)
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  // Text that is already valid UTF-8 is kept as it is. Only other non-ASCII text goes through the
  // code-page conversion.
  if (!ascii && !isValidUtf8(v)) {
    decoded = cp1252ToUtf8(v);
    v = decoded;
  }
  std::string out;
  out.reserve(v.size());
  size_t i = 0;
  while (i < v.size()) {
    // An escape needs seven characters: the backslash, U, +, and four hex digits. For example,
    // "\U+00E9" is replaced by that code point in UTF-8.
    if (v[i] == '\\' && i + 7 <= v.size() && (v[i + 1] == 'U' || v[i + 1] == 'u') &&
        v[i + 2] == '+') {
      char32_t cp = 0;
      bool ok = true;
      for (size_t k = 3; k < 7; ++k) {
        const int d = hexDigit(v[i + k]);
        ok = ok && d >= 0;
        // A bad digit adds 0 but clears ok, so the whole escape is then copied as plain
        // characters.
        cp = cp * 16 + static_cast<char32_t>(d < 0 ? 0 : d);
      }
      // Surrogate code points and zero are not decoded, so such an escape stays in the text as
      // literal characters.
      if (ok && (cp < 0xD800 || cp > 0xDFFF) && cp != 0) {
        // The diameter sign CAD programs write is shown as the letter the shop reads.
        appendUtf8(out, cp == 0x2205 ? char32_t{0xD8} : cp);
        i += 7;
        continue;
      }
    }
    appendUpperAscii(out, v.substr(i, 1));
    ++i;
  }
  return out;
}

std::optional<int> groupCode(std::string_view line) {
  line = trim(line);
  // At most six characters means a sign and five digits, so value cannot overflow an int. A lone
  // "-" is rejected, and so is a "+" sign.
  if (line.empty() || line.size() > 6) return std::nullopt;
  int value = 0;
  size_t i = line[0] == '-' ? 1 : 0;
  if (i == line.size()) return std::nullopt;
  for (; i < line.size(); ++i) {
    if (line[i] < '0' || line[i] > '9') return std::nullopt;
    value = value * 10 + (line[i] - '0');
  }
  return line[0] == '-' ? -value : value;
}

struct Pair {
  int code = 0;
  std::string value;
};

// The file as group code / value pairs, one pair of lines each.
class PairReader {
 public:
  // Only the first reason for stopping is kept; see end().
  enum class Stop { None, End, BadCode, NoValue, LineTooLong, Binary };

  explicit PairReader(std::istream& in) : lines_(in) {}

  // The next pair; false at the end of the file or where the file cannot be read on.
  bool next(Pair& pair) {
    // A pair that was given back is returned even after the reader has stopped, so a record
    // boundary read just before the end is not lost.
    if (hasPending_) {
      hasPending_ = false;
      pair = std::move(pending_);
      return true;
    }
    if (stop_ != Stop::None) return false;
    if (!readLine()) return end(Stop::End);
    // The binary-format marker is looked for only on the first line.
    if (lineNumber_ == 1 && line_.starts_with("AutoCAD Binary DXF")) return end(Stop::Binary);
    const auto code = groupCode(line_);
    if (!code) {
      // Blank lines after the last pair end the file.
      if (trim(line_).empty()) {
        // Any non-blank line after a blank one is a bad code, reported at that later line.
        while (readLine())
          if (!trim(line_).empty()) return end(Stop::BadCode);
        return end(Stop::End);
      }
      return end(Stop::BadCode);
    }
    codeLine_ = lineNumber_;
    // When the value line failed because it was too long, stop_ is already LineTooLong and stays
    // so. Otherwise the missing value is reported as NoValue.
    if (!readLine()) return end(stop_ == Stop::LineTooLong ? stop_ : Stop::NoValue);
    pair.code = *code;
    // Comments are never looked at: not worth decoding.
    pair.value = *code == 999 ? std::string() : cleanValue(line_);
    return true;
  }
  // Gives a pair back: the next call returns it again.
  void pushBack(Pair pair) {
    pending_ = std::move(pair);
    hasPending_ = true;
  }

  Stop stop() const { return stop_; }
  // The line reading stopped at (the code line of a pair without value).
  int stopLine() const { return stop_ == Stop::NoValue ? codeLine_ : lineNumber_; }
  int lineNumber() const { return lineNumber_; }
  std::string_view badLine() const { return line_; }

 private:
  bool readLine() {
    if (!lines_.next(line_)) return false;
    ++lineNumber_;
    // A line longer than the limit ends reading just as the end of the file would, with the reason
    // LineTooLong.
    if (line_.size() > kDxfMaxLineLength) {
      stop_ = Stop::LineTooLong;
      return false;
    }
    return true;
  }
  // Always returns false, so the callers can return its result directly.
  bool end(Stop why) {
    if (stop_ == Stop::None) stop_ = why;
    return false;
  }

  LineReader lines_;
  std::string line_;
  int lineNumber_ = 0;
  int codeLine_ = 0;
  Stop stop_ = Stop::None;
  Pair pending_;
  bool hasPending_ = false;
};

// An entity's pairs: the value of code c is the first pair's with that code.
struct Record {
  std::string type;
  std::vector<Pair> pairs;

  const std::string* find(int code) const {
    for (const Pair& p : pairs)
      if (p.code == code) return &p.value;
    return nullptr;
  }
  std::string text(int code) const {
    const std::string* v = find(code);
    return v ? *v : std::string();
  }
  double number(int code) const {
    const std::string* v = find(code);
    // A missing code reads as 0.
    return v ? readNumber(trim(*v)) : 0.0;
  }
};

// Single precision as the drawing holds coordinates; what does not fit reads 0.
float single(double v) {
  // Infinite and out-of-range values become 0 instead of being narrowed to infinity.
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return 0;
  return static_cast<float>(v);
}

int16_t smallInt(double v) {
  return roundToInt16(v);
}

PointEntity pointOf(const Record& r, int xCode, const Attributes& a) {
  // Codes x, x + 10 and x + 20 carry the X, Y and Z of one point, for example 10, 20 and 30.
  return {single(r.number(xCode)), single(r.number(xCode + 10)), single(r.number(xCode + 20)), a};
}

// Values reach this point already upper-cased by cleanValue, so only the upper-case forms are
// searched for.
std::string textValue(std::string text) {
  text = Remplacer_Tout(text, "%%C", "\xC3\x98");  // Ø
  text = Remplacer_Tout(text, "%%P", "\xC2\xB1");  // ±
  return Remplacer_Tout(text, "%%D", "\xC2\xB0");  // °
}

// MTEXT carries its formatting in the text: \A1; alignment, \F...; fonts, \H...; heights,
// {} groups, \P paragraph ends. What shows is the text without them.
std::string mtextValue(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Bare braces are dropped. Escaped braces are handled below as \{ and \}.
    if (c == '{' || c == '}') {
      ++i;
      continue;
    }
    // A backslash at the very end of the text is kept as an ordinary character.
    if (c != '\\' || i + 1 >= text.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    const char code = text[i + 1];
    const size_t semi = text.find(';', i + 2);
    // Codes with an argument run to their ';'; paragraph properties (\pxqc;, upper-cased
    // here) start with X, a bare \P ends a paragraph.
    const bool hasArgument = std::string_view("ACFHQTW").find(code) != std::string_view::npos ||
                             (code == 'P' && i + 2 < text.size() && text[i + 2] == 'X');
    if (hasArgument && semi != std::string::npos) {
      i = semi + 1;
      continue;
    }
    // A bare \P becomes a space, so "A\PB" shows as "A B".
    if (code == 'P') {
      out.push_back(' ');
      i += 2;
      continue;
    }
    // These four codes take no argument and are dropped together with their backslash.
    if (std::string_view("LOKN").find(code) != std::string_view::npos) {
      i += 2;
      continue;
    }
    // \\, \{, \} stand for the character itself.
    out.push_back(code);
    i += 2;
  }
  return out;
}

void translate(PointEntity& p, double dx, double dy) {
  // Each coordinate is narrowed again through single, so a sum beyond the float range becomes 0.
  p.x = single(p.x + dx);
  p.y = single(p.y + dy);
}

// Moves every entity of a drawing: a block's entities relative to its base point.
void translate(Drawing& d, double dx, double dy) {
  for (auto& e : d.points)
    translate(e, dx, dy);
  for (auto& e : d.lines) {
    translate(e.start, dx, dy);
    translate(e.end, dx, dy);
  }
  for (auto& e : d.arcs)
    translate(e.centre, dx, dy);
  for (auto& e : d.ellipses) {
    translate(e.focus1, dx, dy);
    translate(e.focus2, dx, dy);
    translate(e.minorAxisEnd, dx, dy);
  }
  for (auto& e : d.splines)
    for (auto& p : e.points)
      translate(p, dx, dy);
  for (auto& e : d.polylines)
    for (auto& p : e.vertices)
      translate(p, dx, dy);
  for (auto& e : d.texts)
    translate(e.position, dx, dy);
  for (auto& e : d.inserts)
    translate(e.point, dx, dy);
  for (auto& e : d.faces)
    for (auto& p : e.corners)
      translate(p, dx, dy);
}

// Polyline vertices are held in double precision with their bulge until flushPolyline turns them
// into drawing points.
struct BulgeVertex {
  double x = 0;
  double y = 0;
  double bulge = 0;
};

class DxfParser {
 public:
  DxfParser(std::istream& in, DrawingSet& set, LayerTable& layers, const TextTable& texts)
      : reader_(in), set_(set), layers_(layers), texts_(texts) {}

  DxfImport run() {
    // The set and the layers are cleared first, so a read that stops part-way leaves only what was
    // read before the stop.
    set_.clear();
    layers_.layers.clear();
    Record r;
    while (!stopped_ && readRecord(r)) {
      if (r.type == "EOF") break;
      // Records outside a SECTION, other than EOF, are skipped.
      if (r.type != "SECTION") continue;
      const std::string name = r.text(2);
      bool ended = true;
      if (name == "TABLES") {
        ended = readTables();
      } else if (name == "BLOCKS") {
        ended = readBlocks();
      } else if (name == "ENTITIES") {
        ended = readEntities(set_.main(), "ENDSEC");
      } else {
        ended = skipSection();
      }
      // A section cut off by a clean end of file is reported as truncated here. Other reader stops
      // are reported by noteReaderStop after the loop.
      if (!ended && !stopped_ && reader_.stop() == PairReader::Stop::End) truncated(name);
    }
    noteReaderStop();
    // Inserts are limited even after a stop, on whatever was read.
    const InsertLimits limits = limitInserts(set_);
    for (const std::string& name : limits.selfInserting)
      note(kMsgSelfInsert, name);
    for (const std::string& name : limits.tooLarge)
      note(kMsgTooLarge, name);
    return std::move(result_);
  }

 private:
  // One record: its (0, type) pair and the pairs up to the next code 0.
  bool readRecord(Record& r) {
    // Clearing the type lets the test below tell when no record start was found.
    r.type.clear();
    r.pairs.clear();
    Pair p;
    while (reader_.next(p)) {
      if (p.code == 0) {
        r.type = std::move(p.value);
        break;
      }
      // Pairs before any record (a fragment, a broken file) are passed over.
    }
    // A record is returned only if a code-0 pair was found, or while the reader has not stopped.
    if (r.type.empty() && reader_.stop() != PairReader::Stop::None) return false;
    while (reader_.next(p)) {
      if (p.code == 0) {
        // The next record's code-0 pair is given back, so the next readRecord starts with it.
        reader_.pushBack(std::move(p));
        return true;
      }
      if (p.code == 999) continue;  // a comment
      // One oversized record stops the whole read, using the too-many-points message.
      if (r.pairs.size() >= kMaxEntityPairs) {
        stopAt(kMsgTooManyPoints);
        return false;
      }
      r.pairs.push_back(std::move(p));
    }
    // At the end of the file the record read so far is still returned. The next call then returns
    // false.
    return true;
  }

  bool skipSection() {
    Record r;
    while (!stopped_ && readRecord(r))
      if (r.type == "ENDSEC") return true;
    return false;
  }

  bool readTables() {
    Record r;
    bool inLayerTable = false;
    while (!stopped_ && readRecord(r)) {
      if (r.type == "ENDSEC") return true;
      // Only LAYER records inside a TABLE whose name (code 2) is LAYER are read as layers.
      if (r.type == "TABLE") inLayerTable = r.text(2) == "LAYER";
      if (r.type == "ENDTAB") inLayerTable = false;
      if (inLayerTable && r.type == "LAYER") addLayer(r);
    }
    return false;
  }

  void addLayer(const Record& r) {
    Attributes a;
    a.layer = r.text(2);
    // A layer without a name is not added.
    if (a.layer.empty()) return;
    // Flag values 1 to 3 mark the layer frozen, 4 locked, and 5 or 6 both; −1 stands for set. Any
    // other value leaves both flags clear.
    switch (roundToInt32(r.number(70))) {
      case 1:
      case 2:
      case 3:
        a.frozen = -1;
        break;
      case 4:
        a.locked = -1;
        break;
      case 5:
      case 6:
        a.frozen = a.locked = -1;
        break;
      default:
        break;
    }
    const double colour = r.number(62);
    // A negative colour number marks the layer as off, and its magnitude still picks the colour.
    if (colour < 0) a.off = -1;
    a.colour = dxfColour(roundToInt32(std::fabs(colour)));
    a.style = dxfLineStyle(r.text(6));
    a.width = 1;
    a.font = "Arial Black";
    layers_.add(a);
  }

  bool readBlocks() {
    Record r;
    while (!stopped_ && readRecord(r)) {
      if (r.type == "ENDSEC") return true;
      if (r.type != "BLOCK") continue;
      // Each block counts toward the entity limit, as well as each entity inside it.
      if (!countEntity()) return false;
      Drawing block;
      block.name = r.text(2);
      const double baseX = r.number(10), baseY = r.number(20);
      const bool ended = readEntities(block, "ENDBLK");
      if (baseX != 0 || baseY != 0) translate(block, -baseX, -baseY);
      // The block is kept even when it was cut short, so its entities up to that point remain.
      set_.drawings.push_back(std::move(block));
      if (!ended) return false;
    }
    return false;
  }

  // The entities up to the record `end`; false when the file (or the section) ends first.
  bool readEntities(Drawing& d, std::string_view end) {
    Record r;
    while (!stopped_ && readRecord(r)) {
      if (r.type == end) {
        // A POLYLINE still open at the end record is flushed, so it is kept even without a SEQEND.
        flushPolyline(d);
        return true;
      }
      if (r.type == "ENDSEC") {
        // A block cut short: what follows is read as the next section would be.
        flushPolyline(d);
        // For a block this returns false, and readBlocks then stops. run reports truncation only
        // if the reader has reached the end of the file; otherwise it goes on with the next
        // section.
        return end == "ENDSEC";
      }
      if (r.type == "VERTEX") {
        // A VERTEX that does not follow an open POLYLINE is dropped.
        if (polyline_) addVertex(r);
        continue;
      }
      flushPolyline(d);
      // Any other record closes an open POLYLINE first. SEQEND only closes it.
      if (r.type != "SEQEND") addEntity(d, r);
    }
    flushPolyline(d);
    return false;
  }

  Attributes attributesOf(const Record& r) const {
    const Attributes* layer = layers_.find(r.text(8));
    return layer ? *layer : Attributes{};
  }

  void addEntity(Drawing& d, const Record& r) {
    static const std::set<std::string, std::less<>> kRead = {
        "POINT",      "LINE",   "ARC",  "CIRCLE", "ELLIPSE", "POLYLINE",
        "LWPOLYLINE", "SPLINE", "TEXT", "MTEXT",  "INSERT",  "DIMENSION"};
    // Record types outside this list are ignored and do not count toward the entity limit.
    if (!kRead.contains(r.type)) return;
    if (!countEntity()) return;
    const Attributes a = attributesOf(r);
    const std::string& t = r.type;
    if (t == "POINT") {
      d.points.push_back(pointOf(r, 10, {}));
      d.points.back().attributes = a;
    } else if (t == "LINE") {
      d.lines.push_back({pointOf(r, 10, {}), pointOf(r, 11, {}), a});
    } else if (t == "ARC" || t == "CIRCLE") {
      ArcEntity arc;
      arc.centre = pointOf(r, 10, {});
      arc.radius = single(r.number(40));
      // A CIRCLE is kept as an arc running from 0 to 360 degrees.
      arc.startAngle = t == "ARC" ? single(r.number(50)) : 0.0f;
      arc.endAngle = t == "ARC" ? single(r.number(51)) : 360.0f;
      arc.attributes = a;
      d.arcs.push_back(std::move(arc));
    } else if (t == "ELLIPSE") {
      d.ellipses.push_back(ellipseOf(r, a));
    } else if (t == "POLYLINE") {
      // A POLYLINE record only opens the polyline. Its vertices come in the VERTEX records that
      // follow.
      polyline_.emplace();
      polyline_->attributes = a;
      // Bit 1 of code 70 marks the polyline as closed.
      polylineClosed_ = (roundToInt32(r.number(70)) & 1) != 0;
      bulgeVertices_.clear();
    } else if (t == "LWPOLYLINE") {
      readLwPolyline(d, r, a);
    } else if (t == "SPLINE") {
      readSpline(d, r, a);
    } else if (t == "TEXT" || t == "MTEXT") {
      TextEntity text;
      text.position = pointOf(r, 10, {});
      text.height = single(r.number(40));
      text.rotation = single(r.number(50));
      text.text = textValue(r.text(1));
      if (t == "MTEXT") text.text = mtextValue(text.text);
      text.attributes = a;
      d.texts.push_back(std::move(text));
    } else {
      InsertEntity insert;
      insert.blockName = r.text(2);
      insert.attributes = a;
      if (t == "INSERT") {
        insert.point = pointOf(r, 10, {});
        insert.xScale = single(r.number(41));
        insert.yScale = single(r.number(42));
        insert.rotation = single(r.number(50));
      } else {
        // A DIMENSION keeps only its block name and layer attributes. Its scales are 0 and it has
        // no point of its own.
        insert.xScale = insert.yScale = 0;
      }
      d.inserts.push_back(std::move(insert));
    }
  }

  // Converts centre, major-axis end and axis ratio into two foci and a minor-axis end. For
  // example, a major axis (5, 0) with ratio 0.6 gives a = 5, b = 3 and c = 4. The foci are then
  // (cx ± 4, cy), and the minor-axis end is (cx, cy + 3).
  EllipseEntity ellipseOf(const Record& r, const Attributes& a) {
    const double cx = r.number(10), cy = r.number(20);
    const double mx = r.number(11), my = r.number(21);
    const double k = std::clamp(r.number(40), 0.0, 1.0);
    const double major = std::hypot(mx, my);
    const double theta = std::atan2(my, mx);
    const double c = std::sqrt(std::max(0.0, major * major - (major * k) * (major * k)));
    const double ux = std::cos(theta), uy = std::sin(theta);
    EllipseEntity e;
    e.focus1 = {single(cx - c * ux), single(cy - c * uy), 0, {}};
    e.focus2 = {single(cx + c * ux), single(cy + c * uy), 0, {}};
    e.minorAxisEnd = {single(cx - major * k * uy), single(cy + major * k * ux), 0, {}};
    // DXF gives the start and end parameters in radians; they are stored in degrees.
    e.startParameter = single(r.number(41) * kRadToDeg);
    e.endParameter = single(r.number(42) * kRadToDeg);
    e.segmentCount = 32;
    e.attributes = a;
    return e;
  }

  void addVertex(const Record& r) {
    const int flags = roundToInt32(r.number(70));
    // Face records of a polyface mesh and the frame of a spline-fit polyline are no vertices
    // of the outline.
    if ((flags & 128) != 0 || (flags & 16) != 0) return;
    if (!countPoints(1)) return;
    // The bulge (code 42) belongs to the segment that starts at this vertex.
    bulgeVertices_.push_back({r.number(10), r.number(20), r.number(42)});
  }

  void readLwPolyline(Drawing& d, const Record& r, const Attributes& a) {
    polyline_.emplace();
    polyline_->attributes = a;
    polylineClosed_ = (roundToInt32(r.number(70)) & 1) != 0;
    bulgeVertices_.clear();
    // The vertex count (code 90) is not trusted: the pairs say how many there are.
    for (const Pair& p : r.pairs) {
      if (p.code == 10) {
        if (!countPoints(1)) break;
        // Codes 20 and 42 attach to the most recent code 10. Any that come before the first 10 are
        // ignored.
        bulgeVertices_.push_back({readNumber(p.value), 0, 0});
      } else if (p.code == 20 && !bulgeVertices_.empty()) {
        bulgeVertices_.back().y = readNumber(p.value);
      } else if (p.code == 42 && !bulgeVertices_.empty()) {
        bulgeVertices_.back().bulge = readNumber(p.value);
      }
    }
    // An LWPOLYLINE holds all its vertices in one record, so it is flushed at once.
    flushPolyline(d);
  }

  // The open polyline, its bulges turned into arc points, closed on its first vertex when
  // its flag says so.
  void flushPolyline(Drawing& d) {
    if (!polyline_) return;
    PolylineEntity pl = std::move(*polyline_);
    polyline_.reset();
    const size_t n = bulgeVertices_.size();
    auto push = [&](double x, double y) { pl.vertices.push_back({single(x), single(y), 0, {}}); };
    for (size_t i = 0; i < n; ++i) {
      const BulgeVertex& v = bulgeVertices_[i];
      push(v.x, v.y);
      const bool last = i + 1 == n;
      // An open polyline has no segment after its last vertex. A closed one does, and its bulge
      // curves the closing segment back to vertex 0.
      if (last && !polylineClosed_) break;
      const BulgeVertex& w = bulgeVertices_[last ? 0 : i + 1];
      if (v.bulge != 0 && std::isfinite(v.bulge)) addBulgePoints(v, w, push);
    }
    // The first vertex is repeated at the end to close the outline, which needs at least two
    // vertices.
    if (polylineClosed_ && n > 1) push(bulgeVertices_[0].x, bulgeVertices_[0].y);
    bulgeVertices_.clear();
    d.polylines.push_back(std::move(pl));
  }

  // The points inside the arc from v to w whose bulge is tan(angle / 4), 10 degrees apart at
  // most.
  template <typename Push>
  void addBulgePoints(const BulgeVertex& v, const BulgeVertex& w, Push push) {
    const double chord = std::hypot(w.x - v.x, w.y - v.y);
    // Two coincident vertices get no arc points.
    if (chord == 0) return;
    const double angle = 4 * std::atan(v.bulge);  // signed, counter-clockwise positive
    // For example, a bulge of 1 gives an angle of π, a half circle. With a chord of 2 the radius
    // is 1, cos(π/2) puts the centre on the chord's middle, and steps is 18, so 17 points are
    // added.
    const double radius = chord / (2 * std::sin(std::fabs(angle) / 2));
    // The centre lies off the chord's middle, on its left for a counter-clockwise arc.
    const double mx = (v.x + w.x) / 2, my = (v.y + w.y) / 2;
    const double nx = -(w.y - v.y) / chord, ny = (w.x - v.x) / chord;
    const double offset = radius * std::cos(angle / 2) * (angle > 0 ? 1 : -1);
    const double cx = mx + nx * offset, cy = my + ny * offset;
    const double a0 = std::atan2(v.y - cy, v.x - cx);
    const int steps = static_cast<int>(std::ceil(std::fabs(angle) * kRadToDeg / 10));
    // The inner points are counted before any is added. If they exceed the limit, none are added
    // and the read stops.
    if (!countPoints(static_cast<size_t>(std::max(steps - 1, 0)))) return;
    for (int s = 1; s < steps; ++s) {
      const double a = a0 + angle * s / steps;
      push(cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
  }

  void readSpline(Drawing& d, const Record& r, const Attributes& a) {
    SplineEntity s;
    s.flags = smallInt(r.number(70));
    s.degree = smallInt(r.number(71));
    s.knotCount = smallInt(r.number(72));
    s.controlPointCount = smallInt(r.number(73));
    s.fitPointCount = smallInt(r.number(74));
    s.attributes = a;
    std::vector<PointEntity> control, fit;
    std::vector<PointEntity>* current = nullptr;
    for (const Pair& p : r.pairs) {
      const double v = readNumber(p.value);
      switch (p.code) {
        case 40:
          if (!countPoints(1)) return;
          // Each knot counts toward the point limit, just like a point.
          s.knots.push_back(smallInt(v));
          break;
        case 10:
        case 11:
          if (!countPoints(1)) return;
          // Code 10 starts a control point and code 11 a fit point. The following Y and Z codes
          // apply only if they belong to the list whose X came last.
          current = p.code == 10 ? &control : &fit;
          current->push_back({single(v), 0, 0, {}});
          break;
        case 20:
        case 21:
          if (current == (p.code == 20 ? &control : &fit)) current->back().y = single(v);
          break;
        case 30:
        case 31:
          if (current == (p.code == 30 ? &control : &fit)) current->back().z = single(v);
          break;
        default:
          break;
      }
    }
    // When the fit-point count (code 74) is not zero, the fit points are kept instead of the
    // control points.
    s.points = s.fitPointCount != 0 ? std::move(fit) : std::move(control);
    d.splines.push_back(std::move(s));
  }

  bool countEntity() {
    // Only the first time the limit is passed has any effect, because stopAt ignores later calls.
    if (++entities_ <= kDxfMaxEntities) return true;
    stopAt(kMsgTooManyEntities);
    return false;
  }
  bool countPoints(size_t n) {
    points_ += n;
    if (points_ <= kDxfMaxPoints) return true;
    stopAt(kMsgTooManyPoints);
    return false;
  }

  void stopAt(int32_t message) {
    // Only the first stop records a line and a message. stopped_ then ends every reading loop.
    if (stopped_) return;
    stopped_ = true;
    result_.stoppedAtLine = std::max(reader_.lineNumber(), 1);
    result_.messages.push_back(texts_.Msg(message, {std::to_string(result_.stoppedAtLine)}));
  }

  void truncated(const std::string& section) {
    result_.stoppedAtLine = std::max(reader_.lineNumber(), 1);
    // The message gives the line and the name of the section that was cut off.
    result_.messages.push_back(
        texts_.Msg(kMsgTruncated, {std::to_string(result_.stoppedAtLine), section}));
    stopped_ = true;
  }

  void noteReaderStop() {
    using Stop = PairReader::Stop;
    const Stop why = reader_.stop();
    if (why == Stop::None || why == Stop::End || !result_.complete()) return;
    result_.stoppedAtLine = std::max(reader_.stopLine(), 1);
    const std::string line = std::to_string(result_.stoppedAtLine);
    switch (why) {
      case Stop::BadCode: {
        // The bad line is trimmed and cut to 20 bytes. Control bytes and non-ASCII bytes become
        // '?', so the message holds only printable ASCII.
        std::string shown(trim(reader_.badLine()).substr(0, 20));
        for (char& c : shown)
          if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            c = '?';
        result_.messages.push_back(texts_.Msg(kMsgBadCode, {line, shown}));
        break;
      }
      case Stop::NoValue:
        result_.messages.push_back(texts_.Msg(kMsgNoValue, {line}));
        break;
      case Stop::LineTooLong:
        result_.messages.push_back(texts_.Msg(kMsgLineTooLong, {line}));
        break;
      // The cases None and End have already returned, so the default covers Binary.
      default:
        result_.messages.push_back(texts_.Msg(kMsgBinary, {line}));
        break;
    }
  }

  void note(int32_t message, const std::string& block) {
    // The cap counts every message already in the list, including stop messages.
    if (result_.messages.size() < kMaxMessages)
      result_.messages.push_back(texts_.Msg(message, {block}));
  }

  PairReader reader_;
  DrawingSet& set_;
  LayerTable& layers_;
  const TextTable& texts_;
  DxfImport result_;
  bool stopped_ = false;
  size_t entities_ = 0;
  size_t points_ = 0;
  std::optional<PolylineEntity> polyline_;
  bool polylineClosed_ = false;
  std::vector<BulgeVertex> bulgeVertices_;
};

}  // namespace

// Leaves out the inserts that would make a block contain itself, directly or through
// others, and those that would expand a drawing beyond the limit. Walks the blocks depth
// first without recursion: a file may chain thousands of blocks.
InsertLimits limitInserts(DrawingSet& set) {
  InsertLimits limits;
  const size_t n = set.drawings.size();
  std::unordered_map<std::string_view, size_t> byName;
  // Filling from the last block down lets earlier drawings overwrite later ones of the same name.
  // Index 0 is never entered, so 0 can mean "no such block".
  for (size_t i = n; i-- > 1;)
    byName[set.drawings[i].name] = i;  // the first block of a name wins, as when drawn
  std::vector<int> state(n, 0);        // 0 unseen, 1 on the path, 2 done
  // Entities a drawing expands to: its own non-insert entities, plus for each kept insert 1 and
  // the target's expanded count.
  std::vector<size_t> expanded(n, 0);
  // One flag per insert of each drawing; inserts flagged 1 are removed at the end.
  std::vector<std::vector<char>> dropped(n);
  std::set<std::string> reported;
  struct Frame {
    size_t drawing;
    size_t next;
  };
  for (size_t root = 0; root < n; ++root) {
    if (state[root] != 0) continue;
    std::vector<Frame> path{{root, 0}};
    auto enter = [&](size_t d) {
      state[d] = 1;
      const Drawing& dr = set.drawings[d];
      expanded[d] = 0;
      for (EntityKind kind : kAllKinds)
        if (kind != EntityKind::Insert) expanded[d] += dr.count(kind);
      dropped[d].assign(dr.inserts.size(), 0);
    };
    enter(root);
    while (!path.empty()) {
      // f is taken again on each pass, because push_back below may move the frames.
      Frame& f = path.back();
      Drawing& d = set.drawings[f.drawing];
      if (f.next == d.inserts.size()) {
        state[f.drawing] = 2;
        path.pop_back();
        continue;
      }
      const InsertEntity& insert = d.inserts[f.next];
      const auto it = byName.find(insert.blockName);
      const size_t target = it == byName.end() ? 0 : it->second;
      // An insert whose name matches no block is kept and counts as one entity.
      if (target == 0) {
        expanded[f.drawing] += 1;
        ++f.next;
        continue;
      }
      // The insert index is not advanced, so once the target is done this same insert is checked
      // again and counted.
      if (state[target] == 0) {
        enter(target);
        path.push_back({target, 0});
        continue;
      }
      // A target still on the path would make its drawing contain itself. Because reported is
      // shared by both lists, a block name appears at most once in all.
      if (state[target] == 1) {
        dropped[f.drawing][f.next++] = 1;
        if (reported.insert(insert.blockName).second)
          limits.selfInserting.push_back(insert.blockName);
        continue;
      }
      // The target is complete here, so its expanded count is final. The insert is dropped when
      // adding 1 plus that count would pass the limit.
      if (expanded[f.drawing] + 1 + expanded[target] > kDxfMaxExpandedEntities) {
        dropped[f.drawing][f.next++] = 1;
        if (reported.insert(insert.blockName).second) limits.tooLarge.push_back(insert.blockName);
        continue;
      }
      expanded[f.drawing] += 1 + expanded[target];
      ++f.next;
    }
  }
  // The kept inserts are packed to the front, keeping their order.
  for (size_t i = 0; i < n; ++i) {
    auto& inserts = set.drawings[i].inserts;
    size_t kept = 0;
    for (size_t k = 0; k < inserts.size(); ++k)
      if (k >= dropped[i].size() || dropped[i][k] == 0) {
        if (kept != k) inserts[kept] = std::move(inserts[k]);
        ++kept;
      }
    inserts.resize(kept);
  }
  return limits;
}

std::string DxfImport::status() const {
  std::string out;
  for (const std::string& m : messages) {
    if (!out.empty()) out += '\n';
    out += m;
  }
  return out;
}

uint32_t dxfColour(int colourNumber) {
  // Only the colour numbers listed have a colour value; every other number, 0 and 7 among them,
  // gives 0.
  switch (colourNumber) {
    case 1:
      return 0xFF;
    case 2:
      return 0xFFFF;
    case 3:
      return 0xFF00;
    case 4:
      return 0xFFFF00;
    case 5:
      return 0xFF0000;
    case 6:
      return 0xFF00FF;
    case 8:
      return 0x808080;
    case 9:
      return 0xC0C0C0;
    case 34:
      return 0x80;
    case 38:
      return 0x8080;
    case 42:
      return 0x8000;
    case 45:
      return 0x808000;
    case 50:
      return 0x800000;
    case 55:
      return 0x800080;
    default:
      return 0;
  }
}

int16_t dxfLineStyle(const std::string& lineType) {
  int style = 0;
  if (const auto number = readWholeNumber(lineType)) {
    // A line-type name that is a whole number is taken as a style number, clamped to the range −1
    // to 99. Any other name not listed below gives style 0.
    style = static_cast<int>(std::clamp(*number, -1.0, 99.0));
  } else if (lineType == "DASHED") {
    style = kStyleDash;
  } else if (lineType == "DOT") {
    style = kStyleDot;
  } else if (lineType == "DASHDOT" || lineType == "CENTER") {
    style = kStyleDashDot;
  } else if (lineType == "DASHDOTDOT") {
    style = kStyleDashDotDot;
  }
  // A value outside 0 to kStyleDashDotDot, such as the −1 from the clamp, becomes kStyleSolid.
  return static_cast<int16_t>(style < 0 || style > kStyleDashDotDot ? kStyleSolid : style);
}

DxfImport readDxf(std::istream& in, DrawingSet& set, LayerTable& layers, const TextTable& texts) {
  return DxfParser(in, set, layers, texts).run();
}

std::optional<DxfImport> importDxfFile(Drafting& drafting, const std::filesystem::path& path,
                                       const TextTable& texts) {
  std::error_code ec;
  // A path that is missing or not a regular file returns nullopt and leaves the drafting
  // untouched.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  // Once a regular file is found the layer filter is cleared, because the layers are about to be
  // replaced.
  drafting.layerFilter.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    drafting.drawings.clear();
    drafting.layers.layers.clear();
    DxfImport failed;
    failed.stoppedAtLine = 1;
    failed.messages.push_back(texts.Msg(kMsgUnreadable, {path.string()}));
    return failed;
  }
  return readDxf(in, drafting.drawings, drafting.layers, texts);
}

std::string dxfCaption(const std::filesystem::path& path, const TextTable& texts) {
  return texts.Msg(kMsgCaption, {path.string()});
}

}  // namespace tarvelo
