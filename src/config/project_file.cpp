/*
 * Saves and restores a project as an INI file with the sections Situation, Situation_Simu, Piece,
 * Iso and BRUT. SaveProject loads the existing file for update, so keys it does not write survive,
 * sets every value and writes the file once, reporting any failure on the session status line.
 * OpenProject reads the same keys back into the Session in a fixed order: stock size, display
 * toggles and origin, then the situation file, view values, part mesh and program. It ends with a
 * stock reinitialisation that relies on everything read before it.
 */
#include "config/project_file.hpp"

#include <optional>
#include <string>
#include <utility>

#include "app/program_editor.hpp"
#include "app/run_loop.hpp"
#include "app/session.hpp"
#include "app/situation.hpp"
#include "base/atomic_file.hpp"
#include "base/encoding.hpp"
#include "base/text.hpp"
#include "config/ini_file.hpp"
#include "mesh/stl_reader.hpp"
#include "stock/stock_commands.hpp"
#include "tools/holder_sections.hpp"

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

// Section of the simulation display values, shared by SaveProject, OpenProject and readToggle.
constexpr const char* kSimu = "Situation_Simu";

// Toggles are written as "-1" for on and "0" for off; readToggle takes any non-zero number as on,
// so both forms read back correctly.
std::string toggleText(bool on) {
  return on ? "-1" : "0";
}

// Any non-zero number is on; empty text, 0 and words are off.
bool readToggle(const IniFile& file, const char* key) {
  return readNumber(file.get(kSimu, key)) != 0;
}

// Returns early when the file is missing. With an editor, unreadable bytes also return before
// anything is noted or added to the tree. Without an editor, only the note and the tree nodes are
// made. The tree key is read after noteOpenedProgram has run.
void loadProgram(Session& session, const fs::path& program, ProgramEditor* editor) {
  if (!FileExists(program)) return;
  if (editor) {
    const std::optional<std::string> bytes = readFileBytes(program);
    if (!bytes) return;
    editor->setText(decodeFileText(*bytes).utf8);
  }
  noteOpenedProgram(session, program);
  Tree& tree = session.tree;
  const std::string& key = session.CleFichier;
  // Without the set-up tree the file node stands at the top.
  tree.add(tree.contains("FICHIER") ? "FICHIER" : "", key, program.string(), 2);
  tree.add(key, "Outil_" + key, "Outil(s)", 3);
  tree.add(key, "Event_" + key, "Evénement(s)", 6);
}

}  // namespace

bool SaveProject(Session& session, const fs::path& path) {
  // Loading for update keeps the keys and sections this function does not set.
  std::optional<IniFile> file = IniFile::loadForUpdate(path);
  // The error shown when the file cannot be loaded; it is replaced when a set fails, and save may
  // replace it too.
  std::string error = "fichier illisible";
  bool ok = file.has_value();
  if (ok) {
    const ViewValues& v = session.view;
    // Key and text pairs for Situation_Simu. The view values are written as single-precision text,
    // and the three origin entries are stored exactly as the session holds them.
    const std::pair<const char*, std::string> simu[] = {
        {"Xm", singleNumberText(v.xm)},
        {"Ym", singleNumberText(v.ym)},
        {"Zm", singleNumberText(v.zm)},
        {"Zoom", singleNumberText(v.zoom)},
        {"PosX", singleNumberText(v.posX)},
        {"PosY", singleNumberText(v.posY)},
        {"TracerParcours", toggleText(session.VoirParcours)},
        {"VisuOutil", toggleText(session.VoirOutil)},
        {"MiseAjourAffichage", toggleText(session.VisuPendantSimu)},
        {"ModeCalcul", toggleText(session.ModeCalcul)},
        {"Axe", toggleText(session.Repere)},
        {"Increment", numberText(session.IncrementCourant)},
        {"AxeOrigine1", session.AxeOrigine[0]},
        {"AxeOrigine2", session.AxeOrigine[1]},
        {"AxeOrigine3", session.AxeOrigine[2]},
    };
    const MeshRecord& part = session.mesh;
    // ok is still true here, so plain assignment is enough. Each later line puts the set before
    // "&& ok", so every value is still tried after a failure.
    ok = file->set("Situation", "Fichier_Situation", session.CheminSituation.string());
    for (const auto& [key, value] : simu)
      ok = file->set(kSimu, key, value) && ok;
    ok = file->set("Piece", "Fichier_Piece", session.StlPath.string()) && ok;
    ok = file->set("Piece", "Couleur_Piece_Rouge", numberText(part.red)) && ok;
    ok = file->set("Piece", "Couleur_Piece_Vert", numberText(part.green)) && ok;
    ok = file->set("Piece", "Couleur_Piece_Bleu", numberText(part.blue)) && ok;
    ok = file->set("Iso", "Fichier_Iso", session.FichierIso) && ok;
    ok = file->set("BRUT", "X_LG", numberText(session.stock.lengthX)) && ok;
    ok = file->set("BRUT", "Y_LG", numberText(session.stock.lengthY)) && ok;
    ok = file->set("BRUT", "Z_LG", numberText(session.stock.heightZ)) && ok;
    if (!ok) error = "valeur impossible à écrire";
    // The file is written only when every set succeeded, so a partial update never reaches the
    // disk.
    ok = ok && file->save(path, &error);
  }
  if (!ok)
    session.Afficher_Statut("Impossible d'enregistrer le projet " + path.string() + " : " + error,
                            0);
  return ok;
}

