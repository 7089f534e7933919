/*
 * Reads and writes the per-user preferences in the "Halvicor" section of an INI file. At start-up,
 * CheckLocaleAndLoadSettings reads the four integer keys through the index-paired kNames and
 * fields arrays, loads the language texts, replaces zeros with defaults and validates the
 * tolerance and node limit. Every write goes through openForWrite, which creates the folder and
 * loads the existing file so other keys survive, followed by a single save. SaveUserSettings
 * reports failure in an error box built by showWriteError, while SaveUserSetting and
 * SaveUserSettingTexts return the reason to the caller.
 */
#include "config/user_settings.hpp"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "base/text.hpp"
#include "base/text_table.hpp"
#include "config/ini_file.hpp"
#include "config/setup_state.hpp"
#include "ports/ui_port.hpp"

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "Halvicor";
// The order must match fields(): entry i of each array names and holds the same preference.
constexpr const char* kNames[] = {"Couleur_Piece", "Couleur_Digit", "Couleur_Ecran", "MYLangId"};

constexpr const char* kToleranceName = "CompareTolerance";
constexpr const char* kDogLegName = "DogLegRapids";
constexpr const char* kMaxNodesName = "MaxNodes";

// The pointers point into s and are valid only while s lives.
std::array<int32_t*, 4> fields(UserSettings& s) {
  return {&s.Couleur_Piece, &s.Couleur_Digit, &s.Couleur_Ecran, &s.MYLangId};
}

// Loads the settings file for a change, creating its folder first. nullopt, with the reason,
// when the folder cannot be made or the file is there but unreadable.
std::optional<IniFile> openForWrite(const fs::path& file, const TextTable& texts,
                                    std::string& error, bool& folderFailed) {
  folderFailed = false;
  // An empty path, for example when defaultSettingsPath found no folder, is reported as a folder
  // failure with message 20500.
  if (file.empty()) {
    error = texts.Msg(20500);
    folderFailed = true;
    return std::nullopt;
  }
  std::error_code ec;
  // A bare file name has no parent path, so no folder is created and ec stays clear.
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) {
    error = ec.message();
    folderFailed = true;
    return std::nullopt;
  }
  std::optional<IniFile> ini = IniFile::loadForUpdate(file);
  // Any failure reaching this point is a file failure, so folderFailed stays false.
  if (!ini) error = texts.Msg(20501);
  return ini;
}

void showWriteError(UiPort& ui, const TextTable& texts, const fs::path& file, bool folderFailed,
                    const std::string& error) {
  // Message 20504 takes three arguments: the part that failed (20502 for the folder, 20503 for the
  // file), the path and the reason. Message 20505 is the box title.
  const std::string text =
      texts.Msg(20504, {texts.Msg(folderFailed ? 20502 : 20503), file.string(), error});
  ui.messageBox(text, texts.Msg(20505), MessageButtons::Ok, MessageIcon::Critical);
}

void showRestartMessage(const SetupState& setup, UiPort& ui) {
  // The box uses the current texts, so after SelectLanguage has replaced them it appears in the
  // newly chosen language.
  ui.messageBox(setup.texts.Msg(100), setup.texts.Msg(20000), MessageButtons::Ok,
                MessageIcon::Information);
}

}  // namespace

fs::path defaultSettingsPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is invalid and must be ignored.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "tarvelo" / "settings.ini";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".config" / "tarvelo" / "settings.ini";
  return {};
}

std::string GetUserSetting(const fs::path& file, std::string_view name) {
  // An empty path gives "" without touching any file.
  if (file.empty()) return {};
  return ReadIniString(kSection, name, file);
}

bool SaveUserSetting(const fs::path& file, std::string_view name, std::string_view text,
                     std::string* error, const TextTable& texts) {
  const std::pair<std::string, std::string> one{std::string(name), std::string(text)};
  // A single pair is passed as a span of one element.
  return SaveUserSettingTexts(file, {&one, 1}, error, texts);
}

bool SaveUserSettingTexts(const fs::path& file,
                          std::span<const std::pair<std::string, std::string>> values,
                          std::string* error, const TextTable& texts) {
  std::string reason;
  bool folderFailed = false;
  std::optional<IniFile> ini = openForWrite(file, texts, reason, folderFailed);
  bool ok = ini.has_value();
  // Each set runs only while every earlier one has succeeded, because the "ok &&" comes first, and
  // the file is saved only when all succeeded.
  for (const auto& [name, text] : values)
    ok = ok && ini->set(kSection, name, text);
  ok = ok && ini->save(file, &reason);
  // error is written only on failure and only when the caller gave a pointer.
  if (!ok && error) *error = reason;
  return ok;
}

bool useDotDecimalSeparator() {
  const std::lconv* lc = std::localeconv();
  // Nothing changes when the decimal point is already "."; otherwise LC_NUMERIC is switched to "C"
  // for the whole process.
  if (lc && lc->decimal_point && std::string_view(lc->decimal_point) == ".") return false;
  std::setlocale(LC_NUMERIC, "C");
  return true;
}

