/*
 * Provides a widget that holds a drawing (drafting_), its view transform (view_) and a command
 * state (commands_). A press, move or release is turned into drawing coordinates and handed to
 * commands_. afterCommand then compares the caption and edit count taken before the call and emits
 * captionChanged or drawingEdited on a change. Menu-style edits go through edit, which rebuilds
 * snaps and signals changes. Painting redraws the whole drawing through QtDrawingPainter and then
 * the commands' rubber elements. A middle-button drag pans locally and never reaches commands_.
 */
#include "ui/drawing_canvas.hpp"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

#include "drafting/holder_profile.hpp"
#include "ui/qt_text.hpp"

namespace tarvelo {

namespace {

// One notch of the wheel.
constexpr double kWheelZoom = 1.25;

// Any style not listed, including unknown values, draws solid.
Qt::PenStyle qtStyle(int16_t style) {
  switch (style) {
    case kStyleDash:
      return Qt::DashLine;
    case kStyleDot:
      return Qt::DotLine;
    case kStyleDashDot:
      return Qt::DashDotLine;
    case kStyleDashDotDot:
      return Qt::DashDotDotLine;
    default:
      return Qt::SolidLine;
  }
}

// Any button other than right or middle, such as an extra side button, counts as Left.
DraftButton draftButton(Qt::MouseButton button) {
  if (button == Qt::RightButton) return DraftButton::Right;
  if (button == Qt::MiddleButton) return DraftButton::Middle;
  return DraftButton::Left;
}

DraftModifiers draftKeys(Qt::KeyboardModifiers modifiers) {
  return {modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier)};
}

QPointF qt(ScreenPoint p) {
  return {p.x, p.y};
}

// The core's drawing requests on a QPainter.
class QtDrawingPainter : public DrawingPainter {
 public:
  QtDrawingPainter(QPainter& painter, const QRect& area) : painter_(painter), area_(area) {}

  void clear() override { painter_.fillRect(area_, Qt::white); }

  void polyline(const std::vector<ScreenPoint>& points, const Pen& pen) override {
    // Fewer than two points draws nothing. A single path keeps the dash pattern continuous across
    // the vertices.
    if (points.size() < 2) return;
    QPen p(toQColor(pen.colour), pen.width, qtStyle(pen.style), Qt::RoundCap, Qt::RoundJoin);
    painter_.setPen(p);
    painter_.setBrush(Qt::NoBrush);
    QPainterPath path(qt(points.front()));
    for (size_t i = 1; i < points.size(); ++i)
      path.lineTo(qt(points[i]));
    painter_.drawPath(path);
  }

  void dots(const std::vector<ScreenPoint>& points, const Pen& pen) override {
    if (points.empty()) return;
    // save and restore keep the changed antialiasing hint and pen from leaking into later calls.
    const bool single = pen.width <= 1;
    // Single pixels stay sharp; wider dots are round.
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, !single);
    painter_.setPen(QPen(toQColor(pen.colour), pen.width, Qt::SolidLine,
                         single ? Qt::SquareCap : Qt::RoundCap));
    QVector<QPointF> qpoints;
    qpoints.reserve(static_cast<qsizetype>(points.size()));
    for (ScreenPoint p : points)
      qpoints.push_back(qt(p));
    painter_.drawPoints(qpoints.data(), static_cast<int>(qpoints.size()));
    painter_.restore();
  }

  double text(const ScreenText& t) override {
    QFont font(toQt(t.font));
    // The height is rounded and never below 1 pixel: a height of 0.4 gives 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(t.height))));
    // Characters three quarters as wide as high on average, as the drawing files expect.
    font.setStretch(75);
    const QFontMetricsF metrics(font);
    const QString text = toQt(t.text);
    painter_.save();
    painter_.setFont(font);
    painter_.setPen(toQColor(t.colour));
    painter_.translate(qt(t.topLeft));
    // QPainter's positive angles turn clockwise on screen, so negating the angle turns text with a
    // positive rotation counterclockwise.
    painter_.rotate(-t.rotation);
    // drawText takes a baseline, so drawing at y = ascent puts the text's top at topLeft after the
    // translation.
    painter_.drawText(QPointF(0, metrics.ascent()), text);
    painter_.restore();
    // Returns the text's advance width in pixels, at the stretched font.
    return metrics.horizontalAdvance(text);
  }

