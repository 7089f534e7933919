#include "app/situation.hpp"

#include <optional>
#include <string>

#include "app/session.hpp"
#include "base/atomic_file.hpp"
#include "config/configuration.hpp"
#include "config/ini_file.hpp"
#include "stock/stock_commands.hpp"
#include "tools/tool_library.hpp"

namespace tarvelo {

namespace {

// A situation file is text: bytes of value 0 mean it is something else, and nothing must be
// read from it or written into it.
std::optional<IniFile> readSituationFile(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = readFileBytes(path);
  if (!bytes || bytes->find('\0') != std::string::npos) return std::nullopt;
  return IniFile::parse(*bytes);
}

void showUnreadable(Session& session, const std::filesystem::path& path) {
  session.Afficher_Statut("ATTENTION FICHIER ILLISIBLE !!!", 0);
  session.Afficher_Statut(path.string(), 0);
}

}  // namespace

void Charger_Situation(Session& session, const std::filesystem::path& path) {
  if (!FileExists(path)) {
    session.Afficher_Statut("ATTENTION FICHIER INEXISTANT !!!", 0);
    session.Afficher_Statut(path.string(), 0);
    return;
  }
  session.Effacer_Statut();
  if (!Init_Situation(session, path)) return;
  session.ui.repaint();
  session.mesh.scale = 1;
  session.PathPoints.assign(1, PathPoint{});
}

bool Init_Situation(Session& session, const std::filesystem::path& path) {
  std::optional<IniFile> file = readSituationFile(path);
  if (!file) {
    showUnreadable(session, path);
    return false;
  }
  session.currentTool = 0;
  ReadConfiguration(session, *file, path);
  // The grid follows the stock the file describes, before the tree shows its values.
  followSituationStock(session);
  const size_t slots = static_cast<size_t>(session.config.library.Nb_Outil) + 1;
  session.tools.assign(slots, ToolRecord{});
  session.holders.assign(slots, HolderRecord{});
  session.Effacer_Statut();
  Charger_Porte_Outils(*file, session.holders);
  Charger_Liste_Outils(session, *file);
  session.SituationChargee = true;
  return true;
}

}  // namespace tarvelo
