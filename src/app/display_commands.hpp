#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tarvelo {

struct DisplayState;
struct RunOptions;
struct Magazine;
struct PartModel;
struct Session;
struct SetupState;
class UiPort;

// "Voir le parcours" on or off: the recorded path starts again either way, so that a path
// shown never joins moves of before and after the switch.
void togglePathRecording(RunOptions& options, DisplayState& display);
// "Raz Affichage parcours outil": the recorded path back to its one starting point.
void clearRecordedPath(DisplayState& display);

// "Pièce Visible": the part mesh shown or hidden; the new state.
bool togglePartVisible(PartModel& part);

// The colours of the configuration window, as colour numbers (red + 256 green + 65536 blue).
// The part's and the background's are also the user's preferences, kept for the next start;
// the path's is that of the path's first point, which the path's later points take.
void choosePartColour(PartModel& part, SetupState& setup, int32_t colour);
void choosePathColour(DisplayState& display, int32_t colour);
void chooseBackgroundColour(SetupState& setup, int32_t colour);

// The dialects of the menu "Dialecte des programmes", by the key their command ends with;
// "auto" lets each program show its own.
inline constexpr std::array<std::string_view, 5> kDialectKeys{"auto", "num", "iso", "rs274",
                                                              "siemens"};
// The dialect is the machine's: it goes into the situation file with the machine's rates. A
// file that cannot be written is said on the status panel; the choice holds for the session.
void chooseDialect(SetupState& setup, UiPort& ui, std::string_view key);
// Whether the menu item of `key` is the one checked.
bool dialectChosen(const SetupState& setup, std::string_view key);

// "Rapides axe par axe" on or off, kept in the user's settings.
void toggleDogLegRapids(SetupState& setup, UiPort& ui);

// The colour of tool n, for the colour dialog; none for a slot the magazine does not have.
std::optional<uint32_t> toolColour(const Magazine& magazine, int n);

// A situation file opened from the menus or dropped on the window. Loaded from the tool menu
// (or dropped), a situation with no working increment takes 1, so that the stock can be built.
void loadSituationCommand(Session& session, const std::filesystem::path& path, bool fromToolMenu);

}  // namespace tarvelo
