#pragma once

#include <QWidget>

#include <optional>

#include "drafting/drafting_commands.hpp"
#include "drafting/drawing_display.hpp"
#include "tools/holder_record.hpp"
#include "tools/tool_record.hpp"

namespace tarvelo {

// The drawing area of the tool window: it owns the drawing and its view and paints them with
// the core's redraw. The wheel zooms about the cursor, the middle button drags the drawing, a
// double click clears the selection and frames the drawing, Escape clears the selection (and
// goes on to the window). Every other click goes to the drafting commands, and is handed on in
// drawing coordinates through the signals. Ctrl+Z takes back the last editing command.
class DrawingCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit DrawingCanvas(QWidget* parent = nullptr);

  Drafting& drafting() { return drafting_; }
  const Drafting& drafting() const { return drafting_; }
  const DrawingView& view() const { return view_; }
  // The mouse state machine, its options (snaps, grid snap, chain, text size, rotation) and
  // the undo of the last commands.
  DraftingCommands& commands() { return commands_; }
  const DraftingCommands& commands() const { return commands_; }

  // A command button of the frame "Elements" by its index (0, 1, 8..12); the pan command
  // shows a hand. False for an index without a button.
  bool startCommand(int index);
  // The edit buttons: "Limiter", "Décompose Polyline", "Rotation Dessin" (then the view frames
  // the drawing and the tool), "Effacer Sélection"; and the undo. False when nothing changed.
  bool trim();
  bool explode();
  bool rotate();
  bool eraseSelection();
  bool undo();

  // "Zoom Global": the drawing and the tool shown over it fill the area; false (view kept)
  // when there is nothing to frame.
  bool zoomToExtents();
  // "Zoom +", "Zoom -".
  void zoomIn();
  void zoomOut();
  // Shows that window of the drawing (corners in any order); false for a window of no width or
  // height.
  bool setVisibleWindow(const DrawingWindow& window);

  // "Grille" and its steps.
  void setGrid(bool shown, double stepX, double stepY);

  // The tool drawn to scale below its holder, redrawn at each call as the fields change.
  void showToolOverlay(const ToolRecord& tool, const HolderRecord& holder);
  void hideToolOverlay();
  bool hasToolOverlay() const { return overlay_.has_value(); }

  // Opening: the holder becomes polyline 0 and, when it has points, the view frames it.
  bool loadHolder(const HolderRecord& holder);
  // OK: polyline 0 becomes the holder when it has three vertices or more; it is then drawn
  // green and the view framed.
  bool storeHolder(HolderRecord& holder);
  // "Créer Polyligne pour définir Porte-outil".
  bool chainSelectedLines();

  // Whatever changed the drawing from outside: the snap points are rebuilt, the area painted.
  void redraw();

  // The drawing point under a pixel of the area.
  Vec2 drawingPointAt(const QPointF& pixel) const;

 Q_SIGNALS:
  void drawingPressed(double x, double y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void drawingMoved(double x, double y, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  void drawingReleased(double x, double y, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  // After a double click has cleared the selection and framed the drawing.
  void drawingDoubleClicked();
  // The selection was emptied by the canvas itself (double click, Escape).
  void selectionCleared();
  // The window's caption: the cursor's coordinates, or the selection count after a selection.
  void captionChanged(const QString& caption);
  // A command added, changed or removed entities (or an undo took them back).
  void drawingEdited();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Drafting drafting_;
  DrawingView view_;
  DisplayOptions options_;
  std::optional<ToolOverlay> overlay_;
  std::optional<QPointF> panFrom_;
  DraftingCommands commands_{drafting_, view_};
  // The release that follows a double click belongs to no command.
  bool swallowRelease_ = false;

  // After a command: tell what changed and paint.
  void afterCommand(const std::string& captionBefore, int editsBefore);
  bool edit(bool changed);
};

}  // namespace tarvelo
