// The source folders form layers: a folder includes only folders of lower layers, never one of
// its own layer or above. docs/architecture.md says what each folder owns.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lowest first. Folders of one layer know nothing of each other.
const std::map<std::string, int>& layers() {
  static const std::map<std::string, int> rank = {
      {"base", 0},   {"ports", 1}, {"tools", 1},  {"mesh", 1},     {"stock", 2},
      {"motion", 3}, {"iso", 4},   {"config", 4}, {"drafting", 4}, {"app", 5},
      {"render", 6}, {"ui", 7},    {"cli", 7},
  };
  return rank;
}

struct Include {
  fs::path file;
  int line = 0;
  std::string text;
};

// Every #include of the C++ files below one folder: sources and headers, .h ones too.
std::vector<Include> includesOf(const fs::path& folder) {
  static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const fs::path& p = entry.path();
    if (p.extension() != ".cpp" && p.extension() != ".hpp" && p.extension() != ".h") continue;
    std::ifstream in(p);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      std::smatch m;
      if (std::regex_search(line, m, directive))
        out.push_back({p, number, m[1].str() + m[2].str()});
    }
  }
  return out;
}

// The includes that break the order in the folders below root, one message each. An include
// counts by the folder it names, in quotes or angle brackets alike; one between angle brackets
// that names no folder of the table is a system or library header.
std::vector<std::string> layerViolations(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& [folder, rank] : layers()) {
    if (!fs::exists(root / folder)) continue;
    for (const Include& inc : includesOf(root / folder)) {
      const std::string name = inc.text.substr(1);
      const std::string target = name.substr(0, name.find('/'));
      const auto found = layers().find(target);
      const std::string where = inc.file.string() + ":" + std::to_string(inc.line) + " (" + folder +
                                ") includes " + inc.text;
      if (found == layers().end()) {
        if (inc.text.front() == '"') out.push_back(where + ": no folder of src/");
      } else if (target != folder && found->second >= rank) {
        out.push_back(where + ": " + target + " is not a lower layer");
      }
    }
  }
  return out;
}

const fs::path kSource = fs::path(TARVELO_SOURCE_DIR) / "src";

TEST(LayerOrder, EveryFolderHasALayer) {
  for (const auto& entry : fs::directory_iterator(kSource)) {
    if (!entry.is_directory()) continue;
    EXPECT_TRUE(layers().contains(entry.path().filename().string()))
        << entry.path().filename() << " is not in the layer table of this test";
  }
}

TEST(LayerOrder, NoFolderIncludesItsOwnLayerOrAbove) {
  for (const std::string& violation : layerViolations(kSource))
    ADD_FAILURE() << violation;
}

// The check itself: a lower layer including a higher one between angle brackets, or from a
// .h header, is caught; the same includes from the higher layer pass, and so do system headers.
TEST(LayerOrder, CatchesAngleIncludesAndDotHHeaders) {
  const fs::path root = fs::path(TARVELO_TEST_DATA) / "layer_order" / "src";
  std::vector<std::string> found = layerViolations(root);
  std::sort(found.begin(), found.end());
  const std::vector<std::string> expected = {
      (root / "stock" / "angle_include.hpp").string() +
          ":4 (stock) includes <app/session.hpp: app is not a lower layer",
      (root / "stock" / "c_header.h").string() +
          ":4 (stock) includes \"app/session.hpp: app is not a lower layer",
  };
  EXPECT_EQ(found, expected);
}

// The core runs without a display: Qt and OpenGL stay in the folders that draw.
TEST(LayerOrder, TheCoreIncludesNeitherQtNorOpenGl) {
  for (const auto& [folder, rank] : layers()) {
    if (rank >= layers().at("render") || !fs::exists(kSource / folder)) continue;
    for (const Include& inc : includesOf(kSource / folder)) {
      const bool qt = inc.text.starts_with("<Q") || inc.text.starts_with("<qt");
      const bool gl = inc.text.starts_with("<GL/") || inc.text.starts_with("<GLES");
      EXPECT_FALSE(qt || gl) << inc.file << ":" << inc.line << " includes " << inc.text;
    }
  }
}

}  // namespace
