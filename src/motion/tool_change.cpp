#include "motion/tool_change.hpp"

#include <string>

namespace tarvelo {

namespace {

void replaceStatus(UiPort& ui, const std::string& text) {
  ui.showStatus("", 0);
  ui.showStatus(text, 2);
}

}  // namespace

bool Changer_Outil(Magazine& magazine, UiPort& ui, const TextTable& texts, int32_t T) {
  const int32_t highestSlot = static_cast<int32_t>(magazine.tools.size()) - 1;
  if (T == magazine.currentTool) {
    replaceStatus(ui, texts.Msg(20200, {std::to_string(T)}));
  } else if (T > highestSlot) {
    replaceStatus(ui, texts.Msg(20201));
    return false;
  } else if (T < 0 || (T != 0 && magazine.tools[T].Type == kToolEmpty)) {
    // A negative number names no slot: refused like an empty one.
    replaceStatus(ui, texts.Msg(20202));
    return false;
  } else {
    // The view shows the spindle empty, then with the new tool.
    if (magazine.currentTool > 0) magazine.currentTool = 0;
    if (T > 0) {
      ui.repaint();
      magazine.currentTool = static_cast<int16_t>(T);
    }
    ui.repaint();
  }
  const uint32_t colour = magazine.tools[magazine.currentTool].Couleur;
  magazine.cutColour = colour == 0 ? kDefaultToolColour : colour;
  return true;
}

}  // namespace tarvelo
