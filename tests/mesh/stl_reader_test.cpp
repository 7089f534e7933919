#include "mesh/stl_reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "shared_data.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

const fs::path kRealWorld = tarvelo::testdata::sharedPath("real-world/stl");

void expectNear(const Point3& actual, const Point3& expected, double tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Facet {
  Point3 normal, a, b, c;
};

void appendFloat(std::string& out, float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>(bits >> shift));
}

std::string binaryStl(std::string header, uint32_t count, const std::vector<Facet>& facets) {
  header.resize(80, '\0');
  std::string out = header;
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>(count >> shift));
  for (const auto& f : facets) {
    for (const Point3& p : {f.normal, f.a, f.b, f.c}) {
      appendFloat(out, static_cast<float>(p.x));
      appendFloat(out, static_cast<float>(p.y));
      appendFloat(out, static_cast<float>(p.z));
    }
    out.append(2, '\0');
  }
  return out;
}

class StlFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           (std::string("tarvelo_stl_") + info->test_suite_name() + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  StlReadResult read(const fs::path& path) { return ReadStlFile(path, mesh_, box_); }

  fs::path dir_;
  MeshRecord mesh_;
  MeshBox box_;
};

// ---------------------------------------------------------------- number lines

TEST(ParseStlNumbers, KeywordLines) {
  struct Case {
    const char* line;
    Point3 value;
    bool found;
  } cases[] = {
      {"facet normal 0 0 1", {0, 0, 1}, true},
      {"  facet normal -0.014565 0.073223 -0.002897", {-0.014565, 0.073223, -0.002897}, true},
      {"vertex 1.5E-3 -2 4", {0.0015, -2, 4}, true},
      {"vertex\t1\t2\t3", {1, 2, 3}, true},
      {"vertex 1  \t 2    3   ", {1, 2, 3}, true},
      {"FACET NORMAL 0 -1 0", {0, -1, 0}, true},
      {"   vertex 1.018757e+002 3.175000e+000 -1.431162e+001", {101.8757, 3.175, -14.31162}, true},
      {" facet normal -1 -1.34230289E-014 1.65623108E-015",
       {-1, -1.34230289E-14, 1.65623108E-15},
       true},
      {"vertex 0 2 2\r", {0, 2, 2}, true},
      // Comma decimals keep their integer part only.
      {"vertex 1,5 2,75 -3,25", {1, 2, -3}, true},
      {"vertex 7 8", {7, 8, 0}, true},
      {"vertex", {0, 0, 0}, true},
      {"vertex x y z", {0, 0, 0}, true},
      {"outer loop", {0, 0, 0}, false},
      {"", {0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const StlNumbers n = ParseStlNumbers(c.line);
    EXPECT_EQ(n.found, c.found);
    expectNear(n.value, c.value, 1e-12);
  }
}

// ---------------------------------------------------------------- real-world files

TEST(RealWorldStl, EveryFileLoadsWithItsFacetCount) {
  TARVELO_NEED_SHARED(kRealWorld);
  struct Case {
    const char* file;
    StlFormat format;
    int32_t facets;
    const char* name;
    MeshBox box;
    double boxTol;
  } cases[] = {
      {"HalfDonut.stl", StlFormat::Ascii, 288, "HalfDonut.stl", {{0, 0, 0}, {3, 0.5, 3}}, 1e-9},
      {"Cube.stl", StlFormat::Ascii, 12, "PRO2STL version 1.0", {{0, 0, 0}, {2, 2, 2}}, 0},
      {"rear_case.stl",
       StlFormat::Binary,
       18808,
       "REAR_CASE",
       {{-39.76, -16.0, -50.56}, {48.25, 6.30, 50.41}},
       0.01},
      {"HalfDonut_binary.stl",
       StlFormat::Binary,
       288,
       "test.stl    2014-10-16 15:37:40.542327 HalfDonut.stl",
       {{0, 0, 0}, {3, 0.5, 3}},
       1e-6},
      {"Spider_ascii.stl",
       StlFormat::Ascii,
       1368,
       "NoName_1",
       {{-3.11, -4, -1.65}, {3.11, 4, 1.65}},
       0.01},
      {"sphereWithHole.stl", StlFormat::Ascii, 285, "endsolid", {{0, 0, 0}, {3, 3, 3}}, 1e-9},
      {"triangle.stl", StlFormat::Ascii, 1, "endsolid", {{-1, -1, 0}, {1, 1, 0}}, 0},
      {"multibody.stl", StlFormat::Ascii, 32, "bodyA", {}, -1},
      {"1002_tray_bottom.STL",
       StlFormat::Ascii,
       4520,
       "endsolid",
       {{0, 0, -355.6}, {355.6, 3.175, 0}},
       1e-9},
      {"empty.stl", StlFormat::Ascii, 0, "Empty", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    MeshRecord mesh;
    MeshBox box;
    const StlReadResult result = ReadStlFile(kRealWorld / c.file, mesh, box);
    EXPECT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.format, c.format);
    EXPECT_EQ(mesh.facetCount(), c.facets);
    EXPECT_EQ(mesh.vertexCount(), 3 * c.facets);
    EXPECT_EQ(result.name, c.name);
    ASSERT_FALSE(result.statusTexts.empty());
    EXPECT_EQ(result.statusTexts.back(), "Maillage de " + std::to_string(c.facets) + " Facettes");
    if (c.boxTol >= 0) {
      expectNear(box.min, c.box.min, c.boxTol);
      expectNear(box.max, c.box.max, c.boxTol);
    }
  }
}

TEST(RealWorldStl, AsciiAndBinaryHalfDonutHoldTheSameFacets) {
  TARVELO_NEED_SHARED(kRealWorld);
  MeshRecord ascii, binary;
  MeshBox asciiBox, binaryBox;
  ASSERT_TRUE(ReadStlFile(kRealWorld / "HalfDonut.stl", ascii, asciiBox).ok());
  ASSERT_TRUE(ReadStlFile(kRealWorld / "HalfDonut_binary.stl", binary, binaryBox).ok());
  ASSERT_EQ(ascii.facetCount(), binary.facetCount());
  // Six printed decimals against single-precision floats.
  constexpr double kTolerance = 1e-6;
  for (int32_t k = 0; k < ascii.facetCount(); ++k) {
    SCOPED_TRACE(k);
    expectNear(ascii.normals[k], binary.normals[k], kTolerance);
    for (int i = 0; i < 3; ++i)
      expectNear(ascii.vertices[3 * k + i], binary.vertices[3 * k + i], kTolerance);
  }
  expectNear(asciiBox.min, binaryBox.min, kTolerance);
  expectNear(asciiBox.max, binaryBox.max, kTolerance);
}

TEST_F(StlFiles, TruncatedRealBinaryKeepsItsWholeFacets) {
  TARVELO_NEED_SHARED(kRealWorld);
  const std::string full = readBytes(kRealWorld / "HalfDonut_binary.stl");
  MeshRecord whole;
  MeshBox wholeBox;
  ASSERT_TRUE(ReadStlFile(kRealWorld / "HalfDonut_binary.stl", whole, wholeBox).ok());

  const StlReadResult result = read(write("cut.stl", full.substr(0, 84 + 50 * 100 + 20)));
  EXPECT_EQ(result.status, StlReadStatus::ReadError);
  EXPECT_EQ(result.format, StlFormat::Binary);
  EXPECT_NE(result.error.find("100 facettes sur 288"), std::string::npos) << result.error;
  ASSERT_EQ(mesh_.facetCount(), 100);
  EXPECT_EQ(mesh_.vertexCount(), 300);
  for (int32_t k = 0; k < 100; ++k) {
    EXPECT_EQ(mesh_.normals[k], whole.normals[k]);
    EXPECT_EQ(mesh_.vertices[3 * k + 2], whole.vertices[3 * k + 2]);
  }
}

// ---------------------------------------------------------------- binary layout

TEST_F(StlFiles, BinaryWithSolidHeaderIsReadAsBinary) {
  const std::vector<Facet> facets = {
      {{0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
      {{0, 0, -1}, {-2.5, 4, 8}, {1, 0.25, -3}, {0, 1, 0}},
  };
  const StlReadResult result = read(write("b.stl", binaryStl("solid  part 7  ", 2, facets)));
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(result.format, StlFormat::Binary);
  EXPECT_EQ(result.name, "part 7");
  ASSERT_EQ(mesh_.facetCount(), 2);
  EXPECT_EQ(mesh_.normals[1], (Point3{0, 0, -1}));
  EXPECT_EQ(mesh_.vertices[3], (Point3{-2.5, 4, 8}));
  EXPECT_EQ(mesh_.vertices[4], (Point3{1, 0.25, -3}));
  EXPECT_EQ(box_, (MeshBox{{-2.5, 0, -3}, {1, 4, 8}}));
}

TEST_F(StlFiles, BinaryEdgeLayouts) {
  const Facet f{{0, 0, 1}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  struct Case {
    const char* label;
    std::string bytes;
    StlReadStatus status;
    int32_t facets;
  } cases[] = {
      {"no facets", binaryStl("bin", 0, {}), StlReadStatus::Ok, 0},
      {"trailing bytes", binaryStl("x", 1, {f}) + "\n\n", StlReadStatus::Ok, 1},
      {"count beyond the file", binaryStl("", 1000000, {f, f}), StlReadStatus::ReadError, 2},
      {"count of 2^32 - 1", binaryStl("", 0xFFFFFFFF, {f}), StlReadStatus::ReadError, 1},
      {"cut in the count", binaryStl("", 3, {}).substr(0, 82), StlReadStatus::ReadError, 0},
      {"cut inside a record", binaryStl("", 2, {f, f}).substr(0, 84 + 75), StlReadStatus::ReadError,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const StlReadResult result = read(write("edge.stl", c.bytes));
    EXPECT_EQ(result.format, StlFormat::Binary);
    EXPECT_EQ(result.status, c.status) << result.error;
    EXPECT_EQ(result.ok(), result.error.empty());
    EXPECT_EQ(mesh_.facetCount(), c.facets);
    EXPECT_EQ(mesh_.vertexCount(), 3 * c.facets);
  }
}

// ---------------------------------------------------------------- ASCII rules

TEST_F(StlFiles, CommaDecimalsReadAsTheirIntegerPart) {
  read(write("comma.stl",
             "solid c\nfacet normal 0,5 0 1,9\nouter loop\nvertex 1,5 2,5 -3,5\n"
             "vertex 10,99 0 0\nvertex 0 0,1 7,5\nendloop\nendfacet\nendsolid c\n"));
  ASSERT_EQ(mesh_.facetCount(), 1);
  EXPECT_EQ(mesh_.normals[0], (Point3{0, 0, 1}));
  EXPECT_EQ(mesh_.vertices[0], (Point3{1, 2, -3}));
  EXPECT_EQ(mesh_.vertices[1], (Point3{10, 0, 0}));
  EXPECT_EQ(mesh_.vertices[2], (Point3{0, 0, 7}));
  EXPECT_EQ(box_, (MeshBox{{0, 0, -3}, {10, 2, 7}}));
}

TEST_F(StlFiles, NameComesFromTheLastSolidLine) {
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {
      {"solid first\nendsolid\n", "endsolid"},
      {"solid first\nendsolid   last one  \r\n", "last one"},
      {"solid\t\ttabbed\t\n", "tabbed"},
      {"  solid\n", "solid"},
      {"facet normal 0 0 1\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read(write("name.stl", c.text)).name, c.name);
  }
}

TEST_F(StlFiles, EmptyFileIsAnEmptyMesh) {
  mesh_.addFacet({0, 0, 1}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3});
  const StlReadResult result = read(write("empty.stl", ""));
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(result.format, StlFormat::Ascii);
  EXPECT_EQ(result.name, "");
  EXPECT_TRUE(mesh_.empty());
  EXPECT_EQ(mesh_.facetCount(), 0);
  // No vertex: the box is at the origin, not at ±9E+99.
  EXPECT_EQ(box_, MeshBox{});
  EXPECT_EQ(result.statusTexts.back(), "Maillage de 0 Facettes");
}

TEST_F(StlFiles, LineEndingsOfEveryKind) {
  const std::string body =
      "solid e|facet normal 0 0 1|outer loop|vertex 1 2 3|vertex 4 5 6|vertex 7 8 9|endloop|"
      "endfacet|endsolid e";
  for (const std::string eol : {"\n", "\r\n", "\r"}) {
    std::string text;
    for (char ch : body) {
      if (ch == '|') {
        text += eol;
      } else {
        text += ch;
      }
    }
    SCOPED_TRACE(testing::PrintToString(eol));
    const StlReadResult result = read(write("eol.stl", text));
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.name, "e");
    ASSERT_EQ(mesh_.facetCount(), 1);
    EXPECT_EQ(mesh_.vertices[2], (Point3{7, 8, 9}));
  }
}

TEST_F(StlFiles, NormalsAndVertexTriplesStayPaired) {
  // The second loop has no "facet normal" line of its own.
  read(write("pairs.stl",
             "solid p\nfacet normal 1 0 0\nouter loop\nvertex 1 0 0\nvertex 2 0 0\nvertex 3 0 0\n"
             "endloop\nendfacet\nouter loop\nvertex 4 0 0\nvertex 5 0 0\nvertex 6 0 0\nendloop\n"
             "endsolid p\n"));
  ASSERT_EQ(mesh_.facetCount(), 2);
  ASSERT_EQ(mesh_.vertexCount(), 6);
  EXPECT_EQ(mesh_.normals[0], (Point3{1, 0, 0}));
  EXPECT_EQ(mesh_.normals[1], (Point3{0, 0, 0}));
  EXPECT_EQ(mesh_.vertices[5], (Point3{6, 0, 0}));
}

TEST_F(StlFiles, TruncatedAsciiKeepsTheWholeFacetsBeforeTheCut) {
  const std::string facet =
      "facet normal 0 0 1\nouter loop\nvertex 1 2 3\nvertex 4 5 6\nvertex 7 8 9\nendloop\n"
      "endfacet\n";
  struct Case {
    const char* label;
    std::string text;
  } cases[] = {
      {"after facet normal", "solid t\n" + facet + "facet normal 0 0 1"},
      {"inside the loop", "solid t\n" + facet + "facet normal 0 0 1\nouter loop\nvertex 9 9 9\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const StlReadResult result = read(write("cut.stl", c.text));
    EXPECT_EQ(result.status, StlReadStatus::ReadError);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.name, "t");
    EXPECT_EQ(mesh_.facetCount(), 1);
    EXPECT_EQ(mesh_.vertexCount(), 3);
    EXPECT_EQ(box_, (MeshBox{{1, 2, 3}, {7, 8, 9}}));
  }
}

TEST_F(StlFiles, FolderOrMissingFileCannotBeOpened) {
  for (const fs::path& path : {dir_, dir_ / "missing.stl"}) {
    SCOPED_TRACE(path.string());
    mesh_.addFacet({0, 0, 1}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3});
    box_ = {{1, 1, 1}, {3, 3, 3}};
    const StlReadResult result = read(path);
    EXPECT_EQ(result.status, StlReadStatus::CannotOpen);
    EXPECT_EQ(result.name, "");
    EXPECT_TRUE(mesh_.empty());
    EXPECT_EQ(box_, (MeshBox{{1, 1, 1}, {3, 3, 3}}));
    EXPECT_EQ(result.statusTexts,
              (std::vector<std::string>{"CHARGEMENT DE " + path.string(),
                                        "ATTENTION FICHIER STL INEXISTANT !!!", path.string()}));
  }
}

// ---------------------------------------------------------------- load, reload, scale

TEST_F(StlFiles, SecondLoadReplacesTheFirst) {
  const Facet big{{0, 0, 1}, {-50, -50, -50}, {50, 50, 50}, {0, 0, 0}};
  const Facet small{{0, 0, 1}, {1, 1, 1}, {2, 1, 1}, {1, 2, 1}};
  const fs::path first = write("first.stl", binaryStl("solid first", 1, {big}));
  const fs::path second = write("second.stl",
                                "solid second\nfacet normal 0 0 1\nouter loop\nvertex 1 1 1\n"
                                "vertex 2 1 1\nvertex 1 2 1\nendloop\nendfacet\nendsolid second\n");
  ASSERT_TRUE(LoadPartMesh(first, 0, {}, mesh_, box_).ok());
  const StlReadResult result = LoadPartMesh(second, 30, {5, 6, 7}, mesh_, box_);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(mesh_.name, "second");
  EXPECT_EQ(mesh_.facetCount(), 1);
  EXPECT_EQ(mesh_.vertices[0], small.a);
  EXPECT_EQ(box_, (MeshBox{{1, 1, 1}, {2, 2, 1}}));
  EXPECT_EQ(mesh_.position, (Point3{5, 6, 7}));
  EXPECT_EQ(mesh_.angle, 30);
  EXPECT_EQ(mesh_.axis.z, 1);
  EXPECT_EQ(result.statusTexts.front(), "CHARGEMENT DE " + second.string());
}

TEST(MeshScale, MetricThenInchReturnsTheVerticesAndTheBoxFollows) {
  MeshRecord mesh;
  mesh.addFacet({0, 0.6, 0.8}, {1, -2, 3}, {0.5, 0.25, -7}, {100, 0, 1e-3});
  MeshBox box{{0.5, -2, -7}, {100, 0.25, 3}};
  const MeshRecord before = mesh;

  convertMeshToMetric(mesh, box);
  EXPECT_DOUBLE_EQ(mesh.vertices[0].x, 25.4);
  EXPECT_DOUBLE_EQ(mesh.vertices[2].x, 2540);
  EXPECT_EQ(mesh.normals[0], before.normals[0]);
  EXPECT_DOUBLE_EQ(box.min.z, -7 * 25.4);
  EXPECT_DOUBLE_EQ(box.max.x, 2540);

  convertMeshToInch(mesh, box);
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    expectNear(mesh.vertices[i], before.vertices[i], 1e-12);
  }
  expectNear(box.min, {0.5, -2, -7}, 1e-12);
  expectNear(box.max, {100, 0.25, 3}, 1e-12);

  MeshRecord none;
  MeshBox untouched{{1, 1, 1}, {2, 2, 2}};
  convertMeshToMetric(none, untouched);
  EXPECT_EQ(untouched, (MeshBox{{1, 1, 1}, {2, 2, 2}}));
}

}  // namespace
}  // namespace tarvelo
