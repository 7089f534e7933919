// The DXF files of CAD programs in the shared real-world collection: each imports without a
// word, and every drawing holds as many entities of each kind as ezdxf (another project's
// reader, run by tools/dxf_entity_counts.py) finds in the file. Their drawing written as a GEO
// file reads back the same.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "drafting/dxf_reader.hpp"
#include "drafting/geo_file.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

const fs::path kRealWorld = fs::path(TARVELO_SOURCE_DIR "/../shared/real-world/dxf");
const fs::path kCounter = fs::path(TARVELO_SOURCE_DIR "/tests/drafting/tools/dxf_entity_counts.py");
// The system's Python, whose packages scripts/install-deps installs (python3-ezdxf).
constexpr const char* kPython = "/usr/bin/python3";

std::vector<fs::path> realFiles() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kRealWorld, ec)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".dxf" || ext == ".DXF") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string run(const std::string& command) {
  std::string text;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    text.append(buffer, n);
  if (::pclose(pipe) != 0) text = "failed: " + command + "\n" + text;
  return text;
}

bool ezdxfPresent() {
  return run(std::string(kPython) + " -c 'import ezdxf' 2>/dev/null && echo yes") == "yes\n";
}

// The counts as the script prints them.
std::string counts(const DrawingSet& set) {
  std::string out;
  for (const Drawing& d : set.drawings) {
    out += d.name + "\t";
    for (EntityKind kind : kAllKinds) {
      out += std::to_string(d.count(kind));
      out += kind == kAllKinds.back() ? "\n" : " ";
    }
  }
  return out;
}

TEST(DxfRealFiles, EachFileImportsCleanlyWithTheEntitiesAnotherReaderCounts) {
  const auto files = realFiles();
  if (files.empty()) GTEST_SKIP() << "no real-world DXF files at " << kRealWorld;
  if (!ezdxfPresent()) GTEST_SKIP() << "python3-ezdxf is not installed (scripts/install-deps)";
  EXPECT_EQ(files.size(), 12u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    Drafting drafting;
    const auto result = importDxfFile(drafting, file);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->clean()) << result->status();
    const std::string expected = run("PYTHONIOENCODING=utf-8 " + std::string(kPython) + " '" +
                                     kCounter.string() + "' '" + file.string() + "'");
    EXPECT_EQ(counts(drafting.drawings), expected);
    EXPECT_FALSE(drafting.main().empty());
  }
}

TEST(DxfRealFiles, TheirDrawingsWrittenAsGeoFilesReadBackTheSame) {
  const auto files = realFiles();
  if (files.empty()) GTEST_SKIP() << "no real-world DXF files at " << kRealWorld;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    Drafting drafting;
    ASSERT_TRUE(importDxfFile(drafting, file).has_value());
    const std::string written = writeGeo(drafting.drawings);
    std::istringstream in(written);
    DrawingSet back;
    const GeoLoad load = readGeo(in, back);
    EXPECT_EQ(load.status, "");
    EXPECT_EQ(counts(back), counts(drafting.drawings));
    EXPECT_EQ(writeGeo(back), written);
  }
}

}  // namespace
}  // namespace tarvelo
