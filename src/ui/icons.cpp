/*
 * Draws every icon of the application in code with QPainter, so no image files are needed. Each
 * picture is a painter function over a Canvas, built from shared pieces such as page, block,
 * endMill and holder, and looked up by toolbar key, by tree image index or by the kind of a tree
 * node. render draws a painter at several pixel sizes onto transparent pixmaps, scaled so that the
 * picture's 16-unit grid fills each one. cached keeps each resulting QIcon in one static hash
 * under an integer id, so a picture is drawn only on the first request for its id.
 */
#include "ui/icons.hpp"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "ports/tree.hpp"

namespace tarvelo {

namespace {

// Every picture is drawn on a 16 x 16 grid; lines sit on half units so that they fall on whole
// pixels at 16 px and stay crisp.
struct Palette {
  QColor ink{0x33, 0x38, 0x3f};
  QColor steel{0x5b, 0x67, 0x73};
  QColor steelLight{0xc9, 0xd0, 0xd7};
  QColor steelMid{0x9a, 0xa5, 0xb0};
  QColor blue{0x24, 0x5f, 0xb0};
  QColor blueLight{0xd6, 0xe6, 0xfa};
  QColor orange{0xc2, 0x5e, 0x00};
  QColor orangeLight{0xf7, 0xb0, 0x5b};
  QColor red{0xd1, 0x2c, 0x24};
  QColor redLight{0xfb, 0xd0, 0xcc};
  QColor green{0x23, 0x8b, 0x3a};
  QColor greenLight{0x6c, 0xd0, 0x7d};
  QColor white{0xff, 0xff, 0xff};
  // The axis colours hold the same values as red, green and blue, so the tripod and the axis value
  // pictures use the same X red, Y green, Z blue mapping as the rest of the palette.
  QColor xAxis{0xd1, 0x2c, 0x24};
  QColor yAxis{0x23, 0x8b, 0x3a};
  QColor zAxis{0x24, 0x5f, 0xb0};
};
// A single constant palette shared by every painter; it also supplies default arguments, such as
// the blue of textLines.
const Palette kColours;

// Wraps a QPainter that is already scaled to the 16-unit grid. Pen and brush live in the painter,
// so each helper sets what it needs before drawing, and whatever it sets stays in force for the
// next call. p is public so that pictures can draw paths and arcs directly.
class Canvas {
 public:
  // Pen widths are multiplied by size / 16 through the painter's scale, so lineScale keeps lines
  // thinner than that. At 32 both formulas give 1, so the width is continuous. At 64 it is (2 +
  // 32/112) / 4 ≈ 0.57, a 2.3 px line. At 256 it is 4 / 16 = 0.25, a 4 px line.
  Canvas(QPainter& painter, int size)
      : p(painter),
        size(size),
        // One pixel at 16 px, and lines that thicken more slowly than the picture above 32 px.
        lineScale(size <= 32 ? 1.0 : (2.0 + (size - 32) / 112.0) / (size / 16.0)) {}

  QPainter& p;
  int size;
  double lineScale;

  // The outline pen: one unit wide, so one pixel at 16 px.
  void stroke(const QColor& colour, double width = 1.0, Qt::PenStyle style = Qt::SolidLine) {
    // Flat caps stop lines exactly at their end points, which keeps half-unit coordinates on the
    // pixel grid; miter joins keep corners sharp.
    QPen pen(colour, width * lineScale, style, Qt::FlatCap, Qt::MiterJoin);
    // Any style other than solid gets the same dashes. Qt measures a dash pattern in pen widths,
    // so the dashes grow with the line.
    if (style != Qt::SolidLine) pen.setDashPattern({2.0, 1.5});
    p.setPen(pen);
  }
  void noStroke() { p.setPen(Qt::NoPen); }
  void fill(const QColor& colour) { p.setBrush(colour); }
  void noFill() { p.setBrush(Qt::NoBrush); }

