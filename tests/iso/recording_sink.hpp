#pragma once

// A MoveSink that records what it receives, for the tests of the world's dialects.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "iso/program_moves.hpp"

namespace tarvelo {

// The lines of a program text as the application hands them on: split at LF, the CR
// before it dropped, numbered from 1.
inline std::vector<ProgramLineText> linesOf(std::string_view text) {
  std::vector<ProgramLineText> lines;
  int32_t number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back({std::string(line), ++number, static_cast<int32_t>(start)});
    start = end + 1;
  }
  return lines;
}

struct RecordingSink : MoveSink {
  struct Warning {
    std::string text;
    int32_t line = 0;
  };
  struct Message {
    std::string text;
    int32_t line = 0;
  };
  struct ToolChange {
    int32_t tool = 0;
    int32_t line = 0;
  };
  struct Dwell {
    double seconds = 0;
    int32_t line = 0;
  };

  std::vector<ProgramMove> moves;
  std::vector<Warning> warnings;
  std::vector<Message> messages;
  std::vector<ToolChange> toolChanges;
  std::vector<Dwell> dwells;
  std::map<int32_t, double> radii;           // toolRadius
  std::map<std::string, int32_t> toolNames;  // toolByName
  std::map<std::string, std::string> files;  // subProgramFile: name -> text
  std::vector<std::string> filesAsked;       // the names subProgramFile was asked for
  bool refuseTools = false;
  bool stop = false;
  size_t stopAfterMoves = 0;   // 0: never
  size_t stopAfterChecks = 0;  // stopRequested answers true from this call on; 0: never
  mutable size_t checks = 0;

  bool move(const ProgramMove& m) override {
    moves.push_back(m);
    return stopAfterMoves == 0 || moves.size() < stopAfterMoves;
  }
  bool changeTool(int32_t T, const ProgramLineText& line) override {
    toolChanges.push_back({T, line.number});
    return !refuseTools;
  }
  void dwell(double seconds, int32_t lineNumber) override {
    dwells.push_back({seconds, lineNumber});
  }
  void warning(std::string_view text, int32_t lineNumber) override {
    warnings.push_back({std::string(text), lineNumber});
  }
  void message(std::string_view text, int32_t lineNumber) override {
    messages.push_back({std::string(text), lineNumber});
  }
  double toolRadius(int32_t T) const override {
    const auto it = radii.find(T);
    return it == radii.end() ? 0.0 : it->second;
  }
  int32_t toolByName(std::string_view name) const override {
    const auto it = toolNames.find(std::string(name));
    return it == toolNames.end() ? 0 : it->second;
  }
  std::optional<std::vector<ProgramLineText>> subProgramFile(std::string_view name) override {
    filesAsked.emplace_back(name);
    const auto it = files.find(std::string(name));
    if (it == files.end()) return std::nullopt;
    return linesOf(it->second);
  }
  bool stopRequested() const override {
    ++checks;
    return stop || (stopAfterChecks != 0 && checks >= stopAfterChecks);
  }

  // The warnings' texts, for EXPECT_THAT.
  std::vector<std::string> warningTexts() const {
    std::vector<std::string> out;
    for (const auto& w : warnings)
      out.push_back(w.text);
    return out;
  }
};

}  // namespace tarvelo