void CheckLocaleAndLoadSettings(SetupState& setup) {
  // The return value is not needed at start-up.
  useDotDecimalSeparator();
  // Starts at zeros, so without a file every value falls to its default below.
  UserSettings read{0, 0, 0, 0};
  std::optional<IniFile> ini;
  if (!setup.settingsFile.empty()) ini = IniFile::load(setup.settingsFile);
  const auto values = fields(read);
  for (size_t i = 0; i < values.size(); ++i) {
    // Each key is read as a number and rounded to int32.
    if (ini) *values[i] = roundToInt32(readNumber(ini->get(kSection, kNames[i])));
  }
  // The text table gets the language exactly as read, 0 when it is missing, not the defaulted
  // value set below.
  setup.texts = LoadTextTable(read.MYLangId);
  const UserSettings defaults;
  UserSettings& s = setup.user;
  // Zero counts as unset. A stored Couleur_Piece of 0 therefore becomes 33023, while
  // Couleur_Ecran, whose default is 0, stays 0 either way.
  s.Couleur_Piece = read.Couleur_Piece ? read.Couleur_Piece : defaults.Couleur_Piece;
  s.Couleur_Digit = read.Couleur_Digit ? read.Couleur_Digit : defaults.Couleur_Digit;
  s.Couleur_Ecran = read.Couleur_Ecran ? read.Couleur_Ecran : defaults.Couleur_Ecran;
  s.MYLangId = read.MYLangId ? read.MYLangId : defaults.MYLangId;
  // A tolerance that is not a number of millimetres >= 0 keeps the default.
  const auto tolerance = ini ? readWholeNumber(ini->get(kSection, kToleranceName)) : std::nullopt;
  s.compareTolerance = validCompareTolerance(tolerance) ? *tolerance : defaults.compareTolerance;
  // Any non-zero number turns on dog-leg rapids; with no file they are off.
  s.dogLegRapids = ini && readNumber(ini->get(kSection, kDogLegName)) != 0;
  // A limit that is not a whole number of nodes within bounds keeps the default.
  const auto maxNodes = ini ? readWholeNumber(ini->get(kSection, kMaxNodesName)) : std::nullopt;
  s.maxNodes = validMaxNodes(maxNodes) ? *maxNodes : defaults.maxNodes;
}

bool validMaxNodes(std::optional<double> nodes) {
  // For example, 2.5 and 0 are rejected, while 1 and kMaxResolutionLimit are accepted.
  return nodes && *nodes >= 1 && *nodes <= kMaxResolutionLimit && *nodes == std::floor(*nodes);
}

bool validCompareTolerance(std::optional<double> tolerance) {
  // NaN and infinities fail isfinite; -0.01 fails the sign test; 0 passes.
  return tolerance && std::isfinite(*tolerance) && *tolerance >= 0;
}

bool SaveUserSettings(const SetupState& setup, UiPort& ui) {
  const fs::path& file = setup.settingsFile;
  std::string error;
  bool folderFailed = false;
  std::optional<IniFile> ini = openForWrite(file, setup.texts, error, folderFailed);
  bool ok = ini.has_value();
  if (ok) {
    // A copy, because fields() needs a non-const UserSettings.
    UserSettings current = setup.user;
    const auto values = fields(current);
    for (size_t i = 0; i < values.size(); ++i)
      ok = ini->set(kSection, kNames[i], std::to_string(*values[i])) && ok;
    // The later preferences are written once they leave their defaults, so that the file of
    // a user who never set them keeps its four keys.
    const UserSettings defaults;
    const std::array<std::array<std::string, 3>, 3> later{{
        {kToleranceName, numberText(current.compareTolerance),
         numberText(defaults.compareTolerance)},
        {kDogLegName, current.dogLegRapids ? "1" : "0", "0"},
        {kMaxNodesName, numberText(current.maxNodes), numberText(defaults.maxNodes)},
    }};
    for (const auto& [name, text, defaultText] : later) {
      // A key already in the file is always rewritten, even when its value is back at the default.
      // For example, with the tolerance at 0.05 and no CompareTolerance key present, nothing is
      // added.
      if (text != defaultText || !ini->get(kSection, name).empty())
        ok = ini->set(kSection, name, text) && ok;
    }
    // The file is saved only when every set succeeded.
    ok = ok && ini->save(file, &error);
  }
  if (!ok) showWriteError(ui, setup.texts, file, folderFailed, error);
  return ok;
}

bool SelectLanguage(SetupState& setup, UiPort& ui, std::string_view name) {
  const std::pair<std::string_view, int32_t> languages[] = {
      {"Français", kLanguageFrench},
      {"English US", kLanguageEnglish},
      {"German", kLanguageGerman},
      {"Debug Menu", kLanguageDebug},
  };
  for (const auto& [label, id] : languages) {
    if (name != label) continue;
    setup.texts = LoadTextTable(id);
    // Only the in-memory setting changes here; it reaches the file only through SaveUserSettings.
    setup.user.MYLangId = id;
    showRestartMessage(setup, ui);
    return true;
  }
  // With no matching name, the texts and MYLangId are left unchanged.
  showRestartMessage(setup, ui);
  return false;
}

}  // namespace tarvelo