  void line(double x0, double y0, double x1, double y1) {
    p.drawLine(QPointF(x0, y0), QPointF(x1, y1));
  }
  void rect(double x, double y, double w, double h) { p.drawRect(QRectF(x, y, w, h)); }
  // A closed polygon is filled with the current brush; an open one is drawn as a polyline, which
  // Qt only strokes.
  void poly(std::initializer_list<QPointF> points, bool closed = true) {
    const QPolygonF polygon{QList<QPointF>(points)};
    if (closed) {
      p.drawPolygon(polygon);
    } else {
      p.drawPolyline(polygon);
    }
  }
  void circle(double cx, double cy, double r) { p.drawEllipse(QPointF(cx, cy), r, r); }
};

using Painter = std::function<void(Canvas&)>;

// ---- shared pieces ----------------------------------------------------------------------

// A sheet of paper with a folded corner, its right edge at x1.
void page(Canvas& c, double x0 = 2.5, double y0 = 0.5, double x1 = 12.5, double y1 = 15.5) {
  c.stroke(kColours.blue);
  c.fill(kColours.white);
  // The outline is a pentagon whose top right corner is cut off 3 units each way. With the
  // defaults the sheet is 10 by 15 units.
  c.poly({{x0, y0}, {x1 - 3, y0}, {x1, y0 + 3}, {x1, y1}, {x0, y1}});
  c.fill(kColours.blueLight);
  // The folded corner is drawn last, over the cut, as a light triangle.
  c.poly({{x1 - 3, y0}, {x1 - 3, y0 + 3}, {x1, y0 + 3}});
}

void textLines(Canvas& c, double x0, double x1, std::initializer_list<double> ys,
               const QColor& colour = kColours.blue) {
  c.stroke(colour);
  // Lines at odd positions end 2 units short: with x1 = 10.5 they end at 10.5, 8.5, 10.5 and so
  // on.
  int i = 0;
  for (double y : ys) {
    // Lines of a program are of uneven length.
    const double end = (i++ % 2) ? x1 - 2 : x1;
    c.line(x0, y, end, y);
  }
}

// The green "run" triangle, its left edge at x, centred on cy.
void play(Canvas& c, double x, double cy, double h) {
  c.stroke(kColours.green);
  c.fill(kColours.greenLight);
  // The triangle is 0.85 h wide, so for h = 9 at x = 7.5 its tip is at 14.15.
  c.poly({{x, cy - h / 2}, {x + h * 0.85, cy}, {x, cy + h / 2}});
}

// A block of stock seen from above and in front: front face, top and right side.
void block(Canvas& c, double x, double y, double w, double h, double d,
           const QColor& front = kColours.steelMid) {
  c.stroke(kColours.steel);
  c.fill(kColours.steelLight);
  // The top face comes first as a parallelogram shifted by d up and to the right. The front face
  // and then the right side are painted over its shared edges.
  c.poly({{x, y}, {x + d, y - d}, {x + w + d, y - d}, {x + w, y}});
  c.fill(front);
  c.rect(x, y, w, h);
  c.fill(kColours.steel.lighter(130));
  c.poly({{x + w, y}, {x + w + d, y - d}, {x + w + d, y + h - d}, {x + w, y + h}});
}

enum class Tip { Flat, Ball, Torus };

// An end mill standing on its tip at (cx, tipY): shank above, fluted cutting part below.
void endMill(Canvas& c, double cx, double tipY, double height, double width, Tip tip = Tip::Flat) {
  // The fluted part takes 55 % of the height and the shank is 75 % as wide as the cutter. For
  // height 15, width 7 and tip at 15.5, the shank runs from 0.5 to 7.25 and is 5.25 wide.
  const double cut = height * 0.55;
  const double shank = width * 0.75;
  c.stroke(kColours.steel);
  c.fill(kColours.steelLight);
  c.rect(cx - shank / 2, tipY - height, shank, height - cut);
  c.stroke(kColours.orange);
  c.fill(kColours.orangeLight);
  const double l = cx - width / 2, r = cx + width / 2, top = tipY - cut;
  // The corner radius of the tip: the whole half width for a ball.
  const double corner = tip == Tip::Ball ? width / 2 : tip == Tip::Torus ? width * 0.3 : 0;
  QPainterPath path;
  path.moveTo(l, top);
  path.lineTo(r, top);
  path.lineTo(r, tipY - corner);
  if (corner > 0)
    path.arcTo(QRectF(r - 2 * corner, tipY - 2 * corner, 2 * corner, 2 * corner), 0, -90);
  path.lineTo(l + corner, tipY);
  if (corner > 0) path.arcTo(QRectF(l, tipY - 2 * corner, 2 * corner, 2 * corner), -90, -90);
  path.closeSubpath();
  c.p.drawPath(path);
  // Two flutes, on the straight part.
  const double straight = tipY - corner - top;
  c.line(l, top + straight * 0.45, r, top + straight * 0.1);
  c.line(l, top + straight * 0.95, r, top + straight * 0.6);
}

// A tool holder: a cone narrowing downward over its collar.
void holder(Canvas& c, double cx, double top, double bottom, double width) {
  c.stroke(kColours.steel);
  c.fill(kColours.steelMid);
  const double h = bottom - top;
  // The collar takes the top 30 % at full width, and the cone ends at half the width. For
  // holder(6, 0.5, 9.5, 9) the collar runs from y = 0.5 to 3.2, and the cone's bottom runs from x
  // = 3.75 to 8.25.
  c.rect(cx - width / 2, top, width, h * 0.3);
  c.fill(kColours.steelLight);
  c.poly({{cx - width / 2, top + h * 0.3},
          {cx + width / 2, top + h * 0.3},
          {cx + width / 4, bottom},
          {cx - width / 4, bottom}});
}

// A red burst: the mark of a collision.
void spark(Canvas& c, double cx, double cy, double r) {
  c.stroke(kColours.red);
  c.fill(kColours.redLight);
  QPolygonF star;
  // 16 vertices, one every 22.5 degrees, alternate between radius r and 0.45 r, which makes an
  // eight-pointed star.
  for (int i = 0; i < 16; ++i) {
    const double a = i * 3.14159265 / 8;
    const double radius = (i % 2) ? r * 0.45 : r;
    star << QPointF(cx + radius * std::cos(a), cy + radius * std::sin(a));
  }
  c.p.drawPolygon(star);
}

// A square patch of triangles.
void mesh(Canvas& c, double x, double y, double s, int cells, const QColor& colour) {
  c.stroke(colour);
  c.fill(kColours.steelLight);
  c.rect(x, y, s, s);
  const double step = s / cells;
  // cells − 1 inner lines run each way; with 3 cells on a side of 13 they sit 4.33 units apart.
  for (int i = 1; i < cells; ++i) {
    c.line(x + i * step, y, x + i * step, y + s);
    c.line(x, y + i * step, x + s, y + i * step);
  }
  // One diagonal per cell, from its lower left to its upper right corner, splits it into two
  // triangles.
  for (int i = 0; i < cells; ++i) {
    for (int j = 0; j < cells; ++j)
      c.line(x + i * step, y + (j + 1) * step, x + (i + 1) * step, y + j * step);
  }
}

void arrowHead(Canvas& c, QPointF tip, QPointF from, double size, const QColor& colour) {
  // u is the unit direction from `from` to the tip and n is its normal. The base corners lie size
  // back along u and 0.55 size to each side. For tip (1, 14.5) from (6, 14.5) and size 3 they are
  // (4, 12.85) and (4, 16.15).
  const QPointF d = tip - from;
  const double len = std::hypot(d.x(), d.y());
  const QPointF u = d / len, n(-u.y(), u.x());
  // Without a pen the head is a filled triangle only, so its point stays sharp.
  c.noStroke();
  c.fill(colour);
  c.poly({tip, tip - u * size + n * size * 0.55, tip - u * size - n * size * 0.55});
}

// The three axes from an origin: X to the right (red), Y into the picture (green), Z up (blue).
void tripod(Canvas& c, double ox, double oy, double len) {
  const QPointF o(ox, oy);
  // Y is drawn 45 degrees up and to the right at 62 % of the length, as an oblique projection of
  // the depth axis.
  const QPointF x(ox + len, oy), y(ox + len * 0.62, oy - len * 0.62), z(ox, oy - len);
  const std::array<std::pair<QPointF, QColor>, 3> axes{
      {{x, kColours.xAxis}, {y, kColours.yAxis}, {z, kColours.zAxis}}};
  for (const auto& [end, colour] : axes) {
    c.stroke(colour, 1.2);
    const QPointF d = end - o;
    // The shaft stops a quarter of the length short, inside the head, which is 3.2 long. For len
    // 11 it ends 2.75 before the end, so its flat end does not poke past the arrow's point.
    c.line(o.x(), o.y(), end.x() - d.x() * 0.25, end.y() - d.y() * 0.25);
    arrowHead(c, end, o, 3.2, colour);
  }
  c.stroke(kColours.ink);
  c.fill(kColours.ink);
  c.circle(ox, oy, 0.9);
}

// Letters drawn as strokes, in the box (x, y, w, h): no font is needed.
void letter(Canvas& c, char ch, double x, double y, double w, double h, const QColor& colour,
            double width = 1.4) {
  c.stroke(colour, width);
  // The pen is replaced between save and restore, so the caller's pen and brush come back
  // afterwards. Square caps extend each stroke by half its width, closing the corners where
  // separate strokes meet. Characters not listed draw nothing.
  c.p.save();
  c.p.setPen(QPen(colour, width * c.lineScale, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  c.noFill();
  switch (ch) {
    case 'X':
      c.line(x, y, x + w, y + h);
      c.line(x + w, y, x, y + h);
      break;
    case 'Y':
      c.line(x, y, x + w / 2, y + h / 2);
      c.line(x + w, y, x + w / 2, y + h / 2);
      c.line(x + w / 2, y + h / 2, x + w / 2, y + h);
      break;
    case 'Z':
      c.poly({{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}, false);
      break;
    case 'L':
      c.poly({{x, y}, {x, y + h}, {x + w, y + h}}, false);
      break;
    case 'P':
      c.poly({{x, y + h},
              {x, y},
              {x + w * 0.8, y},
              {x + w, y + h * 0.25},
              {x + w * 0.8, y + h / 2},
              {x, y + h / 2}},
             false);
      break;
    case '=':
      c.line(x, y + h * 0.3, x + w, y + h * 0.3);
      c.line(x, y + h * 0.7, x + w, y + h * 0.7);
      break;
  }
  c.p.restore();
}

// A view cube: the face 0 front, 1 right, 2 top is highlighted (-1: none).
void viewCube(Canvas& c, int face, double x = 1.5, double y = 5.5, double s = 8, double d = 4) {
  // The highlighted face turns light blue. Otherwise the front and right faces are darkened by
  // different amounts, so the cube reads as shaded.
  const QColor on = kColours.blue.lighter(150), off = kColours.steelLight;
  c.stroke(kColours.steel);
  c.fill(face == 2 ? on : off);
  c.poly({{x, y}, {x + d, y - d}, {x + s + d, y - d}, {x + s, y}});
  c.fill(face == 0 ? on : off.darker(108));
  c.rect(x, y, s, s);
  c.fill(face == 1 ? on : off.darker(120));
  c.poly({{x + s, y}, {x + s + d, y - d}, {x + s + d, y + s - d}, {x + s, y + s}});
}

void magnifier(Canvas& c, double cx, double cy, double r) {
  c.stroke(kColours.ink, 1.6);
  // The thicker handle is drawn first, so the lens painted after it covers its inner end. The lens
  // is white with alpha 200, so whatever lies under it shows faintly.
  c.line(cx + r * 0.7, cy + r * 0.7, cx + r * 1.9, cy + r * 1.9);
  c.stroke(kColours.ink);
  c.fill(QColor(255, 255, 255, 200));
  c.circle(cx, cy, r);
}

// An arrow pointer whose tip is at (x, y).
void pointer(Canvas& c, double x, double y, double s = 8) {
  c.stroke(kColours.ink);
  c.fill(kColours.white);
  // The tip is the first vertex; the tail reaches 1.05 s below it, so an s of 9.5 at y 5.5 ends at
  // about 15.5.
  c.poly({{x, y},
          {x, y + s},
          {x + s * 0.28, y + s * 0.72},
          {x + s * 0.5, y + s * 1.05},
          {x + s * 0.68, y + s * 0.95},
          {x + s * 0.48, y + s * 0.63},
          {x + s * 0.8, y + s * 0.63}});
}

void floppy(Canvas& c, double x, double y, double s) {
  c.stroke(kColours.blue);
  c.fill(kColours.blueLight);
  c.poly({{x, y}, {x + s - 2, y}, {x + s, y + 2}, {x + s, y + s}, {x, y + s}});
  c.fill(kColours.white);
  // A white label across the top 35 % of the disk, with a blue slot drawn on it.
  c.rect(x + 2, y, s - 5, s * 0.35);
  c.fill(kColours.blue);
  c.rect(x + s - 5, y + 1, 1, s * 0.35 - 2);
}

void folder(Canvas& c, bool open) {
  c.stroke(kColours.blue);
  c.fill(kColours.blueLight.darker(108));
  c.poly({{0.5, 2.5}, {5.5, 2.5}, {7, 4.5}, {14.5, 4.5}, {14.5, 13.5}, {0.5, 13.5}});
  c.fill(kColours.blueLight);
  // The open folder's front flap leans back as a quadrilateral; the closed one is a plain
  // rectangle over the back.
  if (open) {
    c.poly({{0.5, 13.5}, {3, 7.5}, {15.5, 7.5}, {13.5, 13.5}});
  } else {
    c.rect(0.5, 6.5, 14, 7);
  }
}

void clock(Canvas& c, double cx, double cy, double r, const QColor& colour) {
  c.stroke(colour);
  c.fill(kColours.white);
  c.circle(cx, cy, r);
  c.stroke(colour, 1.2);
  c.line(cx, cy, cx, cy - r * 0.65);
  c.line(cx, cy, cx + r * 0.5, cy + r * 0.2);
}

// A small round badge in the lower right corner, its content drawn by `inside`.
void badge(Canvas& c, const QColor& ring, const QColor& fill,
           const std::function<void(Canvas&)>& inside) {
  c.stroke(ring);
  c.fill(fill);
  // The badge always sits at (11.5, 11.5) with radius 4 on the 16 grid, whatever picture is under
  // it. `inside` draws after the ring, on top of it.
  c.circle(11.5, 11.5, 4);
  inside(c);
}

void plusBadge(Canvas& c, const QColor& colour) {
  // The lambda holds `colour` by reference; badge calls it at once, while the reference is still
  // valid.
  badge(c, colour, kColours.white, [&](Canvas& k) {
    k.stroke(colour, 1.6);
    k.line(9.2, 11.5, 13.8, 11.5);
    k.line(11.5, 9.2, 11.5, 13.8);
  });
}

void dashedRect(Canvas& c, double x, double y, double w, double h, const QColor& colour) {
  c.stroke(colour, 1.0, Qt::DashLine);
  c.noFill();
  c.rect(x, y, w, h);
}

void eye(Canvas& c, double cx, double cy, double w) {
  c.stroke(kColours.ink);
  c.fill(kColours.white);
  // Two quadratic curves bulge 0.55 w above and below the centre line to form the eye, and the
  // pupil's radius is 0.17 w.
  QPainterPath path;
  path.moveTo(cx - w / 2, cy);
  path.quadTo(cx, cy - w * 0.55, cx + w / 2, cy);
  path.quadTo(cx, cy + w * 0.55, cx - w / 2, cy);
  c.p.drawPath(path);
  c.fill(kColours.blue);
  c.circle(cx, cy, w * 0.17);
}

// A line of a program with a coloured bullet: the block of an event or a tool change.
void programLine(Canvas& c, const QColor& bullet) {
  c.stroke(kColours.blue);
  c.fill(kColours.white);
  c.rect(1.5, 3.5, 13, 9);
  // The text lines start at x = 6, so the bullet at 3.8 sits to their left.
  textLines(c, 6, 13, {6.5, 9.5});
  c.stroke(bullet);
  c.fill(bullet);
  c.circle(3.8, 8, 1.3);
}

// A circular arrow around (cx, cy), the head at its end.
void turnArrow(Canvas& c, double cx, double cy, double r, const QColor& colour) {
  c.stroke(colour, 1.4);
  c.noFill();
  const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
  // drawArc takes sixteenths of a degree. The arc starts at 60 degrees and sweeps 270
  // counter-clockwise, so it ends at 330 degrees.
  c.p.drawArc(box, 60 * 16, 270 * 16);
  const double a = (60 + 270) * 3.14159265 / 180;
  // The y term is subtracted because Qt's arc angles turn counter-clockwise on screen while y
  // grows downward; this places `end` on the arc's last point.
  const QPointF end(cx + r * std::cos(a), cy - r * std::sin(a));
  const QPointF before(cx + r * std::cos(a - 0.5), cy - r * std::sin(a - 0.5));
  // `before` lies 0.5 radian back along the arc. The head's point is pushed 0.6 of that chord
  // beyond the end, so the head continues the arc's direction rather than covering it.
  arrowHead(c, end + (end - before) * 0.6, before, 3.6, colour);
}

// ---- toolbar ----------------------------------------------------------------------------

struct Named {
  // The key that toolbarIcon compares against; the entry's position in the array becomes its cache
  // id.
  std::string_view key;
  Painter paint;
};

const std::array<Named, 27>& toolbarPainters() {
  // The array is built once, on the first call. Its 27 entries must match the size of the array in
  // toolbarIconKeys, and their order fixes each key's cache id, 1000 plus its index.
  static const std::array<Named, 27> painters{{
      {"Open", [](Canvas& c) { folder(c, true); }},
      {"Save",
       [](Canvas& c) {
         floppy(c, 0.5, 0.5, 11);
         c.stroke(kColours.steel);
         c.fill(kColours.steelLight);
         // A small triangular part with its cross-section lines, drawn beside the disk in the same
         // way as the part file picture.
         c.poly({{7.5, 15.5}, {11.5, 8.5}, {15.5, 15.5}});
         c.line(9.5, 12, 13.5, 12);
         c.line(9.5, 12, 11.5, 15.5);
         c.line(13.5, 12, 11.5, 15.5);
       }},
      {"NouveauFichier",
       [](Canvas& c) {
         page(c, 1.5, 0.5, 11.5, 14.5);
         plusBadge(c, kColours.green);
       }},
      {"Brut",
       [](Canvas& c) {
         // A block of stock over a dimension line, with an arrow head at each end.
         block(c, 1.5, 5.5, 10, 6, 3);
         c.stroke(kColours.ink);
         c.line(1.5, 14.5, 11.5, 14.5);
         arrowHead(c, {1, 14.5}, {6, 14.5}, 3, kColours.ink);
         arrowHead(c, {12, 14.5}, {6, 14.5}, 3, kColours.ink);
       }},
      {"Simulation_fichier",
       [](Canvas& c) {
         page(c, 0.5, 0.5, 10.5, 15.5);
         textLines(c, 2.5, 8.5, {5.5, 8.5});
         play(c, 7.5, 11, 9);
       }},
      {"Simulation_richtext",
       [](Canvas& c) {
         textLines(c, 0.5, 9.5, {2.5, 5.5, 8.5, 11.5, 14.5}, kColours.ink);
         play(c, 8, 8.5, 10);
       }},
      {"Maillage", [](Canvas& c) { mesh(c, 1.5, 1.5, 13, 3, kColours.steel); }},
      {"ReinitMapping",
       [](Canvas& c) {
         block(c, 0.5, 9.5, 8, 6, 2.5);
         turnArrow(c, 10.5, 5.5, 4.5, kColours.ink);
       }},
      {"CleanB",
       [](Canvas& c) {
         block(c, 0.5, 6.5, 11, 8, 3);
         c.stroke(kColours.steel);
         c.fill(kColours.white);
         c.rect(4.5, 8.5, 4, 4);
         c.stroke(kColours.red, 1.6);
         c.line(10, 1, 15, 6);
         c.line(15, 1, 10, 6);
       }},
      {"Selection",
       [](Canvas& c) {
         mesh(c, 0.5, 0.5, 10, 2, kColours.steel);
         c.stroke(kColours.blue, 1.6);
         c.line(0.5, 14.5, 6.5, 14.5);
         pointer(c, 6.5, 5.5, 9.5);
       }},
      {"Selection_box",
       [](Canvas& c) {
         dashedRect(c, 1.5, 1.5, 11, 9, kColours.ink);
         pointer(c, 8.5, 6.5, 9);
       }},
      {"Update_box",
       [](Canvas& c) {
         c.stroke(kColours.steel);
         c.fill(kColours.steelLight);
         c.rect(1.5, 1.5, 13, 13);
         c.fill(kColours.steelMid);
         c.rect(4.5, 4.5, 7, 7);
         c.stroke(kColours.ink, 1.6);
         c.noFill();
         c.poly({{2.5, 7.5}, {2.5, 2.5}, {7.5, 2.5}}, false);
         c.poly({{13.5, 8.5}, {13.5, 13.5}, {8.5, 13.5}}, false);
       }},
      {"ZoomFenetre",
       [](Canvas& c) {
         dashedRect(c, 0.5, 0.5, 10, 8, kColours.ink);
         magnifier(c, 8.5, 8.5, 3.8);
       }},
      {"Centrer",
       [](Canvas& c) {
         c.stroke(kColours.ink);
         c.noFill();
         c.circle(8, 8, 5);
         c.line(8, 0.5, 8, 5);
         c.line(8, 11, 8, 15.5);
         c.line(0.5, 8, 5, 8);
         c.line(11, 8, 15.5, 8);
         c.stroke(kColours.red);
         c.fill(kColours.red);
         c.circle(8, 8, 1.3);
       }},
      {"Repere", [](Canvas& c) { tripod(c, 3.5, 12.5, 11); }},
      {"VueBase",
       [](Canvas& c) {
         viewCube(c, -1, 0.5, 5.5, 8, 4);
         c.stroke(kColours.blue);
         c.fill(kColours.blueLight);
         c.poly({{9.5, 15.5}, {9.5, 11.5}, {12.5, 8.5}, {15.5, 11.5}, {15.5, 15.5}});
         c.fill(kColours.blue);
         c.rect(11.5, 12.5, 2, 3);
       }},
      {"VueDétail",
       [](Canvas& c) {
         viewCube(c, -1, 0.5, 5.5, 8, 4);
         magnifier(c, 10, 10, 3);
       }},
      {"VueX", [](Canvas& c) { viewCube(c, 0, 1.5, 5.5, 9, 4.5); }},
      {"VueY", [](Canvas& c) { viewCube(c, 1, 1.5, 5.5, 9, 4.5); }},
      {"VueDessus", [](Canvas& c) { viewCube(c, 2, 1.5, 5.5, 9, 4.5); }},
      {"SauverVue",
       [](Canvas& c) {
         viewCube(c, -1, 0.5, 5.5, 8, 4);
         floppy(c, 8.5, 8.5, 7);
       }},
      {"FixerPoint",
       [](Canvas& c) {
         c.stroke(kColours.steel);
         c.fill(kColours.steelLight);
         c.poly({{0.5, 11.5}, {5.5, 7.5}, {15.5, 7.5}, {10.5, 11.5}});
         c.stroke(kColours.ink);
         c.line(8, 0.5, 8, 9.5);
         c.line(3.5, 9.5, 12.5, 9.5);
         c.stroke(kColours.red);
         c.fill(kColours.red);
         c.circle(8, 9.5, 1.6);
         c.stroke(kColours.ink);
         c.line(8, 12.5, 8, 15.5);
       }},
      {"ModeCalcul",
       [](Canvas& c) {
         // Half the surface exact (smooth), half meshed.
         mesh(c, 1.5, 1.5, 13, 3, kColours.steel);
         c.stroke(kColours.steel);
         c.fill(kColours.steelMid);
         c.poly({{1.5, 14.5}, {1.5, 1.5}, {14.5, 14.5}});
       }},
      {"VoirParcours",
       [](Canvas& c) {
         c.stroke(kColours.orange, 1.3, Qt::DashLine);
         c.noFill();
         // An open dashed path whose last leg ends in an arrow head at the top right; the dot
         // marks where it starts.
         c.poly({{1.5, 13.5}, {5, 4.5}, {9, 11.5}, {13.5, 2.5}}, false);
         arrowHead(c, {15, 0.5}, {13.5, 2.5}, 4, kColours.orange);
         c.stroke(kColours.ink);
         c.fill(kColours.ink);
         c.circle(1.5, 13.5, 1.3);
       }},
      {"VisuPendantSimu",
       [](Canvas& c) {
         eye(c, 7.5, 6, 14);
         play(c, 9.5, 12, 7);
       }},
      {"TestCollAvecHolder",
       [](Canvas& c) {
         holder(c, 6, 0.5, 9.5, 9);
         c.stroke(kColours.orange);
         c.fill(kColours.orangeLight);
         c.rect(4.5, 9.5, 3, 6);
         spark(c, 12, 10, 4);
       }},
      {"VoirOutil",
       [](Canvas& c) {
         endMill(c, 5, 15.5, 15, 6.5);
         eye(c, 11.5, 5, 8.5);
       }},
  }};
  return painters;
}

// ---- tree images ------------------------------------------------------------------------

void emptySlot(Canvas& c) {
  // The outline of a tool that is not there.
  c.stroke(kColours.steel, 1.0, Qt::DashLine);
  c.noFill();
  c.rect(5.5, 0.5, 5, 6);
  c.rect(4.5, 6.5, 7, 9);
}

// The mark of an event: a red flag.
void eventFlag(Canvas& c) {
  c.stroke(kColours.ink);
  c.line(3.5, 0.5, 3.5, 15.5);
  c.stroke(kColours.red);
  c.fill(kColours.red);
  c.poly({{4, 1.5}, {14.5, 4.5}, {4, 8.5}});
}

void toolRack(Canvas& c) {
  c.stroke(kColours.steel);
  c.fill(kColours.steelMid);
  c.rect(0.5, 11.5, 15, 4);
  // Three mills stand on one bar at different heights; the middle one has a ball tip.
  endMill(c, 3.5, 11.5, 10, 3.6);
  endMill(c, 8, 11.5, 11, 3.6, Tip::Ball);
  endMill(c, 12.5, 11.5, 9, 3.6);
}

void programFile(Canvas& c) {
  page(c);
  textLines(c, 4.5, 10.5, {5.5, 8.5, 11.5});
}

void machine(Canvas& c) {
  c.stroke(kColours.steel);
  c.fill(kColours.steelMid);
  c.rect(0.5, 0.5, 4, 13);  // column
  c.fill(kColours.steelLight);
  c.rect(4.5, 1.5, 8, 4);  // head
  c.stroke(kColours.orange);
  c.fill(kColours.orangeLight);
  c.rect(9, 5.5, 2, 4);  // spindle and tool
  c.stroke(kColours.steel);
  c.fill(kColours.steelMid);
  c.rect(3.5, 11.5, 12, 2);  // table
  c.fill(kColours.steel);
  c.rect(0.5, 13.5, 15, 2);  // base
}

void stockBlock(Canvas& c) {
  block(c, 0.5, 5.5, 11, 9.5, 4);
}

void dimension(Canvas& c) {
  c.stroke(kColours.steel);
  c.fill(kColours.steelLight);
  c.rect(0.5, 4.5, 15, 7);
  c.stroke(kColours.steel);
  // Seven ticks every 2 units from x = 2.5 to 14.5. Even ones reach y = 8.5 and odd ones 7, like a
  // ruler's scale.
  for (int i = 0; i < 7; ++i) {
    const double x = 2.5 + i * 2;
    c.line(x, 4.5, x, (i % 2) ? 7 : 8.5);
  }
}

void grid(Canvas& c) {
  c.stroke(kColours.steel);
  c.fill(kColours.steelLight);
  c.rect(1.5, 1.5, 13, 13);
  for (double v : {5.5, 10.5}) {
    c.line(v, 1.5, v, 14.5);
    c.line(1.5, v, 14.5, v);
  }
  // The nodes of the grid.
  c.noStroke();
  c.fill(kColours.ink);
  // One dot at each crossing of the outer edges and the two inner lines: 16 in all.
  for (double x : {1.5, 5.5, 10.5, 14.5})
    for (double y : {1.5, 5.5, 10.5, 14.5})
      c.circle(x, y, 0.9);
}

void zoneBox(Canvas& c) {
  c.stroke(kColours.ink, 1.0, Qt::DashLine);
  c.noFill();
  // The dashed hexagon is the outline of a box seen from an angle; the three lines that follow are
  // the edges that meet at its front corner.
  c.poly({{0.5, 5.5}, {5.5, 0.5}, {15.5, 0.5}, {15.5, 10.5}, {10.5, 15.5}, {0.5, 15.5}});
  c.line(0.5, 5.5, 10.5, 5.5);
  c.line(10.5, 5.5, 10.5, 15.5);
  c.line(10.5, 5.5, 15.5, 0.5);
}

void point(Canvas& c) {
  c.stroke(kColours.ink);
  c.line(8, 0.5, 8, 5.5);
  c.line(8, 10.5, 8, 15.5);
  c.line(0.5, 8, 5.5, 8);
  c.line(10.5, 8, 15.5, 8);
  c.stroke(kColours.blue);
  c.fill(kColours.blueLight);
  c.circle(8, 8, 2.5);
}

void jump(Canvas& c) {
  programLine(c, kColours.red);
  c.stroke(kColours.red, 1.4);
  c.noFill();
  QPainterPath path;
  path.moveTo(13, 1);
  // The curve bulges out to x = 17 through its control points, past the icon's edge, and comes
  // back to the lower right, where the arrow head points left onto the line.
  path.cubicTo(17, 5, 17, 11, 12, 14.5);
  c.p.drawPath(path);
  arrowHead(c, {10, 15}, {14, 13.5}, 3.6, kColours.red);
}

void assignment(Canvas& c) {
  c.stroke(kColours.red);
  c.fill(kColours.redLight);
  c.rect(0.5, 2.5, 15, 11);
  letter(c, 'L', 3, 5, 4, 6, kColours.ink);
  letter(c, '=', 9, 5, 4.5, 6, kColours.ink);
}

void axisValue(Canvas& c, char axis, const QColor& colour) {
  c.stroke(colour);
  c.fill(colour.lighter(185));
  c.rect(1.5, 1.5, 13, 13);
  letter(c, axis, 4.5, 4, 7, 8, colour, 1.8);
}

void callLine(Canvas& c) {
  programLine(c, kColours.blue);
  c.stroke(kColours.blue, 1.3);
  c.line(9, 14.5, 15, 14.5);
  arrowHead(c, {15.8, 14.5}, {9, 14.5}, 3, kColours.blue);
}

void repeatCount(Canvas& c) {
  turnArrow(c, 8, 8, 5.5, kColours.red);
  c.stroke(kColours.ink, 1.2);
  c.line(6, 6, 10, 10);
  c.line(10, 6, 6, 10);
}

void partFile(Canvas& c) {
  page(c);
  c.stroke(kColours.steel);
  c.fill(kColours.steelLight);
  c.poly({{4.5, 13.5}, {7.5, 6.5}, {10.5, 13.5}});
  c.line(6, 10, 9, 10);
  c.line(6, 10, 7.5, 13.5);
  c.line(9, 10, 7.5, 13.5);
}

void partOrigin(Canvas& c) {
  c.stroke(kColours.steel);
  c.fill(kColours.steelLight);
  c.rect(4.5, 4.5, 11, 8);
  tripod(c, 3, 13, 10);
}

void programOrigin(Canvas& c) {
  tripod(c, 3, 13, 10);
  letter(c, 'P', 10.5, 9, 4, 6, kColours.blue, 1.2);
}

void genericNode(Canvas& c) {
  c.stroke(kColours.steel);
  c.fill(kColours.steelLight);
  c.circle(8, 8, 4);
}

// Maps a tree image index to its picture. Indexes 9 to 11, 25 to 30 and any others that are not
// listed fall back to the plain circle. Named functions convert to Painter directly.
Painter treePainter(int index) {
  switch (index) {
    case 1:
      return [](Canvas& c) { folder(c, false); };
    case 2:
      return [](Canvas& c) { endMill(c, 8, 15.5, 15, 7, Tip::Ball); };
    case 3:
      return [](Canvas& c) { endMill(c, 8, 15.5, 15, 7); };
    case 4:  // torus: a flat end with rounded corners
      return [](Canvas& c) { endMill(c, 8, 15.5, 15, 7, Tip::Torus); };
    case 5:  // cone mill
      return [](Canvas& c) {
        c.stroke(kColours.steel);
        c.fill(kColours.steelLight);
        c.rect(5.5, 0.5, 5, 7);
        c.stroke(kColours.orange);
        c.fill(kColours.orangeLight);
        c.poly({{3.5, 7.5}, {12.5, 7.5}, {9.5, 15.5}, {6.5, 15.5}});
        c.line(4.5, 10, 12, 8.5);
      };
    case 6:  // drill
      return [](Canvas& c) {
        c.stroke(kColours.steel);
        c.fill(kColours.steelLight);
        c.rect(5.5, 0.5, 5, 5);
        c.stroke(kColours.orange);
        c.fill(kColours.orangeLight);
        c.poly({{5.5, 5.5}, {10.5, 5.5}, {10.5, 12.5}, {8, 15.5}, {5.5, 12.5}});
        c.line(5.5, 8.5, 10.5, 6.5);
        c.line(5.5, 11.5, 10.5, 9.5);
      };
    case 7:
      return machine;
    case 8:
      return stockBlock;
    case 12:
      return [](Canvas& c) { programLine(c, kColours.orange); };
    case 13:
      return grid;
    case 14:
      return dimension;
    case 15:
      return zoneBox;
    case 16:
      return point;
    case 17:
      return jump;
    case 18:
      return eventFlag;
    case 19:  // a holder met material in an arc
      return [](Canvas& c) {
        holder(c, 6, 0.5, 9.5, 9);
        c.stroke(kColours.red, 1.3);
        c.noFill();
        c.p.drawArc(QRectF(0.5, 8.5, 14, 14), 90 * 16, 90 * 16);
        spark(c, 11.5, 11.5, 4.2);
      };
    case 20:
      return assignment;
    case 21:
      return [](Canvas& c) {
        eventFlag(c);
        c.stroke(kColours.ink);
        c.line(6, 12.5, 15, 12.5);
      };
    case 22:
      return [](Canvas& c) { axisValue(c, 'X', kColours.xAxis); };
    case 23:
      return [](Canvas& c) { axisValue(c, 'Y', kColours.yAxis); };
    case 24:
      return [](Canvas& c) { axisValue(c, 'Z', kColours.zAxis); };
    case 31:
      return callLine;
    case 32:
      return repeatCount;
    case 33:
      return [](Canvas& c) { programLine(c, kColours.red); };
    case 34:
      return [](Canvas& c) {
        eventFlag(c);
        c.stroke(kColours.red);
        c.fill(kColours.redLight);
        c.poly({{6, 10}, {14.5, 12.5}, {6, 15.5}});
      };
    case 35:
      return [](Canvas& c) { clock(c, 8, 8, 7, kColours.ink); };
    case 36:
      return partFile;
    case 37:
      return partOrigin;
    case 38:
      return programOrigin;
    default:
      return genericNode;
  }
}

// Pictures of the nodes whose index is shared with another meaning.
enum class NodePicture { ToolCollision, HolderCollision, ProgramFile, ToolLibrary, EmptySlot };

Painter nodePainter(NodePicture picture) {
  switch (picture) {
    case NodePicture::ToolCollision:
      return [](Canvas& c) {
        endMill(c, 6, 15.5, 15, 6.5);
        spark(c, 11.5, 11.5, 4.2);
      };
    case NodePicture::HolderCollision:
      return [](Canvas& c) {
        holder(c, 6, 0.5, 10.5, 10);
        spark(c, 11.5, 11.5, 4.2);
      };
    case NodePicture::ProgramFile:
      return programFile;
    case NodePicture::ToolLibrary:
      return toolRack;
    case NodePicture::EmptySlot:
      return emptySlot;
  }
  // Reached only for a value outside the enum; it gives the plain circle.
  return genericNode;
}

void applicationPicture(Canvas& c) {
  // A ball end mill at the start of the slot it has cut, in the colour the stock takes where a
  // tool cut it.
  block(c, 0.5, 9.5, 11, 6, 4, kColours.steelMid);
  c.stroke(kColours.steel);
  c.fill(kColours.orangeLight);
  c.poly({{4.5, 8.5}, {12.5, 8.5}, {13.5, 7.5}, {5.5, 7.5}});
  endMill(c, 6, 8.5, 8.5, 4.5, Tip::Ball);
}

// Each size gets its own transparent pixmap, scaled so that the 16 units fill it. The Canvas
// receives the size so that lineScale can thin the lines. painter.end() finishes the drawing
// before the pixmap is added, and the icon then holds one pixmap per size for Qt to choose from.
QIcon render(const Painter& paint, std::initializer_list<int> sizes = {16, 24, 32, 48, 64}) {
  QIcon icon;
  for (int size : sizes) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    Canvas canvas(painter, size);
    paint(canvas);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// Icons are made on first use and kept: the tree asks for one per node.
QIcon cached(int id, const std::function<Painter()>& painter,
             std::initializer_list<int> sizes = {16, 24, 32, 48, 64}) {
  // The hash lives as long as the program. The painter factory runs only when an id is missing,
  // and `sizes` counts only on the first request for that id.
  static QHash<int, QIcon> cache;
  auto it = cache.find(id);
  if (it == cache.end()) it = cache.insert(id, render(painter(), sizes));
  return *it;
}

// These offsets keep the toolbar, node-picture and application entries apart from the tree images,
// which use their own index as the id in the same cache.
constexpr int kToolbarIds = 1000;
constexpr int kNodeIds = 2000;
constexpr int kApplicationId = 3000;

bool startsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so a text shorter than the prefix compares unequal and
  // gives false.
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

QIcon toolbarIcon(std::string_view key) {
  const auto& painters = toolbarPainters();
  // A linear search over the 27 keys. An unknown key returns a null QIcon. The lambda captures i
  // by reference, which holds because cached calls it before returning.
  for (size_t i = 0; i < painters.size(); ++i) {
    if (painters[i].key == key) {
      return cached(kToolbarIds + static_cast<int>(i), [&] { return painters[i].paint; });
    }
  }
  return {};
}

std::span<const std::string_view> toolbarIconKeys() {
  // Built once from the painters' keys. The span refers to this static array, so it stays valid
  // after the call returns.
  static const auto keys = [] {
    std::array<std::string_view, 27> out{};
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = toolbarPainters()[i].key;
    return out;
  }();
  return keys;
}

QIcon treeImage(int index) {
  // An index outside 1..kTreeImageCount gives a null icon; inside that range the picture is cached
  // under the index itself.
  if (index < 1 || index > kTreeImageCount) return {};
  return cached(index, [&] { return treePainter(index); });
}

QIcon treeNodeIcon(const TreeNode& node) {
  std::optional<NodePicture> picture;
  // The tests run in order and the first match wins, so a node keyed "L-" gets a collision picture
  // even if its parent would otherwise select another picture.
  if (startsWith(node.key, "L-")) {
    // Collisions of a run from a file: the holder's sections carry "PO" in their key.
    picture = node.image == 6 ? NodePicture::HolderCollision : NodePicture::ToolCollision;
  } else if (node.parent == "FICHIER" ||
             (node.parent.empty() && startsWith(node.key, "Fichier_"))) {
    picture = NodePicture::ProgramFile;
  } else if (node.key == "LIB" || node.key == "LISTE_OUTIL") {
    picture = NodePicture::ToolLibrary;
  } else if (node.parent == "LIB" && node.image == 1) {
    picture = NodePicture::EmptySlot;
  } else if (node.key == "EVENEMENT" || startsWith(node.key, "Event_")) {
    // Events return the event picture, index 34, directly, without setting a node picture.
    return treeImage(34);
  }
  if (picture) {
    const int id = kNodeIds + static_cast<int>(*picture);
    // The cache id is 2000 plus the picture's enum value, so each node picture is drawn once.
    return cached(id, [&] { return nodePainter(*picture); });
  }
  // Any other node shows its own image index; an index out of range yields a null icon.
  return treeImage(node.image);
}

// At 128 px lineScale is (2 + 96/112) / 8 ≈ 0.36, a line of about 2.9 px; at 256 px it gives 4 px.
QIcon applicationIcon() {
  // Window managers and desktop files want large sizes too.
  return cached(kApplicationId, [] { return Painter(applicationPicture); },
                {16, 24, 32, 48, 64, 128, 256});
}

}  // namespace tarvelo
