/*
 * Checks the GEO text format: writeGeo turns a DrawingSet into text, and readGeo fills a
 * DrawingSet back and reports problems in a GeoLoad's status and skippedValues. Round trips are
 * judged by stored(), which prints the fields the format keeps, so two sets compare equal as
 * strings exactly when those fields match. sample() supplies one entity of each kind plus a block
 * that an insert names. The bad-input cases check that readGeo skips what it cannot parse and
 * keeps loading, and saveGeoFile and loadGeoFile wrap the same format for files on disk.
 */
#include "drafting/geo_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tarvelo {
namespace {

// Only colour, style and width are set; every other attribute keeps its default.
Attributes look(uint32_t colour, int16_t style, int16_t width) {
  Attributes a;
  a.colour = colour;
  a.style = style;
  a.width = width;
  return a;
}

// A point at z = 0 with its last member left empty, the form every test point here takes.
PointEntity pt(float x, float y) {
  return {x, y, 0, {}};
}

// One entity of each kind in the main drawing and a block, with values that do not print
// short (0.1f, 1/3) and texts that need quoting.
DrawingSet sample() {
  DrawingSet set;
  Drawing& d = set.main();
  PointEntity p = pt(0.1f, -2.5f);
  p.attributes = look(0xFF, 1, 2);
  d.points.push_back(p);
  // These coordinates have no short decimal form, so they compare equal after reading only if the
  // file writes them with enough digits.
  d.lines.push_back({pt(1.0f / 3, 2), pt(1e-7f, 123456.789f), look(0xFF00, 2, 3)});
  d.arcs.push_back({pt(5, 6), 2.5f, 350, 10, look(0xFF0000, 3, 1)});
  d.ellipses.push_back({pt(-8, 0), pt(8, 0), pt(0, 6), 10, 200, 48, look(0x808080, 4, 0)});
  SplineEntity s;
  s.points = {pt(0, 0), pt(1, 2), pt(3, 2), pt(4, 0)};
  s.attributes = look(0xC0C0C0, 0, 1);
  d.splines.push_back(s);
  d.polylines.push_back({{pt(0, 0), pt(10, 0), pt(10, 5)}, look(0xFF00, 0, 3)});
  d.polylines.push_back({{}, look(1, 0, 0)});  // an empty polyline stays one
  d.faces.push_back({{pt(0, 0), pt(1, 0), pt(0, 1)}, look(0x80, 1, 1)});
  TextEntity t;
  t.position = pt(1, 2);
  t.height = 3.5f;
  t.rotation = 90;
  t.drawnWidth = 42.25f;
  t.text = "Ø20, \"bride\" ±0.1";
  t.attributes.font = "Arial";
  t.attributes.colour = 0xFF;
  d.texts.push_back(t);
  // The insert names the block added below; the comma in the name must survive quoting for the
  // reference to still match.
  d.inserts.push_back({"BRIDE, A", 2, 0.5f, 30, pt(4, 5), {}});
  Drawing block;
  block.name = "BRIDE, A";
  block.lines.push_back({pt(0, 0), pt(10, 0), look(0, 0, 1)});
  set.drawings.push_back(block);
  return set;
}

GeoLoad read(const std::string& text, DrawingSet& set) {
  std::istringstream in(text);
  return readGeo(in, set);
}

// What the file keeps of a drawing set, as text: every stored field of every entity.
std::string stored(const DrawingSet& set) {
  std::ostringstream out;
  // Nine significant digits are enough to tell any two floats apart, so equal strings here mean
  // the floats read back exactly, not merely close.
  out.precision(9);
  auto p = [&](const PointEntity& v) { out << v.x << "," << v.y << " "; };
  auto a = [&](const Attributes& at) {
    out << "c" << at.colour << " s" << at.style << " w" << at.width << "\n";
  };
  // Fields the format drops, such as layer, z and a spline's degree and knots, are left out so
  // that losing them does not fail the comparison.
  for (const Drawing& d : set.drawings) {
    out << "drawing " << d.name << "\n";
    for (const auto& e : d.points)
      p(e), a(e.attributes);
    for (const auto& e : d.lines)
      p(e.start), p(e.end), a(e.attributes);
    for (const auto& e : d.arcs)
      p(e.centre), out << e.radius << " " << e.startAngle << " " << e.endAngle << " ",
          a(e.attributes);
    for (const auto& e : d.ellipses)
      p(e.focus1), p(e.focus2), p(e.minorAxisEnd),
          out << e.startParameter << " " << e.endParameter << " " << e.segmentCount << " ",
          a(e.attributes);
    for (const auto& e : d.splines) {
      for (const auto& v : e.points)
        p(v);
      a(e.attributes);
    }
    for (const auto& e : d.polylines) {
      for (const auto& v : e.vertices)
        p(v);
      a(e.attributes);
    }
    for (const auto& e : d.faces) {
      for (const auto& v : e.corners)
        p(v);
      a(e.attributes);
    }
    for (const auto& e : d.texts)
      p(e.position), out << e.rotation << " " << e.drawnWidth << " " << e.height << " "
                         << e.attributes.font << "|" << e.text << "| c" << e.attributes.colour
                         << "\n";
    for (const auto& e : d.inserts)
      out << e.blockName << " ", p(e.point),
          out << e.xScale << " " << e.yScale << " " << e.rotation << "\n";
  }
  return out.str();
}

TEST(GeoFile, WhatIsWrittenReadsBackWithEveryStoredField) {
  const DrawingSet set = sample();
  DrawingSet back;
  const GeoLoad load = read(writeGeo(set), back);
  EXPECT_EQ(load.status, "");
  EXPECT_EQ(stored(back), stored(set));
  EXPECT_EQ(back.drawings.size(), 2u);
}

TEST(GeoFile, TheFileStartsWithTheExtentsAndListsKindsInItsOrder) {
  const std::string text = writeGeo(sample());
  std::istringstream lines(text);
  std::string first, extents;
  std::getline(lines, first);
  std::getline(lines, extents);
  EXPECT_EQ(first, "\"Zoom\"");
  // Three commas mean four extent values on the second line.
  EXPECT_EQ(std::count(extents.begin(), extents.end(), ','), 3) << extents;
  std::vector<size_t> at;
  for (const char* tag : {"\"Point\"", "\"Line\"", "\"Arc\"", "\"Ellipse\"", "\"Spline\"",
                          "\"PolyLine\"", "\"Face\"", "\"Text\"", "\"Insert\""})
    at.push_back(text.find(std::string(tag) + "\n"));
  // A missing tag gives npos, the largest size_t, so a sorted list whose last entry was found
  // means every tag was found, and in this order.
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
  EXPECT_EQ(at.back() == std::string::npos, false);
  // Drawing 0 is announced by a "GEO" line, then its quoted name, then its index.
  EXPECT_NE(text.find("\"GEO\"\n\"0\"\n0\n"), std::string::npos);
  EXPECT_NE(text.find("\"Spline\"\n3,"), std::string::npos) << "the last point index";
}

TEST(GeoFile, LayerNamesZAndSplineDetailsAreNotKept) {
  DrawingSet set;
  LineEntity l{pt(0, 0), pt(1, 1), look(5, 1, 2)};
  l.attributes.layer = "CONTOUR";
  l.start.z = 7;
  set.main().lines.push_back(l);
  SplineEntity s;
  s.degree = 3;
  s.knots = {0, 0, 1};
  set.main().splines.push_back(s);
  DrawingSet back;
  read(writeGeo(set), back);
  EXPECT_EQ(back.main().lines.at(0).attributes.layer, "");
  EXPECT_EQ(back.main().lines.at(0).start.z, 0.0f);
  EXPECT_EQ(back.main().splines.at(0).degree, 0);
  EXPECT_TRUE(back.main().splines.at(0).knots.empty());
}

TEST(GeoFile, BadValuesAreSkippedAndTheLoadGoesOn) {
  struct Case {
    const char* name;
    std::string text;
    size_t lines, polylineVertices, drawings;
    // skipped is the expected skippedValues; a non-zero count or a self insert must also leave a
    // status message.
    int skipped;
  };
  // Traces: "abc" costs one value yet both lines load; "0,0" lacks five of seven values; the huge
  // vertex count stops at the next tag after two vertices, uncounted; index 2000000000 is skipped
  // once and the line falls into the main drawing; index 3 creates drawings up to 3, so the main
  // one gets no line; garbage and unknown values are ignored without a count.
  const std::vector<Case> cases = {
      {"a word for a number", "\"Line\"\n0,abc,1,1,0,0,1\n\"Line\"\n0,0,2,2,0,0,1\n", 2, 0, 1, 1},
      {"a record cut short", "\"Line\"\n0,0\n\"Line\"\n0,0,2,2,0,0,1\n", 2, 0, 1, 5},
      {"a vertex count of millions",
       "\"PolyLine\"\n99999999,0,0,1\n1,1\n2,2\n\"Line\"\n0,0,1,1,0,0,1\n", 1, 2, 1, 0},
      {"a drawing index beyond reason", "\"GEO\"\n\"X\"\n2000000000\n\"Line\"\n0,0,1,1,0,0,1\n", 1,
       0, 1, 1},
      {"a drawing index ahead", "\"GEO\"\n\"B\"\n3\n\"Line\"\n0,0,1,1,0,0,1\n", 0, 0, 4, 0},
      {"binary garbage", std::string("\x01\xFF\"\0\x7F,\n,,\"", 10) + "\n\"Line\"\n1,2,3,4,5,6,7\n",
       1, 0, 1, 0},
      {"a block that inserts itself", "\"GEO\"\n\"A\"\n1\n\"Insert\"\n\"A\",0,0,1,1,0\n", 0, 0, 2,
       0},
      {"unknown values", "hello,\"World\"\n\"Line\"\n1,2,3,4,5,6,7\n", 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingSet set;
    const GeoLoad load = read(c.text, set);
    EXPECT_EQ(set.main().lines.size(), c.lines);
    EXPECT_EQ(set.main().polylines.empty() ? 0u : set.main().polylines[0].vertices.size(),
              c.polylineVertices);
    EXPECT_EQ(set.drawings.size(), c.drawings);
    EXPECT_EQ(load.skippedValues, c.skipped);
    // The self insert is dropped without a skipped value but is still reported in the status.
    const bool selfInsert = std::string(c.name) == "a block that inserts itself";
    EXPECT_EQ(load.status.empty(), c.skipped == 0 && !selfInsert) << load.status;
    for (const Drawing& d : set.drawings)
      EXPECT_TRUE(d.inserts.empty());
  }
}

TEST(GeoFile, SavingReplacesTheFileAndLoadingReplacesTheDrawing) {
  const auto path = std::filesystem::temp_directory_path() / "tarvelo-geo-file-test.geo";
  std::string error;
  ASSERT_TRUE(saveGeoFile(sample(), path, &error)) << error;
  DrawingSet set;
  // The target is filled with other content so the load must replace it, not merge: 5 points and 4
  // drawings give way to the sample's.
  set.main().points.resize(5);
  set.drawings.resize(4);
  const auto load = loadGeoFile(set, path);
  ASSERT_TRUE(load.has_value());
  EXPECT_EQ(stored(set), stored(sample()));
  std::filesystem::remove(path);
  EXPECT_FALSE(loadGeoFile(set, path).has_value());
  EXPECT_EQ(stored(set), stored(sample())) << "a missing file changes nothing";
  EXPECT_FALSE(saveGeoFile(sample(), "/nonexistent-folder/x.geo", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tarvelo
