#include "app/situation.hpp"

#include <optional>
#include <string>

#include "app/configuration_file.hpp"
#include "app/session.hpp"
#include "app/stock_commands.hpp"
#include "app/tool_library.hpp"
#include "base/atomic_file.hpp"
#include "config/configuration.hpp"
#include "config/ini_file.hpp"

namespace tarvelo {

namespace {

// A situation file is text: bytes of value 0 mean it is something else, and nothing must be
// read from it or written into it.
std::optional<IniFile> readSituationFile(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = readFileBytes(path);
  if (!bytes || bytes->find('\0') != std::string::npos) return std::nullopt;
  return IniFile::parse(*bytes);
}

void showUnreadable(UserChannel channel, const std::filesystem::path& path) {
  channel.Afficher_Statut(channel.Msg(20640), 0);
  channel.Afficher_Statut(path.string(), 0);
}

}  // namespace

namespace {

void loadSituation(Session& session, const std::filesystem::path& path, bool keepStock) {
  if (!FileExists(path)) {
    session.Afficher_Statut(session.Msg(20641), 0);
    session.Afficher_Statut(path.string(), 0);
    return;
  }
  session.Effacer_Statut();
  if (!Init_Situation(session, path, keepStock)) return;
  session.ui.repaint();
  session.part.mesh.scale = 1;
  session.display.PathPoints.assign(1, PathPoint{});
}

}  // namespace

void Charger_Situation(Session& session, const std::filesystem::path& path) {
  loadSituation(session, path, false);
}

void loadToolLibrary(Session& session, const std::filesystem::path& path) {
  loadSituation(session, path, true);
}

bool Init_Situation(Session& session, const std::filesystem::path& path, bool keepStock) {
  std::optional<IniFile> file = readSituationFile(path);
  if (!file) {
    showUnreadable(session.channel(), path);
    return false;
  }
  session.magazine.currentTool = 0;
  const StockSetup stock = session.stock.setup;
  ReadConfiguration(session, *file, path);
  if (keepStock) {
    // The machined stock and the set-up it was cut from stay as they are.
    session.stock.setup = stock;
  } else {
    // The grid follows the stock the file describes, before the tree shows its values.
    followSituationStock(session.stock, session.setup.user, session.channel());
  }
  const size_t slots = static_cast<size_t>(session.setup.config.library.Nb_Outil) + 1;
  session.magazine.tools.assign(slots, ToolRecord{});
  session.magazine.holders.assign(slots, HolderRecord{});
  session.Effacer_Statut();
  Charger_Porte_Outils(*file, session.magazine.holders);
  Charger_Liste_Outils(session.magazine, session.setup.config.library, session.stock.setup,
                       session.tree, session.channel(), *file);
  session.run.SituationChargee = true;
  return true;
}

void loadSituationAtStartUp(Session& session, const std::filesystem::path& path) {
  session.setup.CheminSituation = path;
  Charger_Situation(session, path);
  // The first drawing of the view builds the default stock when no situation gave one.
  if (session.stock.grid.countX() == 0)
    ReinitStock(session.stock, session.setup.user, session.channel());
  session.stock.IncrementCourant = session.stock.setup.increment;
}

}  // namespace tarvelo
