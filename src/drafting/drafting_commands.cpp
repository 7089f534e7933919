/*
 * Runs the interactive drafting commands as a state machine fed by press, move and release.
 * start() sets the command and its step limit. clicks_ counts left releases, and a press with
 * clicks_ beyond the limit starts the command over. Every change to the drawing calls recordUndo
 * first and edited afterwards, and most also rebuild the snap points. undo() restores whole
 * Drafting copies, keeping at most kUndoLevels of them. overlay() and paintOverlay() draw the work
 * in progress: the rubber line, the selection box, the dimension preview, the snap markers and the
 * cursor.
 */
#include "drafting/drafting_commands.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "motion/geometry.hpp"

namespace tarvelo {

namespace {

constexpr int32_t kCoordinatesCaption = 21002;
constexpr double kDegToRad = std::numbers::pi / 180.0;
// A box whose sides are both shorter than this is a click: the pick test takes over.
constexpr double kClickBox = 0.01;
// How far the dimension line sits inside the ends of its extension lines.
constexpr double kDimensionInset = 2;
constexpr int kPointDecimals = 3;

// The point lies on the z = 0 plane.
PointEntity pointAt(Vec2 p, const Attributes& attributes = {}) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), 0, attributes};
}

Vec2 at(const PointEntity& p) {
  return {p.x, p.y};
}

