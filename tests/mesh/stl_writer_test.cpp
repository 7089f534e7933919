#include "mesh/stl_writer.hpp"
#include "stock/stock_stl.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/test_folder.hpp"
#include "mesh/stl_reader.hpp"
#include "stock/zmap_mesh.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::DiskFull;
using testing::TestFolder;

StockGrid freshStock(double lx, double ly, double hz, double inc) {
  StockGrid g;
  g.lengthX = lx;
  g.lengthY = ly;
  g.heightZ = hz;
  ReinitStock(g, inc);
  return g;
}

TEST(WriteMeshStl, LineLayoutAndNumberSpacing) {
  TestFolder folder;
  MeshRecord mesh;
  mesh.name = "Resultat Simulation";
  mesh.addFacet({0, 0, 1}, {10, 2.5, -1}, {-0.0, 0.1, 1e20}, {1.0 / 3, -2.25, 123456.789});
  mesh.addFacet({0, -1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1});
  const fs::path path = folder / "out.stl";
  const StlWriteResult r = WriteMeshStl(path, mesh);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.error, "");
  const std::string full = path.string();
  EXPECT_EQ(TestFolder::bytes(path), crlf({
                                         "solid " + full,
                                         " facet normal   0  0  1 ",
                                         "    outer loop",
                                         "        vertex  10  2.5 -1 ",
                                         "        vertex  0  0.1  1E+20 ",
                                         "        vertex  0.3333333333333333 -2.25  123456.789 ",
                                         "    endloop",
                                         "  endfacet",
                                         " facet normal   0 -1  0 ",
                                         "    outer loop",
                                         "        vertex  0  0  0 ",
                                         "        vertex  1  0  0 ",
                                         "        vertex  0  0  1 ",
                                         "    endloop",
                                         "  endfacet",
                                         "endsolid " + full,
                                     }));
}

TEST(WriteMeshStl, TheSolidIsNamedAfterTheFullPath) {
  TestFolder folder;
  const fs::path previous = fs::current_path();
  fs::current_path(folder.path());
  MeshRecord mesh;
  const StlWriteResult r = WriteMeshStl("relative.stl", mesh);
  fs::current_path(previous);
  ASSERT_TRUE(r.ok) << r.error;
  const std::string full = (folder / "relative.stl").string();
  EXPECT_EQ(TestFolder::bytes(folder / "relative.stl"),
            crlf({"solid " + full, "endsolid " + full}));
}

// The streamed export and the conversion followed by "Sauver STL" give the same file: level
// plateaus, slopes and holes.
TEST(WriteStockStl, SameFileAsConvertingThenSaving) {
  TestFolder folder;
  StockGrid g = freshStock(12, 7, 10, 0.5);
  for (int32_t i = 0; i < g.countX(); ++i) {
    for (int32_t j = 0; j < g.countY(); ++j)
      g.setCell(i, j, {0, std::min(2.5, std::sin(i * 0.7) * 4 + std::cos(j * 1.3) * 3 - 1), 0});
  }
  MeshRecord mesh;
  MeshBox box;
  ASSERT_TRUE(ConvertStockToMesh(g, {100, 200, 300}, mesh, box));
  ASSERT_GT(mesh.facetCount(), 0);
  ASSERT_LT(mesh.facetCount(), 2 * 24 * 14);  // some squares are holes
  const fs::path path = folder / "stock.stl";
  ASSERT_TRUE(WriteStockStl(path, g).ok);
  const std::string streamed = TestFolder::bytes(path);
  ASSERT_TRUE(WriteMeshStl(path, mesh).ok);
  EXPECT_EQ(TestFolder::bytes(path), streamed);

  // And reading it back gives the same facets, to the last bit.
  MeshRecord back;
  MeshBox backBox;
  const StlReadResult read = ReadStlFile(path, back, backBox);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.name, path.string());
  EXPECT_EQ(back.normals, mesh.normals);
  EXPECT_EQ(back.vertices, mesh.vertices);
}

uint32_t littleEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t k = 0; k < 4; ++k)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
  return value;
}

// Each value through a float in memory: GCC 12's vectoriser at -O2 let the rounding of x and
// y slip when the three were converted side by side.
double asFloat(double v) {
  volatile float f = static_cast<float>(v);
  return f;
}

std::vector<Point3> asFloats(std::vector<Point3> points) {
  for (Point3& p : points)
    p = {asFloat(p.x), asFloat(p.y), asFloat(p.z)};
  return points;
}

