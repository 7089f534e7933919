#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo {

// One point of a holder's half profile: x the radius from the tool axis, y the height above
// the holder base, in millimetres.
struct HolderPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const HolderPoint&, const HolderPoint&) = default;
};

// The holder of one magazine slot (same index as the tool). No points: no holder.
struct HolderRecord {
  std::string Nom;
  std::string Remarque;
  // From the tool's reference height up to the base of the profile.
  double Dec_Z = 0;
  std::vector<HolderPoint> points;

  int16_t NB_Point() const { return static_cast<int16_t>(points.size()); }
};

}  // namespace tarvelo
