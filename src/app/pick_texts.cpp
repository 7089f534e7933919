/*
 * Builds the texts a pick on the view shows by filling numbered messages of the text table with
 * the element number, its line position or a point's coordinates at three decimals.
 */
#include "app/pick_texts.hpp"

#include <cstdio>

namespace tarvelo {

namespace {

constexpr int32_t kTriangleText = 24500;
constexpr int32_t kPointText = 24501;
constexpr int32_t kElementText = 24502;

// Fixed three decimals, so 1.5 gives "1.500" and -2 gives "-2.000".
std::string millimetres(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

std::string pickTooltip(const TextTable& texts, int32_t element, int32_t linePosition) {
  // Element 0 gives an empty text, and the table is not consulted.
  if (element == 0) return "";
  return texts.Msg(kTriangleText, {std::to_string(element), std::to_string(linePosition)});
}

std::string pickedPointText(const TextTable& texts, const Point3& point) {
  return texts.Msg(kPointText, {millimetres(point.x), millimetres(point.y), millimetres(point.z)});
}

std::string pickedElementText(const TextTable& texts, int32_t element,
                              const std::string& partName) {
  // The table keeps no trailing blank: the one before the part's name is added here.
  std::string text = texts.Msg(kElementText, {std::to_string(element)}) + " ";
  // Only element 100 gets the part's name; any other element ends with the added blank.
  if (element == 100) text += partName;
  return text;
}

}  // namespace tarvelo
