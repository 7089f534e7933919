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
constexpr const char* kReadErrorTitle = "Error #";

// Shows the writer's failure in its box, then the status text of the command either way.
bool reportWrite(Session& session, const StlWriteResult& written, const std::string& status) {
  if (!written.ok) {
    session.ui.messageBox(written.error, session.Msg(written.title), MessageButtons::Ok,
                          MessageIcon::Critical);
  }
  session.Afficher_Statut(status, 0);
  return written.ok;
}

}  // namespace

Point3 typedProgramOrigin(const DisplayState& display) {
  return {readNumber(display.AxeOrigine[0]), readNumber(display.AxeOrigine[1]),
          readNumber(display.AxeOrigine[2])};
}

StlReadResult loadPartFile(Session& session, const fs::path& path) {
  session.Effacer_Statut();
  session.part.StlPath = path;
  const StlReadResult result =
      LoadPartMesh(path, 0, typedProgramOrigin(session.display), session.part.mesh,
                   session.part.box, session.setup.texts);
  ++session.part.revision;
  for (const std::string& text : result.statusTexts)
    session.Afficher_Statut(text, 0);
  if (result.status == StlReadStatus::ReadError) {
    session.ui.messageBox(result.error, kReadErrorTitle, MessageButtons::Ok, MessageIcon::Critical);
  }
  return result;
}

bool loadPartCommand(Session& session, const fs::path& path) {
  if (path.empty()) return false;
  const bool ok = loadPartFile(session, path).ok();
  session.ui.repaint();
  return ok;
}

void clearPartCommand(Session& session) {
  session.Effacer_Statut();
  MeshRecord& mesh = session.part.mesh;
  mesh.clearFacets();
  mesh.name.clear();
  mesh.angle = 0;
  mesh.position = {};
  ++session.part.revision;
  session.ui.repaint();
}

void convertPartUnitsCommand(Session& session, bool toMetric) {
  if (toMetric) {
    convertMeshToMetric(session.part.mesh, session.part.box);
  } else {
    convertMeshToInch(session.part.mesh, session.part.box);
  }
  ++session.part.revision;
  session.ui.repaint();
}

bool convertStockToMeshCommand(Session& session) {
  const bool ok = ConvertStockToMesh(session.stock.grid, session.stock.setup.origin,
                                     session.part.mesh, session.part.box);
  ++session.part.revision;
  if (!ok) {
    session.ui.messageBox(session.Msg(kConversionMemoryText), session.Msg(20000),
                          MessageButtons::Ok, MessageIcon::None);
  }
  session.Afficher_Statut(session.Msg(kConversionDoneText), 0);
  session.ui.repaint();
  return ok;
}

bool saveMeshStlCommand(Session& session, const AskPath& askPath) {
  if (session.part.mesh.empty()) {
    session.Afficher_Statut(session.Msg(kNoMeshToSaveText), 0);
    return false;
  }
  session.part.StlPath = askPath ? askPath() : fs::path{};
  const fs::path& path = session.part.StlPath;
  const StlWriteResult written = WriteMeshStl(path, session.part.mesh);
  return reportWrite(session, written, saveStlStatusText(written.ok, path, session.setup.texts));
}

bool exportStockStlCommand(Session& session, const fs::path& path, StlFormat format) {
  session.part.StlPath = path;
  const StlWriteResult written = WriteStockStl(path, session.stock.grid, format);
  return reportWrite(session, written, exportStlStatusText(written.ok, path, session.setup.texts));
}

void stockFromPartCommand(Session& session, const AskPath& askStlPath) {
  const MeshRecord& mesh = session.part.mesh;
  if ((mesh.normals.empty() || mesh.vertices.empty()) && askStlPath)
    loadPartCommand(session, askStlPath());

  const double requested = session.stock.IncrementCourant;
  const StockFromMeshResult made = StockFromMesh(session.part.mesh, session.part.box, session.stock,
                                                 session.setup.user.maxNodes);
  noteResolutionCoarsening(session, requested, made.resolutionCoarsenings);
  session.ui.rebuildStockDisplay(true);
  session.ui.rebuildStockDisplay(false);
  UpdateStockTexts(session);
  session.ui.showStockOrigin(session.stock.setup.origin);
  session.ui.repaint();
}

}  // namespace tarvelo
