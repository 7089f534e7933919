#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/point3.hpp"

namespace tarvelo::cli {

struct Options {
  std::filesystem::path program;
  std::filesystem::path situation;  // empty: Base.dat beside the program, else the example
  std::filesystem::path project;
  bool meshMode = false;
  bool holder = false;
  bool full = false;
  std::string dialect;         // --dialect: "" (auto) or num, iso, rs274, siemens
  std::filesystem::path path;  // --path OUT.jsonl: every move in execution order
  std::optional<double> increment;
  std::optional<Point3> stockSize;
  // --stock auto[,MARGIN]: the stock from the program's extent, widened by the margin.
  std::optional<double> stockAutoMargin;
  int toolNumber = 0;         // --tool N: mounted before the first line; 0 none
  int64_t maxLines = 0;       // 0: no limit
  double timeoutSeconds = 0;  // 0: no limit
  std::optional<Point3> origin;
  std::filesystem::path stl;
  bool stlBinary = false;  // --stl-format binary
  // --max-nodes N: the resolution limit for this run.
  std::optional<double> maxNodes;
  std::filesystem::path report;
  std::filesystem::path picture;
  std::string pictureView = "iso";  // iso, top, front or right
  int pictureWidth = 1024;
  int pictureHeight = 768;
  std::filesystem::path compare;    // the design part to compare the machined stock with
  std::optional<double> tolerance;  // of the comparison; default: the user setting
  bool dogLegRapids = false;
  int threads = 0;  // 0: as many as the processors allow
  bool quiet = false;
  bool help = false;
  bool version = false;
};

// Reads the command line; on error returns nothing and sets a one-line reason.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);

extern const char* const kUsage;

}  // namespace tarvelo::cli
