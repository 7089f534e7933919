/*
 * Writes a DrawingSet as GEO text and reads it back. The writer emits the Zoom extents, then each
 * drawing as a GEO header (name and index) followed by its entities; every record is a quoted tag
 * line whose values follow as comma-separated lines. On reading, TokenReader turns lines into a
 * stream of tokens regardless of line structure. GeoParser dispatches on tags into the drawing
 * last selected by GEO and counts each value it cannot use. It then runs limitInserts and adds its
 * messages to the status.
 */
#include "drafting/geo_file.hpp"

#include <cmath>
#include <deque>
#include <fstream>
#include <limits>

#include "base/atomic_file.hpp"
#include "base/encoding.hpp"
#include "base/line_reader.hpp"
#include "base/text.hpp"
#include "drafting/dxf_reader.hpp"
#include "drafting/entity_outline.hpp"

namespace tarvelo {

namespace {

// Message numbers looked up in the text table for the load status.
constexpr int32_t kMsgSkipped = 21110;
constexpr int32_t kMsgSelfInsert = 21107;
constexpr int32_t kMsgTooLarge = 21108;
// Longer lines are dropped whole and counted as skipped values.
constexpr size_t kMaxLineLength = 1 << 20;

// Writing.

void number(std::string& out, double v) {
  // A value joins the current line after a comma unless it starts the line, so each record's
  // values form comma-separated lines.
  if (!out.empty() && out.back() != '\n') out += ',';
  out += numberText(v);
}
void number(std::string& out, float v) {
  if (!out.empty() && out.back() != '\n') out += ',';
  out += singleNumberText(v);
}
void integer(std::string& out, int64_t v) {
  if (!out.empty() && out.back() != '\n') out += ',';
  out += std::to_string(v);
}
void quoted(std::string& out, std::string_view text) {
  if (!out.empty() && out.back() != '\n') out += ',';
  out += '"';
  for (char c : text) {
    // Embedded quotes are doubled and line breaks become spaces, so a quoted value stays on its
    // line: a"b is written "a""b".
    if (c == '"') out += '"';
    out += c == '\n' || c == '\r' ? ' ' : c;
  }
  out += '"';
}
void endRecord(std::string& out) {
  out += '\n';
}
void tag(std::string& out, std::string_view name) {
  quoted(out, name);
  endRecord(out);
}
void xy(std::string& out, const PointEntity& p) {
  number(out, p.x);
  number(out, p.y);
}
void look(std::string& out, const Attributes& a) {
  integer(out, a.colour);
  integer(out, a.style);
  integer(out, a.width);
  endRecord(out);
}

void writeDrawing(std::string& out, const Drawing& d, size_t index) {
  // Each drawing starts with a GEO tag line, its name line and its index line; the reader selects
  // the drawing by that index.
  tag(out, "GEO");
  quoted(out, d.name);
  endRecord(out);
  integer(out, static_cast<int64_t>(index));
  endRecord(out);
  for (const PointEntity& p : d.points) {
    tag(out, "Point");
    xy(out, p);
    look(out, p.attributes);
  }
  for (const LineEntity& l : d.lines) {
    tag(out, "Line");
    xy(out, l.start);
    xy(out, l.end);
    look(out, l.attributes);
  }
  for (const ArcEntity& a : d.arcs) {
    tag(out, "Arc");
    xy(out, a.centre);
    number(out, a.radius);
    number(out, a.startAngle);
    number(out, a.endAngle);
    look(out, a.attributes);
  }
  for (const EllipseEntity& e : d.ellipses) {
    tag(out, "Ellipse");
    xy(out, e.focus1);
    xy(out, e.focus2);
    xy(out, e.minorAxisEnd);
    number(out, e.startParameter);
    number(out, e.endParameter);
    integer(out, e.segmentCount);
    look(out, e.attributes);
  }
  auto pointList = [&](std::string_view name, const std::vector<PointEntity>& points,
                       const Attributes& a) {
    tag(out, name);
    // The count written is the last index, so an empty list writes -1 and the reader then takes no
    // points.
    integer(out, static_cast<int64_t>(points.size()) - 1);
    look(out, a);
    for (const PointEntity& p : points) {
      xy(out, p);
      endRecord(out);
    }
  };
  for (const SplineEntity& s : d.splines)
    pointList("Spline", s.points, s.attributes);
  for (const PolylineEntity& p : d.polylines)
    pointList("PolyLine", p.vertices, p.attributes);
  for (const FaceEntity& f : d.faces) {
    // A face writes its attributes before its corners, unlike the other kinds; the reader keeps
    // the same order.
    tag(out, "Face");
    look(out, f.attributes);
    for (const PointEntity& p : f.corners) {
      xy(out, p);
      endRecord(out);
    }
  }
  for (const TextEntity& t : d.texts) {
    tag(out, "Text");
    xy(out, t.position);
    number(out, t.rotation);
    number(out, t.drawnWidth);
    number(out, t.height);
    quoted(out, t.attributes.font);
    quoted(out, t.text);
    // A text keeps only its colour, and the reader sets no style or width for it either.
    integer(out, t.attributes.colour);
    endRecord(out);
  }
  for (const InsertEntity& i : d.inserts) {
    tag(out, "Insert");
    quoted(out, i.blockName);
    xy(out, i.point);
    number(out, i.xScale);
    number(out, i.yScale);
    number(out, i.rotation);
    endRecord(out);
  }
}

// Reading.

struct Token {
  std::string text;
  bool quoted = false;
  // The source line, used for the first skipped line in the status.
  int line = 0;
};

class TokenReader {
 public:
  explicit TokenReader(std::istream& in) : lines_(in) {}

