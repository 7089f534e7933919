#pragma once

#include <vector>

#include "tools/holder_record.hpp"
#include "tools/tool_record.hpp"

namespace tarvelo {

// One piece of a holder for the collision test: shaped like a flat tool (Type 2, a cylinder)
// or a cone tool (Type 4, a cone then a cylinder), standing zOffset above the holder base.
struct HolderSection {
  ToolRecord tool;
  double zOffset = 0;
};

using HolderSections = std::vector<HolderSection>;

// Colour of the sections, and the name they carry followed by their index from 1.
inline constexpr uint32_t kHolderSectionColour = 255;
inline constexpr const char* kHolderSectionName = "APP_TOOL";

// Encloses the holder's half profile in sections: each one reaches from its start up to the
// first point wider than itself, so a narrowing of the profile is covered by the wider section
// above it and a widening starts a new section at that point's height. Fewer than two points:
// no section.
HolderSections Sections_Porte_Outil(const HolderRecord& holder);

}  // namespace tarvelo