 private:
  QPainter& painter_;
  QRect area_;
};

}  // namespace

DrawingCanvas::DrawingCanvas(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(false);
  // Qt does not erase the widget before paintEvent, because each paint redraws the whole drawing.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // With tracking on, moves without a button also reach commands_, so rubber elements follow the
  // cursor.
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  setMinimumSize(120, 120);
  view_.setAreaSize(width(), height());
}

bool DrawingCanvas::zoomToExtents() {
  // When the tool overlay is shown, its extent is included, so it stays in view with the drawing.
  const bool changed =
      zoomCentre(view_, drafting_.drawings,
                 overlay_ ? overlayExtent(drafting_, *overlay_) : std::vector<Vec2>{});
  update();
  return changed;
}

void DrawingCanvas::zoomIn() {
  zoomPic(view_, 2);
  update();
}

void DrawingCanvas::zoomOut() {
  zoomPic(view_, -1.5);
  update();
}

bool DrawingCanvas::setVisibleWindow(const DrawingWindow& window) {
  const bool changed = view_.setView(window);
  update();
  return changed;
}

void DrawingCanvas::setGrid(bool shown, double stepX, double stepY) {
  options_.grid = shown;
  options_.gridX = stepX;
  options_.gridY = stepY;
  update();
}

void DrawingCanvas::showToolOverlay(const ToolRecord& tool, const HolderRecord& holder) {
  overlay_ = makeToolOverlay(tool, holder);
  update();
}

void DrawingCanvas::hideToolOverlay() {
  overlay_.reset();
  update();
}

// Ends any command in progress first, so the command state does not refer to the replaced drawing.
bool DrawingCanvas::loadHolder(const HolderRecord& holder) {
  commands_.end();
  const bool loaded = loadHolderIntoDrawing(holder, drafting_);
  // A new drawing: nothing before it can be taken back.
  commands_.forgetUndo();
  commands_.rebuildSnaps();
  // Zooms only when the load succeeded; snaps are rebuilt and the widget repainted either way.
  if (loaded) zoomToExtents();
  update();
  return loaded;
}

// After storing, the view is fitted to the drawing's extents again.
bool DrawingCanvas::storeHolder(HolderRecord& holder) {
  const bool stored = storeHolderFromDrawing(drafting_, holder);
  zoomToExtents();
  return stored;
}

bool DrawingCanvas::chainSelectedLines() {
  commands_.end();
  // A full copy taken before the change; it becomes the undo step only if chaining changed
  // something.
  Drafting before = drafting_;
  const bool made = tarvelo::chainSelectedLines(drafting_);
  if (made) commands_.recordUndo(std::move(before));  // undone like the window's own commands
  return edit(made);
}

bool DrawingCanvas::startCommand(int index) {
  if (!commands_.startButton(index)) return false;
  // The pan command shows an open hand; every other command shows the cross.
  setCursor(commands_.command() == DraftCommand::Pan ? Qt::OpenHandCursor : Qt::CrossCursor);
  update();
  return true;
}

bool DrawingCanvas::trim() {
  return edit(commands_.trim());
}

bool DrawingCanvas::explode() {
  return edit(commands_.explode());
}

bool DrawingCanvas::rotate() {
  const bool turned = commands_.rotate();
  // A rotation can move the drawing out of view, so the view is refitted.
  if (turned) zoomToExtents();
  return edit(turned);
}

bool DrawingCanvas::eraseSelection() {
  return edit(commands_.erase());
}

bool DrawingCanvas::undo() {
  return edit(commands_.undo());
}

// Snaps are rebuilt and the widget repainted even when nothing changed; only a real change emits
// drawingEdited.
bool DrawingCanvas::edit(bool changed) {
  commands_.rebuildSnaps();
  update();
  if (changed) Q_EMIT drawingEdited();
  return changed;
}

void DrawingCanvas::redraw() {
  commands_.rebuildSnaps();
  update();
}

// Callers take the caption and edit count before calling commands_, so each change is signalled
// once per event.
void DrawingCanvas::afterCommand(const std::string& captionBefore, int editsBefore) {
  if (commands_.caption() != captionBefore) Q_EMIT captionChanged(toQt(commands_.caption()));
  if (commands_.edits() != editsBefore) Q_EMIT drawingEdited();
  update();
}

