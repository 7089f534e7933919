/*
 * Turns a holder's half profile into a stack of flat and cone tool records for the collision test.
 * Sections_Porte_Outil walks the points from the bottom, makeSection fills the fields every
 * section shares, and single rounds each section's start height and radius to single precision.
 */
#include "tools/holder_sections.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "tools/tool_profile.hpp"

namespace tarvelo {

namespace {

// The value rounded to single precision; beyond its range an infinity, where the plain
// conversion would be undefined.
double single(double v) {
  if (std::fabs(v) <= std::numeric_limits<float>::max()) return static_cast<float>(v);
  return std::isnan(v) ? v : std::copysign(std::numeric_limits<double>::infinity(), v);
}

HolderSection makeSection(int16_t type, size_t index, double startHeight) {
  HolderSection s;
  s.tool.Type = type;
  s.tool.Couleur = kHolderSectionColour;
  s.tool.Nom = kHolderSectionName + std::to_string(index);
  s.zOffset = startHeight;
  return s;
}

}  // namespace

HolderSections Sections_Porte_Outil(const HolderRecord& holder) {
  HolderSections sections;
  const std::vector<HolderPoint>& p = holder.points;
  const size_t n = p.size();
  if (n < 2) return sections;

  // The running radius and start height are deliberately single precision.
  size_t current = 0;
  for (size_t i = 1; i < n; ++i) {
    const double start = single(p[current].y);
    const double radius = single(p[current].x);
    double limit = 0;
    // A next point at or inside the current radius gives a cylinder of that radius; a wider one
    // gives a cone from the current radius out to that point. Example: from (5, 0) to (8, 10), a
    // cone with Diametre 16, DiametreBou 10 and LgCone 10.
    if (radius >= p[i].x) {
      HolderSection s = makeSection(kToolFlat, sections.size() + 1, start);
      s.tool.Diametre = s.tool.DiametreBou = 2 * radius;
      sections.push_back(s);
      limit = radius;
    } else {
      HolderSection s = makeSection(kToolCone, sections.size() + 1, start);
      s.tool.Diametre = 2 * p[i].x;
      s.tool.DiametreBou = 2 * radius;
      s.tool.LgCone = p[i].y - start;
      sections.push_back(s);
      limit = p[i].x;
    }
    // Points no wider than the section are skipped; the first wider one ends it and becomes the
    // start of the next, the loop resuming just after it.
    size_t wider = i;
    while (wider < n && !(p[wider].x > limit))
      ++wider;
    if (wider == n) break;
    HolderSection& last = sections.back();
    last.tool.LG = p[wider].y - last.zOffset;
    current = wider;
    i = wider;
  }
  // The last section reaches the profile's top point; there is always one here, since the first
  // pass pushes a section.
  HolderSection& last = sections.back();
  last.tool.LG = p[n - 1].y - last.zOffset;
  return sections;
}

}  // namespace tarvelo
