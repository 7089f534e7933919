#pragma once

#include <cstdint>
#include <vector>

#include "tools/holder_record.hpp"
#include "tools/holder_sections.hpp"
#include "tools/tool_record.hpp"

namespace tarvelo {

// The tools and holders of the loaded library and what the spindle holds.
struct Magazine {
  // Slots 0..Nb_Outil, slot 0 always empty; the holders share the slots.
  std::vector<ToolRecord> tools{ToolRecord{}};
  std::vector<HolderRecord> holders{HolderRecord{}};
  int16_t currentTool = 0;
  // The colour the mounted tool stamps into what it cuts.
  uint32_t cutColour = kDefaultToolColour;
  // Built at the last tool change of a run from a file with the holder test on.
  HolderSections holderSections;

  bool hasSlot(int32_t n) const { return n >= 0 && static_cast<size_t>(n) < tools.size(); }
  // The tool in the spindle; an empty record when the slot has gone.
  const ToolRecord& mountedTool() const {
    static const ToolRecord kNoTool{};
    return hasSlot(currentTool) ? tools[static_cast<size_t>(currentTool)] : kNoTool;
  }
  // The sections of the mounted tool's holder become the current ones.
  void buildHolderSections() {
    const auto slot = static_cast<size_t>(currentTool);
    holderSections = currentTool >= 0 && slot < holders.size() ? Sections_Porte_Outil(holders[slot])
                                                               : HolderSections{};
  }
  // Dec_Z of the mounted tool's holder, 0 without one.
  double holderLift() const {
    const auto slot = static_cast<size_t>(currentTool);
    return currentTool >= 0 && slot < holders.size() ? holders[slot].Dec_Z : 0;
  }
};

}  // namespace tarvelo
