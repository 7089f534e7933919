#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/point3.hpp"

namespace tarvelo::cli {

struct ReportToolChange {
  int32_t line = 0;
  int32_t T = 0;
  std::string designation;
  double seconds = 0;  // machining time from this change to the next
};

struct ReportEvent {
  std::string kind;  // "rapid-through-material", "holder-collision", interpreter kinds
  int32_t line = 0;
  std::string text;
  std::string block;
  Point3 position;
  double depth = 0;
};

struct ReportGouge {
  double depth = 0;
  double x = 0;
  double y = 0;
  int32_t line = 0;
  std::string block;
};

// The machined stock against the design part (--compare).
struct ReportCompare {
  double tolerance = 0;
  double maxGouge = 0;
  double maxExcess = 0;
  double gougeArea = 0;
  double gougeVolume = 0;
  std::vector<ReportGouge> worstGouges;
};

// Everything the report of one run holds; see docs/tarvelo-sim.md for the JSON schema.
struct Report {
  std::string program;
  std::string situation;
  std::string mode;
  std::string interpreter;
  std::string dialect;        // num, iso, rs274, siemens
  std::string dialectReason;  // why: chosen, or the word that shows it and its line
  int threads = 1;
  Point3 stockOrigin;
  Point3 stockSize;
  double increment = 0;
  // When the resolution limit coarsened the grid: the step asked, the limit and the reason
  // ("resolution-limit"); empty reason otherwise.
  double requestedIncrement = 0;
  double maxNodes = 0;
  std::string incrementReason;
  int64_t lines = 0;
  int64_t moves = 0;
  std::vector<ReportToolChange> toolChanges;
  std::vector<ReportEvent> events;
  double removedVolume = 0;
  std::optional<ReportCompare> compare;
  double cycleSeconds = 0;
  std::vector<std::string> warnings;
  double calculationSeconds = 0;
  // "completed", "rapid-through-material", "holder-collision", "tool-refused", "stopped",
  // "interrupted", "max-lines", "timeout"
  std::string outcome;
  std::vector<std::string> statusTexts;
};

std::string reportJson(const Report& report);
std::string reportSummary(const Report& report);

}  // namespace tarvelo::cli
