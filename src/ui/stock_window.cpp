/*
 * Builds the stock dialog: size boxes beside a drawn block, origin boxes with an update button,
 * and a margin box with a button that sizes the stock from the program's extent. Typing hands the
 * box's axis and UTF-8 text straight to the matching stock command. fillSizes and fillOrigin
 * refill the boxes from session_.stock.setup, and since textEdited fires only for typing,
 * refilling never runs a command again.
 */
#include "ui/stock_window.hpp"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/session.hpp"
#include "app/stock_commands.hpp"
#include "app/stock_from_program.hpp"
#include "base/text.hpp"
#include "ui/qt_text.hpp"

namespace tarvelo {

namespace {

// A line with an arrowhead at each end.
void drawDimension(QPainter& p, QPointF a, QPointF b) {
  p.drawLine(a, b);
  const QPointF d = b - a;
  const double length = std::hypot(d.x(), d.y());
  // A zero-length line has no direction; returning here avoids dividing by zero.
  if (length <= 0) return;
  // u is the unit direction from a to b and n its perpendicular, so each head is a triangle 6 px
  // long and 6 px wide.
  const QPointF u = d / length;
  const QPointF n(-u.y(), u.x());
  const double head = 6, half = 3;
  // Each head points outward: at b the base steps back along -u, at a along u.
  for (const auto& [tip, back] : {std::pair{b, -u}, std::pair{a, u}}) {
    const QPointF base = tip + back * head;
    p.drawPolygon(QPolygonF({tip, base + n * half, base - n * half}));
  }
}

// The block the three sizes measure: an isometric box with its X, Y and Z dimensions.
class StockSketch : public QWidget {
 public:
  explicit StockSketch(QWidget* parent) : QWidget(parent) { setFixedSize(200, 150); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF o(40, 108);  // the lower front-left corner
    // vx, vy and vz are the screen images of the X, Y and Z edges; each face is the parallelogram
    // spanned by two of them.
    const QPointF vx(86, 22), vy(52, -30), vz(0, -52);
    const QColor edge = palette().color(QPalette::WindowText);

    auto face = [&](QPointF a, QPointF u, QPointF v, QColor fill) {
      p.setBrush(fill);
      p.drawPolygon(QPolygonF({a, a + u, a + u + v, a + v}));
    };
    p.setPen(QPen(edge, 1.2));
    face(o, vx, vz, QColor(172, 186, 204));       // front
    face(o + vx, vy, vz, QColor(136, 152, 176));  // side
    face(o + vz, vx, vy, QColor(212, 222, 234));  // top

    const QColor arrows(0, 90, 170);
    p.setPen(QPen(arrows, 1));
    p.setBrush(arrows);
    const QPointF below(0, 14), right(12, 4), left(-14, 0);
    drawDimension(p, o + below, o + vx + below);
    drawDimension(p, o + vx + right, o + vx + vy + right);
    drawDimension(p, o + left, o + vz + left);

    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    const QSizeF box(16, 16);
    auto label = [&](QPointF centre, const char* text) {
      p.drawText(QRectF(centre - QPointF(box.width() / 2, box.height() / 2), box), Qt::AlignCenter,
                 QString::fromLatin1(text));
    };
    // Each 16 by 16 label is centred a little beyond its dimension's midpoint; for Y that is (40 +
    // 86 + 26 + 12 + 10, 108 + 22 - 15 + 4 + 6) = (174, 125).
    label(o + vx / 2 + below + QPointF(-4, 12), "X");
    label(o + vx + vy / 2 + right + QPointF(10, 6), "Y");
    label(o + vz / 2 + left + QPointF(-11, 0), "Z");
  }
};

// The update button's picture: a block under a turning arrow.
QIcon updateIcon() {
  // Drawn once into a transparent 32 by 32 pixmap: the sketch's three faces, scaled down.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 1));
  const QPointF o(6, 27), vx(14, 3), vy(8, -5), vz(0, -9);
  auto face = [&](QPointF a, QPointF u, QPointF v, QColor fill) {
    p.setBrush(fill);
    p.drawPolygon(QPolygonF({a, a + u, a + u + v, a + v}));
  };
  face(o, vx, vz, QColor(172, 186, 204));
  face(o + vx, vy, vz, QColor(136, 152, 176));
  face(o + vz, vx, vy, QColor(212, 222, 234));

  const QColor green(30, 140, 60);
  p.setPen(QPen(green, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Qt measures arc angles counter-clockwise from three o'clock, so starting at 200° and sweeping
  // 250° ends at 90°, the top of the ellipse near (17, 2), with the gap on the upper left.
  const QRectF circle(8, 2, 18, 14);
  QPainterPath arc;
  arc.arcMoveTo(circle, 200);
  arc.arcTo(circle, 200, 250);
  p.drawPath(arc);
  p.setPen(Qt::NoPen);
  p.setBrush(green);
  // The arrowhead sits where the arc ends, read back from the path rather than computed again.
  const QPointF tip = arc.currentPosition();
  p.drawPolygon(QPolygonF({tip + QPointF(-5, -3), tip + QPointF(3, -5), tip + QPointF(1, 3)}));
  return QIcon(pixmap);
}

// Shared look of the dialog's number boxes: centred text, 90 px wide, named for lookups by object
// name.
QLineEdit* numberBox(const char* name, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setAlignment(Qt::AlignCenter);
  box->setFixedWidth(90);
  return box;
}

}  // namespace

// The flags give a fixed-size dialog whose title bar has only the close button.
StockWindow::StockWindow(Session& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      session_(session) {
  setObjectName(QStringLiteral("FormDefBrut"));
  setWindowTitle(qtText(session_.setup.texts, 23350));

  auto* sizeFrame = new QGroupBox(qtText(session_.setup.texts, 23070), this);
  auto* sizeGrid = new QGridLayout(sizeFrame);
  const char* sizeNames[] = {"TextLG_X", "TextLG_Y", "TextLG_Z"};
  const QString sizeLabels[] = {qtText(session_.setup.texts, 23351),
                                qtText(session_.setup.texts, 23352),
                                qtText(session_.setup.texts, 23353)};
  for (int axis = 0; axis < 3; ++axis) {
    QLineEdit* box = numberBox(sizeNames[axis], sizeFrame);
    box->setText(QStringLiteral("100"));
    sizes_[axis] = box;
    auto* label = new QLabel(sizeLabels[axis], sizeFrame);
    label->setBuddy(box);
    sizeGrid->addWidget(label, axis, 0);
    sizeGrid->addWidget(box, axis, 1);
    // The axis is captured by value so each box reports its own axis; textEdited comes only from
    // typing, not from setText.
    connect(box, &QLineEdit::textEdited, this, [this, axis](const QString& text) {
      stockSizeTyped(session_.stock.setup, session_.tree, session_.setup.texts, axis, toUtf8(text));
    });
  }
  sizeGrid->addWidget(new StockSketch(sizeFrame), 0, 2, 3, 1);
  sizeGrid->setColumnStretch(2, 1);

  auto* originFrame = new QGroupBox(qtText(session_.setup.texts, 23354), this);
  auto* originGrid = new QGridLayout(originFrame);
  const char* originNames[] = {"AxeOrigine1", "AxeOrigine2", "AxeOrigine3"};
  const char* originLabels[] = {"X", "Y", "Z"};
  for (int axis = 0; axis < 3; ++axis) {
    QLineEdit* box = numberBox(originNames[axis], originFrame);
    box->setText(QStringLiteral("0"));
    origins_[axis] = box;
    auto* label = new QLabel(QString::fromLatin1(originLabels[axis]), originFrame);
    label->setBuddy(box);
    originGrid->addWidget(label, axis, 0);
    originGrid->addWidget(box, axis, 1);
    // An origin goes to stockOriginTyped with the UI rather than the tree, unlike a size.
    connect(box, &QLineEdit::textEdited, this, [this, axis](const QString& text) {
      stockOriginTyped(session_.stock.setup, session_.ui, axis, toUtf8(text));
    });
  }
  update_ = new QToolButton(originFrame);
  update_->setObjectName(QStringLiteral("Command_Update_brut"));
  update_->setIcon(updateIcon());
  update_->setIconSize(QSize(32, 32));
  update_->setToolTip(qtText(session_.setup.texts, 23355));
  update_->setAutoRaise(false);
  originGrid->addWidget(update_, 0, 2, 3, 1, Qt::AlignCenter);
  originGrid->setColumnStretch(2, 1);
  // The update button passes the whole stock state, setup.user and the session's channel to
  // updateStockCommand.
  connect(update_, &QToolButton::clicked, this,
          [this] { updateStockCommand(session_.stock, session_.setup.user, session_.channel()); });

  // A program from elsewhere meets material: the stock from the program's extent.
  auto* autoFrame = new QGroupBox(toQt(session_.Msg(21320)), this);
  auto* autoRow = new QHBoxLayout(autoFrame);
  margin_ = numberBox("TextMargeBrut", autoFrame);
  margin_->setText(QStringLiteral("5"));
  auto* marginLabel = new QLabel(toQt(session_.Msg(21321)), autoFrame);
  marginLabel->setBuddy(margin_);
  auto* fromProgram = new QPushButton(toQt(session_.Msg(21320)), autoFrame);
  fromProgram->setObjectName(QStringLiteral("CommandBrutAuto"));
  fromProgram->setToolTip(toQt(session_.Msg(21322)));
  autoRow->addWidget(marginLabel);
  autoRow->addWidget(margin_);
  autoRow->addWidget(new QLabel(QStringLiteral("mm"), autoFrame));
  autoRow->addWidget(fromProgram);
  connect(fromProgram, &QPushButton::clicked, this, [this] {
    // A negative margin is floored at 0, so "-3" gives 0 mm.
    const double margin = std::max(0.0, readNumber(toUtf8(margin_->text())));
    // On failure a status message is shown and the boxes keep their text; on success both size and
    // origin boxes are refilled, since the extent sets both.
    if (!stockFromProgramExtent(session_, margin)) {
      session_.Afficher_Statut(session_.Msg(21323), 1);
      return;
    }
    fillSizes();
    fillOrigin();
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(sizeFrame);
  layout->addWidget(originFrame);
  layout->addWidget(autoFrame);
  // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized and grows only
  // with its content.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void StockWindow::fillSizes() {
  const StockSetup& stock = session_.stock.setup;
  const double values[] = {stock.lengthX, stock.lengthY, stock.heightZ};
  // The boxes follow the set-up order X length, Y length, Z height, formatted by numberText;
  // setText raises no textEdited, so no command runs.
  for (int axis = 0; axis < 3; ++axis)
    sizes_[axis]->setText(QString::fromStdString(numberText(values[axis])));
}

void StockWindow::fillOrigin() {
  const Point3& origin = session_.stock.setup.origin;
  const double values[] = {origin.x, origin.y, origin.z};
  for (int axis = 0; axis < 3; ++axis)
    origins_[axis]->setText(QString::fromStdString(numberText(values[axis])));
}

}  // namespace tarvelo
