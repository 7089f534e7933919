#pragma once

#include <cstdint>
#include <string>

#include "tools/tool_profile.hpp"

namespace tarvelo {

// One slot of the magazine. Field names are the keys of the tool library file.
struct ToolRecord {
  int16_t Type = kToolEmpty;  // kToolEmpty ... kToolDrill, stored as its number
  std::string Nom;
  std::string Remarque;
  double Diametre = 0;
  double DiametreBou = 0;
  double AngleCone = 0;
  double RayonCoin = 0;
  double LgCone = 0;
  double DiametreCorp = 0;
  double LG_Coupe = 0;
  double LG = 0;
  double LG_Prog = 0;
  uint32_t Couleur = 0;  // 0: the default tool colour
};

// Colour stamped by a tool whose Couleur is 0.
inline constexpr uint32_t kDefaultToolColour = 16711480;

}  // namespace tarvelo
