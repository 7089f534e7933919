// Golden runs of the full interpreter: each tests/data/interp/<case>.nc is analysed and run
// from its first line as a user does ("Brut", then the continue run), and the trace is
// compared with <case>.expected. TARVELO_BLESS=1 rewrites the expected files (to
// be read by hand before they are committed).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/full_run.hpp"
#include "app/session.hpp"
#include "base/atomic_file.hpp"
#include "base/encoding.hpp"
#include "interp_trace.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> readLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::vector<std::string> runCase(const fs::path& program) {
  testing::TraceUi ui;
  Session session(ui);
  ui.attach(session);
  session.run.SituationChargee = true;
  session.setup.CheminSituation = "Base.dat";
  session.run.FichierIso = program.string();
  session.magazine.tools.resize(5);
  for (int t = 1; t <= 4; ++t) {
    session.magazine.tools[t].Type = kToolFlat;
    session.magazine.tools[t].Nom = "FRAISE D" + std::to_string(2 * t);
  }
  // A program stop goes on at once, as if the operator released it.
  ui.onYield = [&](int) { session.interp.machine.release = true; };
  MemoryEditor editor(decodeFileText(readFileBytes(program).value_or("")).utf8);
  const bool result = runFullProgram(session, editor);
  return ui.finish(session, result);
}

std::vector<fs::path> cases() {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(fs::path(TARVELO_TEST_DATA) / "interp")) {
    if (entry.path().extension() == ".nc") out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FullRunGolden, EveryCaseMatchesItsTrace) {
  const bool update = std::getenv("TARVELO_BLESS") != nullptr;
  const auto all = cases();
  ASSERT_FALSE(all.empty());
  for (const auto& program : all) {
    SCOPED_TRACE(program.filename().string());
    const auto actual = runCase(program);
    fs::path expectedPath = program;
    expectedPath.replace_extension(".expected");
    if (update) {
      std::string text;
      for (const auto& l : actual)
        text += l + "\n";
      ASSERT_TRUE(writeFileAtomically(expectedPath, text));
      continue;
    }
    const auto expected = readLines(expectedPath);
    ASSERT_FALSE(expected.empty()) << "missing " << expectedPath;
    const size_t n = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < n; ++i) {
      ASSERT_EQ(actual[i], expected[i])
          << "first difference at line " << i + 1 << " of " << expectedPath.filename();
    }
    ASSERT_EQ(actual.size(), expected.size())
        << "the traces differ in length after line " << n << " of " << expectedPath.filename();
  }
}

}  // namespace
}  // namespace tarvelo
