#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_table.hpp"
#include "drafting/drawing_display.hpp"
#include "drafting/snaps.hpp"

namespace tarvelo {

// The drafting command in progress.
enum class DraftCommand { None, Line, PolyLine, BoxSelect, Dimension, Centre, Pan, Zoom };

// "Line", "PolyLine", "Box Select", "Ajout Cote", "DCenter", "Pan", "Zoom"; empty for none.
std::string_view commandName(DraftCommand command);

// The command buttons of the frame "Elements" by their index (0, 1, 8..12); nullopt for an
// index that has no button.
std::optional<DraftCommand> commandOfButton(int index);

enum class DraftButton { Left, Right, Middle };

// The keys held with a click.
struct DraftModifiers {
  bool ctrl = false;
  bool shift = false;
};

// The fields of the tool window the commands read.
struct DraftingOptions {
  SnapOptions snap;
  bool chain = false;    // "chkChain": a line goes on from the end of the last one
  double textSize = 5;   // "TextSize_Value": height of dimension texts
  double rotation = 90;  // "txtRot": degrees, clockwise
};

// The dimension being placed: two extension lines, the dimension line and its text.
struct DimensionPreview {
  std::array<LineEntity, 3> lines;
  TextEntity text;
};

// The rubber elements drawn over the drawing while a command runs.
struct CommandOverlay {
  std::optional<Vec2> cursor;                 // the snapped cursor
  std::vector<Vec2> rubber;                   // line or polyline in progress, with the cursor
  std::optional<DrawingWindow> box;           // zoom or selection box
  std::optional<DimensionPreview> dimension;  // after the dimension's two points
};

// Colours of the overlay (colour numbers, red lowest).
inline constexpr uint32_t kSnapMarkerColour = 0x7F7FFF;  // RGB(255, 127, 127)
inline constexpr int kSnapMarkerWidth = 3;
inline constexpr uint32_t kCursorColour = 0x0000FF;  // red
inline constexpr int kCursorWidth = 4;
inline constexpr uint32_t kBoxColour = 0x000000;

// Tolerances in pixels of the area.
inline constexpr double kSnapPixels = 8;
inline constexpr double kPickPixels = 10;  // side of the pick square
// How many editing commands can be taken back.
inline constexpr size_t kUndoLevels = 20;

// The mouse state machine of the drawing area and the edit commands. It works on the drawing
// and the view it is given (both owned by the caller, living as long as it does). The
// rubber elements are not drawn in an inverting mode: the area paints the whole drawing and
// then `paintOverlay` over it at every change.
class DraftingCommands {
 public:
  DraftingCommands(Drafting& drafting, DrawingView& view, const TextTable& texts = defaultTexts());

  DraftingOptions& options() { return options_; }
  const DraftingOptions& options() const { return options_; }

  // Starts a command: no click yet, its step limit, snap points rebuilt. The polyline first
  // erases every polyline of the drawing (there is one profile).
  void start(DraftCommand command);
  // The option button of that index; false for an index without a button.
  bool startButton(int index);
  // Ends the command in progress (the edit and selection buttons do so first).
  void end();
  DraftCommand command() const { return command_; }
  int clickCount() const { return clicks_; }

  // The area's mouse events at a drawing point (not yet rounded nor snapped).
  void press(DraftButton button, DraftModifiers keys, Vec2 at);
  void move(bool leftHeld, bool rightHeld, DraftModifiers keys, Vec2 at);
  void release(DraftButton button, DraftModifiers keys, Vec2 at);

  // Escape: the selection is cleared and the element in progress dropped.
  void escape();
  // After a double click (the area has zoomed to extents): the selection is cleared.
  void doubleClicked();

  // Edit commands; each ends the command in progress and may be undone. False when nothing
  // changed.
  // "Limiter": two selected lines meet where their infinite lines cross.
  bool trim();
  // "Décompose Polyline": every polyline becomes its segments as lines.
  bool explode();
  // "Rotation Dessin": the whole drawing turns clockwise about the origin by the rotation
  // option; every layer shown, the view framed.
  bool rotate();
  // "Effacer Sélection".
  bool erase();

  // Undo: a copy of the drawing is kept before each editing command (at most kUndoLevels).
  // Callers that change the drawing themselves (chaining, import) record it first.
  void recordUndo();
  // The same with the copy taken before a change that may not have happened.
  void recordUndo(Drafting before);
  bool canUndo() const { return !undo_.empty(); }
  // The drawing as it was before the last editing command; false when there is none.
  bool undo();
  void forgetUndo() { undo_.clear(); }

  // GetSnap: rebuilt after every command and redraw.
  void rebuildSnaps();
  const std::vector<Vec2>& snapPoints() const { return snaps_; }
  // Point input: rounded to three decimals, then the grid and point snaps.
  Vec2 snap(Vec2 p) const;

  // "Coordonnées point -- (x,y)" after a move, "KT CAD (n Selected)" after a selection.
  const std::string& caption() const { return caption_; }
  // Counts the changes of the drawing: the area redraws, the window refreshes its layers.
  int edits() const { return edits_; }

  CommandOverlay overlay() const;
  // The snap markers and the rubber elements over the drawing already painted.
  void paintOverlay(DrawingPainter& painter) const;

 private:
  void selectWithBox(DrawingWindow box, DraftModifiers keys);
  void pickAt(Vec2 p);
  void updateDimension(Vec2 cursor);
  void addLine();
  void addPolyline();
  void edited() { ++edits_; }

  Drafting& drafting_;
  DrawingView& view_;
  const TextTable& texts_;
  DraftingOptions options_;

  DraftCommand command_ = DraftCommand::None;
  int stepLimit_ = 0;
  int clicks_ = 0;
  Vec2 current_;
  Vec2 down_;
  bool leftDown_ = false;
  std::optional<Vec2> cursor_;

  LineEntity line_;
  PolylineEntity polyline_;  // the last vertex follows the cursor
  std::optional<DrawingWindow> box_;
  Vec2 measured_[2];
  std::optional<DimensionPreview> dimension_;

  std::vector<Vec2> snaps_;
  std::deque<Drafting> undo_;
  std::string caption_;
  int edits_ = 0;
};

}  // namespace tarvelo
