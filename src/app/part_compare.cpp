/*
 * Compares the simulated stock with the loaded part and presents the outcome. compareStockWithPart
 * fills a PartCompareResult with the part's top height per stock cell, the comparison, and the
 * worst gouges joined to the program lines that cut them. The tree nodes, map colours and legend
 * are all derived from that result. The result keeps the origin and increment it was made with, so
 * comparisonMapColours can refuse one that no longer fits the stock. compareWithPartCommand runs
 * the whole chain and turns the comparison display on.
 */
#include "app/part_compare.hpp"

#include <algorithm>
#include <cmath>

#include "app/session.hpp"
#include "base/text.hpp"
#include "base/utf16.hpp"
#include "iso/program_file.hpp"
#include "motion/geometry.hpp"
#include "ports/program_editor.hpp"

namespace tarvelo {

namespace {

constexpr const char* kGroup = "COMPARAISON";
// Gouge node keys are this prefix plus the gouge's 1-based rank, and their line nodes add
// "_Ligne"; gougeOfNode reads both back.
constexpr const char* kGougePrefix = "Creusement_";

// Values are shown rounded to three decimals by Arrondi.
std::string shown(double value) {
  return numberText(Arrondi(value, 3));
}

// The lines of the current program file that start at the positions, read until the last.
std::map<int32_t, ProgramLineText> fileLinesAt(UserChannel channel, const std::string& file,
                                               const std::vector<int32_t>& positions) {
  std::map<int32_t, ProgramLineText> found;
  if (positions.empty()) return found;
  // Reading stops once a line starts at or past the greatest wanted position, so the file is read
  // only as far as needed.
  const int32_t last = *std::max_element(positions.begin(), positions.end());
  const auto line = [&](const std::string& text, int32_t number, int32_t position) {
    if (std::find(positions.begin(), positions.end(), position) != positions.end())
      found[position] = {std::string(withoutLineEnd(text)), number, position};
    return position >= last ? LineVerdict::Stop : LineVerdict::Next;
  };
  readProgramFile(channel.ui, file, 0, line, channel.texts);
  return found;
}

}  // namespace

std::map<int32_t, ProgramLineText> programLinesAt(std::string_view text,
                                                  const std::vector<int32_t>& positions) {
  std::map<int32_t, ProgramLineText> found;
  // Positions are taken as offsets into the UTF-16 form of the text, so the text is widened before
  // lines are cut.
  const std::u16string wide = utf8ToUtf16(text);
  const auto size = static_cast<int32_t>(wide.size());
  int32_t start = 0;
  int32_t number = 1;
  while (start < size) {
    int32_t end = start;
    while (end < size && wide[end] != u'\r' && wide[end] != u'\n')
      ++end;
    int32_t next = end;
    if (next < size)
      next += (wide[next] == u'\r' && next + 1 < size && wide[next + 1] == u'\n') ? 2 : 1;
    for (const int32_t p : positions) {
      // A position inside a line or on its break maps to that line, stored with the line's start;
      // positions past the text find nothing.
      if (p >= start && p < next) {
        found[p] = {utf16ToUtf8(std::u16string_view(wide).substr(start, end - start)), number,
                    start};
      }
    }
    start = next;
    ++number;
  }
  return found;
}

const PartCompareResult& compareStockWithPart(PartCompareResult& result, const StockState& stock,
                                              const RunState& run, UserChannel channel,
                                              const MeshRecord& part, double tolerance,
                                              const ProgramEditor* editor) {
  const StockGrid& grid = stock.grid;
  const Point3& origin = stock.setup.origin;
  // Reset first so nothing of an earlier comparison survives.
  result = {};
  result.done = true;
  result.origin = origin;
  result.increment = grid.increment;
  result.partTop = PartTopHeights(grid, part.vertices, origin);
  result.comparison = CompareStockWithPart(grid, result.partTop, origin, tolerance);

  std::vector<int32_t> positions;
  for (const GougeSpot& spot : result.comparison.worstGouges)
    positions.push_back(spot.linePosition);
  // The editor's text is preferred whenever it holds any; otherwise the program file on disk is
  // read.
  const auto lines = editor && editor->length() > 0
                         ? programLinesAt(editor->text(), positions)
                         : fileLinesAt(channel, run.FichierIso, positions);
  for (const GougeSpot& spot : result.comparison.worstGouges) {
    GougeLine gouge{spot, 0, 0, {}};
    // The gouge's cell comes from its offset to the origin; outside the grid z stays 0, and an
    // unmatched position leaves line number 0 and an empty block.
    const int32_t i = CellIndex(spot.x - origin.x, grid.increment);
    const int32_t j = CellIndex(spot.y - origin.y, grid.increment);
    if (grid.contains(i, j)) gouge.z = origin.z + result.partTop[grid.index(i, j)];
    if (const auto it = lines.find(spot.linePosition); it != lines.end()) {
      gouge.lineNumber = it->second.number;
      gouge.block = it->second.text;
    }
    result.worstGouges.push_back(std::move(gouge));
  }
  return result;
}

std::vector<uint32_t> comparisonMapColours(const PartCompareResult& c, const StockState& stock) {
  const StockGrid& grid = stock.grid;
  // Colours only for a result that fits the current stock: same cell count, increment and origin.
  // After the stock is rebuilt with another increment, for instance, the list is empty.
  if (!c.done || c.partTop.size() != grid.heights().size() || c.increment != grid.increment ||
      !(c.origin == stock.setup.origin)) {
    return {};
  }
  return ComparisonColours(grid, c.partTop, c.comparison);
}

void addComparisonTreeNodes(Tree& tree, const PartCompareResult& c, const TextTable& texts) {
  // The old group goes first, so repeated comparisons never stack their nodes; an undone result
  // leaves the tree without it.
  tree.remove(kGroup);
  if (!c.done) return;
  const PartComparison& s = c.comparison;
  tree.add("", kGroup, texts.Msg(21300), 15);
  tree.setExpanded(kGroup, true);
  tree.add(kGroup, "COMPARAISON_Bilan",
           texts.Msg(21301, {shown(s.tolerance), shown(s.maxGouge), shown(s.maxExcess)}), 35);
  // Without a gouge only the summary and the "none" node are added, no area or gouge nodes.
  if (!s.gouged()) {
    tree.add(kGroup, "COMPARAISON_Aucun", texts.Msg(21303), 35);
    return;
  }
  tree.add(kGroup, "COMPARAISON_Surface",
           texts.Msg(21306, {shown(s.gougeArea), shown(s.gougeVolume)}), 35);
  for (size_t n = 0; n < c.worstGouges.size(); ++n) {
    const GougeLine& g = c.worstGouges[n];
    const std::string key = kGougePrefix + std::to_string(n + 1);
    tree.add(kGroup, key,
             texts.Msg(21302, {shown(g.spot.depth), shown(g.spot.x), shown(g.spot.y),
                               std::to_string(g.lineNumber)}),
             18);
    if (!g.block.empty()) tree.add(key, key + "_Ligne", g.block, 33);
  }
}

std::optional<GougeLine> gougeOfNode(const PartCompareResult& compare, std::string_view key) {
  const std::string_view prefix = kGougePrefix;
  // For "Creusement_3_Ligne" the rest is "3_Ligne", cut to "3", which names the third gouge.
  if (key.substr(0, prefix.size()) != prefix) return std::nullopt;
  // The gouge's own node or its line below it.
  std::string_view rest = key.substr(prefix.size());
  rest = rest.substr(0, rest.find('_'));
  const auto n = readWholeNumber(rest);
  const auto& list = compare.worstGouges;
  // A missing number, one below 1, beyond the list or not whole names no gouge.
  if (!n || *n < 1 || *n > static_cast<double>(list.size()) || *n != std::floor(*n))
    return std::nullopt;
  return list[static_cast<size_t>(*n) - 1];
}

std::vector<LegendEntry> comparisonLegend(const PartCompareResult& compare,
                                          const TextTable& texts) {
  if (!compare.done) return {};
  const PartComparison& c = compare.comparison;
  std::vector<LegendEntry> legend;
  // The gouge entry, coloured at the deepest gouge, appears only when something is gouged; the
  // tolerance entry always does, the excess entry only when there is excess, and the not-compared
  // entry always comes last.
  if (c.maxGouge > 0) {
    legend.push_back({comparisonColour(-c.maxGouge, c.tolerance, c.maxGouge),
                      texts.Msg(21312, {shown(c.maxGouge)})});
  }
  legend.push_back({comparisonColour(0, c.tolerance, 0), texts.Msg(21313, {shown(c.tolerance)})});
  if (c.maxExcess > 0) {
    legend.push_back({comparisonColour(c.maxExcess, c.tolerance, c.maxExcess),
                      texts.Msg(21314, {shown(c.maxExcess)})});
  }
  legend.push_back({kNotComparedColour, texts.Msg(21315)});
  return legend;
}

bool compareWithPartCommand(Session& session, const ProgramEditor* editor) {
  session.Effacer_Statut();
  // Without a part the status is only cleared and given its text; the earlier result and display
  // stay.
  if (session.part.mesh.empty()) {
    session.Afficher_Statut(session.Msg(21304), 0);
    return false;
  }
  const PartCompareResult& c =
      compareStockWithPart(session.compare, session.stock, session.run, session.channel(),
                           session.part.mesh, session.setup.user.compareTolerance, editor);
  const PartComparison& s = c.comparison;
  session.Afficher_Statut(
      session.Msg(21301, {shown(s.tolerance), shown(s.maxGouge), shown(s.maxExcess)}), 0);
  if (s.gouged()) session.Afficher_Statut(session.Msg(21307, {shown(s.maxGouge)}), 1);
  addComparisonTreeNodes(session.tree, session.compare, session.setup.texts);
  // The comparison display is switched on before both stock displays are rebuilt and the view
  // repainted.
  session.display.showComparison = true;
  session.ui.rebuildStockDisplay(true);
  session.ui.rebuildStockDisplay(false);
  session.ui.repaint();
  return true;
}

}  // namespace tarvelo
