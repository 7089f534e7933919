/*
 * Maps entity kinds to their names and to the matching list of a drawing, and gives drawings and
 * drawing sets their counting, lookup and removal. Each per-kind query goes through one switch
 * that hands the right vector to a generic lambda, so count, attributesOf and remove share one
 * dispatch.
 */
#include "drafting/drawing.hpp"

namespace tarvelo {

namespace {

// Indexed by the EntityKind value, so its order must follow the enum's; kindName and kindFromName
// both rely on that.
constexpr std::array<std::string_view, 9> kKindNames = {
    "Point", "Line", "Arc", "Ellipse", "Spline", "PolyLine", "Text", "Face", "Insert"};

// Calls `use` with the list of that kind.
template <typename DrawingT, typename Use>
decltype(auto) withList(DrawingT& d, EntityKind kind, Use&& use) {
  switch (kind) {
    case EntityKind::Point:
      return use(d.points);
    case EntityKind::Line:
      return use(d.lines);
    case EntityKind::Arc:
      return use(d.arcs);
    case EntityKind::Ellipse:
      return use(d.ellipses);
    case EntityKind::Spline:
      return use(d.splines);
    case EntityKind::PolyLine:
      return use(d.polylines);
    case EntityKind::Text:
      return use(d.texts);
    case EntityKind::Face:
      return use(d.faces);
    case EntityKind::Insert:
      break;
  }
  // Insert, and any value outside the enum, reach the insert list here, which also gives the
  // function a return after the switch.
  return use(d.inserts);
}

}  // namespace

Attributes newEntityAttributes() {
  Attributes a;
  a.layer = "0";
  a.colour = 0xFF0000;
  a.width = 1;
  a.font = "Arial";
  return a;
}

std::string_view kindName(EntityKind kind) {
  return kKindNames[static_cast<size_t>(kind)];
}

std::optional<EntityKind> kindFromName(std::string_view name) {
  for (size_t i = 0; i < kKindNames.size(); ++i)
    if (kKindNames[i] == name) return static_cast<EntityKind>(i);
  return std::nullopt;
}

size_t Drawing::count(EntityKind kind) const {
  return withList(*this, kind, [](const auto& list) { return list.size(); });
}

bool Drawing::empty() const {
  for (EntityKind kind : kAllKinds)
    if (count(kind) != 0) return false;
  return true;
}

const Attributes* Drawing::attributesOf(EntityKind kind, int index) const {
  return withList(*this, kind, [index](const auto& list) -> const Attributes* {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    // The pointer points into the vector, so adding or removing entities of that kind can leave it
    // dangling.
    return &list[static_cast<size_t>(index)].attributes;
  });
}

bool Drawing::remove(EntityKind kind, int index) {
  return withList(*this, kind, [index](auto& list) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return false;
    list.erase(list.begin() + index);
    return true;
  });
}

bool Drawing::remove(std::string_view kind, int index) {
  const auto k = kindFromName(kind);
  return k && remove(*k, index);
}

const Drawing* DrawingSet::block(std::string_view name) const {
  // Starts at 1 so the main drawing is never returned even if a block shares its name; the first
  // block with the name wins.
  for (size_t i = 1; i < drawings.size(); ++i)
    if (drawings[i].name == name) return &drawings[i];
  return nullptr;
}

}  // namespace tarvelo
