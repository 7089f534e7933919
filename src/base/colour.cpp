#include "base/colour.hpp"

#include "base/text.hpp"

namespace tarvelo {

// Splits a packed colour by floor division, so a negative value still yields a whole blue part.
// For example, 66303 gives blue 1, rest 767, green 2 and red 255, that is (1, 2/255, 1/255).
Rgb Couleur_Vers_RGB(int32_t colour) {
  const int64_t c = colour;
  const int64_t blue = c >= 0 ? c / 65536 : -((-c + 65535) / 65536);
  const int64_t rest = c - 65536 * blue;
  const int64_t green = rest / 256;
  const int64_t red = rest - 256 * green;
  return {red / 255.0, green / 255.0, blue / 255.0};
}

int32_t RGB_Vers_Couleur(double r, double g, double b) {
  // The inverse packing: (1, 0, 0) gives 255.
  return roundToInt32(r * 255 + g * 255 * 256 + b * 255 * 65536);
}

}  // namespace tarvelo
