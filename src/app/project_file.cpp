/*
 * Saves and restores a project as an INI file with the sections Situation, Situation_Simu, Piece,
 * Iso and BRUT. SaveProject sets keys in the file as loaded, so keys it does not write survive,
 * and it saves only when every set succeeded. OpenProject reads the stock size, toggles and grid
 * step first, then the program origin, the situation, the view, the part and the program. It ends
 * by re-initialising the stock while the status panel shows its progress.
 */
#include "app/project_file.hpp"

#include <optional>
#include <string>
#include <utility>

#include "app/part_commands.hpp"
#include "app/run_moves.hpp"
#include "app/session.hpp"
#include "app/simulation_tree.hpp"
#include "app/situation.hpp"
#include "app/stock_commands.hpp"
#include "base/atomic_file.hpp"
#include "base/encoding.hpp"
#include "base/text.hpp"
#include "config/ini_file.hpp"
#include "mesh/stl_reader.hpp"
#include "ports/program_editor.hpp"

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSimu = "Situation_Simu";

// On is written as "-1" and off as "0"; readToggle takes any non-zero number back as on.
std::string toggleText(bool on) {
  return on ? "-1" : "0";
}

// Any non-zero number is on; empty text, 0 and words are off.
bool readToggle(const IniFile& file, const char* key) {
  return readNumber(file.get(kSimu, key)) != 0;
}

// Nothing happens unless the file exists. With an editor, a failed read returns before the program
// is noted, so the tree gets no file node. Without an editor, only the run and the tree are
// updated.
void loadProgram(RunState& run, Tree& tree, const TextTable& texts, const fs::path& program,
                 ProgramEditor* editor) {
  if (!FileExists(program)) return;
  if (editor) {
    const std::optional<std::string> bytes = readFileBytes(program);
    if (!bytes) return;
    editor->setText(decodeFileText(*bytes).utf8);
  }
  noteOpenedProgram(run, tree, program);
  addProgramFileNode(tree, run, texts);
}

}  // namespace

bool SaveProject(Session& session, const fs::path& path) {
  std::optional<IniFile> file = IniFile::loadForUpdate(path);
  // This general text stays the error unless a set fails, which gives message 20643, or the save
  // writes its own reason into error.
  std::string error = session.Msg(20501);
  bool ok = file.has_value();
  if (ok) {
    const ViewValues& v = session.display.view;
    const std::pair<const char*, std::string> simu[] = {
        {"Xm", singleNumberText(v.xm)},
        {"Ym", singleNumberText(v.ym)},
        {"Zm", singleNumberText(v.zm)},
        {"Zoom", singleNumberText(v.zoom)},
        {"PosX", singleNumberText(v.posX)},
        {"PosY", singleNumberText(v.posY)},
        {"TracerParcours", toggleText(session.run.options.VoirParcours)},
        {"VisuOutil", toggleText(session.display.VoirOutil)},
        {"MiseAjourAffichage", toggleText(session.run.options.VisuPendantSimu)},
        {"ModeCalcul", toggleText(session.run.options.ModeCalcul)},
        {"Axe", toggleText(session.display.Repere)},
        {"Increment", numberText(session.stock.IncrementCourant)},
        {"AxeOrigine1", session.display.AxeOrigine[0]},
        {"AxeOrigine2", session.display.AxeOrigine[1]},
        {"AxeOrigine3", session.display.AxeOrigine[2]},
    };
    const MeshRecord& part = session.part.mesh;
    ok = file->set("Situation", "Fichier_Situation", session.setup.CheminSituation.string());
    // ok is on the right of &&, so every key is still set after one fails, and one failure keeps
    // ok false.
    for (const auto& [key, value] : simu)
      ok = file->set(kSimu, key, value) && ok;
    ok = file->set("Piece", "Fichier_Piece", session.part.StlPath.string()) && ok;
    ok = file->set("Piece", "Couleur_Piece_Rouge", numberText(part.red)) && ok;
    ok = file->set("Piece", "Couleur_Piece_Vert", numberText(part.green)) && ok;
    ok = file->set("Piece", "Couleur_Piece_Bleu", numberText(part.blue)) && ok;
    ok = file->set("Iso", "Fichier_Iso", session.run.FichierIso) && ok;
    ok = file->set("BRUT", "X_LG", numberText(session.stock.setup.lengthX)) && ok;
    ok = file->set("BRUT", "Y_LG", numberText(session.stock.setup.lengthY)) && ok;
    ok = file->set("BRUT", "Z_LG", numberText(session.stock.setup.heightZ)) && ok;
    if (!ok) error = session.Msg(20643);
    // The file is written only when all keys were set; a failed save leaves its reason in error.
    ok = ok && file->save(path, &error);
  }
  // A file that could not be loaded, a failed set and a failed save all end in this one status
  // text with the path and the error.
  if (!ok) session.Afficher_Statut(session.Msg(20660, {path.string(), error}), 0);
  return ok;
}

