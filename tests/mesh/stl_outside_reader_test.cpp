// The STL files we write, read by a program of another project (admesh): it must find every
// facet, the same extent as ours, and normals that agree with the facets' winding.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "config/test_folder.hpp"
#include "mesh/stl_reader.hpp"
#include "mesh/stl_writer.hpp"
#include "stock/stock_stl.hpp"
#include "stock/zmap_mesh.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

struct RunOutput {
  int status = -1;
  std::string text;
};

RunOutput run(const std::string& command) {
  RunOutput out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.text.append(buffer, n);
  out.status = ::pclose(pipe);
  return out;
}

// The first line of the report that starts with label, with the label cut off.
std::optional<std::string> reportLine(const std::string& report, const std::string& label) {
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(label, 0) == 0) return line.substr(label.size());
  }
  return std::nullopt;
}

// "Facets reversed       :     0" gives 0.
std::optional<int> count(const std::string& report, const std::string& label) {
  const auto rest = reportLine(report, label);
  int value = 0;
  if (!rest || std::sscanf(rest->c_str(), " : %d", &value) != 1) return std::nullopt;
  return value;
}

struct Range {
  double min = 0;
  double max = 0;
};

// "Min X = -1.000000, Max X =  2.500000"
std::optional<Range> extent(const std::string& report, char axis) {
  const std::string label = std::string("Min ") + axis + " = ";
  const auto rest = reportLine(report, label);
  if (!rest) return std::nullopt;
  Range r;
  const std::string format = std::string("%lf, Max ") + axis + " = %lf";
  if (std::sscanf(rest->c_str(), format.c_str(), &r.min, &r.max) != 2) return std::nullopt;
  return r;
}

TEST(StlOutsideReader, AdmeshReadsOurStockExport) {
  const auto admesh = onPath("admesh");
  if (!admesh) GTEST_SKIP() << "admesh is not installed (scripts/install-deps installs it)";

  // A level top with a gentle wave, and a pocket cut through to 0 that leaves holes.
  StockGrid g;
  g.lengthX = 20;
  g.lengthY = 12;
  g.heightZ = 6;
  double inc = 0.5;
  ReinitStock(g, inc);
  for (int32_t i = 0; i < g.countX(); ++i) {
    for (int32_t j = 0; j < g.countY(); ++j) {
      const bool pocket = i >= 10 && i <= 16 && j >= 6 && j <= 12;
      g.setCell(i, j, {0, pocket ? -1 : 5 + 0.25 * std::sin(i * 0.9) * std::cos(j * 0.4), 0});
    }
  }
  MeshRecord mesh;
  MeshBox unused;
  ASSERT_TRUE(ConvertStockToMesh(g, {}, mesh, unused));
  ASSERT_GT(mesh.facetCount(), 0);
  ASSERT_LT(mesh.facetCount(), 2 * 40 * 24);

  tarvelo::testing::TestFolder folder;
  const fs::path path = folder / "stock.stl";
  ASSERT_TRUE(WriteStockStl(path, g).ok);
  MeshRecord ours;
  MeshBox ourBox;
  ASSERT_TRUE(ReadStlFile(path, ours, ourBox).ok());
  ASSERT_EQ(ours.facetCount(), mesh.facetCount());

  const RunOutput out = run("'" + admesh->string() + "' --exact --normal-directions " +
                            "--normal-values '" + path.string() + "'");
  ASSERT_TRUE(WIFEXITED(out.status) && WEXITSTATUS(out.status) == 0) << out.text;
  SCOPED_TRACE(out.text);

  const auto facets = reportLine(out.text, "Number of facets");
  ASSERT_TRUE(facets.has_value());
  int original = 0;
  int finalCount = 0;
  ASSERT_EQ(std::sscanf(facets->c_str(), " : %d %d", &original, &finalCount), 2);
  EXPECT_EQ(original, mesh.facetCount());
  EXPECT_EQ(finalCount, mesh.facetCount());

  const Range expected[] = {
      {ourBox.min.x, ourBox.max.x}, {ourBox.min.y, ourBox.max.y}, {ourBox.min.z, ourBox.max.z}};
  EXPECT_EQ(expected[0].min, 0);
  EXPECT_EQ(expected[0].max, 20);
  EXPECT_EQ(expected[1].max, 12);
  EXPECT_EQ(expected[2].min, 0);
  int k = 0;
  for (char axis : {'X', 'Y', 'Z'}) {
    const auto r = extent(out.text, axis);
    ASSERT_TRUE(r.has_value()) << axis;
    EXPECT_NEAR(r->min, expected[k].min, 1e-4) << axis;
    EXPECT_NEAR(r->max, expected[k].max, 1e-4) << axis;
    ++k;
  }
  // Our normals agree with the winding, and the winding is the same on every facet.
  EXPECT_EQ(count(out.text, "Normals fixed"), 0);
  EXPECT_EQ(count(out.text, "Facets reversed"), 0);
  EXPECT_EQ(count(out.text, "Degenerate facets"), 0);
}

}  // namespace
}  // namespace tarvelo
