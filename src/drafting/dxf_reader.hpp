#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "base/text_table.hpp"
#include "drafting/drafting.hpp"

namespace tarvelo {

// What a DXF import read and what it could not. A file the reader cannot take to its end
// stops at `stoppedAtLine` (1-based); everything read before stays in the drawing.
struct DxfImport {
  int stoppedAtLine = 0;  // 0: read to the end
  // One text per problem, in the user's language: where reading stopped, inserts left out.
  std::vector<std::string> messages;

  bool complete() const { return stoppedAtLine == 0; }
  bool clean() const { return messages.empty(); }
  // The messages on one line each; empty for a clean import.
  std::string status() const;
};

// Limits that keep a hostile file from taking the machine: a holder drawing has hundreds of
// entities, a large drawing tens of thousands.
inline constexpr size_t kDxfMaxEntities = 200000;
inline constexpr size_t kDxfMaxPoints = 500000;  // vertices, spline points and knots together
inline constexpr size_t kDxfMaxLineLength = 65536;
// The entities a drawing may expand to through its inserts (nested blocks multiply).
inline constexpr size_t kDxfMaxExpandedEntities = 1000000;

// Reads DXF text into `set` (which becomes the main drawing and one drawing per block) and
// `layers` (the LAYER table). Values are trimmed and upper-cased; entities take the attributes
// of their layer. Beyond POINT, LINE, ARC, CIRCLE, ELLIPSE, POLYLINE, SPLINE, TEXT, MTEXT,
// INSERT and DIMENSION, LWPOLYLINE is read as a polyline; polyline bulges become arc points
// and a closed polyline ends on its first vertex. Blocks are stored relative to their base
// point. An insert that would make a block contain itself is left out, and so are the inserts
// that would expand a drawing beyond kDxfMaxExpandedEntities.
DxfImport readDxf(std::istream& in, DrawingSet& set, LayerTable& layers,
                  const TextTable& texts = defaultTexts());

// The import command's reading: nothing (nullopt) when the file does not exist; otherwise the
// drawing set and the layer table are replaced by what the file holds and the layer filter
// shows every layer. The selection is left as it is.
std::optional<DxfImport> importDxfFile(Drafting& drafting, const std::filesystem::path& path,
                                       const TextTable& texts = defaultTexts());

// The window caption after an import: "Dessin DXF " and the path.
std::string dxfCaption(const std::filesystem::path& path, const TextTable& texts = defaultTexts());

// The blocks whose inserts were left out by limitInserts, each name once.
struct InsertLimits {
  std::vector<std::string> selfInserting;
  std::vector<std::string> tooLarge;
};
// Leaves out the inserts that would make a block contain itself, directly or through others,
// and those that would expand a drawing beyond kDxfMaxExpandedEntities: what is left can be
// drawn in bounded time. Every reader of drawings calls it.
InsertLimits limitInserts(DrawingSet& set);

// DXF colour number to colour (red lowest): the 14 colours of the console palette, black for
// any other number.
uint32_t dxfColour(int colourNumber);
// Line-type name or number to line style 0..4.
int16_t dxfLineStyle(const std::string& lineType);

}  // namespace tarvelo
