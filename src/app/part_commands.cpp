/*
 * The part mesh commands of the menus and toolbar: loading, clearing, unit conversion,
 * stock-to-mesh conversion, STL save and export, and the stock built from a part. The load, clear,
 * unit and conversion commands bump part.revision so the drawn mesh is known to have changed, and
 * most commands end with a repaint. loadPartFile does the shared load without repainting, so
 * loadPartCommand and other callers decide when to redraw. The two writers pass their outcome
 * through reportWrite, and stockFromPartCommand may first load a part through loadPartCommand
 * before rebuilding the stock from it.
 */
#include "app/part_commands.hpp"

#include <string>

#include "app/session.hpp"
#include "app/stock_commands.hpp"
#include "base/text.hpp"
#include "mesh/stl_writer.hpp"
#include "stock/stock_from_mesh.hpp"
#include "stock/stock_stl.hpp"
#include "stock/zmap_mesh.hpp"

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

// The reader keeps no error number, so the box's title ends at the "#".
constexpr int32_t kReadErrorTitle = 23400;  // "Erreur de lecture"

// Shows the writer's failure in its box, then the status text of the command either way.
bool reportWrite(UserChannel channel, const StlWriteResult& written, const std::string& status) {
  // The box uses the writer's own error text and title, and appears only on failure; the status
  // text follows in both cases.
  if (!written.ok) {
    channel.ui.messageBox(written.error, channel.Msg(written.title), MessageButtons::Ok,
                          MessageIcon::Critical);
  }
  channel.Afficher_Statut(status, 0);
  return written.ok;
}

}  // namespace

// A box holding no number places the part at 0 along that axis.
Point3 typedProgramOrigin(const DisplayState& display) {
  return {readNumber(display.AxeOrigine[0]), readNumber(display.AxeOrigine[1]),
          readNumber(display.AxeOrigine[2])};
}

StlReadResult loadPartFile(PartModel& part, const DisplayState& display, UserChannel channel,
                           const fs::path& path) {
  channel.Effacer_Statut();
  part.StlPath = path;
  const StlReadResult result =
      LoadPartMesh(path, 0, typedProgramOrigin(display), part.mesh, part.box, channel.texts);
  // Bumped whatever the read status, since a read error keeps the facets read so far and the view
  // must show them.
  ++part.revision;
  for (const std::string& text : result.statusTexts)
    channel.Afficher_Statut(text, 0);
  // Only a read error gets a box; any other failing status is reported through the status texts
  // alone.
  if (result.status == StlReadStatus::ReadError) {
    channel.ui.messageBox(result.error, channel.Msg(kReadErrorTitle), MessageButtons::Ok,
                          MessageIcon::Critical);
  }
  return result;
}

bool loadPartCommand(PartModel& part, const DisplayState& display, UserChannel channel,
                     const fs::path& path) {
  // Returns before the status is cleared, so a closed dialog leaves everything as it was.
  if (path.empty()) return false;
  const bool ok = loadPartFile(part, display, channel, path).ok();
  channel.ui.repaint();
  return ok;
}

void clearPartCommand(PartModel& part, UserChannel channel) {
  channel.Effacer_Statut();
  MeshRecord& mesh = part.mesh;
  mesh.clearFacets();
  mesh.name.clear();
  mesh.angle = 0;
  mesh.position = {};
  ++part.revision;
  channel.ui.repaint();
}

void convertPartUnitsCommand(PartModel& part, UiPort& ui, bool toMetric) {
  if (toMetric) {
    convertMeshToMetric(part.mesh, part.box);
  } else {
    convertMeshToInch(part.mesh, part.box);
  }
  ++part.revision;
  ui.repaint();
}

bool convertStockToMeshCommand(const StockState& stock, PartModel& part, UserChannel channel) {
  const bool ok = ConvertStockToMesh(stock.grid, stock.setup.origin, part.mesh, part.box);
  // Bumped however the conversion ends, so the view always picks up the part's new state.
  ++part.revision;
  if (!ok) {
    channel.ui.messageBox(channel.Msg(kConversionMemoryText), channel.Msg(20000),
                          MessageButtons::Ok, MessageIcon::None);
  }
  // The end text is shown even after the memory box.
  channel.Afficher_Statut(channel.Msg(kConversionDoneText), 0);
  channel.ui.repaint();
  return ok;
}

bool saveMeshStlCommand(PartModel& part, UserChannel channel, const AskPath& askPath) {
  if (part.mesh.empty()) {
    channel.Afficher_Statut(channel.Msg(kNoMeshToSaveText), 0);
    return false;
  }
  // Without askPath the path is empty and the write then fails; StlPath is replaced before
  // writing, so a failed save still keeps the new path.
  part.StlPath = askPath ? askPath() : fs::path{};
  const fs::path& path = part.StlPath;
  const StlWriteResult written = WriteMeshStl(path, part.mesh);
  return reportWrite(channel, written, saveStlStatusText(written.ok, path, channel.texts));
}

bool exportStockStlCommand(PartModel& part, const StockGrid& grid, UserChannel channel,
                           const fs::path& path, StlFormat format) {
  // As in the save, StlPath takes the chosen path before the write is tried.
  part.StlPath = path;
  const StlWriteResult written = WriteStockStl(path, grid, format);
  return reportWrite(channel, written, exportStlStatusText(written.ok, path, channel.texts));
}

void stockFromPartCommand(Session& session, const AskPath& askStlPath) {
  const MeshRecord& mesh = session.part.mesh;
  // The load is tried only when normals or vertices are missing and a dialog can be asked; its
  // result is ignored, so the stock is built from whatever mesh and box the part holds afterwards.
  if ((mesh.normals.empty() || mesh.vertices.empty()) && askStlPath)
    loadPartCommand(session.part, session.display, session.channel(), askStlPath());

  // The increment before the build, passed to the note together with the number of coarsenings the
  // build made.
  const double requested = session.stock.IncrementCourant;
  const StockFromMeshResult made = StockFromMesh(session.part.mesh, session.part.box, session.stock,
                                                 session.setup.user.maxNodes);
  noteResolutionCoarsening(session.stock, session.setup.user, session.channel(), requested,
                           made.resolutionCoarsenings);
  session.ui.rebuildStockDisplay(true);
  session.ui.rebuildStockDisplay(false);
  UpdateStockTexts(session.tree, session.stock.setup, session.setup.texts);
  session.ui.showStockOrigin(session.stock.setup.origin);
  session.ui.repaint();
}

}  // namespace tarvelo