  bool next(Token& t) {
    // Lines are read until one yields a token, since an empty line yields none. Returns false only
    // at end of input.
    while (pending_.empty())
      if (!readLine()) return false;
    t = std::move(pending_.front());
    pending_.pop_front();
    return true;
  }
  // A pushed-back token is returned by the next call, before anything read later.
  void pushBack(Token t) { pending_.push_front(std::move(t)); }
  int lineNumber() const { return lineNumber_; }
  int longLines() const { return longLines_; }

 private:
  bool readLine() {
    std::string raw;
    if (!lines_.next(raw)) return false;
    ++lineNumber_;
    // An over-long line still counts as a line, so later line numbers stay right, but it gives no
    // tokens.
    if (raw.size() > kMaxLineLength) {
      ++longLines_;
      return true;
    }
    const std::string line = decodeFileText(raw).utf8;
    size_t i = 0;
    while (i < line.size()) {
      Token t;
      t.line = lineNumber_;
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
      // Inside quotes, a doubled quote is a literal quote, and anything after the closing quote up
      // to the comma is dropped. Unquoted text is trimmed up to the next comma.
      if (i < line.size() && line[i] == '"') {
        t.quoted = true;
        ++i;
        while (i < line.size()) {
          if (line[i] == '"') {
            if (i + 1 < line.size() && line[i + 1] == '"') {
              t.text += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          t.text += line[i++];
        }
        while (i < line.size() && line[i] != ',')
          ++i;
      } else {
        const size_t comma = line.find(',', i);
        const size_t end = comma == std::string::npos ? line.size() : comma;
        t.text = std::string(trim(std::string_view(line).substr(i, end - i)));
        i = end;
      }
      pending_.push_back(std::move(t));
      if (i < line.size()) {
        ++i;  // the comma
        // A trailing comma ends the line with one more empty value: "a""b",1, gives a"b (quoted),
        // 1 and an empty token.
        if (i == line.size()) pending_.push_back({"", false, lineNumber_});
      }
    }
    return true;
  }

  LineReader lines_;
  std::deque<Token> pending_;
  int lineNumber_ = 0;
  int longLines_ = 0;
};

// Tags are recognised whether they are quoted or not.
bool isTag(const Token& t) {
  return t.text == "Zoom" || t.text == "GEO" || kindFromName(t.text).has_value();
}

class GeoParser {
 public:
  GeoParser(std::istream& in, DrawingSet& set) : tokens_(in), set_(set) {}

  GeoLoad run(const TextTable& texts) {
    // An empty set is cleared here before any entity indexes drawings[current_] at 0.
    if (set_.drawings.empty()) set_.clear();
    Token t;
    while (tokens_.next(t)) {
      if (t.text == "Zoom") {
        // The four Zoom values are read and dropped.
        for (int i = 0; i < 4; ++i)
          (void)number();
      } else if (t.text == "GEO") {
        selectDrawing();
      } else if (const auto kind = kindFromName(t.text)) {
        readEntity(*kind);
      }
    }
    // When only over-long lines were skipped, the reported first line is the file's last line
    // number.
    result_.skippedValues += tokens_.longLines();
    if (result_.skippedValues > 0) {
      if (result_.firstSkippedLine == 0) result_.firstSkippedLine = tokens_.lineNumber();
      result_.status = texts.Msg(kMsgSkipped, {std::to_string(result_.skippedValues),
                                               std::to_string(result_.firstSkippedLine)});
    }
    // A file may name its blocks as it likes: one that inserts itself would never finish
    // drawing.
    const InsertLimits limits = limitInserts(set_);
    auto note = [&](int32_t message, const std::string& block) {
      if (!result_.status.empty()) result_.status += '\n';
      result_.status += texts.Msg(message, {block});
    };
    for (const std::string& name : limits.selfInserting)
      note(kMsgSelfInsert, name);
    for (const std::string& name : limits.tooLarge)
      note(kMsgTooLarge, name);
    return std::move(result_);
  }

 private:
  void skipped(int line) {
    // Only the first skipped value sets the line that the status reports.
    if (result_.skippedValues++ == 0) result_.firstSkippedLine = line;
  }

  // The next value as a number; a value that is none is skipped (0), and a tag where a value
  // should be is left for the next record.
  double number() {
    Token t;
    // End of input yields 0 without counting a skipped value.
    if (!tokens_.next(t)) return 0;
    if (!t.quoted) {
      if (const auto v = readWholeNumber(t.text); v && std::isfinite(*v)) return *v;
    }
    skipped(t.line);
    // A tag where a value belongs is pushed back, so the record's missing values read as 0 and the
    // next record still starts at its tag.
    if (isTag(t)) tokens_.pushBack(std::move(t));
    return 0;
  }
  float single() {
    const double v = number();
    // Values beyond float range become 0 rather than infinity.
    return std::fabs(v) > std::numeric_limits<float>::max() ? 0.0f : static_cast<float>(v);
  }
  int64_t whole() {
    const double v = number();
    // Beyond ±4e18 the value becomes 0, which keeps llround within int64 range (about 9.2e18).
    return std::fabs(v) < 4e18 ? static_cast<int64_t>(std::llround(v)) : 0;
  }
  int16_t small() { return roundToInt16(number()); }
  std::string text() {
    Token t;
    if (!tokens_.next(t)) return {};
    // Only an unquoted tag counts as a missing text, so a quoted value such as a block named Line
    // is read as text. The skipped line is the current input line, not the token's.
    if (!t.quoted && isTag(t)) {
      tokens_.pushBack(std::move(t));
      skipped(tokens_.lineNumber());
      return {};
    }
    return std::move(t.text);
  }

  void selectDrawing() {
    std::string name = text();
    const int64_t index = whole();
    // An index outside 0..kGeoMaxDrawings-1 is skipped and leaves current_ as it was, so the
    // entities that follow go to the drawing selected before.
    if (index < 0 || index >= kGeoMaxDrawings) {
      skipped(tokens_.lineNumber());
      return;
    }
    const auto i = static_cast<size_t>(index);
    // The set grows to hold the index: GEO 3 on a one-drawing set adds default drawings 1 and 2
    // before naming 3.
    if (set_.drawings.size() <= i) set_.drawings.resize(i + 1);
    set_.drawings[i].name = std::move(name);
    current_ = i;
  }

  PointEntity xy() {
    PointEntity p;
    p.x = single();
    p.y = single();
    return p;
  }
  Attributes look() {
    Attributes a;
    const int64_t colour = whole();
    // A colour outside 0..0xFFFFFFFF becomes 0.
    a.colour = colour >= 0 && colour <= 0xFFFFFFFF ? static_cast<uint32_t>(colour) : 0;
    a.style = small();
    a.width = small();
    return a;
  }
  std::vector<PointEntity> pointList(int64_t last) {
    std::vector<PointEntity> points;
    // last is a last index, so -1 reads nothing and 3 reads up to four points. points_ counts
    // across the whole file and stops reading at kGeoMaxPoints.
    for (int64_t k = 0; k <= last && points_ < kGeoMaxPoints; ++k) {
      Token t;
      if (!tokens_.next(t)) break;
      // The next token is only peeked and then pushed back, so xy reads its values from it.
      const bool tag = isTag(t);
      tokens_.pushBack(std::move(t));
      if (tag) break;  // the count claimed more points than the file holds
      points.push_back(xy());
      ++points_;
    }
    return points;
  }

  void readEntity(EntityKind kind) {
    // The reference is taken once per entity; selectDrawing resizes drawings only between
    // entities.
    Drawing& d = set_.drawings[current_];
    switch (kind) {
      case EntityKind::Point: {
        PointEntity p = xy();
        p.attributes = look();
        d.points.push_back(std::move(p));
        break;
      }
      case EntityKind::Line: {
        LineEntity l;
        l.start = xy();
        l.end = xy();
        l.attributes = look();
        d.lines.push_back(std::move(l));
        break;
      }
      case EntityKind::Arc: {
        ArcEntity a;
        a.centre = xy();
        a.radius = single();
        a.startAngle = single();
        a.endAngle = single();
        a.attributes = look();
        d.arcs.push_back(std::move(a));
        break;
      }
      case EntityKind::Ellipse: {
        EllipseEntity e;
        e.focus1 = xy();
        e.focus2 = xy();
        e.minorAxisEnd = xy();
        e.startParameter = single();
        e.endParameter = single();
        e.segmentCount = small();
        e.attributes = look();
        d.ellipses.push_back(std::move(e));
        break;
      }
      case EntityKind::Spline: {
        SplineEntity s;
        const int64_t last = whole();
        s.attributes = look();
        s.points = pointList(last);
        d.splines.push_back(std::move(s));
        break;
      }
      case EntityKind::PolyLine: {
        PolylineEntity p;
        const int64_t last = whole();
        p.attributes = look();
        p.vertices = pointList(last);
        d.polylines.push_back(std::move(p));
        break;
      }
      case EntityKind::Face: {
        FaceEntity f;
        f.attributes = look();
        for (PointEntity& c : f.corners)
          c = xy();
        d.faces.push_back(std::move(f));
        break;
      }
      case EntityKind::Text: {
        TextEntity t;
        t.position = xy();
        t.rotation = single();
        t.drawnWidth = single();
        t.height = single();
        t.attributes.font = text();
        t.text = text();
        const int64_t colour = whole();
        t.attributes.colour =
            colour >= 0 && colour <= 0xFFFFFFFF ? static_cast<uint32_t>(colour) : 0;
        d.texts.push_back(std::move(t));
        break;
      }
      case EntityKind::Insert: {
        InsertEntity i;
        i.blockName = text();
        i.point = xy();
        i.xScale = single();
        i.yScale = single();
        i.rotation = single();
        d.inserts.push_back(std::move(i));
        break;
      }
    }
  }

  TokenReader tokens_;
  DrawingSet& set_;
  GeoLoad result_;
  size_t current_ = 0;
  size_t points_ = 0;
};

}  // namespace

std::string writeGeo(const DrawingSet& set) {
  std::string out;
  tag(out, "Zoom");
  // An empty set writes a zero window.
  const DrawingWindow extents = drawingExtents(set).value_or(DrawingWindow{});
  number(out, extents.x1);
  number(out, extents.y1);
  number(out, extents.x2);
  number(out, extents.y2);
  endRecord(out);
  for (size_t i = 0; i < set.drawings.size(); ++i)
    writeDrawing(out, set.drawings[i], i);
  return out;
}

bool saveGeoFile(const DrawingSet& set, const std::filesystem::path& path, std::string* error) {
  return writeFileAtomically(path, writeGeo(set), error);
}

GeoLoad readGeo(std::istream& in, DrawingSet& set, const TextTable& texts) {
  return GeoParser(in, set).run(texts);
}

std::optional<GeoLoad> loadGeoFile(DrawingSet& set, const std::filesystem::path& path,
                                   const TextTable& texts) {
  std::error_code ec;
  // A missing path, or one that is not a regular file or cannot be queried, gives nullopt. The set
  // is cleared only after the file has opened, so a failed open leaves it as it was.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  // Opened in binary mode, so the bytes reach the line reader unchanged.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  set.clear();
  return readGeo(in, set, texts);
}

}  // namespace tarvelo