Vec2 DrawingCanvas::drawingPointAt(const QPointF& pixel) const {
  return view_.toDrawing({pixel.x(), pixel.y()});
}

void DrawingCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QtDrawingPainter port(painter, rect());
  // The overlay pointer is set at each paint and points into overlay_, so it is valid only while
  // overlay_ holds a value.
  options_.overlay = overlay_ ? &*overlay_ : nullptr;
  redrawDrawing(drafting_, view_, port, options_);
  // The rubber elements are painted over a fresh drawing each time: no inverting mode needed.
  commands_.paintOverlay(port);
}

void DrawingCanvas::resizeEvent(QResizeEvent* event) {
  view_.setAreaSize(width(), height());
  QWidget::resizeEvent(event);
}

void DrawingCanvas::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  // Purely horizontal scrolling gives 0 notches and is not accepted, so the parent still receives
  // it.
  if (notches == 0) return;
  zoomAt(view_, {event->position().x(), event->position().y()}, std::pow(kWheelZoom, notches));
  update();
  event->accept();
}

void DrawingCanvas::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  // A middle press starts a pan: it goes neither to commands_ nor out as drawingPressed.
  if (event->button() == Qt::MiddleButton) {
    panFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
    return;
  }
  const Vec2 p = drawingPointAt(event->position());
  const std::string caption = commands_.caption();
  const int edits = commands_.edits();
  commands_.press(draftButton(event->button()), draftKeys(event->modifiers()), p);
  afterCommand(caption, edits);
  Q_EMIT drawingPressed(p.x, p.y, event->button(), event->modifiers());
}

void DrawingCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (panFrom_) {
    // panFrom_ moves with the cursor, so each move pans only by the pixels since the last move.
    const QPointF moved = event->position() - *panFrom_;
    panFrom_ = event->position();
    panBy(view_, {moved.x(), moved.y()});
    update();
    return;
  }
  const Vec2 p = drawingPointAt(event->position());
  const std::string caption = commands_.caption();
  const int edits = commands_.edits();
  commands_.move(event->buttons().testFlag(Qt::LeftButton),
                 event->buttons().testFlag(Qt::RightButton), draftKeys(event->modifiers()), p);
  afterCommand(caption, edits);
  Q_EMIT drawingMoved(p.x, p.y, event->buttons(), event->modifiers());
}

void DrawingCanvas::mouseReleaseEvent(QMouseEvent* event) {
  // Ends the pan only if one is in progress; otherwise a middle release goes to commands_ like any
  // other button.
  if (event->button() == Qt::MiddleButton && panFrom_) {
    panFrom_.reset();
    setCursor(Qt::CrossCursor);
    return;
  }
  const Vec2 p = drawingPointAt(event->position());
  // The release that follows a double click is kept from commands_ once; drawingReleased is still
  // emitted.
  if (swallowRelease_) {
    swallowRelease_ = false;
  } else {
    const std::string caption = commands_.caption();
    const int edits = commands_.edits();
    commands_.release(draftButton(event->button()), draftKeys(event->modifiers()), p);
    afterCommand(caption, edits);
  }
  Q_EMIT drawingReleased(p.x, p.y, event->button(), event->modifiers());
}

void DrawingCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The flag makes the next release skip commands_, because the double click has already been
  // handled here.
  swallowRelease_ = true;
  commands_.doubleClicked();
  zoomToExtents();
  Q_EMIT selectionCleared();
  Q_EMIT drawingDoubleClicked();
}

void DrawingCanvas::keyPressEvent(QKeyEvent* event) {
  // The platform's undo shortcut runs undo and stops the key here.
  if (event->matches(QKeySequence::Undo)) {
    undo();
    event->accept();
    return;
  }
  // Other keys, Escape included, are ignored afterwards so they propagate to the parent.
  if (event->key() == Qt::Key_Escape) {
    // The selection and the element in progress go; the command stays.
    commands_.escape();
    update();
    Q_EMIT selectionCleared();
    Q_EMIT captionChanged(toQt(commands_.caption()));
  }
  // The window hears the key too: Escape also stops a run.
  event->ignore();
}

}  // namespace tarvelo
