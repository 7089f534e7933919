// The source folders form layers: a folder includes only folders of lower layers, never one of
// its own layer or above. docs/architecture.md says what each folder owns.

#include <gtest/gtest.h>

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

// Every #include of the files of one folder of src/.
std::vector<Include> includesOf(const fs::path& folder) {
  static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const fs::path& p = entry.path();
    if (p.extension() != ".cpp" && p.extension() != ".hpp") continue;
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

const fs::path kSource = fs::path(TARVELO_SOURCE_DIR) / "src";

TEST(LayerOrder, EveryFolderHasALayer) {
  for (const auto& entry : fs::directory_iterator(kSource)) {
    if (!entry.is_directory()) continue;
    EXPECT_TRUE(layers().contains(entry.path().filename().string()))
        << entry.path().filename() << " is not in the layer table of this test";
  }
}

TEST(LayerOrder, NoFolderIncludesItsOwnLayerOrAbove) {
  for (const auto& [folder, rank] : layers()) {
    if (!fs::exists(kSource / folder)) continue;
    for (const Include& inc : includesOf(kSource / folder)) {
      if (inc.text.front() != '"') continue;
      const std::string target = inc.text.substr(1, inc.text.find('/') - 1);
      if (target == folder) continue;
      const auto found = layers().find(target);
      ASSERT_NE(found, layers().end()) << inc.file << ":" << inc.line << " includes " << inc.text;
      EXPECT_LT(found->second, rank)
          << inc.file << ":" << inc.line << " (" << folder << ") includes " << inc.text << ": "
          << target << " is not a lower layer";
    }
  }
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
