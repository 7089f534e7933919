#pragma once

#include <cstdint>

namespace tarvelo {

// A display colour, each component 0..1.
struct Rgb {
  double r = 0;
  double g = 0;
  double b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

Rgb Couleur_Vers_RGB(int32_t colour);
// Halves to even, like every rounding to an integer of the program.
int32_t RGB_Vers_Couleur(double r, double g, double b);

}  // namespace tarvelo
