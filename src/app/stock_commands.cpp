/*
 * Rebuilds the stock's Z-map grid and edits the stock set-up from the tree and the stock window.
 * Every rebuild goes through rebuildGrid: it copies the set-up's lengths into the grid, lets the
 * grid rebuild coarsen the step in place, reports any coarsening, then has the state adopt the
 * grid and redraw the stock display. ReinitStock rebuilds at IncrementCourant and
 * followSituationStock at the set-up's own increment. Typed sizes and origins from the stock
 * window change the set-up only and wait for a later rebuild, while a tree edit rebuilds at once.
 */
#include "app/stock_commands.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/text.hpp"
#include "config/user_settings.hpp"
#include "ports/tree.hpp"
#include "stock/stock_grid.hpp"
#include "stock/stock_setup.hpp"

namespace tarvelo {

namespace {

// The grid from the stock's lengths at `increment`, which the resolution check may coarsen in
// place; the stock then holds what the grid was built with.
void rebuildGrid(StockState& state, const UserSettings& user, UserChannel channel,
                 double& increment) {
  // The grid rebuild below works from the grid alone, so it must first take the set-up's lengths
  // and height.
  StockGrid& grid = state.grid;
  StockSetup& stock = state.setup;
  grid.lengthX = stock.lengthX;
  grid.lengthY = stock.lengthY;
  grid.heightZ = stock.heightZ;
  // Kept before the call because `increment` may come back coarsened. For example, a step of 0.01
  // coarsened twice is noted as 0.01 requested with 2 coarsenings.
  const double requested = increment;
  const ReinitResult result = ReinitStock(grid, increment, user.maxNodes);
  noteResolutionCoarsening(state, user, channel, requested, result.resolutionCoarsenings);
  // Adopted only after the coarsening has been noted, so the state takes the step the grid was
  // actually built with.
  state.adoptGrid();
  channel.ui.rebuildStockDisplay(true);
}

// The grid rebuilt at IncrementCourant with a busy pointer, between the status texts `before`
// and `after`.
void rebuildBetweenTexts(StockState& stock, const UserSettings& user, UserChannel channel,
                         int32_t before, int32_t after) {
  channel.ui.setBusy(true);
  channel.Afficher_Statut(channel.Msg(before), 0);
  // Lets the status text and busy pointer appear before the long rebuild blocks the interface.
  channel.ui.processEvents();
  ReinitStock(stock, user, channel);
  channel.ui.repaint();
  channel.ui.setBusy(false);
  channel.Afficher_Statut(channel.Msg(after), 0);
}

}  // namespace

void noteResolutionCoarsening(StockState& stock, const UserSettings& user, UserChannel channel,
                              double requested, int32_t coarsenings) {
  // Both values are stored even when nothing was coarsened, so a later resolutionCoarseningText
  // always describes the latest build.
  stock.requestedIncrement = requested;
  stock.resolutionCoarsenings = coarsenings;
  // Without a coarsening there is no box and the status panel is left as it was.
  if (coarsenings == 0) return;
  for (int32_t k = 0; k < coarsenings; ++k) {
    // The box has always shown a blank after the text, which the table cannot hold.
    channel.ui.messageBox(channel.Msg(kResolutionLimitMessage) + " ", channel.Msg(20000),
                          MessageButtons::Ok, MessageIcon::None);
  }
  channel.Afficher_Statut(resolutionCoarseningText(stock, user, channel.texts), 0);
}

std::string resolutionCoarseningText(const StockState& stock, const UserSettings& user,
                                     const TextTable& texts) {
  // The placeholders in order: the step the grid used, the step asked for, and the node limit.
  return texts.Msg(21400, {numberText(stock.grid.increment), numberText(stock.requestedIncrement),
                           numberText(user.maxNodes)});
}

void ReinitStock(StockState& stock, const UserSettings& user, UserChannel channel) {
  // IncrementCourant is passed by reference, so a coarsening writes the coarser step back into it.
  rebuildGrid(stock, user, channel, stock.IncrementCourant);
}

void followSituationStock(StockState& stock, const UserSettings& user, UserChannel channel) {
  // A local copy, so this path never changes IncrementCourant.
  double increment = stock.setup.increment;
  rebuildGrid(stock, user, channel, increment);
}

void resetStockColoursCommand(StockGrid& grid, UiPort& ui) {
  ResetStockColours(grid);
  // Both stock displays are rebuilt before the single repaint.
  ui.rebuildStockDisplay(true);
  ui.rebuildStockDisplay(false);
  ui.repaint();
}

void updateStockCommand(StockState& stock, const UserSettings& user, UserChannel channel) {
  rebuildBetweenTexts(stock, user, channel, 20617, 20618);
}

void reinitMappingCommand(StockState& stock, const UserSettings& user, UserChannel channel) {
  rebuildBetweenTexts(stock, user, channel, 20615, 20616);
}

void UpdateStockTexts(Tree& tree, const StockSetup& stock, const TextTable& texts) {
  tree.setText("X_Maxi", texts.Msg(20621, {numberText(stock.lengthX)}));
  tree.setText("Y_Maxi", texts.Msg(20622, {numberText(stock.lengthY)}));
  tree.setText("Z_Maxi", texts.Msg(20623, {numberText(stock.heightZ)}));
}

bool commitStockValueEdit(StockState& state, const UserSettings& user, Tree& tree,
                          UserChannel channel, std::string_view key, std::string_view text) {
  StockSetup& stock = state.setup;
  struct Field {
    const char* key;
    double* value;
    double zeroBecomes;  // 0: a zero is kept
    int32_t label;       // the text of the node, the value as its %1
  };
  const Field fields[] = {
      {"Increment", &stock.increment, 2, 20627}, {"X_Maxi", &stock.lengthX, 100, 20628},
      {"Y_Maxi", &stock.lengthY, 100, 20629},    {"Z_Maxi", &stock.heightZ, 100, 20630},
      {"ORIGINE_X", &stock.origin.x, 0, 20624},  {"ORIGINE_Y", &stock.origin.y, 0, 20631},
      {"ORIGINE_Z", &stock.origin.z, 0, 20632},
  };
  const Field* field = nullptr;
  // The keys are distinct, so at most one entry matches.
  for (const Field& f : fields) {
    if (key == f.key) field = &f;
  }
  // An unknown key returns here, before any value or display has changed.
  if (!field) return false;

  double value = readNumber(text);
  // For example, X_Maxi typed as 0 (or as text read as 0) becomes 100 and Increment becomes 2,
  // while an origin keeps its 0.
  if (value == 0 && field->zeroBecomes != 0) value = field->zeroBecomes;
  *field->value = value;

  channel.ui.setBusy(true);
  channel.Afficher_Statut(channel.Msg(20617), 0);
  channel.ui.processEvents();
  // Any edit, not only one of Increment, makes the rebuild use the set-up's increment.
  state.IncrementCourant = stock.increment;
  ReinitStock(state, user, channel);
  // Written once the grid exists: a coarsened increment or a negative length typed is shown as
  // the grid took it.
  tree.setText(field->key, channel.Msg(field->label, {numberText(*field->value)}));
  channel.ui.repaint();
  channel.ui.setBusy(false);
  channel.Afficher_Statut(channel.Msg(20618), 0);
  return true;
}

void stockSizeTyped(StockSetup& stock, Tree& tree, const TextTable& texts, int axis,
                    std::string_view text) {
  double* const sizes[] = {&stock.lengthX, &stock.lengthY, &stock.heightZ};
  // An axis outside 0..2 is ignored.
  if (axis < 0 || axis > 2) return;
  *sizes[axis] = std::fabs(readNumber(text));
  UpdateStockTexts(tree, stock, texts);
}

void stockOriginTyped(StockSetup& stock, UiPort& ui, int axis, std::string_view text) {
  Point3& origin = stock.origin;
  double* const values[] = {&origin.x, &origin.y, &origin.z};
  if (axis < 0 || axis > 2) return;
  *values[axis] = readNumber(text);
  ui.repaint();
}

}  // namespace tarvelo

namespace tarvelo {

void removeCutBlockCommand(StockGrid& grid, UiPort& ui, double x, double y) {
  // The picked point is shown in the status panel before the removal; nothing is repainted here.
  ui.showStatus("CleanBloc= " + numberText(x) + " " + numberText(y), 0);
  RemoveCutBlock(grid, x, y);
}

}  // namespace tarvelo
