#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/text_table.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo {

struct SetupState;
class UiPort;

// The per-user preferences. The colours are only read and written back.
struct UserSettings {
  int32_t Couleur_Piece = 33023;
  int32_t Couleur_Digit = 255;
  int32_t Couleur_Ecran = 0;
  int32_t MYLangId = 1036;
  // The tolerance of the comparison with the design part, mm.
  double compareTolerance = 0.05;
  // Rapids tested as the axes move them, each at its own full speed (a dog-leg), rather than
  // along the straight line.
  bool dogLegRapids = false;
  // The resolution limit: a grid of more nodes is coarsened by ten until it fits
  // (1..kMaxResolutionLimit).
  double maxNodes = kResolutionLimit;
};

// A resolution limit a user may set: a whole number of nodes from 1 to kMaxResolutionLimit.
bool validMaxNodes(std::optional<double> nodes);
// A comparison tolerance a user may set: a number of millimetres, 0 or more.
bool validCompareTolerance(std::optional<double> tolerance);

// Where the preferences of the user live: $XDG_CONFIG_HOME/tarvelo/settings.ini, or
// ~/.config/tarvelo/settings.ini; empty when neither folder can be named.
std::filesystem::path defaultSettingsPath();

// One preference as text; "" when it or the file is missing.
std::string GetUserSetting(const std::filesystem::path& file, std::string_view name);
// Creates the folder and the file as needed; the rest of the file is kept. False, with the
// reason in `error` when given (in the language of `texts`), when nothing could be written.
bool SaveUserSetting(const std::filesystem::path& file, std::string_view name,
                     std::string_view text, std::string* error = nullptr,
                     const TextTable& texts = defaultTexts());
// Several preferences in one write of the file.
bool SaveUserSettingTexts(const std::filesystem::path& file,
                          std::span<const std::pair<std::string, std::string>> values,
                          std::string* error = nullptr, const TextTable& texts = defaultTexts());

// Numbers are read and written with "." whatever the locale; this only makes sure that the
// C library, which some libraries format numbers with, uses "." too. True when it had to
// change the numeric locale of the process.
bool useDotDecimalSeparator();

// Start-up: the decimal separator, the preferences from SetupState::settingsFile (missing
// ones take their defaults), and the texts of the chosen language.
void CheckLocaleAndLoadSettings(SetupState& setup);

// Writes the preferences to SetupState::settingsFile in one go; a failure shows an error
// box and gives false.
bool SaveUserSettings(const SetupState& setup, UiPort& ui);

// "Français", "English US", "German" or "Debug Menu" from the configuration window: the
// texts of that language replace the current ones and the restart message is shown. Any
// other name only shows the restart message and gives false.
bool SelectLanguage(SetupState& setup, UiPort& ui, std::string_view name);

}  // namespace tarvelo