// The binary file holds the ASCII file's facets as float32, behind its header and count; the
// larger stock's file passes the writer's buffer, so its count is put right on disk.
TEST(WriteStockStl, BinaryHoldsTheAsciiFacets) {
  TestFolder folder;
  struct Case {
    const char* name;
    double length;
    double increment;
  } cases[] = {{"small", 12, 0.5}, {"past the buffer", 110, 0.5}};
  for (const auto& c : cases) {
    StockGrid g = freshStock(c.length, c.length * 0.6, 10, c.increment);
    for (int32_t i = 0; i < g.countX(); ++i) {
      for (int32_t j = 0; j < g.countY(); ++j)
        g.setCell(i, j, {0, std::min(2.5, std::sin(i * 0.7) * 4 + std::cos(j * 1.3) * 3 - 1), 0});
    }
    const fs::path ascii = folder / "ascii.stl";
    const fs::path binary = folder / "binary.stl";
    ASSERT_TRUE(WriteStockStl(ascii, g).ok) << c.name;
    ASSERT_TRUE(WriteStockStl(binary, g, StlFormat::Binary).ok) << c.name;

    MeshRecord fromAscii;
    MeshRecord fromBinary;
    MeshBox box;
    ASSERT_TRUE(ReadStlFile(ascii, fromAscii, box).ok()) << c.name;
    const StlReadResult read = ReadStlFile(binary, fromBinary, box);
    ASSERT_TRUE(read.ok()) << c.name << read.error;
    EXPECT_EQ(read.format, StlFormat::Binary) << c.name;
    EXPECT_EQ(read.name, binary.string()) << c.name;
    ASSERT_GT(fromAscii.facetCount(), 0) << c.name;
    EXPECT_EQ(fromBinary.normals, asFloats(fromAscii.normals)) << c.name;
    EXPECT_EQ(fromBinary.vertices, asFloats(fromAscii.vertices)) << c.name;

    const std::string bytes = TestFolder::bytes(binary);
    const auto count = static_cast<size_t>(fromAscii.facetCount());
    ASSERT_EQ(bytes.size(), 84 + 50 * count) << c.name;
    std::string header = binary.string();
    header.resize(80, '\0');
    EXPECT_EQ(bytes.substr(0, 80), header) << c.name;
    EXPECT_EQ(littleEndian32(bytes, 80), count) << c.name;
    for (size_t k = 0; k < count; ++k) {
      ASSERT_EQ(bytes.substr(84 + 50 * k + 48, 2), std::string(2, '\0')) << c.name << k;
    }
    if (c.length > 50) {
      EXPECT_GT(bytes.size(), size_t{1} << 20) << c.name;
    }

    // The converted mesh saved as binary is the same file.
    MeshRecord mesh;
    ASSERT_TRUE(ConvertStockToMesh(g, {}, mesh, box));
    ASSERT_TRUE(WriteMeshStl(ascii, mesh, StlFormat::Binary).ok);
    EXPECT_EQ(TestFolder::bytes(ascii).substr(80), bytes.substr(80)) << c.name;
  }
}

TEST(WriteStockStl, CutThroughStockWritesOnlyTheSolidLines) {
  TestFolder folder;
  StockGrid g = freshStock(10, 10, 5, 1);
  for (double& h : g.heights())
    h = -9999;
  const fs::path path = folder / "empty.stl";
  ASSERT_TRUE(WriteStockStl(path, g).ok);
  EXPECT_EQ(TestFolder::bytes(path), crlf({"solid " + path.string(), "endsolid " + path.string()}));
  // Binary: the header and a count of 0.
  ASSERT_TRUE(WriteStockStl(path, g, StlFormat::Binary).ok);
  const std::string bytes = TestFolder::bytes(path);
  ASSERT_EQ(bytes.size(), 84u);
  EXPECT_EQ(littleEndian32(bytes, 80), 0u);
}

TEST(WriteStockStl, ReplacesAnExistingFileAndKeepsItsPermissions) {
  TestFolder folder;
  const fs::path path = folder.put("part.stl", "old");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(WriteStockStl(path, freshStock(2, 2, 3, 1)).ok);
  EXPECT_EQ(TestFolder::bytes(path).substr(0, 6), "solid ");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(WriteStockStl, FailuresLeaveTheOldFileAndNoTemporary) {
  TestFolder folder;
  const StockGrid g = freshStock(40, 40, 10, 0.5);
  const fs::path existing = folder.put("keep.stl", "old content");
  fs::create_directory(folder / "sub");
  struct Case {
    const char* name;
    fs::path path;
  } cases[] = {
      {"missing folder", folder / "no" / "such.stl"},
      {"a folder", folder / "sub"},
      {"no file name", ""},
  };
  for (const StlFormat format : {StlFormat::Ascii, StlFormat::Binary}) {
    for (const auto& c : cases) {
      const StlWriteResult r = WriteStockStl(c.path, g, format);
      EXPECT_FALSE(r.ok) << c.name;
      EXPECT_FALSE(r.error.empty()) << c.name;
      EXPECT_EQ(r.title, kWriteStockStlTitle) << c.name;
    }
    // The disk fills up halfway through the file (the binary one, a fifth of the size, fills it
    // at its last write).
    DiskFull full(64 * 1024);
    const StlWriteResult r = WriteStockStl(existing, g, format);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("cannot write"), std::string::npos) << r.error;
  }
  EXPECT_EQ(TestFolder::bytes(existing), "old content");
  EXPECT_EQ(folder.entryCount(), 2u);  // keep.stl and sub
  EXPECT_EQ(WriteMeshStl(folder / "sub", MeshRecord{}).title, kWriteMeshStlTitle);
}

TEST(StlStatusTexts, SaveAndExport) {
  EXPECT_EQ(saveStlStatusText(true, "a/b.stl"), "Fin Ecriture fichier STL :a/b.stl");
  EXPECT_EQ(saveStlStatusText(false, "a/b.stl"), "Erreur Ecriture fichier STL :a/b.stl");
  EXPECT_EQ(exportStlStatusText(true, "b.stl"), "Fin Ecriture Fichier STL :b.stl");
  EXPECT_EQ(exportStlStatusText(false, ""), "Erreur Ecriture Fichier STL :");
}

}  // namespace
}  // namespace tarvelo
