/*
 * Tests the drawing model: the selection list, and the operations that fill and consume it. These
 * cover erasing, merging with a kept list, counting distinct entries, and selecting by layer, by
 * kind, left of the axis and by box, including entities reached through block inserts. They also
 * cover the layer table and the tree built from it, and removal of an entity by kind name and
 * index. `tenLines` builds lines whose start x equals their original index, so the survivors of an
 * erase show which lines went.
 */
#include <gtest/gtest.h>

#include "drafting/drafting.hpp"

namespace tarvelo {

// Lets gtest print a selection entry as its kind and index when a comparison fails.
void PrintTo(const SelectionEntry& e, std::ostream* os) {
  *os << e.kind << " " << e.index;
}

namespace {

LineEntity line(float x1, float y1, float x2, float y2, std::string layer = "0") {
  LineEntity l;
  l.start = {x1, y1, 0, {}};
  l.end = {x2, y2, 0, {}};
  l.attributes.layer = std::move(layer);
  return l;
}

SelectionEntry entry(std::string kind, int16_t index) {
  return {std::move(kind), index};
}

// Ten lines, line k from (k, 0) to (k, 1), so that a survivor tells which line it was.
Drafting tenLines() {
  Drafting d;
  for (int k = 0; k < 10; ++k)
    d.main().lines.push_back(line(static_cast<float>(k), 0, static_cast<float>(k), 1));
  return d;
}

// Start x of each main line in order; for `tenLines` this is each line's original index.
std::vector<float> lineXs(const Drafting& d) {
  std::vector<float> xs;
  for (const LineEntity& l : d.main().lines)
    xs.push_back(l.start.x);
  return xs;
}

TEST(Selection, ErasingRemovesExactlyTheSelectedEntitiesWhateverTheirOrder) {
  const std::vector<std::vector<int16_t>> orders = {{2, 5, 7}, {7, 5, 2}, {5, 2, 7}, {2, 7, 5, 2}};
  for (const auto& order : orders) {
    Drafting d = tenLines();
    for (int16_t i : order)
      d.selection.add(entry("Line", i));
    d.eraseSelection();
    EXPECT_EQ(lineXs(d), (std::vector<float>{0, 1, 3, 4, 6, 8, 9}))
        << "order starting " << order[0];
    EXPECT_TRUE(d.selection.empty());
  }
}

TEST(Selection, ErasingSkipsVoidStaleAndUnknownEntries) {
  Drafting d = tenLines();
  d.main().arcs.push_back({});
  for (const SelectionEntry& e : {entry("BLANK", 1), entry("Line", -1), entry("Line", 40),
                                  entry("Circle", 0), entry("Arc", 0), entry("Line", 9)})
    d.selection.add(e);
  d.eraseSelection();
  EXPECT_EQ(d.main().lines.size(), 9u);
  EXPECT_TRUE(d.main().arcs.empty());
}

// An entry with an empty kind is not stored; a repeated entry is stored but not counted again.
TEST(Selection, CountDiscountsTheSameEntitySelectedTwice) {
  SelectionList s;
  s.add(entry("Line", 3));
  s.add(entry("", 4));  // ignored
  s.add(entry("Arc", 3));
  s.add(entry("Line", 3));
  EXPECT_EQ(s.entries.size(), 3u);
  EXPECT_EQ(s.count(), 2);
  EXPECT_EQ(selectionCaption(s), "KT CAD (2 Selected)");
}

// The kept entries are appended after the current ones. An appended entry that repeats an earlier
// one becomes `BLANK` with the same index, and is no longer counted.
TEST(Selection, MergeVoidsTheLaterDuplicates) {
  SelectionList kept, current;
  kept.add(entry("Line", 1));
  kept.add(entry("Arc", 0));
  current.add(entry("Line", 1));
  current.add(entry("Line", 2));
  mergeSelection(kept, current);
  ASSERT_EQ(current.entries.size(), 4u);
  EXPECT_EQ(current.entries[2], entry("BLANK", 1));
  EXPECT_EQ(current.entries[3], entry("Arc", 0));
  EXPECT_EQ(current.count(), 3);
}

TEST(Selection, ByLayerAndByKind) {
  Drafting d;
  d.main().lines = {line(0, 0, 1, 1, "1"), line(0, 0, 1, 1, "SK1"), line(0, 0, 1, 1, "CONTOUR")};
  d.main().points.push_back({5, 5, 0, {}});
  d.main().points[0].attributes.layer = "1";
  d.main().polylines.push_back({});
  d.main().polylines[0].attributes.layer = "AXES";

  // Selects what lies on neither named layer: the CONTOUR line and the AXES polyline, but not the
  // point or the line on layer "1".
  d.selectOtherLayers("1", "SK1");
  EXPECT_EQ(d.selection.entries,
            (std::vector<SelectionEntry>{entry("Line", 2), entry("PolyLine", 0)}));

  d.selection.clear();
  d.layerFilter = "1";
  // Takes everything on the filtered layer, points listed before lines, and then clears the
  // filter.
  d.selectFilteredLayer();
  EXPECT_EQ(d.selection.entries,
            (std::vector<SelectionEntry>{entry("Point", 0), entry("Line", 0)}));
  EXPECT_EQ(d.layerFilter, "");

  d.selection.clear();
  d.selectDxfOnlyKinds();
  // Of this drawing only the point is taken; lines and polylines are not.
  EXPECT_EQ(d.selection.entries, (std::vector<SelectionEntry>{entry("Point", 0)}));
}

TEST(Selection, LeftOfTheAxisTakesWhatTouchesXBelowATenth) {
  Drafting d;
  d.main().lines = {line(-5, 0, -1, 0), line(0.1f, 0, 4, 0), line(0.2f, 0, 4, 0),
                    line(-2, 3, 2, 3)};
  ArcEntity arc;  // a circle of radius 1 round (1.05, 0): its leftmost point is at 0.05
  arc.centre = {1.05f, 0, 0, {}};
  arc.radius = 1;
  d.main().arcs.push_back(arc);
  d.layerFilter = "X";
  d.selectLeftOfAxis({-10, -10, 10, 10});
  EXPECT_EQ(d.selection.entries, (std::vector<SelectionEntry>{entry("Line", 0), entry("Line", 1),
                                                              entry("Line", 3), entry("Arc", 0)}));
  EXPECT_EQ(d.layerFilter, "");
}

TEST(Selection, ABoxTouchingABlockSelectsItsInsertOnce) {
  Drafting d;
  Drawing block;
  block.name = "B";
  block.lines = {line(0, 0, 1, 0), line(0, 0, 0, 1)};
  d.drawings.drawings.push_back(block);
  InsertEntity insert;
  insert.blockName = "B";
  insert.point = {10, 10, 0, {}};
  insert.xScale = 0;  // taken as 1
  insert.yScale = 2;
  d.main().inserts = {insert};
  // With scale 1 in x and 2 in y, the block's lines become (10, 10)-(11, 10) and (10, 10)-(10,
  // 12). The box is x 9.9..12 and y 9..10.2, and it touches both lines.
  d.selectInBox({12, 10.2, 9.9, 9});  // corners in any order; both lines touch it
  EXPECT_EQ(d.selection.entries, (std::vector<SelectionEntry>{entry("Insert", 0)}));
  d.selection.clear();
  d.selectInBox({9.5, 12.5, 9.8, 11});  // left of the y-line, scaled to reach y = 12
  EXPECT_TRUE(d.selection.empty());
  // This box crosses the stretched vertical line, and the insert is counted once.
  d.selectInBox({9.5, 11.9, 10.1, 11});
  EXPECT_EQ(d.selection.count(), 1);
}

TEST(Layers, TheTableKeepsOneLayerPerNameAndTheTreeNamesEach) {
  LayerTable table;
  // Replaces the table with its single holder layer, whose values the next asserts fix.
  table.resetToHolderLayer();
  ASSERT_EQ(table.layers.size(), 1u);
  EXPECT_EQ(table.layers[0].layer, "Def Porte outil");
  EXPECT_EQ(table.layers[0].colour, 0xFF00u);
  EXPECT_EQ(table.layers[0].width, 3);
  EXPECT_EQ(table.layers[0].tag, 1);
  Attributes contour;
  contour.layer = "CONTOUR";
  EXPECT_TRUE(table.add(contour));
  EXPECT_FALSE(table.add(contour));
  // An unnamed layer is accepted into the table but gets no node in the tree. The tree therefore
  // has the root, the holder layer and CONTOUR.
  EXPECT_TRUE(table.add(Attributes{}));  // unnamed: no node
  const auto tree = layerTree(table);
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[0].key, "LAYER");
  EXPECT_EQ(tree[0].text, "Affichage des Layers");
  EXPECT_EQ(tree[2].key, "Layer1");
  EXPECT_EQ(tree[2].text, "CONTOUR");
  // Clicking the root shows every layer again; a layer node shows that layer alone.
  EXPECT_EQ(layerFilterOf(tree[2]), "CONTOUR");
  EXPECT_EQ(layerFilterOf(tree[0]), "");
}

TEST(Drawing, RemoveMovesTheLaterEntitiesDownAndIgnoresBadIndices) {
  Drafting d = tenLines();
  EXPECT_FALSE(d.main().remove("Line", -1));
  EXPECT_FALSE(d.main().remove("Line", 10));
  EXPECT_FALSE(d.main().remove("Cercle", 0));
  EXPECT_TRUE(d.main().remove("Line", 0));
  EXPECT_EQ(d.main().lines.front().start.x, 1);
  // Every kind's name converts back to the same kind.
  for (EntityKind k : kAllKinds)
    EXPECT_EQ(kindFromName(kindName(k)), k);
  d.selection.add(entry("Line", 0));
  // Clearing empties the main drawing, names it "0" and empties the selection.
  d.clear();
  EXPECT_TRUE(d.main().empty());
  EXPECT_EQ(d.main().name, "0");
  EXPECT_TRUE(d.selection.empty());
}

}  // namespace
}  // namespace tarvelo
