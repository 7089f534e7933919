// Inside the app folder each module (a header and its source, named alike) calls downwards:
// no module reaches, through the headers its files include, back to itself. A cycle would
// make the runs, the machine and the commands one knot again.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Graph = std::map<std::string, std::set<std::string>>;

// The app modules each module's files include ("app/x.hpp" gives module x).
Graph appModules(const fs::path& folder) {
  static const std::regex directive(R"(^\s*#\s*include\s*[<"]app/([a-z0-9_]+)\.hpp[>"])");
  Graph graph;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const fs::path& p = entry.path();
    if (p.extension() != ".cpp" && p.extension() != ".hpp") continue;
    const std::string module = p.stem().string();
    auto& uses = graph[module];
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (std::regex_search(line, m, directive) && m[1].str() != module) uses.insert(m[1].str());
    }
  }
  return graph;
}

// One cycle of the graph as "a -> b -> a", or "" when it has none.
std::string findCycle(const Graph& graph) {
  enum class Mark { None, Open, Done };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;
  std::string cycle;
  auto visit = [&](auto& self, const std::string& node) -> bool {
    marks[node] = Mark::Open;
    path.push_back(node);
    if (auto it = graph.find(node); it != graph.end()) {
      for (const std::string& next : it->second) {
        if (marks[next] == Mark::Open) {
          auto from = std::find(path.begin(), path.end(), next);
          for (; from != path.end(); ++from)
            cycle += *from + " -> ";
          cycle += next;
          return true;
        }
        if (marks[next] == Mark::None && self(self, next)) return true;
      }
    }
    path.pop_back();
    marks[node] = Mark::Done;
    return false;
  };
  for (const auto& [node, uses] : graph) {
    if (marks[node] == Mark::None && visit(visit, node)) return cycle;
  }
  return "";
}

TEST(AppModules, FindCycleNamesTheLoop) {
  const Graph acyclic = {{"run", {"moves", "checks"}}, {"moves", {"checks"}}, {"checks", {}}};
  EXPECT_EQ(findCycle(acyclic), "");
  const Graph knot = {{"run", {"moves"}}, {"moves", {"machine"}}, {"machine", {"run"}}};
  EXPECT_EQ(findCycle(knot), "machine -> run -> moves -> machine");
}

TEST(AppModules, NoModuleReachesItself) {
  const Graph graph = appModules(fs::path(TARVELO_SOURCE_DIR) / "src" / "app");
  ASSERT_GT(graph.size(), 10u);
  EXPECT_EQ(findCycle(graph), "");
}

}  // namespace
