#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>

#include "base/text_table.hpp"
#include "drafting/drawing.hpp"

namespace tarvelo {

// The tool window's own drawing file: one record per line, values separated by commas, texts
// in double quotes (a quote inside doubled), numbers with "." whatever the locale. It keeps
// each entity's geometry, colour, style and width; layer names, z, the spline's degree, flags
// and knots and the attributes of inserts are not kept.
std::string writeGeo(const DrawingSet& set);
// Written as one step: an old file stays whole when the write fails (`error` says why).
bool saveGeoFile(const DrawingSet& set, const std::filesystem::path& path,
                 std::string* error = nullptr);

struct GeoLoad {
  int skippedValues = 0;  // values that were not what their place asks for
  int firstSkippedLine = 0;
  // Empty when every value read; otherwise how many were skipped and from which line.
  std::string status;
};

// Reads GEO records into `set`, which should hold one empty drawing "0": each "GEO" record
// selects (growing the set when needed) the drawing the following entities go to. A value
// that does not read is skipped and the load goes on; counts are never trusted beyond what
// the file holds.
GeoLoad readGeo(std::istream& in, DrawingSet& set, const TextTable& texts = defaultTexts());
// The load command's reading: nothing (nullopt) when the file does not exist; otherwise the
// set becomes one empty drawing "0" and the file is read into it.
std::optional<GeoLoad> loadGeoFile(DrawingSet& set, const std::filesystem::path& path,
                                   const TextTable& texts = defaultTexts());

// Drawings a GEO file may name: a hostile index must not grow the set without end.
inline constexpr int kGeoMaxDrawings = 10000;
inline constexpr size_t kGeoMaxPoints = 2000000;

}  // namespace tarvelo
