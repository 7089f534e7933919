#pragma once

#include <optional>
#include <span>
#include <vector>

#include "drafting/drafting.hpp"
#include "tools/holder_record.hpp"

namespace tarvelo {

// Opening the tool window: the drawing becomes the holder alone, on the single holder layer:
// two polyline slots, polyline 0 holding the holder's points (x the radius, y the height) in
// green, width 3. False when the holder has no point (both slots stay empty): the caller then
// neither shows Dec_Z nor centres the view.
bool loadHolderIntoDrawing(const HolderRecord& holder, Drafting& drafting);

// The holder's points from a drawn profile (x the radius, y the height along the axis):
// heights measured from the first vertex, both rounded to one decimal. Nothing for fewer than
// three vertices: such a profile leaves the holder as it is.
std::optional<std::vector<HolderPoint>> holderPointsFromProfile(
    std::span<const HolderPoint> vertices);

// OK: polyline 0 becomes the holder's points, x rounded to one decimal and y measured from
// vertex 0 and rounded to one decimal; Dec_Z is kept. Nothing is stored (false) when polyline
// 0 has fewer than three vertices. Either way polyline 0, when there is one, is drawn green
// with width 3 from then on.
bool storeHolderFromDrawing(Drafting& drafting, HolderRecord& holder);

// "Créer Polyligne pour définir Porte-outil": the selected lines, removed from the drawing,
// chained end to end (ends within 0.1) into one red polyline that starts at their lowest
// point; lines that never join the chain are lost with the others. The polyline replaces the
// only polyline of the drawing, or is added (polyline 0 of a drawing without any). The
// selection is emptied. False, and nothing changed, when no line is selected.
bool chainSelectedLines(Drafting& drafting);

// How near two line ends must be to be joined.
inline constexpr double kChainTolerance = 0.1;

}  // namespace tarvelo