bool OpenProject(Session& session, const fs::path& path, ProgramEditor* editor) {
  // A missing or unreadable file leaves the session untouched.
  const std::optional<IniFile> loaded = IniFile::load(path);
  if (!loaded) {
    session.Afficher_Statut("Projet illisible : " + path.string(), 0);
    return false;
  }
  const IniFile& file = *loaded;
  const auto number = [&](const char* section, const char* key) {
    return readNumber(file.get(section, key));
  };

  session.stock.lengthX = number("BRUT", "X_LG");
  session.stock.lengthY = number("BRUT", "Y_LG");
  session.stock.heightZ = number("BRUT", "Z_LG");

  session.VoirParcours = readToggle(file, "TracerParcours");
  session.VoirOutil = readToggle(file, "VisuOutil");
  session.VisuPendantSimu = readToggle(file, "MiseAjourAffichage");
  session.ModeCalcul = readToggle(file, "ModeCalcul");
  session.Repere = readToggle(file, "Axe");
  session.IncrementCourant = number(kSimu, "Increment");

  // The origin is kept as the text read, for SaveProject to write back unchanged, and parsed into
  // numbers only for the display and the mesh.
  for (size_t i = 0; i < session.AxeOrigine.size(); ++i)
    session.AxeOrigine[i] = file.get(kSimu, "AxeOrigine" + std::to_string(i + 1));
  const Point3 origin{readNumber(session.AxeOrigine[0]), readNumber(session.AxeOrigine[1]),
                      readNumber(session.AxeOrigine[2])};
  session.ui.showProgramOrigin(origin);
  // The part mesh is placed at the program origin with no rotation before the situation and the
  // part are loaded.
  session.mesh.position = origin;
  session.mesh.angle = 0;

  session.CheminSituation = file.get("Situation", "Fichier_Situation");
  // The situation is loaded after the toggles and the origin are set. The mesh scale is reset to 1
  // after it has loaded.
  Charger_Situation(session, session.CheminSituation);
  session.mesh.scale = 1;

  ViewValues& v = session.view;
  v.xm = static_cast<float>(number(kSimu, "Xm"));
  v.ym = static_cast<float>(number(kSimu, "Ym"));
  v.zm = static_cast<float>(number(kSimu, "Zm"));
  v.zoom = static_cast<float>(number(kSimu, "Zoom"));
  v.posX = static_cast<float>(number(kSimu, "PosX"));
  v.posY = static_cast<float>(number(kSimu, "PosY"));

  const std::string part = file.get("Piece", "Fichier_Piece");
  // With no part file named, the previous StlPath, mesh and colours stay as they were.
  if (!part.empty()) {
    session.StlPath = part;
    const StlReadResult result =
        LoadPartMesh(session.StlPath, 0, origin, session.mesh, session.meshBox);
    for (const std::string& text : result.statusTexts)
      session.Afficher_Statut(text, 0);
    // The colours are taken only when the STL file could be opened; otherwise the mesh keeps its
    // earlier colours.
    if (result.status != StlReadStatus::CannotOpen) {
      session.mesh.red = number("Piece", "Couleur_Piece_Rouge");
      session.mesh.green = number("Piece", "Couleur_Piece_Vert");
      session.mesh.blue = number("Piece", "Couleur_Piece_Bleu");
    }
  }

  const std::string program = file.get("Iso", "Fichier_Iso");
  if (!program.empty()) loadProgram(session, program, editor);

  // The window is marked busy around the stock rebuild. processEvents lets the status text appear
  // before the slow ReinitStock runs.
  session.ui.setBusy(true);
  session.Afficher_Statut("Réinitialisation  mapping", 0);
  session.ui.processEvents();
  // An increment of 0, for example from a missing or non-numeric Increment key, becomes 1 before
  // the stock is rebuilt.
  if (session.IncrementCourant == 0) session.IncrementCourant = 1;
  ReinitStock(session);
  session.ui.repaint();
  session.ui.setBusy(false);
  session.Afficher_Statut("Fin de réinitialisation mapping", 0);
  // True even when the part or the program could not be loaded; those problems are only reported
  // through status texts.
  return true;
}

}  // namespace tarvelo
