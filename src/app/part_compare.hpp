#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session_parts.hpp"
#include "iso/program_moves.hpp"
#include "mesh/mesh_record.hpp"
#include "ports/user_channel.hpp"
#include "stock/part_comparison.hpp"
#include "stock/stock_setup.hpp"

namespace tarvelo {

struct RunState;
struct Session;
class Tree;
class ProgramEditor;

// The lines that start at or hold the given character positions of a program text (UTF-8;
// positions in UTF-16 units as the editor counts them, line breaks CR LF, LF or CR). A
// position beyond the text is left out.
std::map<int32_t, ProgramLineText> programLinesAt(std::string_view text,
                                                  const std::vector<int32_t>& positions);

// Compares the stock with the part (program coordinates) at the tolerance, and
// finds the lines of the worst gouges: in the editor's text when it holds one, else in the
// current program file (a run from a file leaves the editor empty). The result is kept
// in `result`, and returned.
const PartCompareResult& compareStockWithPart(PartCompareResult& result, const StockState& stock,
                                              const RunState& run, UserChannel channel,
                                              const MeshRecord& part, double tolerance,
                                              const ProgramEditor* editor);

// Colours of the comparison map, node by node as the grid's colour array (see
// ComparisonColours); empty when no comparison was made on a grid of this size, origin and
// step.
std::vector<uint32_t> comparisonMapColours(const PartCompareResult& compare,
                                           const StockState& stock);

// One line of the map's legend: a colour (as the grid keeps colours) and what it means.
struct LegendEntry {
  uint32_t colour = 0;
  std::string text;
};
// The legend of the comparison map, strongest gouge first; empty without a comparison.
std::vector<LegendEntry> comparisonLegend(const PartCompareResult& compare, const TextTable& texts);

// Replaces the tree's comparison group (top level, key "COMPARAISON") with the summary and
// one node per worst gouge: depth, position and line.
void addComparisonTreeNodes(Tree& tree, const PartCompareResult& compare, const TextTable& texts);

// The gouge a comparison tree node stands for; nothing for any other node.
std::optional<GougeLine> gougeOfNode(const PartCompareResult& compare, std::string_view key);

// The menu command: the part mesh the application holds (loaded with "Charger Fichier STL")
// against the stock, at the tolerance of the settings; the summary in the status panel, the
// tree's comparison group, a repaint. Without a part, only the status text. True when the
// comparison was made.
bool compareWithPartCommand(Session& session, const ProgramEditor* editor);

}  // namespace tarvelo
