#pragma once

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

struct ToolbarEntry {
  std::string_view key;  // the command the button runs
  std::string_view tooltip;
  ButtonKind kind;
};

// The main toolbar, position by position, separators included.
std::span<const ToolbarEntry> toolbarEntries();

struct MenuEntry {
  std::string_view menu;     // caption of the menu bar entry
  std::string_view submenu;  // "" when the item sits in the menu itself
  std::string_view caption;  // "-" for a separator
  std::string_view command;  // the command the item runs: a toolbar key where they share one
  bool checkable = false;
};

// Every menu item, in menu order.
std::span<const MenuEntry> menuEntries();

// Commands with no toolbar button or menu item of their own, reached by keyboard shortcuts.
struct KeyEntry {
  std::string_view command;
  std::string_view shortcut;  // QKeySequence text
  std::string_view description;
};
std::span<const KeyEntry> keyEntries();

// Commands that would change the program, the stock, the tools or the situation: refused
// while a run is in progress, since the run still works on them.
bool changesWhatARunUses(std::string_view command);

}  // namespace tarvelo
