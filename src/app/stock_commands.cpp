#include "app/stock_commands.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/session.hpp"
#include "base/text.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo {

namespace {

// The grid from the stock's lengths at `increment`, which the resolution check may coarsen in
// place; the stock then holds what the grid was built with.
void rebuildGrid(Session& session, double& increment) {
  StockGrid& grid = session.stock.grid;
  StockSetup& stock = session.stock.setup;
  grid.lengthX = stock.lengthX;
  grid.lengthY = stock.lengthY;
  grid.heightZ = stock.heightZ;
  const double requested = increment;
  const ReinitResult result = ReinitStock(grid, increment, session.setup.user.maxNodes);
  noteResolutionCoarsening(session, requested, result.resolutionCoarsenings);
  session.stock.adoptGrid();
  session.ui.rebuildStockDisplay(true);
}

void setNodeText(Session& session, const char* key, const std::string& text) {
  session.tree.setText(key, text);
}

}  // namespace

void noteResolutionCoarsening(Session& session, double requested, int32_t coarsenings) {
  session.stock.requestedIncrement = requested;
  session.stock.resolutionCoarsenings = coarsenings;
  if (coarsenings == 0) return;
  for (int32_t k = 0; k < coarsenings; ++k) {
    // The box has always shown a blank after the text, which the table cannot hold.
    session.ui.messageBox(session.Msg(kResolutionLimitMessage) + " ", session.Msg(20000),
                          MessageButtons::Ok, MessageIcon::None);
  }
  session.Afficher_Statut(resolutionCoarseningText(session), 0);
}

std::string resolutionCoarseningText(const Session& session) {
  const StockState& stock = session.stock;
  return session.Msg(21400, {numberText(stock.grid.increment), numberText(stock.requestedIncrement),
                             numberText(session.setup.user.maxNodes)});
}

void ReinitStock(Session& session) {
  rebuildGrid(session, session.stock.IncrementCourant);
}

void followSituationStock(Session& session) {
  double increment = session.stock.setup.increment;
  rebuildGrid(session, increment);
}

void resetStockColoursCommand(Session& session) {
  ResetStockColours(session.stock.grid);
  session.ui.rebuildStockDisplay(true);
  session.ui.rebuildStockDisplay(false);
  session.ui.repaint();
}

void reinitMappingCommand(Session& session) {
  session.ui.setBusy(true);
  session.Afficher_Statut(session.Msg(20615), 0);
  session.ui.processEvents();
  ReinitStock(session);
  session.ui.repaint();
  session.ui.setBusy(false);
  session.Afficher_Statut(session.Msg(20616), 0);
}

void UpdateStockTexts(Session& session) {
  const StockSetup& stock = session.stock.setup;
  setNodeText(session, "X_Maxi", session.Msg(20621, {numberText(stock.lengthX)}));
  setNodeText(session, "Y_Maxi", session.Msg(20622, {numberText(stock.lengthY)}));
  setNodeText(session, "Z_Maxi", session.Msg(20623, {numberText(stock.heightZ)}));
}

bool commitStockValueEdit(Session& session, std::string_view key, std::string_view text) {
  StockSetup& stock = session.stock.setup;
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
  for (const Field& f : fields) {
    if (key == f.key) field = &f;
  }
  if (!field) return false;

  double value = readNumber(text);
  if (value == 0 && field->zeroBecomes != 0) value = field->zeroBecomes;
  *field->value = value;

  session.ui.setBusy(true);
  session.Afficher_Statut(session.Msg(20617), 0);
  session.ui.processEvents();
  session.stock.IncrementCourant = stock.increment;
  ReinitStock(session);
  // Written once the grid exists: a coarsened increment or a negative length typed is shown as
  // the grid took it.
  setNodeText(session, field->key, session.Msg(field->label, {numberText(*field->value)}));
  session.ui.repaint();
  session.ui.setBusy(false);
  session.Afficher_Statut(session.Msg(20618), 0);
  return true;
}

void stockSizeTyped(Session& session, int axis, std::string_view text) {
  StockSetup& stock = session.stock.setup;
  double* const sizes[] = {&stock.lengthX, &stock.lengthY, &stock.heightZ};
  if (axis < 0 || axis > 2) return;
  *sizes[axis] = std::fabs(readNumber(text));
  UpdateStockTexts(session);
}

void stockOriginTyped(Session& session, int axis, std::string_view text) {
  Point3& origin = session.stock.setup.origin;
  double* const values[] = {&origin.x, &origin.y, &origin.z};
  if (axis < 0 || axis > 2) return;
  *values[axis] = readNumber(text);
  session.ui.repaint();
}

void updateStockCommand(Session& session) {
  session.ui.setBusy(true);
  session.Afficher_Statut(session.Msg(20617), 0);
  session.ui.processEvents();
  ReinitStock(session);
  session.ui.repaint();
  session.ui.setBusy(false);
  session.Afficher_Statut(session.Msg(20618), 0);
}

}  // namespace tarvelo

namespace tarvelo {

void removeCutBlockCommand(StockGrid& grid, UiPort& ui, double x, double y) {
  ui.showStatus("CleanBloc= " + numberText(x) + " " + numberText(y), 0);
  RemoveCutBlock(grid, x, y);
}

}  // namespace tarvelo
