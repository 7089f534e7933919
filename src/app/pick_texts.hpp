#pragma once

#include <cstdint>
#include <string>

#include "base/point3.hpp"
#include "base/text_table.hpp"

namespace tarvelo {

// What a pick on the view says, in the chosen language.

// "Selection triangle N°150 Position Ligne N°1234", or "" for element 0.
std::string pickTooltip(const TextTable& texts, int32_t element, int32_t linePosition);
// "Coord Point X 1.000 Y 2.000 Z 3.000" for status panel 2.
std::string pickedPointText(const TextTable& texts, const Point3& point);
// "Element (150) " for status panel 3, with the part's name for element 100.
std::string pickedElementText(const TextTable& texts, int32_t element, const std::string& partName);

}  // namespace tarvelo
