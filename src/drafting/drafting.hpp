#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_table.hpp"
#include "drafting/drawing.hpp"
#include "drafting/entity_outline.hpp"

namespace tarvelo {

// The layer of the holder profile, the only layer when the tool window opens.
inline constexpr std::string_view kHolderLayerName = "Def Porte outil";
inline constexpr uint32_t kHolderColour = 0xFF00;  // green
inline constexpr int16_t kHolderWidth = 3;
Attributes holderLayerAttributes();

// Layers by name, each name once.
struct LayerTable {
  std::vector<Attributes> layers;

  // The single holder layer.
  void resetToHolderLayer();
  // Nullptr when no layer has that name.
  const Attributes* find(std::string_view name) const;
  // False, and the table unchanged, when a layer of that name exists.
  bool add(const Attributes& layer);
};

// One node of the layer tree: the root "LAYER", then "Layer" + index per named layer.
struct LayerTreeNode {
  std::string key;
  std::string text;
  bool isRoot() const { return key == "LAYER"; }
};
std::vector<LayerTreeNode> layerTree(const LayerTable& table,
                                     const TextTable& texts = defaultTexts());
// The layer filter a click on the node sets: all layers for the root, else the node's layer.
std::string layerFilterOf(const LayerTreeNode& node);

// One entry of the selection: a kind name and an index into that kind's list of drawing 0.
// "BLANK" voids an entry; index -1 marks an entity already removed.
inline constexpr std::string_view kBlankEntry = "BLANK";
struct SelectionEntry {
  std::string kind;
  int16_t index = 0;
  bool live() const { return !kind.empty() && kind != kBlankEntry && index >= 0; }
  friend bool operator==(const SelectionEntry&, const SelectionEntry&) = default;
};

struct SelectionList {
  std::vector<SelectionEntry> entries;

  // An entry with an empty kind name is ignored.
  void add(SelectionEntry entry);
  void clear() { entries.clear(); }
  bool empty() const { return entries.empty(); }
  // The entities the live entries name, each once: what the caption counts.
  int count() const;
  bool contains(EntityKind kind, int index) const;
};

// Appends a's entries to b and voids every later duplicate in b.
void mergeSelection(const SelectionList& a, SelectionList& b);

// The drawing of the tool window with its layers, filter, selection and centre point.
struct Drafting {
  DrawingSet drawings;
  LayerTable layers;
  std::string layerFilter;  // empty: every layer is shown
  SelectionList selection;
  PointEntity centrePoint;

  Drawing& main() { return drawings.main(); }
  const Drawing& main() const { return drawings.main(); }

  // "Efface dessin": one empty drawing, no selection, every layer shown.
  void clear();
  // Removes the selected entities of drawing 0, in list order, keeping the later entries
  // pointing at the same entities; the list is emptied.
  void eraseSelection();

  // The selection commands, each appending to the current list.
  // "Sélection X-": everything touching the box from beyond the view's lower left to x = 0.1
  // beyond its top; the layer filter is reset.
  void selectLeftOfAxis(const DrawingWindow& view);
  // "Sélection Calques": every entity on the filtered layer; the filter is reset.
  void selectFilteredLayer();
  // "Sélection Multi-Calques": every entity on neither of the two layers.
  void selectOtherLayers(std::string_view layer1, std::string_view layer2);
  // "Sélection type entités DXf": everything but lines and polylines.
  void selectDxfOnlyKinds();
  // Every entity of drawing 0 touching the box (corners in any order).
  void selectInBox(DrawingWindow box);
};

// "KT CAD (n Selected)".
std::string selectionCaption(const SelectionList& selection,
                             const TextTable& texts = defaultTexts());

}  // namespace tarvelo
