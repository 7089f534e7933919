/*
 * Turns menu and window commands into changes of the session's display, run and setup state: path
 * recording, part visibility, colours, the programs' dialect, dog-leg rapids, tool colours and
 * situation loading. Each colour command converts the colour number to RGB. The part's and the
 * background's colour numbers are also kept in the user settings. The dialect is held in the
 * configuration and also written to the situation file.
 */
#include "app/display_commands.hpp"

#include <string>

#include "app/session.hpp"
#include "app/situation.hpp"
#include "base/colour.hpp"
#include "config/ini_file.hpp"
#include "config/user_settings.hpp"

namespace tarvelo {

void togglePathRecording(RunOptions& options, DisplayState& display) {
  clearRecordedPath(display);
  options.VoirParcours = !options.VoirParcours;
}

void clearRecordedPath(DisplayState& display) {
  // One default PathPoint is kept rather than an empty path, so a colour set by choosePathColour
  // on the first point is not kept across a clear.
  display.PathPoints.assign(1, PathPoint{});
}

bool togglePartVisible(PartModel& part) {
  part.mesh.visible = !part.mesh.visible;
  return part.mesh.visible;
}

void choosePartColour(PartModel& part, SetupState& setup, int32_t colour) {
  const Rgb rgb = Couleur_Vers_RGB(colour);
  part.setColour(rgb.r, rgb.g, rgb.b);
  setup.user.Couleur_Piece = colour;
}

void choosePathColour(DisplayState& display, int32_t colour) {
  const Rgb rgb = Couleur_Vers_RGB(colour);
  auto& path = display.PathPoints;
  // An empty path gets a first point so that the chosen colour has a point to hold it.
  if (path.empty()) path.emplace_back();
  path[0].r = rgb.r;
  path[0].g = rgb.g;
  path[0].b = rgb.b;
}

void chooseBackgroundColour(SetupState& setup, int32_t colour) {
  setup.config.background = Couleur_Vers_RGB(colour);
  setup.user.Couleur_Ecran = colour;
}

void chooseDialect(SetupState& setup, UiPort& ui, std::string_view key) {
  // The "auto" key is held as an empty string, which dialectChosen reads back as "auto". The ini
  // file still receives the key itself, "auto" included.
  setup.config.programs.dialect = key == "auto" ? std::string() : std::string(key);
  if (!WriteIniString("MACHINE", "Dialecte", key, setup.CheminSituation))
    ui.showStatus(setup.texts.Msg(20667, {"MACHINE", setup.CheminSituation.string()}), 0);
}

bool dialectChosen(const SetupState& setup, std::string_view key) {
  const std::string& dialect = setup.config.programs.dialect;
  return dialect.empty() ? key == "auto" : dialect == key;
}

void toggleDogLegRapids(SetupState& setup, UiPort& ui) {
  setup.user.dogLegRapids = !setup.user.dogLegRapids;
  SaveUserSettings(setup, ui);
}

std::optional<uint32_t> toolColour(const Magazine& magazine, int n) {
  // Index 0 is refused along with indices past the end, so tool numbers index the tools vector
  // directly from 1.
  if (n < 1 || static_cast<size_t>(n) >= magazine.tools.size()) return std::nullopt;
  return static_cast<uint32_t>(magazine.tools[static_cast<size_t>(n)].Couleur);
}

void loadSituationCommand(Session& session, const std::filesystem::path& path, bool fromToolMenu) {
  session.setup.CheminSituation = path;
  Charger_Situation(session, path);
  // Only an increment of exactly 0 is replaced; any other value stays as loaded.
  if (fromToolMenu && session.stock.IncrementCourant == 0) session.stock.IncrementCourant = 1;
}

}  // namespace tarvelo
