/*
 * Keeps the layer table, the selection list and the selection commands of the tool-window drawing.
 * A selection entry names an entity of drawing 0 by kind name and index. Duplicates are voided
 * with "BLANK" and removed entities are marked with index -1, and count() counts each distinct
 * live entry once. Every selection command goes through selectWhere, which walks the entities and
 * appends each accepted top-level entity once per call. eraseSelection removes the entities and
 * shifts the later indices to match.
 */
#include "drafting/drafting.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace tarvelo {

namespace {

constexpr int32_t kLayerTreeRootText = 21000;
constexpr int32_t kSelectionCaption = 21001;

DrawingWindow normalised(DrawingWindow box) {
  // Afterwards x1 <= x2 and y1 <= y2, whatever corner order the caller used.
  if (box.x1 > box.x2) std::swap(box.x1, box.x2);
  if (box.y1 > box.y2) std::swap(box.y1, box.y2);
  return box;
}

// Appends every entity of drawing 0 that `wanted` accepts, once each, in display order.
template <typename Wanted>
void selectWhere(Drafting& d, Wanted&& wanted) {
  // walkEntities can report the same top entity several times. The set removes repeats within one
  // call only, so entries already in the list from earlier commands can be appended again; count()
  // and mergeSelection allow for this.
  std::set<std::pair<EntityKind, int>> taken;
  walkEntities(d.drawings, d.main(), [&](const PlacedEntity& e) {
    if (!wanted(e) || !taken.insert({e.topKind, e.index}).second) return;
    d.selection.add({std::string(kindName(e.topKind)), static_cast<int16_t>(e.index)});
  });
}

}  // namespace

Attributes holderLayerAttributes() {
  Attributes a;
  a.tag = kTagHolder;
  a.layer = std::string(kHolderLayerName);
  a.colour = kHolderColour;
  a.width = kHolderWidth;
  a.font = "Arial";
  return a;
}

void LayerTable::resetToHolderLayer() {
  // Replaces every layer with the single holder layer.
  layers.assign(1, holderLayerAttributes());
}

const Attributes* LayerTable::find(std::string_view name) const {
  for (const Attributes& layer : layers)
    if (layer.layer == name) return &layer;
  return nullptr;
}

bool LayerTable::add(const Attributes& layer) {
  // Names are compared exactly, so "A" and "a" are different layers.
  if (find(layer.layer) != nullptr) return false;
  layers.push_back(layer);
  return true;
}

std::vector<LayerTreeNode> layerTree(const LayerTable& table, const TextTable& texts) {
  // The root comes first. Layers with no name get no node, but the keys keep table indices, so
  // layers "A", "", "B" give Layer0 and Layer2.
  std::vector<LayerTreeNode> nodes{{"LAYER", texts.Msg(kLayerTreeRootText)}};
  for (size_t i = 0; i < table.layers.size(); ++i)
    if (!table.layers[i].layer.empty())
      nodes.push_back({"Layer" + std::to_string(i), table.layers[i].layer});
  return nodes;
}

std::string layerFilterOf(const LayerTreeNode& node) {
  // The root gives an empty filter, which shows every layer.
  return node.isRoot() ? std::string() : node.text;
}

void SelectionList::add(SelectionEntry entry) {
  if (!entry.kind.empty()) entries.push_back(std::move(entry));
}

int SelectionList::count() const {
  // Void and removed entries name no entity: they are not counted.
  int n = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].live()) continue;
    ++n;
    for (size_t j = i + 1; j < entries.size(); ++j)
      if (entries[i] == entries[j]) {
        --n;
        break;
      }
  }
  return n;
}

bool SelectionList::contains(EntityKind kind, int index) const {
  // Void and removed entries never match.
  return std::any_of(entries.begin(), entries.end(), [&](const SelectionEntry& e) {
    return e.live() && e.index == index && e.kind == kindName(kind);
  });
}

void mergeSelection(const SelectionList& a, SelectionList& b) {
  b.entries.insert(b.entries.end(), a.entries.begin(), a.entries.end());
  for (size_t j = 1; j < b.entries.size(); ++j)
    for (size_t i = 0; i < j; ++i)
      if (b.entries[i] == b.entries[j] && b.entries[j].kind != kBlankEntry) {
        b.entries[j].kind = std::string(kBlankEntry);
        break;
      }
}

void Drafting::clear() {
  // The layer table and the centre point are kept.
  drawings.clear();
  selection.clear();
  layerFilter.clear();
}

void Drafting::eraseSelection() {
  auto& entries = selection.entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    const SelectionEntry removed = entries[i];
    // Entries that are not live, or whose entity could not be removed, are skipped and adjust
    // nothing.
    if (!removed.live() || !main().remove(removed.kind, removed.index)) continue;
    for (size_t j = i + 1; j < entries.size(); ++j) {
      SelectionEntry& later = entries[j];
      if (later.kind != removed.kind || later.index < 0) continue;
      if (later.index == removed.index) {
        later.index = -1;
      } else if (later.index > removed.index) {
        --later.index;
      }
    }
  }
  selection.clear();
}

void Drafting::selectLeftOfAxis(const DrawingWindow& view) {
  // The corners are normalised in selectInBox, so the box still works when view.x1 - 100 lies
  // right of 0.1.
  selectInBox({view.x1 - 100, view.y1 - 100, 0.1, view.y2 + 100});
  layerFilter.clear();
}

void Drafting::selectFilteredLayer() {
  // Copied because the lambda reads it during the walk and the filter is cleared afterwards.
  const std::string filter = layerFilter;
  selectWhere(*this,
              [&](const PlacedEntity& e) { return e.depth == 0 && e.attributes->layer == filter; });
  layerFilter.clear();
}

void Drafting::selectOtherLayers(std::string_view layer1, std::string_view layer2) {
  selectWhere(*this, [&](const PlacedEntity& e) {
    return e.depth == 0 && e.attributes->layer != layer1 && e.attributes->layer != layer2;
  });
}

void Drafting::selectDxfOnlyKinds() {
  selectWhere(*this, [](const PlacedEntity& e) {
    return e.depth == 0 && e.kind != EntityKind::Line && e.kind != EntityKind::PolyLine;
  });
}

void Drafting::selectInBox(DrawingWindow box) {
  box = normalised(box);
  // No depth test here: any entity touching the box, nested or not, selects its top entity.
  selectWhere(*this, [&](const PlacedEntity& e) { return chainsTouchBox(e.chains, box); });
}

std::string selectionCaption(const SelectionList& selection, const TextTable& texts) {
  // Message 21001 with the number of distinct live entries.
  return texts.Msg(kSelectionCaption, {std::to_string(selection.count())});
}

}  // namespace tarvelo
