#pragma once

#include <filesystem>
#include <functional>

#include "base/point3.hpp"
#include "mesh/stl_reader.hpp"
#include "ports/user_channel.hpp"

namespace tarvelo {

struct Session;
struct DisplayState;
struct PartModel;
struct StockState;
class StockGrid;

// Asks the operator for a file; an empty path means the dialog was closed without a choice.
using AskPath = std::function<std::filesystem::path()>;

// The program origin as typed in the boxes X, Y, Z of the program-origin window, each read by
// the number rule (leading numeric part, 0 when there is none): where a loaded part is placed.
Point3 typedProgramOrigin(const DisplayState& display);

// The part load that the menu, the stock from a part and the projects share: the status
// cleared, StlPath := path, the file read as the part at the typed program origin with angle
// 0, its status texts shown in turn and a read error in a box (the facets read until then
// stay). No repaint.
StlReadResult loadPartFile(PartModel& part, const DisplayState& display, UserChannel channel,
                           const std::filesystem::path& path);

// "&Charger Fichier STL" once its dialog has answered: an empty path does nothing; otherwise
// loadPartFile, then a repaint. True when the whole file was read.
bool loadPartCommand(PartModel& part, const DisplayState& display, UserChannel channel,
                     const std::filesystem::path& path);

// "RAZ maillage STL": the status cleared, the part's facets, name and placement emptied,
// repainted, so the view shows the stock again. StlPath and the box stay.
void clearPartCommand(PartModel& part, UserChannel channel);

// "Convertir Metrique" (toMetric) and "Convertir INCH": the part's vertices, and its box with
// them, scaled by 25.4 or 1 / 25.4, then a repaint. Without a mesh nothing is scaled.
void convertPartUnitsCommand(PartModel& part, UiPort& ui, bool toMetric);

// "Transformer en  Maillage" and the toolbar's "Maillage": the part becomes the stock's top
// surface (stock coordinates), then "Fin de conversion de maillage" and a repaint; running out
// of memory first shows "Erreur memoire". False in that case.
bool convertStockToMeshCommand(const StockState& stock, PartModel& part, UserChannel channel);

// "Sauver STL": without a mesh, its status text only and askPath is not called; otherwise
// StlPath := askPath(), the mesh written there, a failure in a box titled " Sauver STL", and
// the status text of the end or of the failure (an empty answer fails). True when written.
bool saveMeshStlCommand(PartModel& part, UserChannel channel, const AskPath& askPath);

// "Exporter STL" once its dialog (preset to StlPath) has answered: StlPath := path, the stock's
// top surface written there, a failure in a box titled " Sauver Direct STL", and the status
// text of the end or of the failure. True when written. Binary: the same facets in the binary
// layout.
bool exportStockStlCommand(PartModel& part, const StockGrid& grid, UserChannel channel,
                           const std::filesystem::path& path, StlFormat format = StlFormat::Ascii);

// "Init Maillage selon STL": without a mesh, askStlPath() names the part to load first (an
// empty answer or a missing file goes on with the box as it is); then the stock is the part
// seen from above and the mesh is emptied, with the resolution limit box once for each time
// the increment was coarsened; both stock displays are rebuilt, the stock size nodes, the
// stock origin fields and the view follow.
void stockFromPartCommand(Session& session, const AskPath& askStlPath);

}  // namespace tarvelo