bool OpenProject(Session& session, const fs::path& path, ProgramEditor* editor) {
  const std::optional<IniFile> loaded = IniFile::load(path);
  if (!loaded) {
    session.Afficher_Statut(session.Msg(20661, {path.string()}), 0);
    return false;
  }
  const IniFile& file = *loaded;
  const auto number = [&](const char* section, const char* key) {
    return readNumber(file.get(section, key));
  };

  // These are read before Charger_Situation, so a situation that holds a stock size replaces them.
  session.stock.setup.lengthX = number("BRUT", "X_LG");
  session.stock.setup.lengthY = number("BRUT", "Y_LG");
  session.stock.setup.heightZ = number("BRUT", "Z_LG");

  session.run.options.VoirParcours = readToggle(file, "TracerParcours");
  session.display.VoirOutil = readToggle(file, "VisuOutil");
  session.run.options.VisuPendantSimu = readToggle(file, "MiseAjourAffichage");
  session.run.options.ModeCalcul = readToggle(file, "ModeCalcul");
  session.display.Repere = readToggle(file, "Axe");
  session.stock.IncrementCourant = number(kSimu, "Increment");

  // AxeOrigine1 to AxeOrigine3 keep the origin as typed; typedProgramOrigin turns those texts into
  // a point.
  for (size_t i = 0; i < session.display.AxeOrigine.size(); ++i)
    session.display.AxeOrigine[i] = file.get(kSimu, "AxeOrigine" + std::to_string(i + 1));
  const Point3 origin = typedProgramOrigin(session.display);
  session.ui.showProgramOrigin(origin);
  // The boxes are the program's origin: the simulation tree and the events show it.
  session.interp.machine.ProgramOrigin = origin;
  // The part is placed at the program origin with no rotation. Its scale is reset to 1 only after
  // the situation has loaded.
  session.part.mesh.position = origin;
  session.part.mesh.angle = 0;

  session.setup.CheminSituation = file.get("Situation", "Fichier_Situation");
  Charger_Situation(session, session.setup.CheminSituation);
  session.part.mesh.scale = 1;

  ViewValues& v = session.display.view;
  // The file's numbers are narrowed to the float values the view keeps.
  v.xm = static_cast<float>(number(kSimu, "Xm"));
  v.ym = static_cast<float>(number(kSimu, "Ym"));
  v.zm = static_cast<float>(number(kSimu, "Zm"));
  v.zoom = static_cast<float>(number(kSimu, "Zoom"));
  v.posX = static_cast<float>(number(kSimu, "PosX"));
  v.posY = static_cast<float>(number(kSimu, "PosY"));

  const std::string part = file.get("Piece", "Fichier_Piece");
  if (!part.empty()) {
    const StlReadResult result =
        loadPartFile(session.part, session.display, session.channel(), part);
    // The stored colour is applied unless the file could not be opened, so other read statuses
    // still get it.
    if (result.status != StlReadStatus::CannotOpen) {
      session.part.setColour(number("Piece", "Couleur_Piece_Rouge"),
                             number("Piece", "Couleur_Piece_Vert"),
                             number("Piece", "Couleur_Piece_Bleu"));
    }
  }

  const std::string program = file.get("Iso", "Fichier_Iso");
  if (!program.empty())
    loadProgram(session.run, session.tree, session.setup.texts, program, editor);

  // The busy state, the status text and processEvents let the panel show the wait before the stock
  // is rebuilt.
  session.ui.setBusy(true);
  session.Afficher_Statut(session.Msg(20615), 0);
  session.ui.processEvents();
  // A missing or zero step reads as 0, and it becomes 1 so the stock is never rebuilt with a zero
  // increment.
  if (session.stock.IncrementCourant == 0) session.stock.IncrementCourant = 1;
  ReinitStock(session.stock, session.setup.user, session.channel());
  session.ui.repaint();
  session.ui.setBusy(false);
  session.Afficher_Statut(session.Msg(20616), 0);
  return true;
}

}  // namespace tarvelo
