/*
 * Tests the DXF reader. Text built from group-code/value lines is read from a stream into a
 * drawing set and layer table. The returned `DxfImport` tells whether reading was clean and
 * complete, and at which line it stopped. The tests cover the layer table, the colour and
 * line-type maps and each entity kind, including bulged polylines and splines. They also cover
 * blocks stored relative to their base point, inserts dropped to break cycles or bound expansion,
 * size limits on huge streams and stops on malformed input. Last comes the file import, which
 * replaces what a `Drafting` holds.
 */
#include "drafting/dxf_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <streambuf>

#include "drafting/entity_outline.hpp"

namespace tarvelo {
namespace {

// DXF text from "code value" pairs written one after the other: {"0", "LINE", "8", "0"}.
std::string dxf(std::initializer_list<std::string_view> lines) {
  // Each item becomes one CRLF-terminated line, so codes and values alternate as in a DXF file.
  std::string out;
  for (std::string_view l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// What one read produces: the drawings, the layers and the reader's report.
struct Read {
  DrawingSet set;
  LayerTable layers;
  DxfImport result;
};

Read read(const std::string& text) {
  Read r;
  std::istringstream in(text);
  // The reader fills `set` and `layers` in place and returns its report.
  r.result = readDxf(in, r.set, r.layers);
  return r;
}

// Layer table with a mixed-case "Contour", a "hidden" layer with flags 5 and a negative colour,
// and a second "CONTOUR" spelled in capitals.
const std::string kLayers =
    dxf({"0", "SECTION", "2", "TABLES",  "0",  "TABLE", "2",  "LAYER",  "70", "2",
         "0", "LAYER",   "2", "Contour", "70", "0",     "62", "3",      "6",  "DASHED",
         "0", "LAYER",   "2", "hidden",  "70", "5",     "62", "-34",    "6",  "HIDDEN",
         "0", "LAYER",   "2", "CONTOUR", "62", "1",     "0",  "ENDTAB", "0",  "ENDSEC"});

std::string entitiesSection(std::string_view entities) {
  return dxf({"0", "SECTION", "2", "ENTITIES"}) + std::string(entities) +
         dxf({"0", "ENDSEC", "0", "EOF"});
}
std::string withEntities(std::string_view entities) {
  // Layer table first, then an ENTITIES section holding `entities`, then EOF.
  return kLayers + entitiesSection(entities);
}

TEST(DxfLayers, TheLayerTableGivesNamesFlagsColoursAndStylesAndEachNameOnce) {
  const Read r = read(withEntities(""));
  EXPECT_TRUE(r.result.clean()) << r.result.status();
  // Names are compared in capitals, so the second CONTOUR adds no layer.
  ASSERT_EQ(r.layers.layers.size(), 2u);
  const Attributes& contour = r.layers.layers[0];
  EXPECT_EQ(contour.layer, "CONTOUR");
  EXPECT_EQ(contour.colour, 0xFF00u);  // the first CONTOUR wins, not the red duplicate
  EXPECT_EQ(contour.style, kStyleDash);
  EXPECT_EQ(contour.width, 1);
  EXPECT_EQ(contour.font, "Arial Black");
  EXPECT_EQ(contour.frozen, 0);
  const Attributes& hidden = r.layers.layers[1];
  EXPECT_EQ(hidden.layer, "HIDDEN");
  EXPECT_EQ(hidden.colour, 0x80u);
  // The negative colour number turns the layer off; flags 5 make it frozen and locked. The next
  // test shows off set by a negative colour alone.
  EXPECT_EQ(hidden.off, -1);
  EXPECT_EQ(hidden.frozen, -1);
  EXPECT_EQ(hidden.locked, -1);
  EXPECT_EQ(hidden.style, kStyleSolid);  // HIDDEN is style 5, beyond the drawn styles
}

// Values too large for an integer give no flags and colour 0 rather than failing the read. The
// POLYLINE with such a flag is still kept.
TEST(DxfLayers, FlagsAndColourNumbersBeyondAnyIntegerReadAsNoFlagAndBlack) {
  const Read r =
      read(dxf({"0", "SECTION", "2",  "TABLES",   "0",  "TABLE",    "2", "LAYER",  "0",  "LAYER",
                "2", "X",       "70", "2.5E+14",  "62", "-1E+300",  "0", "ENDTAB", "0",  "ENDSEC",
                "0", "SECTION", "2",  "ENTITIES", "0",  "POLYLINE", "8", "X",      "70", "1E+20",
                "0", "VERTEX",  "70", "-9E+99",   "0",  "SEQEND",   "0", "ENDSEC", "0",  "EOF"}));
  ASSERT_EQ(r.layers.layers.size(), 1u);
  EXPECT_EQ(r.layers.layers[0].colour, 0u);
  EXPECT_EQ(r.layers.layers[0].off, -1);
  EXPECT_EQ(r.set.main().polylines.size(), 1u);
}

TEST(DxfLayers, ColourNumbersAndLineTypesMapAsTheTablesSay) {
  const std::vector<std::pair<int, uint32_t>> colours = {
      {1, 0xFF},      {2, 0xFFFF},    {3, 0xFF00},    {4, 0xFFFF00}, {5, 0xFF0000}, {6, 0xFF00FF},
      {7, 0},         {8, 0x808080},  {9, 0xC0C0C0},  {34, 0x80},    {38, 0x8080},  {42, 0x8000},
      {45, 0x808000}, {50, 0x800000}, {55, 0x800080}, {250, 0}};
  for (const auto& [number, colour] : colours)
    EXPECT_EQ(dxfColour(number), colour) << number;
  // Numeric strings 2 and 4 keep their value. "7", "-1" and unknown names fall back to style 0.
  const std::vector<std::pair<std::string, int16_t>> styles = {
      {"CONTINUOUS", 0}, {"DASHED", 1}, {"DOT", 2},   {"DASHDOT", 3}, {"CENTER", 3},
      {"DASHDOTDOT", 4}, {"HIDDEN", 0}, {"SOLID", 0}, {"BORDER", 0},  {"2", 2},
      {"4", 4},          {"7", 0},      {"-1", 0}};
  for (const auto& [name, style] : styles)
    EXPECT_EQ(dxfLineStyle(name), style) << name;
}

TEST(DxfEntities, EachKindBecomesItsRecordWithItsLayersAttributes) {
  // One of each entity kind, mostly on mixed-case layer names. HATCH, SOLID and 3DFACE here carry
  // no coordinates.
  const Read r = read(withEntities(dxf({"0",  "POINT",
                                        "8",  "contour",
                                        "10", "1.5",
                                        "20", "-2",
                                        "30", "3",
                                        "0",  "LINE",
                                        "8",  "Contour",
                                        "62", "1",
                                        "10", "0",
                                        "20", "0",
                                        "11", "10",
                                        "21", "5",
                                        "0",  "LINE",
                                        "8",  "nowhere",
                                        "10", "1",
                                        "20", "1",
                                        "11", "2",
                                        "21", "2",
                                        "0",  "ARC",
                                        "8",  "0",
                                        "10", "5",
                                        "20", "6",
                                        "40", "2.5",
                                        "50", "350",
                                        "51", "10",
                                        "0",  "CIRCLE",
                                        "10", "1",
                                        "20", "2",
                                        "40", "3",
                                        "0",  "ELLIPSE",
                                        "10", "0",
                                        "20", "0",
                                        "11", "10",
                                        "21", "0",
                                        "40", "0.6",
                                        "41", "0",
                                        "42", "3.141592653589793",
                                        "0",  "TEXT",
                                        "10", "1",
                                        "20", "2",
                                        "40", "3.5",
                                        "50", "90",
                                        "1",  "%%c20 %%p0.1 45%%d",
                                        "0",  "MTEXT",
                                        "10", "0",
                                        "20", "0",
                                        "1",  "\\A1;%%c20",
                                        "0",  "MTEXT",
                                        "1",  "{\\fArial|b1|i0|c0|p34;Porte}\\Poutil",
                                        "0",  "TEXT",
                                        "1",  "\\U+2205 8 mm",
                                        "0",  "INSERT",
                                        "2",  "Bride",
                                        "10", "4",
                                        "20", "5",
                                        "41", "2",
                                        "42", "3",
                                        "50", "30",
                                        "0",  "DIMENSION",
                                        "2",  "*D1",
                                        "10", "7",
                                        "20", "8",
                                        "0",  "HATCH",
                                        "8",  "Contour",
                                        "0",  "SOLID",
                                        "0",  "3DFACE"})));
  ASSERT_TRUE(r.result.clean()) << r.result.status();
  const Drawing& d = r.set.main();
  EXPECT_EQ(d.name, "0");

  ASSERT_EQ(d.points.size(), 1u);
  EXPECT_EQ(d.points[0].x, 1.5f);
  EXPECT_EQ(d.points[0].y, -2.0f);
  // Layer names are matched regardless of case and stored in capitals.
  EXPECT_EQ(d.points[0].attributes.layer, "CONTOUR");

  ASSERT_EQ(d.lines.size(), 2u);
  EXPECT_EQ(d.lines[0].end.x, 10.0f);
  EXPECT_EQ(d.lines[0].end.y, 5.0f);
  EXPECT_EQ(d.lines[0].attributes.colour, 0xFF00u) << "the layer's colour, not the line's own";
  EXPECT_EQ(d.lines[1].attributes, Attributes{}) << "no such layer: empty attributes";

  ASSERT_EQ(d.arcs.size(), 2u);
  EXPECT_EQ(d.arcs[0].radius, 2.5f);
  EXPECT_EQ(d.arcs[0].startAngle, 350.0f);
  EXPECT_EQ(d.arcs[0].endAngle, 10.0f);
  // A CIRCLE is stored as an arc from 0 to 360.
  EXPECT_EQ(d.arcs[1].startAngle, 0.0f);
  EXPECT_EQ(d.arcs[1].endAngle, 360.0f);

  // Centre (0, 0), major axis end (10, 0) and ratio 0.6 give a = 10 and b = 6, so the foci are at
  // ±8. The end parameter π radians is stored as 180 degrees.
  ASSERT_EQ(d.ellipses.size(), 1u);
  const EllipseEntity& e = d.ellipses[0];
  EXPECT_NEAR(e.focus1.x, -8, 1e-5);
  EXPECT_NEAR(e.focus2.x, 8, 1e-5);
  EXPECT_NEAR(e.focus1.y, 0, 1e-5);
  EXPECT_NEAR(e.minorAxisEnd.x, 0, 1e-5);
  EXPECT_NEAR(e.minorAxisEnd.y, 6, 1e-5);
  EXPECT_FLOAT_EQ(e.endParameter, 180);
  EXPECT_EQ(e.segmentCount, 32);

  ASSERT_EQ(d.texts.size(), 4u);
  // The %% codes become Ø, ± and °, and each new text starts with a drawn width of 1.
  EXPECT_EQ(d.texts[0].text, "Ø20 ±0.1 45°");
  EXPECT_EQ(d.texts[0].height, 3.5f);
  EXPECT_EQ(d.texts[0].rotation, 90.0f);
  EXPECT_EQ(d.texts[0].drawnWidth, 1.0f);
  EXPECT_EQ(d.texts[1].text, "Ø20");
  // MTEXT formatting groups and codes are dropped, a paragraph break becomes a space, and text is
  // stored in capitals.
  EXPECT_EQ(d.texts[2].text, "PORTE OUTIL");
  EXPECT_EQ(d.texts[3].text, "Ø 8 MM");

  ASSERT_EQ(d.inserts.size(), 2u);
  EXPECT_EQ(d.inserts[0].blockName, "BRIDE");
  EXPECT_EQ(d.inserts[0].point.x, 4.0f);
  EXPECT_EQ(d.inserts[0].yScale, 3.0f);
  EXPECT_EQ(d.inserts[0].rotation, 30.0f);
  // A DIMENSION becomes an insert of its block. Its point is not taken from group 10, which it
  // carried as 7.
  EXPECT_EQ(d.inserts[1].blockName, "*D1");
  EXPECT_EQ(d.inserts[1].point.x, 0.0f);

  EXPECT_TRUE(d.faces.empty());
}

// x and y of each vertex in order, as pairs that compare exactly.
std::vector<std::pair<float, float>> vertices(const PolylineEntity& p) {
  std::vector<std::pair<float, float>> out;
  for (const PointEntity& v : p.vertices)
    out.emplace_back(v.x, v.y);
  return out;
}

TEST(DxfEntities, PolylinesAndLightweightPolylinesGiveTheirVertices) {
  const Read r = read(withEntities(dxf(
      {// Open POLYLINE: its own point is no vertex; the face record of a mesh is skipped.
       "0", "POLYLINE", "8", "0", "66", "1", "10", "0", "20", "0", "70", "0", "0", "VERTEX", "10",
       "0", "20", "0", "0", "VERTEX", "10", "10", "20", "0", "0", "VERTEX", "10", "0", "20", "0",
       "70", "128", "0", "VERTEX", "10", "10", "20", "5", "0", "SEQEND",
       // Closed LWPOLYLINE whose count claims millions.
       "0", "LWPOLYLINE", "90", "99999999", "70", "1", "10", "0", "20", "0", "10", "4", "20", "0",
       "10", "4", "20", "3",
       // A half circle as a bulge of 1 from (0, 0) to (2, 0): counter-clockwise, through (1, -1).
       "0", "LWPOLYLINE", "90", "2", "10", "0", "20", "0", "42", "1", "10", "2", "20", "0"})));
  ASSERT_TRUE(r.result.clean()) << r.result.status();
  const auto& p = r.set.main().polylines;
  ASSERT_EQ(p.size(), 3u);
  using V = std::vector<std::pair<float, float>>;
  EXPECT_EQ(vertices(p[0]), (V{{0, 0}, {10, 0}, {10, 5}}));
  // The claimed count of 99999999 is not used; only the three vertices read are kept. The closed
  // flag repeats the first vertex at the end.
  EXPECT_EQ(vertices(p[1]), (V{{0, 0}, {4, 0}, {4, 3}, {0, 0}}));
  const auto& arc = p[2].vertices;
  // A bulge of 1 is a half circle about (1, 0); at 10 degrees a chord that is 18 chords and 19
  // vertices. The last vertex is exactly the given end point.
  ASSERT_EQ(arc.size(), 19u);  // 180 degrees in 10-degree chords
  for (const PointEntity& v : arc)
    EXPECT_NEAR(std::hypot(v.x - 1, v.y), 1, 1e-5);
  EXPECT_NEAR(arc[9].x, 1, 1e-5);
  EXPECT_NEAR(arc[9].y, -1, 1e-5);
  EXPECT_EQ(arc.back().x, 2.0f);
}

TEST(DxfEntities, SplinesKeepFitPointsWhenTheyHaveAnyElseControlPoints) {
  const Read r = read(withEntities(
      dxf({"0",  "SPLINE", "70",  "8",  "71", "3",  "72", "8",  "73", "4",  "74", "0",      "40",
           "0",  "40",     "0.6", "40", "1",  "10", "0",  "20", "0",  "30", "0",  "10",     "1",
           "20", "2",      "10",  "3",  "20", "2",  "10", "4",  "20", "0",  "0",  "SPLINE", "71",
           "3",  "73",     "2",   "74", "3",  "10", "9",  "20", "9",  "10", "8",  "20",     "8",
           "11", "0",      "21",  "0",  "11", "5",  "21", "1",  "11", "10", "21", "0"})));
  ASSERT_TRUE(r.result.clean()) << r.result.status();
  const auto& s = r.set.main().splines;
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].degree, 3);
  EXPECT_EQ(s[0].flags, 8);
  EXPECT_EQ(s[0].knotCount, 8);
  // Knots are stored as whole numbers, so 0.6 becomes 1.
  EXPECT_EQ(s[0].knots, (std::vector<int16_t>{0, 1, 1}));
  ASSERT_EQ(s[0].points.size(), 4u);
  EXPECT_EQ(s[0].points[1].y, 2.0f);
  ASSERT_EQ(s[1].points.size(), 3u);
  EXPECT_EQ(s[1].points[1].x, 5.0f);
  EXPECT_EQ(s[1].fitPointCount, 3);
}

std::string blocks(std::string_view body) {
  // Layer table, then a BLOCKS section around `body`; callers add the ENTITIES section.
  return kLayers + dxf({"0", "SECTION", "2", "BLOCKS"}) + std::string(body) + dxf({"0", "ENDSEC"});
}

TEST(DxfBlocks, BlocksBecomeDrawingsRelativeToTheirBasePoint) {
  const Read r = read(blocks(dxf({"0",  "BLOCK",  "8",  "0",     "2",  "Bride", "70", "0",
                                  "10", "100",    "20", "50",    "3",  "Bride", "0",  "LINE",
                                  "10", "100",    "20", "50",    "11", "110",   "21", "50",
                                  "0",  "ENDBLK", "0",  "BLOCK", "2",  "*D1",   "0",  "ENDBLK"})) +
                      entitiesSection(dxf({"0", "INSERT", "2", "BRIDE", "10", "1", "20", "1"})));
  ASSERT_TRUE(r.result.clean()) << r.result.status();
  // Drawing 0 is the main drawing; blocks follow in file order, under names in capitals.
  ASSERT_EQ(r.set.drawings.size(), 3u);
  EXPECT_EQ(r.set.drawings[1].name, "BRIDE");
  EXPECT_EQ(r.set.drawings[2].name, "*D1");
  ASSERT_EQ(r.set.drawings[1].lines.size(), 1u);
  // The base point (100, 50) is subtracted, so the line runs from x 0 to 10 inside the block.
  EXPECT_EQ(r.set.drawings[1].lines[0].start.x, 0.0f);
  EXPECT_EQ(r.set.drawings[1].lines[0].end.x, 10.0f);
  const auto extents = drawingExtents(r.set);
  ASSERT_TRUE(extents.has_value());
  EXPECT_NEAR(extents->x1, 1 - 0.5, 1e-6);  // the line from (1, 1) to (11, 1), 1/20 margin
  // Inserted at (1, 1) the line spans x 1..11. x1 moves out by 10/20 = 0.5, then x2 by a twentieth
  // of the widened 10.5.
  EXPECT_NEAR(extents->x2, 11 + 0.5 * 21 / 20, 1e-6);
}

std::string insertOf(std::string_view block) {
  return dxf({"0", "INSERT", "2", block, "10", "1", "20", "0"});
}
std::string block(std::string_view name, const std::string& body) {
  return dxf({"0", "BLOCK", "2", name}) + body + dxf({"0", "ENDBLK"});
}
std::string oneLine() {
  return dxf({"0", "LINE", "10", "0", "20", "0", "11", "1", "21", "0"});
}

// `insertsLeft` lists the insert count of the main drawing, then of each block in file order.
TEST(DxfBlocks, InsertsThatWouldMakeABlockContainItselfAreLeftOut) {
  struct Case {
    const char* name;
    std::string blocks;
    std::vector<size_t> insertsLeft;  // per drawing
  };
  // "itself" loses both of A's self-inserts. "through another" keeps A's insert of B but drops B's
  // insert of A. A diamond, where two routes reach D, keeps every insert.
  const std::vector<Case> cases = {
      {"itself", block("A", oneLine() + insertOf("A") + insertOf("A")), {1, 0}},
      {"through another",
       block("A", oneLine() + insertOf("B")) + block("B", insertOf("A")),
       {1, 1, 0}},
      {"a diamond is no cycle",
       block("A", insertOf("B") + insertOf("C")) + block("B", insertOf("D")) +
           block("C", insertOf("D")) + block("D", oneLine()),
       {1, 2, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = read(blocks(c.blocks) + entitiesSection(insertOf("A")));
    ASSERT_EQ(r.set.drawings.size(), c.insertsLeft.size());
    for (size_t i = 0; i < c.insertsLeft.size(); ++i)
      EXPECT_EQ(r.set.drawings[i].inserts.size(), c.insertsLeft[i]) << i;
    // Dropping an insert makes the result unclean but still complete. The remaining drawings still
    // have extents.
    EXPECT_EQ(r.result.clean(), std::string(c.name) == "a diamond is no cycle")
        << r.result.status();
    EXPECT_TRUE(r.result.complete());
    EXPECT_TRUE(drawingExtents(r.set).has_value());
  }
}

// L10 holds ten inserts of L9 and so on down to L0's single line, so one insert of L10 expands to
// 10^10 lines.
TEST(DxfBlocks, ADrawingThatExpandsBeyondTheLimitLosesTheInsertsThatOverflow) {
  // Ten levels of ten inserts each: 10^10 lines once drawn.
  std::string body = block("L0", oneLine());
  for (int level = 1; level <= 10; ++level) {
    std::string inserts;
    for (int k = 0; k < 10; ++k)
      inserts += insertOf("L" + std::to_string(level - 1));
    body += block("L" + std::to_string(level), inserts);
  }
  const Read r = read(blocks(body) + entitiesSection(insertOf("L10")));
  EXPECT_FALSE(r.result.clean());
  EXPECT_NE(r.result.status().find("trop d'entités"), std::string::npos) << r.result.status();
  size_t placed = 0;
  walkEntities(r.set, r.set.main(), [&](const PlacedEntity&) { ++placed; });
  // Walking the main drawing through its inserts places at most the expansion limit plus one
  // entity. The main drawing's own insert survives; the inserts dropped are inside blocks.
  EXPECT_LE(placed, kDxfMaxExpandedEntities + 1);
  EXPECT_EQ(r.set.main().inserts.size(), 1u);
}

TEST(DxfBadInput, AFileTheReaderCannotTakeStopsWithItsLineAndKeepsWhatWasRead) {
  const std::string header = dxf({"0", "SECTION", "2", "ENTITIES"}) + oneLine();  // 14 lines
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"truncated inside the section", header + "  0\nLINE\n10\n5", 18,
       "fin du fichier dans la section ENTITIES"},
      {"a group code without its value", header + "  0\nLINE\n10\n", 17, "sans valeur"},
      {"text where a group code stands", header + "ZERO\nLINE\n", 15, "code de groupe attendu"},
      {"binary garbage", header + std::string("\x01\xFF\x00\x7F", 4) + "\n", 15, "lu « ????"},
      {"a line too long", header + "  0\n" + std::string(kDxfMaxLineLength + 1, 'A') + "\n", 16,
       "ligne trop longue"},
      {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a") + std::string(1, '\0'), 1,
       "DXF binaire"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = read(c.text);
    EXPECT_EQ(r.result.stoppedAtLine, c.line) << r.result.status();
    EXPECT_NE(r.result.status().find(c.says), std::string::npos) << r.result.status();
    EXPECT_NE(r.result.status().find("Ligne " + std::to_string(c.line)), std::string::npos);
    // The line read before the fault stays in the drawing, except for the binary file, where
    // nothing is read.
    const size_t keptLines = std::string(c.name) == "binary DXF" ? 0u : 1u;
    EXPECT_GE(r.set.main().lines.size(), keptLines);
  }
}

// A stream of `size` bytes made of one pattern repeated, produced as it is read.
class RepeatingBuffer : public std::streambuf {
 public:
  // `size` counts only the bytes after `head`; the head is served first as it stands.
  RepeatingBuffer(std::string head, std::string pattern, size_t size)
      : head_(std::move(head)), pattern_(std::move(pattern)), left_(size) {
    chunk_ = head_;
    setg(chunk_.data(), chunk_.data(), chunk_.data() + chunk_.size());
  }

 protected:
  // Each refill builds a chunk of whole pattern copies of at least 64 KiB, so patterns never split
  // across chunks. Only the final chunk is cut short to the bytes left. Memory stays at one chunk
  // however large `size` is.
  int_type underflow() override {
    if (left_ == 0) return traits_type::eof();
    chunk_.clear();
    while (chunk_.size() < 65536)
      chunk_ += pattern_;
    const size_t n = std::min(left_, chunk_.size());
    left_ -= n;
    setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
    // Return the first byte of the new chunk, as `underflow` must when data remains.
    return traits_type::to_int_type(chunk_[0]);
  }

 private:
  std::string head_;
  std::string pattern_;
  std::string chunk_;
  size_t left_;
};

TEST(DxfBadInput, HundredMegabyteFilesEndInBoundedMemory) {
  // 100 MiB of generated entity text after the section header.
  constexpr size_t k100MB = 100u << 20;
  const std::string head = dxf({"0", "SECTION", "2", "ENTITIES"});
  {
    SCOPED_TRACE("entities without end: reading stops at the entity limit");
    RepeatingBuffer buffer(head, oneLine(), k100MB);
    std::istream in(&buffer);
    DrawingSet set;
    LayerTable layers;
    const DxfImport result = readDxf(in, set, layers);
    // Lines stop accumulating at exactly the entity limit and the report says "trop d'entités".
    EXPECT_EQ(set.main().lines.size(), kDxfMaxEntities);
    EXPECT_NE(result.status().find("trop d'entités"), std::string::npos) << result.status();
  }
  {
    SCOPED_TRACE("one vertex list of 100 MB: reading stops at the point limit");
    // One LWPOLYLINE claiming two billion vertices and followed by 100 MiB of vertex pairs; the
    // report says "trop de points".
    RepeatingBuffer buffer(head + dxf({"0", "LWPOLYLINE", "90", "2000000000"}),
                           dxf({"10", "1.5", "20", "2.5"}), k100MB);
    std::istream in(&buffer);
    DrawingSet set;
    LayerTable layers;
    const DxfImport result = readDxf(in, set, layers);
    EXPECT_NE(result.status().find("trop de points"), std::string::npos) << result.status();
  }
  {
    SCOPED_TRACE("100 MB of comments: read to the end, nothing kept");
    // Group 999 lines hold nothing for the drawing, so the whole stream is read. Reading then ends
    // inside ENTITIES with no ENDSEC.
    RepeatingBuffer buffer(head, dxf({"999", "comment"}), k100MB);
    std::istream in(&buffer);
    DrawingSet set;
    LayerTable layers;
    const DxfImport result = readDxf(in, set, layers);
    EXPECT_TRUE(set.main().empty());
    EXPECT_NE(result.status().find("fin du fichier dans la section ENTITIES"), std::string::npos)
        << result.status();
  }
}

TEST(DxfImportCommand, AMissingFileChangesNothingAndAnImportReplacesTheDrawing) {
  Drafting d;
  d.main().lines.push_back({});
  d.layers.resetToHolderLayer();
  d.layerFilter = "X";
  // A file that cannot be opened returns no result and leaves the drawing, layers and filter
  // untouched.
  EXPECT_FALSE(importDxfFile(d, "/nonexistent/holder.dxf").has_value());
  EXPECT_EQ(d.main().lines.size(), 1u);
  EXPECT_EQ(d.layerFilter, "X");

  const auto path = std::filesystem::temp_directory_path() / "tarvelo-dxf-import-test.dxf";
  {
    std::ofstream out(path, std::ios::binary);
    out << withEntities(dxf({"0", "CIRCLE", "8", "contour", "40", "2"}));
  }
  d.selection.add({"Line", 0});
  // A successful import replaces the drawing and layers with the file's and clears the layer
  // filter. The selection is left as it was: its one entry remains.
  const auto result = importDxfFile(d, path);
  std::filesystem::remove(path);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->clean()) << result->status();
  EXPECT_TRUE(d.main().lines.empty());
  EXPECT_EQ(d.main().arcs.size(), 1u);
  EXPECT_EQ(d.layers.layers.size(), 2u);
  EXPECT_EQ(d.layerFilter, "");
  EXPECT_EQ(d.selection.entries.size(), 1u);
  EXPECT_EQ(dxfCaption("/p/holder.dxf"), "Dessin DXF /p/holder.dxf");
}

}  // namespace
}  // namespace tarvelo