std::string fixed(double v, int decimals) {
  char buffer[64];
  // Formats with the given number of decimals, for example fixed(2.5, 3) gives "2.500".
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

Attributes dimensionAttributes() {
  Attributes a = newEntityAttributes();
  // Dimension lines and text go on layer "2", tagged as a dimension.
  a.layer = "2";
  a.tag = kTagDimension;
  return a;
}

LineEntity lineBetween(Vec2 a, Vec2 b, const Attributes& attributes) {
  return {pointAt(a, attributes), pointAt(b, attributes), attributes};
}

double distanceToChains(Vec2 p, const std::vector<std::vector<Vec2>>& chains) {
  // Stays at the maximum double when there are no chains, or only empty ones.
  double best = std::numeric_limits<double>::max();
  for (const auto& chain : chains) {
    if (chain.size() == 1) best = std::min(best, std::hypot(p.x - chain[0].x, p.y - chain[0].y));
    for (size_t i = 1; i < chain.size(); ++i) {
      const Vec2 a = chain[i - 1], b = chain[i];
      const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
      // Projects p onto the segment, clamped to the segment's ends; a zero-length segment measures
      // from a. For example, p (1,1) against segment (0,0)-(2,0) gives t = 0.5 and a distance of
      // 1.
      const double t =
          len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
      best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
    }
  }
  return best;
}

// Clockwise about the origin, as "Rotation Dessin" turns the drawing.
struct Turn {
  double c, s;
  // The negated angle makes positive degrees turn clockwise. At 90 degrees, c = 0 and s = -1, so
  // (1,0) goes to (0,-1).
  explicit Turn(double degrees)
      : c(std::cos(-degrees * kDegToRad)), s(std::sin(-degrees * kDegToRad)) {}
  void operator()(PointEntity& p) const {
    const double x = p.x, y = p.y;
    p.x = static_cast<float>(x * c - y * s);
    p.y = static_cast<float>(x * s + y * c);
  }
};

float turnedAngle(float angle, double degrees) {
  // Wraps into [0, 360); for example, an angle of 30 turned by 90 gives 300.
  double a = std::fmod(angle - degrees, 360.0);
  if (a < 0) a += 360;
  return static_cast<float>(a);
}

void turnDrawing(Drawing& d, double degrees) {
  const Turn turn(degrees);
  for (PointEntity& p : d.points)
    turn(p);
  for (LineEntity& l : d.lines) {
    turn(l.start);
    turn(l.end);
  }
  for (ArcEntity& a : d.arcs) {
    turn(a.centre);
    if (a.endAngle - a.startAngle < 360) {  // a full circle stays from 0 to 360
      a.startAngle = turnedAngle(a.startAngle, degrees);
      a.endAngle = turnedAngle(a.endAngle, degrees);
    }
  }
  for (EllipseEntity& e : d.ellipses) {
    // The parameters are measured from the axis, which turns with the foci.
    turn(e.focus1);
    turn(e.focus2);
    turn(e.minorAxisEnd);
  }
  for (SplineEntity& s : d.splines)
    for (PointEntity& p : s.points)
      turn(p);
  for (PolylineEntity& p : d.polylines)
    for (PointEntity& v : p.vertices)
      turn(v);
  for (TextEntity& t : d.texts) {
    turn(t.position);
    // Text and insert rotations are shifted without wrapping.
    t.rotation = static_cast<float>(t.rotation - degrees);
  }
  for (InsertEntity& i : d.inserts) {
    turn(i.point);
    i.rotation = static_cast<float>(i.rotation - degrees);
  }
  for (FaceEntity& f : d.faces)
    for (PointEntity& c : f.corners)
      turn(c);
}

std::vector<Vec2> boxChain(const DrawingWindow& b) {
  // Closed: the first corner is repeated at the end.
  return {{b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2}, {b.x1, b.y2}, {b.x1, b.y1}};
}

// Clicks after which the command starts over (the polyline raises it with each vertex).
int stepLimitOf(DraftCommand command) {
  // With a limit of 0, any press after a release resets clicks_ to 0.
  switch (command) {
    case DraftCommand::Line:
    case DraftCommand::PolyLine:
    case DraftCommand::BoxSelect:
      return 1;
    case DraftCommand::Dimension:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

std::string_view commandName(DraftCommand command) {
  switch (command) {
    case DraftCommand::Line:
      return "Line";
    case DraftCommand::PolyLine:
      return "PolyLine";
    case DraftCommand::BoxSelect:
      return "Box Select";
    case DraftCommand::Dimension:
      return "Ajout Cote";
    case DraftCommand::Centre:
      return "DCenter";
    case DraftCommand::Pan:
      return "Pan";
    case DraftCommand::Zoom:
      return "Zoom";
    case DraftCommand::None:
      break;
  }
  // None has no name.
  return {};
}

std::optional<DraftCommand> commandOfButton(int index) {
  switch (index) {
    case 0:
      return DraftCommand::Line;
    case 1:
      return DraftCommand::PolyLine;
    case 8:
      return DraftCommand::BoxSelect;
    case 9:
      return DraftCommand::Dimension;
    case 10:
      return DraftCommand::Centre;
    case 11:
      return DraftCommand::Pan;
    case 12:
      return DraftCommand::Zoom;
    // Buttons 2 to 7, and any index above 12, start no command.
    default:
      return std::nullopt;
  }
}

DraftingCommands::DraftingCommands(Drafting& drafting, DrawingView& view, const TextTable& texts)
    : drafting_(drafting), view_(view), texts_(texts) {
  rebuildSnaps();
}

void DraftingCommands::start(DraftCommand command) {
  // Any work in progress of the previous command is dropped first.
  end();
  command_ = command;
  stepLimit_ = stepLimitOf(command);
  // Starting a polyline removes every existing polyline of drawing 0; this is undoable.
  if (command == DraftCommand::PolyLine && !drafting_.main().polylines.empty()) {
    recordUndo();
    drafting_.main().polylines.clear();
    drafting_.selection.clear();  // it may name the polylines just erased
    edited();
  }
  rebuildSnaps();
}

bool DraftingCommands::startButton(int index) {
  const auto command = commandOfButton(index);
  if (command) start(*command);
  return command.has_value();
}

void DraftingCommands::end() {
  // Clears only the in-progress state. The undo stack, the snap points, the caption and line_
  // itself are left as they are.
  command_ = DraftCommand::None;
  stepLimit_ = 0;
  clicks_ = 0;
  leftDown_ = false;
  polyline_.vertices.clear();
  box_.reset();
  dimension_.reset();
}

Vec2 DraftingCommands::snap(Vec2 p) const {
  // First rounded to 3 decimals. The grid applies only when both coordinates snap. Then the point
  // moves to the nearest candidate within kSnapPixels, converted into drawing units.
  p = {Arrondi(p.x, kPointDecimals), Arrondi(p.y, kPointDecimals)};
  const SnapOptions& o = options_.snap;
  if (o.grid) {
    const auto x = gridSnapCoordinate(p.x, o.gridX);
    const auto y = gridSnapCoordinate(p.y, o.gridY);
    if (x && y) p = {*x, *y};
  }
  std::vector<Vec2> candidates = snaps_;
  // The vertices placed so far, not the one following the cursor.
  for (size_t i = 0; i + 1 < polyline_.vertices.size(); ++i)
    candidates.push_back(at(polyline_.vertices[i]));
  return nearestSnap(p, candidates, kSnapPixels / view_.pixelsPerUnit());
}

void DraftingCommands::rebuildSnaps() {
  snaps_ = tarvelo::snapPoints(drafting_.main(), options_.snap);
}

void DraftingCommands::press(DraftButton button, DraftModifiers, Vec2 raw) {
  // Only the left button starts a step.
  if (button != DraftButton::Left) return;
  const Vec2 p = snap(raw);
  current_ = p;
  down_ = p;
  leftDown_ = true;
  // For example, Dimension has a limit of 2: presses with clicks_ at 0, 1 and 2 are its three
  // steps, and the press after the third release starts over.
  if (clicks_ > stepLimit_) clicks_ = 0;
  switch (command_) {
    case DraftCommand::Pan:
      // Dragging follows the hand, not the snap points.
      down_ = {Arrondi(raw.x, kPointDecimals), Arrondi(raw.y, kPointDecimals)};
      break;
    case DraftCommand::Zoom:
    case DraftCommand::BoxSelect:
      box_ = DrawingWindow{p.x, p.y, p.x, p.y};
      break;
    case DraftCommand::Line:
      if (clicks_ == 0) line_.attributes = newEntityAttributes();
      break;
    case DraftCommand::PolyLine:
      if (clicks_ == 0) polyline_.attributes = newEntityAttributes();
      break;
    case DraftCommand::Dimension:
      // The first point is taken, then the second point with a first preview, and the third press
      // adds the previewed lines and text to the drawing.
      if (clicks_ == 0) {
        measured_[0] = p;
        dimension_.reset();
      } else if (clicks_ == 1) {
        measured_[1] = p;
        updateDimension(p);
      } else if (dimension_) {
        recordUndo();
        for (const LineEntity& l : dimension_->lines)
          drafting_.main().lines.push_back(l);
        drafting_.main().texts.push_back(dimension_->text);
        dimension_.reset();
        edited();
      }
      break;
    default:
      break;
  }
}

void DraftingCommands::move(bool leftHeld, bool rightHeld, DraftModifiers, Vec2 raw) {
  const Vec2 p = snap(raw);
  current_ = p;
  cursor_ = p;
  // The coordinates caption follows the cursor even while the right button is held.
  caption_ = texts_.Msg(kCoordinatesCaption, {fixed(p.x, 3), fixed(p.y, 3)});
  if (rightHeld) return;
  switch (command_) {
    case DraftCommand::Pan:
      if (leftHeld && leftDown_) {
        // The point pressed comes back under the cursor.
        const Vec2 r{Arrondi(raw.x, kPointDecimals), Arrondi(raw.y, kPointDecimals)};
        const DrawingWindow v = view_.visible();
        const double dx = down_.x - r.x, dy = down_.y - r.y;
        view_.setView({v.x1 + dx, v.y1 + dy, v.x2 + dx, v.y2 + dy});
        // No cursor marker is drawn while the view pans.
        cursor_.reset();
      }
      break;
    case DraftCommand::Zoom:
    case DraftCommand::BoxSelect:
      if (leftHeld && box_) {
        box_->x2 = p.x;
        box_->y2 = p.y;
      }
      break;
    case DraftCommand::Line:
      if (clicks_ == 1) line_.end = pointAt(p, line_.attributes);
      break;
    case DraftCommand::PolyLine:
      // The rubber vertex follows the cursor.
      if (!polyline_.vertices.empty()) polyline_.vertices.back() = pointAt(p, polyline_.attributes);
      break;
    case DraftCommand::Dimension:
      // After the second click, the preview follows the cursor.
      if (clicks_ >= 2) updateDimension(p);
      break;
    default:
      break;
  }
}

void DraftingCommands::release(DraftButton button, DraftModifiers keys, Vec2 raw) {
  const Vec2 p = snap(raw);
  current_ = p;
  if (button == DraftButton::Right) {
    // The right button finishes the element in progress: this is how a polyline ends.
    if (command_ == DraftCommand::Line && clicks_ == 1) {
      line_.end = pointAt(p, line_.attributes);
      // Ending a chain where it stands adds no line of no length.
      if (line_.end.x != line_.start.x || line_.end.y != line_.start.y) addLine();
    } else if (command_ == DraftCommand::PolyLine) {
      addPolyline();
    }
    // Pending boxes and previews are dropped. line_.start is kept, but only the next first click
    // uses it.
    clicks_ = 0;
    box_.reset();
    dimension_.reset();
    rebuildSnaps();
    return;
  }
  if (button != DraftButton::Left) return;
  // The Pan drag ends here.
  leftDown_ = false;
  switch (command_) {
    case DraftCommand::Zoom:
      if (box_) {
        box_->x2 = p.x;
        box_->y2 = p.y;
        view_.setView(*box_);  // a box of no width or height leaves the view
        box_.reset();
      }
      break;
    case DraftCommand::BoxSelect:
      if (box_) {
        box_->x2 = p.x;
        box_->y2 = p.y;
        selectWithBox(*box_, keys);
        box_.reset();
      }
      break;
    case DraftCommand::Centre:
      // Each left release moves the centre point.
      drafting_.centrePoint.x = static_cast<float>(p.x);
      drafting_.centrePoint.y = static_cast<float>(p.y);
      edited();
      break;
    case DraftCommand::Line:
      if (clicks_ == 0) {
        line_.start = pointAt(p, line_.attributes);
        line_.end = line_.start;
      } else if (clicks_ == 1) {
        line_.end = pointAt(p, line_.attributes);
        addLine();
        if (options_.chain) {
          line_.start = line_.end;
          clicks_ = 0;  // counted to 1 below: the next click ends the next line
        }
      }
      break;
    case DraftCommand::PolyLine:
      // The first release places the first vertex plus the rubber vertex; each later one fixes the
      // rubber vertex at p and adds a new one. Raising the limit keeps a press from resetting
      // clicks_ midway. After three releases there are 4 vertices, clicks_ is 3 and the limit is
      // 4.
      if (polyline_.vertices.empty()) {
        polyline_.vertices.push_back(pointAt(p, polyline_.attributes));
      } else {
        polyline_.vertices.back() = pointAt(p, polyline_.attributes);
      }
      polyline_.vertices.push_back(pointAt(p, polyline_.attributes));  // the rubber vertex
      ++stepLimit_;
      break;
    default:
      break;
  }
  // Counted for every left release, Pan and Zoom included.
  ++clicks_;
  rebuildSnaps();
}

void DraftingCommands::addLine() {
  recordUndo();
  drafting_.main().lines.push_back(line_);
  edited();
}

void DraftingCommands::addPolyline() {
  if (polyline_.vertices.empty()) return;
  polyline_.vertices.pop_back();  // the rubber vertex
  // A single vertex draws nothing: it is not kept.
  if (polyline_.vertices.size() >= 2) {
    recordUndo();
    drafting_.main().polylines.push_back(polyline_);
    edited();
  }
  polyline_.vertices.clear();
  // Back to the PolyLine step limit for the next polyline.
  stepLimit_ = 1;
}

void DraftingCommands::selectWithBox(DrawingWindow box, DraftModifiers keys) {
  SelectionList& selection = drafting_.selection;
  // A copy taken before anything is picked.
  const SelectionList kept = keys.ctrl ? selection : SelectionList{};
  // Both sides must be short: a 0.005 by 0.5 box still selects as a box.
  if (std::abs(box.width()) < kClickBox && std::abs(box.height()) < kClickBox) {
    pickAt({box.x1, box.y1});
  } else {
    drafting_.selectInBox(box);
  }
  // The earlier entries are appended again, and mergeSelection voids the repeats.
  if (keys.ctrl && !keys.shift) mergeSelection(kept, selection);
  if (keys.ctrl && keys.shift && !kept.empty())
    for (SelectionEntry& e : selection.entries)
      e.kind = std::string(kBlankEntry);
  caption_ = selectionCaption(selection, texts_);
  edited();
}

void DraftingCommands::pickAt(Vec2 p) {
  // The square of kPickPixels around the click; of the entities it touches, the nearest.
  const double half = kPickPixels / 2 / view_.pixelsPerUnit();
  const DrawingWindow square{p.x - half, p.y - half, p.x + half, p.y + half};
  std::optional<SelectionEntry> best;
  double bestDistance = std::numeric_limits<double>::max();
  walkEntities(drafting_.drawings, drafting_.main(), [&](const PlacedEntity& e) {
    if (e.chains.empty() || !chainsTouchBox(e.chains, square)) return;
    const double d = distanceToChains(p, e.chains);
    // Ties keep the first entity walked.
    if (d < bestDistance) {
      bestDistance = d;
      best = SelectionEntry{std::string(kindName(e.topKind)), static_cast<int16_t>(e.index)};
    }
  });
  if (best) drafting_.selection.add(*best);
}

void DraftingCommands::updateDimension(Vec2 c) {
  const Vec2 a = measured_[0], b = measured_[1];
  const Attributes attributes = dimensionAttributes();
  DimensionPreview preview;
  TextEntity& text = preview.text;
  text.attributes = attributes;
  text.height = static_cast<float>(options_.textSize);
  double length = 0;
  // Horizontal when the points differ more in x; equal differences give a vertical dimension. For
  // example, a (0,0), b (10,0) and cursor (5,8): the inset is -2, so y = 6. The extension lines
  // run to y = 8, the dimension line lies at y = 6 and the text "10.00" sits at (5,6).
  if (std::abs(a.x - b.x) > std::abs(a.y - b.y)) {
    // Horizontal: extension lines up or down to the cursor, the dimension line just inside.
    const double inset = c.y > (a.y + b.y) / 2 ? -kDimensionInset : kDimensionInset;
    const double y = c.y + inset;
    preview.lines = {lineBetween(a, {a.x, c.y}, attributes), lineBetween(b, {b.x, c.y}, attributes),
                     lineBetween({a.x, y}, {b.x, y}, attributes)};
    text.position = pointAt({c.x, y}, attributes);
    text.rotation = 0;
    length = std::abs(b.x - a.x);
  } else {
    const double inset = c.x > (a.x + b.x) / 2 ? -kDimensionInset : kDimensionInset;
    const double x = c.x + inset;
    preview.lines = {lineBetween(a, {c.x, a.y}, attributes), lineBetween(b, {c.x, b.y}, attributes),
                     lineBetween({x, a.y}, {x, b.y}, attributes)};
    // The vertical text sits one text size left of the dimension line and reads at 90 degrees.
    text.position = pointAt({x - options_.textSize, c.y}, attributes);
    text.rotation = 90;
    length = std::abs(b.y - a.y);
  }
  text.text = fixed(length, 2);
  dimension_ = std::move(preview);
}

void DraftingCommands::escape() {
  // The command stays chosen, but its steps start over and the selection is emptied.
  const DraftCommand command = command_;
  end();
  command_ = command;
  stepLimit_ = stepLimitOf(command);
  drafting_.selection.clear();
  caption_ = selectionCaption(drafting_.selection, texts_);
  rebuildSnaps();
}

void DraftingCommands::doubleClicked() {
  drafting_.selection.clear();
  caption_ = selectionCaption(drafting_.selection, texts_);
  rebuildSnaps();
}

bool DraftingCommands::trim() {
  // Work in progress is dropped even when the trim does not happen.
  end();
  const auto& entries = drafting_.selection.entries;
  auto& lines = drafting_.main().lines;
  // The selection must be exactly two live Line entries with indices inside the list.
  if (entries.size() != 2) return false;
  for (const SelectionEntry& e : entries)
    if (!e.live() || e.kind != kindName(EntityKind::Line) ||
        static_cast<size_t>(e.index) >= lines.size())
      return false;
  LineEntity& l1 = lines[static_cast<size_t>(entries[0].index)];
  LineEntity& l2 = lines[static_cast<size_t>(entries[1].index)];
  const double rx = l1.end.x - l1.start.x, ry = l1.end.y - l1.start.y;
  const double qx = l2.end.x - l2.start.x, qy = l2.end.y - l2.start.y;
  const double denom = rx * qy - ry * qx;
  if (denom == 0) return false;  // parallel (or the same line twice)
  // u is the position of the crossing along l1, using the infinite lines. For example, l1
  // (0,0)-(4,0) and l2 (5,-1)-(5,3) give denom 16, u = 1.25 and a crossing at (5,0).
  const double u = ((l2.start.x - l1.start.x) * qy - (l2.start.y - l1.start.y) * qx) / denom;
  const Vec2 x{l1.start.x + u * rx, l1.start.y + u * ry};
  recordUndo();
  for (LineEntity* l : {&l1, &l2}) {
    const double toStart = std::hypot(l->start.x - x.x, l->start.y - x.y);
    const double toEnd = std::hypot(l->end.x - x.x, l->end.y - x.y);
    // The nearer end moves; at equal distance the start moves. In the example, l1's end (4,0) and
    // l2's start (5,-1) go to (5,0).
    PointEntity& moved = toStart <= toEnd ? l->start : l->end;
    moved.x = static_cast<float>(x.x);
    moved.y = static_cast<float>(x.y);
  }
  drafting_.selection.clear();
  rebuildSnaps();
  edited();
  return true;
}

bool DraftingCommands::explode() {
  end();
  Drawing& d = drafting_.main();
  if (d.polylines.empty()) return false;
  recordUndo();
  // Walking backwards keeps the lower indices valid while erasing. Each polyline of n vertices
  // becomes n-1 lines with its attributes, appended last polyline first.
  for (size_t i = d.polylines.size(); i-- > 0;) {
    const PolylineEntity& p = d.polylines[i];
    for (size_t k = 0; k + 1 < p.vertices.size(); ++k)
      d.lines.push_back({p.vertices[k], p.vertices[k + 1], p.attributes});
    d.polylines.erase(d.polylines.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // The entries naming the polylines or the lines would now point elsewhere.
  drafting_.selection.clear();
  rebuildSnaps();
  edited();
  return true;
}

bool DraftingCommands::rotate() {
  end();
  // An empty drawing or a zero angle changes nothing and records no undo.
  if (drafting_.main().empty() || options_.rotation == 0) return false;
  recordUndo();
  turnDrawing(drafting_.main(), options_.rotation);
  drafting_.layerFilter.clear();
  // The view is refitted to the turned drawing.
  zoomCentre(view_, drafting_.drawings);
  rebuildSnaps();
  edited();
  return true;
}

bool DraftingCommands::erase() {
  end();
  // A list holding only void or removed entries counts 0 and is emptied.
  if (drafting_.selection.count() == 0) {
    drafting_.selection.clear();
    return false;
  }
  recordUndo();
  drafting_.eraseSelection();
  // eraseSelection has emptied the list, so the caption shows 0.
  caption_ = selectionCaption(drafting_.selection, texts_);
  rebuildSnaps();
  edited();
  return true;
}

void DraftingCommands::recordUndo() {
  recordUndo(drafting_);
}

// Takes a copy of the whole Drafting; the oldest copy is dropped beyond kUndoLevels.
void DraftingCommands::recordUndo(Drafting before) {
  undo_.push_back(std::move(before));
  if (undo_.size() > kUndoLevels) undo_.pop_front();
}

bool DraftingCommands::undo() {
  if (undo_.empty()) return false;
  const DraftCommand command = command_;
  end();
  // The whole drawing, layers, filter, selection and centre point come back. The state being
  // undone is not kept for redo.
  drafting_ = std::move(undo_.back());
  undo_.pop_back();
  // The command goes on, without the polyline's erasing of a new start.
  command_ = command;
  stepLimit_ = stepLimitOf(command);
  rebuildSnaps();
  edited();
  return true;
}

CommandOverlay DraftingCommands::overlay() const {
  CommandOverlay o;
  o.cursor = cursor_;
  // A line's rubber shows only between its two clicks; a polyline's shows once the rubber vertex
  // exists.
  if (command_ == DraftCommand::Line && clicks_ == 1) {
    o.rubber = {at(line_.start), at(line_.end)};
  } else if (command_ == DraftCommand::PolyLine && polyline_.vertices.size() >= 2) {
    for (const PointEntity& v : polyline_.vertices)
      o.rubber.push_back(at(v));
  }
  o.box = box_;
  o.dimension = dimension_;
  return o;
}

void DraftingCommands::paintOverlay(DrawingPainter& painter) const {
  // Drawn in order, so the cursor marker ends on top of the snap dots, the rubber, the box and the
  // dimension preview.
  if (!snaps_.empty())
    painter.dots(onScreen(view_, snaps_), {kSnapMarkerColour, kSnapMarkerWidth, kStyleSolid});
  const CommandOverlay o = overlay();
  if (o.rubber.size() >= 2)
    painter.polyline(onScreen(view_, o.rubber), {newEntityAttributes().colour, 1, kStyleDot});
  if (o.box) painter.polyline(onScreen(view_, boxChain(*o.box)), {kBoxColour, 1, kStyleDot});
  if (o.dimension) {
    for (const LineEntity& l : o.dimension->lines)
      painter.polyline(onScreen(view_, {at(l.start), at(l.end)}),
                       {l.attributes.colour, 1, kStyleSolid});
    painter.text(
        screenTextOf(o.dimension->text, Placement{}, view_, o.dimension->text.attributes.colour));
  }
  if (o.cursor)
    painter.dots({view_.toScreen(*o.cursor)}, {kCursorColour, kCursorWidth, kStyleSolid});
}

}  // namespace tarvelo
