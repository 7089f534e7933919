#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tarvelo {

// How a toolbar position behaves when pressed.
enum class ButtonKind {
  Separator,
  Push,          // runs its command
  Toggle,        // flips a display toggle; shown pressed while on
  StaysPressed,  // pressed until the command it arms is finished (the zoom window)
};

// The texts of the table are numbers of the text table (base/text_table.hpp).
struct ToolbarEntry {
  std::string_view key;  // the command the button runs
  int32_t tooltip;
  ButtonKind kind;
};

// The main toolbar, position by position, separators included.
std::span<const ToolbarEntry> toolbarEntries();

// The menu bar entries the window looks for.
inline constexpr int32_t kFileMenu = 23000;
inline constexpr int32_t kToolsMenu = 23002;

struct MenuEntry {
  int32_t menu;              // caption of the menu bar entry, which also tells the menus apart
  int32_t submenu;           // 0 when the item sits in the menu itself
  int32_t caption;           // 0 for a separator
  std::string_view command;  // the command the item runs: a toolbar key where they share one
  bool checkable = false;
};

// Every menu item, in menu order.
std::span<const MenuEntry> menuEntries();

// Commands with no toolbar button or menu item of their own, reached by keyboard shortcuts.
struct KeyEntry {
  std::string_view command;
  std::string_view shortcut;  // QKeySequence text
  int32_t description;
};
std::span<const KeyEntry> keyEntries();

// Commands that would change the program, the stock, the tools or the situation: refused
// while a run is in progress, since the run still works on them.
bool changesWhatARunUses(std::string_view command);

}  // namespace tarvelo
