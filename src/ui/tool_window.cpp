#include "ui/tool_window.hpp"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/session.hpp"
#include "base/text.hpp"
#include "drafting/drafting.hpp"
#include "drafting/dxf_reader.hpp"
#include "drafting/geo_file.hpp"
#include "ui/dialogs.hpp"
#include "ui/drawing_canvas.hpp"
#include "ui/qt_text.hpp"

namespace tarvelo {

namespace {

constexpr uint32_t kPanelBackground = 0xFFC0C0;     // &HFFC0C0, blue-green-red
constexpr uint32_t kMountingBackground = 0xFF8080;  // the label of the holder's length
constexpr int kPanelWidth = 316;
constexpr int kFieldWidth = 72;
constexpr int kHeaderHeight = 25;  // 375 twips
const QColor kRefusedColour(200, 0, 0);

struct FieldInfo {
  const char* label;
  const char* objectName;
};
constexpr FieldInfo kFieldInfo[] = {
    {"Diamètre", "TextDiam"},         {"DiamètreQueue", "TextDiamètreQueue"},
    {"Longueur", "TextLongueur"},     {"Longueur Coupante", "TextLongueurCoupante"},
    {"RayonCoin", "TextRayon"},       {"Angle", "TextAngle"},
    {"Diamètre bout", "TextDiamBou"}, {"Longueur Montage PO", "TextDec_Z"},
};
static_assert(std::size(kFieldInfo) == std::size(kToolFields));

size_t index(ToolField f) {
  return static_cast<size_t>(f);
}

// A tool's side view as its type makes it: shank above, cutting part below, axis vertical.
QPainterPath toolOutline(int16_t type, const QRectF& box) {
  const double cx = box.center().x();
  const double shankHalf = box.width() * 0.2;
  const double cutHalf = box.width() * 0.32;
  const double top = box.top();
  const double shoulder = box.top() + box.height() * 0.42;
  const double bottom = box.bottom();
  QPainterPath path;
  path.addRect(QRectF(cx - shankHalf, top, 2 * shankHalf, shoulder - top));
  QPainterPath cut;
  cut.moveTo(cx - cutHalf, shoulder);
  cut.lineTo(cx + cutHalf, shoulder);
  switch (type) {
    case kToolBall:  // a half circle of the cutting radius
      cut.lineTo(cx + cutHalf, bottom - cutHalf);
      cut.arcTo(QRectF(cx - cutHalf, bottom - 2 * cutHalf, 2 * cutHalf, 2 * cutHalf), 0, -180);
      break;
    case kToolTorus: {  // rounded corners
      const double r = cutHalf * 0.6;
      cut.lineTo(cx + cutHalf, bottom - r);
      cut.arcTo(QRectF(cx + cutHalf - 2 * r, bottom - 2 * r, 2 * r, 2 * r), 0, -90);
      cut.lineTo(cx - cutHalf + r, bottom);
      cut.arcTo(QRectF(cx - cutHalf, bottom - 2 * r, 2 * r, 2 * r), 270, -90);
      break;
    }
    case kToolCone: {  // a taper down to a small flat tip
      const double tipHalf = cutHalf * 0.3;
      cut.lineTo(cx + cutHalf, shoulder + (bottom - shoulder) * 0.3);
      cut.lineTo(cx + tipHalf, bottom);
      cut.lineTo(cx - tipHalf, bottom);
      cut.lineTo(cx - cutHalf, shoulder + (bottom - shoulder) * 0.3);
      break;
    }
    case kToolDrill:  // a pointed tip
      cut.lineTo(cx + cutHalf, bottom - cutHalf * 0.8);
      cut.lineTo(cx, bottom);
      cut.lineTo(cx - cutHalf, bottom - cutHalf * 0.8);
      break;
    default:  // flat
      cut.lineTo(cx + cutHalf, bottom);
      cut.lineTo(cx - cutHalf, bottom);
      break;
  }
  cut.closeSubpath();
  return path.united(cut);
}

QPixmap toolPicture(int16_t type, int reference) {
  const qreal dpr = 2;
  QPixmap picture(QSize(30, 38) * dpr);
  picture.setDevicePixelRatio(dpr);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(4, 1, 22, 31);  // room under the tip for the reference mark
  p.setPen(QPen(QColor(40, 40, 60), 1.2));
  p.setBrush(QColor(150, 160, 178));
  p.drawPath(toolOutline(type, box));
  if (reference >= 0) {
    // The programmed point: the centre of the ball, or the tip.
    const double cutHalf = box.width() * 0.32;
    const QPointF at(box.center().x(), reference == 0 ? box.bottom() - cutHalf : box.bottom());
    p.setPen(QPen(QColor(220, 0, 0), 2));
    p.drawLine(at - QPointF(5, 0), at + QPointF(5, 0));
    p.drawLine(at - QPointF(0, 5), at + QPointF(0, 5));
  }
  return picture;
}

QToolButton* pictureButton(QWidget* parent, const QPixmap& picture, const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setIcon(QIcon(picture));
  button->setIconSize(QSize(30, 38));
  button->setFixedSize(36, 44);
  button->setCheckable(true);
  button->setToolTip(tip);
  // The chosen type and reference must stand out at a glance.
  button->setStyleSheet(QStringLiteral(
      "QToolButton { border: 1px solid #9aa3c0; border-radius: 3px; background: #f4f5fb; }"
      "QToolButton:checked { border: 2px solid #203c9a; background: #9fb4ee; }"));
  // Buttons keep the focus in the field being typed, so that a field is checked only when
  // the operator leaves it for another one, or by OK.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// Checks one button of an exclusive group, or none.
void checkOnly(QButtonGroup* group, QAbstractButton* button) {
  group->setExclusive(false);
  for (QAbstractButton* b : group->buttons())
    b->setChecked(b == button);
  group->setExclusive(true);
}

QLabel* boldLabel(const QString& text, QWidget* parent, bool bold = true) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(bold);
  label->setFont(font);
  return label;
}

}  // namespace

ToolWindow::ToolWindow(Session& session, std::function<int()> toolNumber, QWidget* parent)
    : QMainWindow(parent, Qt::Window),
      session_(session),
      definition_(session, std::move(toolNumber)),
      dialogs_(std::make_unique<Dialogs>()) {
  setObjectName(QStringLiteral("Def_Outil"));

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(buildLeftPanel());

  drawingArea_ = new QWidget(central);
  drawingArea_->setObjectName(QStringLiteral("picDraw"));
  drawingArea_->setAutoFillBackground(true);
  QPalette white = drawingArea_->palette();
  white.setColor(QPalette::Window, Qt::white);
  drawingArea_->setPalette(white);
  drawingArea_->setFocusPolicy(Qt::ClickFocus);
  auto* drawingLayout = new QVBoxLayout(drawingArea_);
  drawingLayout->setContentsMargins(0, 0, 0, 0);
  canvas_ = new DrawingCanvas(drawingArea_);
  drawingLayout->addWidget(canvas_);
  row->addWidget(drawingArea_, 1);
  setCentralWidget(central);
  connectDrawing();
  readOptions();
  refreshLayerTree();

  buildMenus();
  resize(1040, 760);
}

void ToolWindow::connectDrawing() {
  // The tool and its holder drawn to scale as the fields change, so that the operator checks
  // the profile by eye.
  onToolChanged = [this](const ToolRecord& tool, const HolderRecord& holder) {
    canvas_->showToolOverlay(tool, holder);
    canvas_->zoomToExtents();
  };
  onHolderLoaded = [this](const HolderRecord& holder) {
    canvas_->loadHolder(holder);
    canvas_->zoomToExtents();
  };
  holderProfile = [this] {
    std::vector<HolderPoint> vertices;
    const auto& polylines = canvas_->drafting().main().polylines;
    if (!polylines.empty()) {
      for (const PointEntity& v : polylines[0].vertices)
        vertices.push_back({v.x, v.y});
    }
    return vertices;
  };
  onConfirmed = [this] {
    auto& polylines = canvas_->drafting().main().polylines;
    if (!polylines.empty()) {
      polylines[0].attributes.colour = kHolderColour;
      polylines[0].attributes.width = kHolderWidth;
    }
    canvas_->zoomToExtents();
  };
  onEscape = [this] {
    canvas_->drafting().selection.clear();
    canvas_->redraw();
  };
  connect(canvas_, &DrawingCanvas::captionChanged, this, &QWidget::setWindowTitle);
  // An undo can bring back the layers of an earlier import.
  connect(canvas_, &DrawingCanvas::drawingEdited, this, &ToolWindow::refreshLayerTree);
  // A command that ended by itself releases its button at the next move.
  connect(canvas_, &DrawingCanvas::drawingMoved, this, [this] {
    if (canvas_->commands().command() == DraftCommand::None) checkOnly(commandButtons_, nullptr);
  });
}

QWidget* ToolWindow::buildLeftPanel() {
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("leftPanel"));
  scroll->setFixedWidth(kPanelWidth);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  auto* panel = new QWidget(scroll);
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, toQColor(kPanelBackground));
  panel->setPalette(palette);
  auto* zones = new QVBoxLayout(panel);
  zones->setContentsMargins(6, 6, 6, 6);
  zones->setSpacing(8);  // 120 twips between zones

  zones->addWidget(buildZone(0, QStringLiteral("Définition Outil"), buildToolZone(), true));

  zones->addWidget(buildZone(1, QStringLiteral("Dessin"), buildDrawingFrames(panel), true));
  zones->addWidget(buildZone(2, QStringLiteral("Layer"), buildLayerFrame(panel), false));
  zones->addWidget(buildZone(3, QStringLiteral("Options"), buildOptionFrame(panel), false));
  zones->addStretch(1);

  zoneAnimation_ = new QVariantAnimation(this);
  zoneAnimation_->setDuration(120);
  scroll->setWidget(panel);
  return scroll;
}

QWidget* ToolWindow::buildZone(int index, const QString& title, QWidget* body, bool open) {
  auto* zone = new QFrame(this);
  zone->setObjectName(QStringLiteral("ZoneMenuXP%1").arg(index));
  zone->setFrameShape(QFrame::StyledPanel);
  zone->setAutoFillBackground(true);
  QPalette palette = zone->palette();
  palette.setColor(QPalette::Window, QColor(236, 238, 252));
  zone->setPalette(palette);
  auto* layout = new QVBoxLayout(zone);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* toggle = new QToolButton(zone);
  toggle->setObjectName(QStringLiteral("ImageMenu%1").arg(index));
  toggle->setText(title);
  toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  toggle->setArrowType(open ? Qt::UpArrow : Qt::DownArrow);
  toggle->setFixedHeight(kHeaderHeight);
  toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  toggle->setFocusPolicy(Qt::NoFocus);
  toggle->setStyleSheet(QStringLiteral(
      "QToolButton { font-weight: bold; color: white; border: none; text-align: left;"
      " padding-left: 4px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
      " stop:0 #3a5bb8, stop:1 #8fa6e6); }"));
  connect(toggle, &QToolButton::clicked, this, [this, index] { toggleZone(index); });
  layout->addWidget(toggle);

  body->setParent(zone);
  body->setContentsMargins(6, 6, 6, 8);
  body->setVisible(open);
  layout->addWidget(body);
  zones_[static_cast<size_t>(index)] = Zone{zone, toggle, body, open};
  return zone;
}

QWidget* ToolWindow::buildToolZone() {
  auto* zone = new QWidget(this);
  toolFieldsArea_ = zone;
  auto* layout = new QVBoxLayout(zone);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);

  auto* head = new QGridLayout;
  head->setHorizontalSpacing(6);
  head->addWidget(boldLabel(QStringLiteral("T"), zone), 0, 0);
  toolNumberBox_ = new QLineEdit(zone);
  toolNumberBox_->setObjectName(QStringLiteral("TextToolNum"));
  toolNumberBox_->setReadOnly(true);
  toolNumberBox_->setFocusPolicy(Qt::NoFocus);
  toolNumberBox_->setFixedWidth(49);
  toolNumberBox_->setAlignment(Qt::AlignCenter);
  QFont bold = toolNumberBox_->font();
  bold.setBold(true);
  toolNumberBox_->setFont(bold);
  head->addWidget(toolNumberBox_, 0, 1, Qt::AlignLeft);
  head->addWidget(boldLabel(QStringLiteral("Désignation"), zone, false), 1, 0);
  designation_ = new QLineEdit(zone);
  designation_->setObjectName(QStringLiteral("TextDesignation"));
  head->addWidget(designation_, 1, 1);
  head->setColumnStretch(1, 1);
  layout->addLayout(head);

  // One row per field: its label and box, and the message of a refusal under them.
  auto makeRow = [&](ToolField f) {
    const size_t i = index(f);
    auto* rowWidget = new QWidget(zone);
    auto* grid = new QGridLayout(rowWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    QLabel* label = boldLabel(QString::fromUtf8(kFieldInfo[i].label), rowWidget);
    label->setWordWrap(true);
    if (f == ToolField::Dec_Z) {
      label->setAutoFillBackground(true);
      QPalette p = label->palette();
      p.setColor(QPalette::Window, toQColor(kMountingBackground));
      label->setPalette(p);
    }
    auto* box = new QLineEdit(rowWidget);
    box->setObjectName(QString::fromUtf8(kFieldInfo[i].objectName));
    box->setFixedWidth(kFieldWidth);
    box->setAlignment(Qt::AlignCenter);
    label->setBuddy(box);
    auto* message = new QLabel(rowWidget);
    message->setObjectName(box->objectName() + QStringLiteral("_message"));
    message->setWordWrap(true);
    QPalette red = message->palette();
    red.setColor(QPalette::WindowText, kRefusedColour);
    message->setPalette(red);
    message->hide();
    // The unit, so that nobody types inches or a full angle.
    auto* unit = new QLabel(f == ToolField::AngleCone ? QStringLiteral("°") : QStringLiteral("mm"),
                            rowWidget);
    unit->setFixedWidth(24);
    grid->addWidget(label, 0, 0);
    grid->addWidget(box, 0, 1, Qt::AlignRight);
    grid->addWidget(unit, 0, 2);
    grid->addWidget(message, 1, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    fields_[i] = box;
    fieldRows_[i] = label;
    rowWidgets_[i] = rowWidget;
    messages_[i] = message;
    connect(box, &QLineEdit::textChanged, this, [this, f](const QString& text) {
      if (filling_) return;
      definition_.storeText(f, toUtf8(text));
      toolChanged();
    });
    box->installEventFilter(this);
    return rowWidget;
  };

  layout->addWidget(makeRow(ToolField::Diametre));
  layout->addWidget(makeRow(ToolField::DiametreCorp));

  auto* middle = new QHBoxLayout;
  middle->setSpacing(6);
  auto* typeColumn = new QVBoxLayout;
  typeColumn->setSpacing(2);
  auto* types = new QButtonGroup(this);
  // Top to bottom: ball, torus, flat, cone, drill.
  struct TypeButton {
    int16_t type;
    const char* tip;
  };
  constexpr TypeButton kTypes[] = {{kToolBall, "Fraise boule"},
                                   {kToolTorus, "Fraise torique"},
                                   {kToolFlat, "Fraise plate"},
                                   {kToolCone, "Fraise conique"},
                                   {kToolDrill, "Foret"}};
  for (const TypeButton& t : kTypes) {
    const int16_t type = t.type;
    const int id = typeButtonId(type);
    QToolButton* button = pictureButton(zone, toolPicture(type, -1), QString::fromUtf8(t.tip));
    button->setObjectName(QStringLiteral("Type_outil%1").arg(id));
    types->addButton(button, id);
    typeButtons_[static_cast<size_t>(id)] = button;
    typeColumn->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, type] {
      definition_.chooseType(type);
      fill();
      toolChanged();
    });
  }
  typeColumn->addStretch(1);
  middle->addLayout(typeColumn);
  auto* fieldColumn = new QVBoxLayout;
  fieldColumn->setSpacing(4);
  for (ToolField f : {ToolField::LG, ToolField::LG_Coupe, ToolField::RayonCoin,
                      ToolField::AngleCone, ToolField::DiametreBou, ToolField::Dec_Z}) {
    fieldColumn->addWidget(makeRow(f));
  }
  fieldColumn->addStretch(1);
  middle->addLayout(fieldColumn, 1);
  layout->addLayout(middle);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(4);
  auto* references = new QButtonGroup(this);
  const char* referenceTips[] = {"Point programmé au centre du rayon de coin",
                                 "Point programmé au bout de l'outil"};
  for (int k = 0; k < 2; ++k) {
    QToolButton* button =
        pictureButton(zone, toolPicture(kToolBall, k), QString::fromUtf8(referenceTips[k]));
    button->setObjectName(QStringLiteral("Ref_outil%1").arg(k));
    references->addButton(button, k);
    referenceButtons_[static_cast<size_t>(k)] = button;
    bottom->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, k] {
      definition_.chooseReference(k == 1);
      showReference(k == 1);
      toolChanged();
    });
  }
  bottom->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"), zone);
  ok_->setObjectName(QStringLiteral("CmDOK"));
  cancel_ = new QPushButton(QStringLiteral("Cancel"), zone);
  cancel_->setObjectName(QStringLiteral("CmDCancel"));
  for (QPushButton* b : {ok_, cancel_}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(60);
    bottom->addWidget(b, 0, Qt::AlignBottom);
  }
  connect(ok_, &QPushButton::clicked, this, [this] { confirm(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
  layout->addLayout(bottom);
  return zone;
}

void ToolWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("Fichier"));
  openDxf_ = file->addAction(QStringLiteral("Ouvrir DXF"));
  saveDxf_ = file->addAction(QStringLiteral("Enregistrer DXF"));
  openDxf_->setObjectName(QStringLiteral("mnuOuvrirDXF"));
  saveDxf_->setObjectName(QStringLiteral("mnuEnregistrer"));
  connect(openDxf_, &QAction::triggered, this, &ToolWindow::importDxf);
  connect(saveDxf_, &QAction::triggered, this, &ToolWindow::saveDrawingAs);
  QMenu* about = menuBar()->addMenu(QStringLiteral("A Propos"));
  connect(about->addAction(QStringLiteral("De cette application")), &QAction::triggered, this,
          [this] {
            if (onAbout) onAbout();
          });
  QAction* help = about->addAction(QStringLiteral("Aide"));
  help->setObjectName(QStringLiteral("mnuAide"));
  connect(help, &QAction::triggered, this, [this] {
    session_.ui.messageBox("Etape 1:   Charger un Fichier DXF\n", "*ZORAK* Instructions",
                           MessageButtons::Ok, MessageIcon::Information);
  });
}

QGroupBox* ToolWindow::frame(const QString& title) const {
  for (QGroupBox* box : frames_) {
    if (box->title() == title) return box;
  }
  return nullptr;
}

void ToolWindow::open() {
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  definition_.open();
  fill();
  show();
  raise();
  activateWindow();
  if (onHolderLoaded) {
    if (const HolderRecord* holder = definition_.holder()) onHolderLoaded(*holder);
  }
  refreshLayerTree();
  toolChanged();
}

void ToolWindow::fill() {
  filling_ = true;
  const ToolRecord* tool = definition_.tool();
  const int16_t type = tool ? tool->Type : 0;
  for (ToolField f : kToolFields) {
    fields_[index(f)]->setText(toQt(definition_.fieldText(f)));
    markField(f, {});
  }
  designation_->setText(tool ? toQt(tool->Nom) : QString());
  const int n = definition_.toolNumber();
  toolNumberBox_->setText(QString::number(n));
  setWindowTitle(QStringLiteral("Dessin Porte-outil %1").arg(n));
  showTypeFields(type);
  showType(type);
  showReference(tool && referenceAtTipShown(*tool));
  filling_ = false;
}

void ToolWindow::showTypeFields(int16_t type) {
  const TypeFields shown = typeFields(type);
  rowWidgets_[index(ToolField::RayonCoin)]->setVisible(shown.RayonCoin);
  rowWidgets_[index(ToolField::AngleCone)]->setVisible(shown.AngleCone);
  rowWidgets_[index(ToolField::DiametreBou)]->setVisible(shown.DiametreBou);
}

void ToolWindow::showType(int16_t type) {
  QAbstractButton* button = type >= kToolBall && type <= kToolDrill
                                ? typeButtons_[static_cast<size_t>(typeButtonId(type))]
                                : nullptr;
  checkOnly(typeButtons_[0]->group(), button);
}

void ToolWindow::showReference(bool atTip) {
  checkOnly(referenceButtons_[0]->group(), referenceButtons_[atTip ? 1 : 0]);
}

QString ToolWindow::fieldMessage(ToolField f) const {
  const QLabel* message = messages_[index(f)];
  return message->isHidden() ? QString() : message->text();
}

void ToolWindow::markField(ToolField f, const QString& message) {
  QLineEdit* box = fields_[index(f)];
  QLabel* label = messages_[index(f)];
  label->setText(message);
  label->setVisible(!message.isEmpty());
  box->setStyleSheet(message.isEmpty()
                         ? QString()
                         : QStringLiteral("QLineEdit { border: 2px solid rgb(200, 0, 0);"
                                          " background: rgb(255, 235, 235); }"));
  if (message.isEmpty()) box->setToolTip({});
}

bool ToolWindow::checkField(ToolField f) {
  const FieldCheck result = definition_.check(f);
  if (f == ToolField::Diametre || f == ToolField::RayonCoin || f == ToolField::AngleCone) {
    if (const ToolRecord* tool = definition_.tool()) designation_->setText(toQt(tool->Nom));
  }
  QStringList messages;
  for (const std::string& m : result.messages)
    messages << toQt(m).trimmed();
  markField(f, messages.join(QLatin1Char('\n')));
  toolChanged();
  if (result.accepted) return true;
  QLineEdit* box = fields_[index(f)];
  checking_ = true;
  for (const std::string& m : result.messages) {
    box->setToolTip(toQt(m));
    session_.ui.messageBox(m, "", MessageButtons::Ok, MessageIcon::None);
  }
  checking_ = false;
  box->setFocus(Qt::OtherFocusReason);
  box->selectAll();
  return false;
}

bool ToolWindow::settleFocusedField() {
  for (ToolField f : kToolFields) {
    QLineEdit* box = fields_[index(f)];
    if (box->hasFocus() && box->isVisible()) return checkField(f);
  }
  return true;
}

bool ToolWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && !checking_) {
    // Leaving a field for another one checks it; losing the focus to another window (a
    // message box, the main window) does not.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    const bool left = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                      reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
    for (ToolField f : kToolFields) {
      if (watched == fields_[index(f)] && left) {
        // After the focus has moved, so that a refusal can take it back.
        QTimer::singleShot(0, this, [this, f] { checkField(f); });
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void ToolWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      confirm();
      return;
    case Qt::Key_Escape:
      if (onEscape) onEscape();
      // In the drawing area Esc only ends what the drawing was doing.
      if (!drawingArea_->isAncestorOf(focusWidget()) && focusWidget() != drawingArea_) cancel();
      return;
    default:
      QMainWindow::keyPressEvent(event);
  }
}

bool ToolWindow::confirm() {
  if (!toolFieldsArea_->isEnabled() || !settleFocusedField()) return false;
  const std::vector<HolderPoint> profile =
      holderProfile ? holderProfile() : std::vector<HolderPoint>{};
  const bool written = definition_.confirm(toUtf8(designation_->text()), profile);
  if (onConfirmed) onConfirmed();
  toolChanged();
  return written;
}

void ToolWindow::cancel() {
  close();
}

void ToolWindow::closeEvent(QCloseEvent* event) {
  // A window already closed has no designation of its own left to give the tree.
  if (isVisible()) definition_.close(toUtf8(designation_->text()));
  event->accept();
}

void ToolWindow::setEditingLocked(bool locked) {
  toolFieldsArea_->setEnabled(!locked);
}

void ToolWindow::toggleZone(int zone) {
  if (zoneMoving()) return;
  Zone& z = zones_[static_cast<size_t>(zone)];
  z.open = !z.open;
  z.toggle->setArrowType(z.open ? Qt::UpArrow : Qt::DownArrow);
  QWidget* body = z.body;
  const int full = body->sizeHint().height();
  if (z.open) {
    body->setMaximumHeight(0);
    body->show();
  }
  zoneAnimation_->disconnect();
  zoneAnimation_->setStartValue(z.open ? 0 : body->height());
  zoneAnimation_->setEndValue(z.open ? full : 0);
  connect(zoneAnimation_, &QVariantAnimation::valueChanged, body,
          [body](const QVariant& v) { body->setMaximumHeight(v.toInt()); });
  const bool open = z.open;
  connect(zoneAnimation_, &QVariantAnimation::finished, body, [body, open] {
    body->setMaximumHeight(QWIDGETSIZE_MAX);
    body->setVisible(open);
  });
  zoneAnimation_->start();
}

bool ToolWindow::zoneMoving() const {
  return zoneAnimation_->state() == QAbstractAnimation::Running;
}

void ToolWindow::toolChanged() {
  if (!onToolChanged) return;
  const ToolRecord* tool = definition_.tool();
  const HolderRecord* holder = definition_.holder();
  if (tool && holder) onToolChanged(*tool, *holder);
}

}  // namespace tarvelo

namespace tarvelo {

namespace {

// Command buttons must show which one runs; disabled ones must look it.
const char* const kDraftingStyle =
    "QToolButton { border: 1px solid #9aa3c0; border-radius: 3px; background: #f4f5fb;"
    " padding: 2px 2px; min-height: 18px; }"
    "QToolButton:hover { background: #e2e8fa; }"
    "QToolButton:checked { border: 2px solid #203c9a; background: #9fb4ee; }"
    "QToolButton:disabled { color: #9a9a9a; }";

const QString kDxfFilter = QStringLiteral("Fichier DXF (*.dxf)|*.dxf|Fichier Texte (*.txt)|*.txt");
const QString kGeoFilter = QStringLiteral("Fichier GEO (*.geo)|*.geo|Fichier Texte (*.txt)|*.txt");

QToolButton* textButton(QWidget* parent, const char* name, const QString& text,
                        const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setText(text);
  button->setToolTip(tip);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Three to a row in the narrow panel, whatever their captions.
  button->setMinimumWidth(40);
  // The typing stays in the field it was in; the drawing keeps its keys.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QLineEdit* smallField(QWidget* parent, const char* name, const QString& text, const QString& tip) {
  auto* box = new QLineEdit(text, parent);
  box->setObjectName(QString::fromUtf8(name));
  box->setToolTip(tip);
  box->setFixedWidth(40);
  box->setAlignment(Qt::AlignCenter);
  return box;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, bool checked) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromUtf8(name));
  box->setChecked(checked);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

// A zone's body: its frames one under the other.
QVBoxLayout* zoneColumn(QWidget* body) {
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  return column;
}

QGridLayout* frameGrid(QGroupBox* box) {
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(6, 4, 6, 6);
  grid->setHorizontalSpacing(3);
  grid->setVerticalSpacing(3);
  return grid;
}

// A field with its label before it and its unit after, in one cell.
QWidget* labelled(QWidget* parent, const QString& label, QLineEdit* field,
                  const QString& unit = {}) {
  auto* cell = new QWidget(parent);
  auto* row = new QHBoxLayout(cell);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  auto* text = new QLabel(label, cell);
  text->setBuddy(field);
  row->addWidget(text);
  row->addWidget(field);
  if (!unit.isEmpty()) row->addWidget(new QLabel(unit, cell));
  row->addStretch(1);
  return cell;
}

}  // namespace

ToolWindow::~ToolWindow() = default;

QGroupBox* ToolWindow::frameBox(const QString& title, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(title);
  frames_.push_back(box);
  return box;
}

QWidget* ToolWindow::buildDrawingFrames(QWidget* parent) {
  auto* body = new QWidget(parent);
  body->setStyleSheet(QString::fromUtf8(kDraftingStyle));
  QVBoxLayout* column = zoneColumn(body);

  QGroupBox* file = frameBox(QStringLiteral("Fichier"), body);
  QGridLayout* fileGrid = frameGrid(file);
  struct FileCommand {
    const char* name;
    const char* text;
    const char* tip;
    void (ToolWindow::*run)();
  };
  const FileCommand fileCommands[] = {
      {"cmdImport", "Ouvrir DXF", "Ouverture fichier DXF", &ToolWindow::importDxf},
      {"cmdSave", "Sauver", "Sauver dessin", &ToolWindow::saveDrawingAs},
      {"cmdLoad", "Charger", "Chargement dessin", &ToolWindow::openDrawing},
      {"cmdClear", "Tout effacer", "Efface dessin", &ToolWindow::clearDrawing},
  };
  int place = 0;
  for (const FileCommand& c : fileCommands) {
    QToolButton* button =
        textButton(file, c.name, QString::fromUtf8(c.text), QString::fromUtf8(c.tip));
    connect(button, &QToolButton::clicked, this, c.run);
    fileGrid->addWidget(button, place / 3, place % 3);
    ++place;
  }
  column->addWidget(file);

  QGroupBox* elements = frameBox(QStringLiteral("Elements"), body);
  QGridLayout* grid = frameGrid(elements);
  commandButtons_ = new QButtonGroup(this);
  struct Command {
    int index;
    const char* text;
    const char* tip;
    int row;
    int column;
  };
  const Command commands[] = {
      {0, "Ligne", "Line", 0, 0},
      {1, "Polyligne", "Polyline", 0, 1},
      {9, "Cote", "Ajout Cote", 0, 2},
      {10, "Centre", "Fixer point centre", 1, 0},
      {8, "Sélection",
       "Séléction Géométrie Select geometry. (Appuyer sur CTRL pour ajouter à la sélection)", 1, 1},
      {11, "Translation", "Translation", 1, 2},
      {12, "Zoom", "Zoom", 2, 0},
  };
  for (const Command& c : commands) {
    QToolButton* button =
        textButton(elements, "", QString::fromUtf8(c.text), QString::fromUtf8(c.tip));
    button->setObjectName(QStringLiteral("optCommand%1").arg(c.index));
    button->setCheckable(true);
    commandButtons_->addButton(button, c.index);
    grid->addWidget(button, c.row, c.column);
    connect(button, &QToolButton::clicked, this, [this, index = c.index] {
      canvas_->redraw();
      canvas_->startCommand(index);
    });
  }
  struct Edit {
    const char* name;
    const char* text;
    const char* tip;
    int row;
    int column;
    // A plain function rather than a member pointer: a member pointer captured by the slot's
    // lambda made the address sanitizer report a read below the slot's frame.
    bool (*run)(DrawingCanvas&);
  };
  const Edit edits[] = {
      {"cmdZoomAll", "Zoom Global", "Zoom Global", 2, 1,
       [](DrawingCanvas& c) { return c.zoomToExtents(); }},
      {"CommandTrim", "Limiter", "Limiter", 4, 0, [](DrawingCanvas& c) { return c.trim(); }},
      {"CommandExplode", "Décompose", "Décompose Polyline", 4, 1,
       [](DrawingCanvas& c) { return c.explode(); }},
      {"CmdRotation", "Rotation", "Rotation Dessin", 4, 2,
       [](DrawingCanvas& c) { return c.rotate(); }},
      {"CommandCoupe", "Effacer", "Effacer Sélection", 6, 2,
       [](DrawingCanvas& c) { return c.eraseSelection(); }},
      {"cmdUndo", "Annuler", "Annuler la dernière commande (Ctrl+Z)", 3, 2,
       [](DrawingCanvas& c) { return c.undo(); }},
  };
  for (const Edit& e : edits) {
    QToolButton* button =
        textButton(elements, e.name, QString::fromUtf8(e.text), QString::fromUtf8(e.tip));
    grid->addWidget(button, e.row, e.column);
    connect(button, &QToolButton::clicked, this, [this, run = e.run] {
      checkOnly(commandButtons_, nullptr);
      run(*canvas_);
    });
  }
  QToolButton* zoomIn =
      textButton(elements, "cmdZoomIn", QStringLiteral("Zoom +"), QStringLiteral("Zoom +"));
  QToolButton* zoomOut =
      textButton(elements, "cmdZoomOut", QStringLiteral("Zoom -"), QStringLiteral("Zoom -"));
  connect(zoomIn, &QToolButton::clicked, this, [this] { canvas_->zoomIn(); });
  connect(zoomOut, &QToolButton::clicked, this, [this] { canvas_->zoomOut(); });
  grid->addWidget(zoomIn, 2, 2);
  grid->addWidget(zoomOut, 3, 0);
  chkChain_ = checkBox(elements, "chkChain", QStringLiteral("Chaîner"), false);
  chkChain_->setToolTip(QStringLiteral("Une ligne repart du bout de la précédente"));
  grid->addWidget(chkChain_, 3, 1);
  txtRot_ = smallField(elements, "txtRot", QStringLiteral("90"), QStringLiteral("Angle Rotation"));
  grid->addWidget(labelled(elements, QStringLiteral("Angle"), txtRot_, QStringLiteral("°")), 5, 2);
  textSize_ = smallField(elements, "TextSize_Value", QStringLiteral("5"),
                         QStringLiteral("Taille du texte"));
  grid->addWidget(labelled(elements, QStringLiteral("Texte cote"), textSize_, QStringLiteral("mm")),
                  5, 0, 1, 2);
  chain_ = textButton(elements, "CommandLink", QStringLiteral("Créer Polyligne Porte-outil"),
                      QStringLiteral("Créer Polyligne pour définir Porte-outil"));
  connect(chain_, &QToolButton::clicked, this, [this] {
    checkOnly(commandButtons_, nullptr);
    canvas_->chainSelectedLines();
  });
  grid->addWidget(chain_, 6, 0, 1, 2);
  column->addWidget(elements);

  QGroupBox* selection = frameBox(QStringLiteral("Sélection"), body);
  QGridLayout* selectionGrid = frameGrid(selection);
  QToolButton* single = textButton(selection, "CommandSelectBox", QStringLiteral("Individuelle"),
                                   QStringLiteral("Sélection Individuelle (CTRL pour ajouter)"));
  connect(single, &QToolButton::clicked, this, [this] {
    checkOnly(commandButtons_, nullptr);
    canvas_->startCommand(8);
  });
  selectionGrid->addWidget(single, 0, 0);
  struct Select {
    const char* name;
    const char* text;
    const char* tip;
    int row;
    int column;
    std::function<void(ToolWindow&)> run;
  };
  const Select selects[] = {
      {"CmdSelectBox", "X-", "Sélection X-", 0, 1,
       [](ToolWindow& w) { w.canvas_->drafting().selectLeftOfAxis(w.canvas_->view().visible()); }},
      {"CmdLayer", "Calques", "Sélection Calques", 0, 2,
       [](ToolWindow& w) { w.canvas_->drafting().selectFilteredLayer(); }},
      {"CmdSelecttype", "Type DXF", "Sélection type entités DXf", 1, 0,
       [](ToolWindow& w) { w.canvas_->drafting().selectDxfOnlyKinds(); }},
      {"CmdMultiLayer", "Multi-Calques", "Sélection Multi-Calques", 1, 1,
       [](ToolWindow& w) {
         w.canvas_->drafting().selectOtherLayers(toUtf8(w.textLayer_->text()),
                                                 toUtf8(w.textLayer2_->text()));
       }},
  };
  for (const Select& s : selects) {
    QToolButton* button =
        textButton(selection, s.name, QString::fromUtf8(s.text), QString::fromUtf8(s.tip));
    selectionGrid->addWidget(button, s.row, s.column);
    connect(button, &QToolButton::clicked, this, [this, run = s.run] {
      checkOnly(commandButtons_, nullptr);
      canvas_->commands().end();
      run(*this);
      selected();
    });
  }
  textLayer_ = smallField(selection, "TextLayer", QStringLiteral("1"), QStringLiteral("Calque"));
  textLayer2_ =
      smallField(selection, "TextLayer2", QStringLiteral("SK1"), QStringLiteral("Calque"));
  auto* layers = new QWidget(selection);
  auto* layersRow = new QHBoxLayout(layers);
  layersRow->setContentsMargins(0, 0, 0, 0);
  layersRow->setSpacing(3);
  layersRow->addWidget(textLayer_);
  layersRow->addWidget(textLayer2_);
  layersRow->addStretch(1);
  selectionGrid->addWidget(layers, 1, 2);
  QToolButton* erase = textButton(selection, "CmdEfface", QStringLiteral("Effacer"),
                                  QStringLiteral("Effacer Sélection"));
  connect(erase, &QToolButton::clicked, this, [this] {
    checkOnly(commandButtons_, nullptr);
    canvas_->eraseSelection();
  });
  selectionGrid->addWidget(erase, 2, 2);
  column->addWidget(selection);
  return body;
}

QWidget* ToolWindow::buildLayerFrame(QWidget* parent) {
  auto* body = new QWidget(parent);
  QVBoxLayout* column = zoneColumn(body);
  QGroupBox* frame = frameBox(QStringLiteral("Calques"), body);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(4, 4, 4, 4);
  layerTree_ = new QTreeWidget(frame);
  layerTree_->setObjectName(QStringLiteral("TreeViewLayer"));
  layerTree_->setHeaderHidden(true);
  layerTree_->setFixedHeight(110);
  layerTree_->setFocusPolicy(Qt::NoFocus);
  connect(layerTree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    const LayerTreeNode node{toUtf8(item->data(0, Qt::UserRole).toString()), toUtf8(item->text(0))};
    canvas_->drafting().layerFilter = layerFilterOf(node);
    canvas_->redraw();
  });
  layout->addWidget(layerTree_);
  column->addWidget(frame);
  return body;
}

QWidget* ToolWindow::buildOptionFrame(QWidget* parent) {
  auto* body = new QWidget(parent);
  QVBoxLayout* column = zoneColumn(body);
  QGroupBox* frame = frameBox(QStringLiteral("Grille"), body);
  QGridLayout* grid = frameGrid(frame);
  chkGrid_ = checkBox(frame, "chkGrid", QStringLiteral("Grille"), true);
  txtGridX_ = smallField(frame, "txtGridX", QStringLiteral("1"), QStringLiteral("Pas X"));
  txtGridY_ = smallField(frame, "txtGridY", QStringLiteral("1"), QStringLiteral("Pas Y"));
  grid->addWidget(chkGrid_, 0, 0);
  grid->addWidget(labelled(frame, QStringLiteral("X"), txtGridX_), 0, 1);
  grid->addWidget(labelled(frame, QStringLiteral("Y"), txtGridY_), 0, 2);
  chkSnapEndMid_ = checkBox(frame, "chkSnapEndMid", QStringLiteral("Accroche Fin/Millieu"), false);
  chkSnapEdit_ = checkBox(frame, "chkSnapEdit", QStringLiteral("Accroche Point Edition"), true);
  chkSnapIntersect_ =
      checkBox(frame, "chkSnapIntersect", QStringLiteral("Accroche Intersection"), false);
  chkSnapGrid_ = checkBox(frame, "chkSnapGrid", QStringLiteral("Accroche Grille"), false);
  int row = 1;
  for (QCheckBox* box : {chkSnapEndMid_, chkSnapEdit_, chkSnapIntersect_, chkSnapGrid_})
    grid->addWidget(box, row++, 0, 1, 3);
  column->addWidget(frame);

  for (QCheckBox* box :
       {chkChain_, chkGrid_, chkSnapEndMid_, chkSnapEdit_, chkSnapIntersect_, chkSnapGrid_})
    connect(box, &QCheckBox::toggled, this, [this] { readOptions(); });
  for (QLineEdit* box : {txtGridX_, txtGridY_, textSize_, txtRot_})
    connect(box, &QLineEdit::textChanged, this, [this] { readOptions(); });
  return body;
}

void ToolWindow::readOptions() {
  if (!canvas_) return;
  DraftingOptions& o = canvas_->commands().options();
  auto number = [](const QLineEdit* box) { return readNumber(toUtf8(box->text())); };
  o.snap.endMid = chkSnapEndMid_->isChecked();
  o.snap.edit = chkSnapEdit_->isChecked();
  o.snap.intersect = chkSnapIntersect_->isChecked();
  o.snap.grid = chkSnapGrid_->isChecked();
  o.snap.gridX = number(txtGridX_);
  o.snap.gridY = number(txtGridY_);
  o.chain = chkChain_->isChecked();
  o.textSize = number(textSize_);
  o.rotation = number(txtRot_);
  canvas_->setGrid(chkGrid_->isChecked(), o.snap.gridX, o.snap.gridY);
  canvas_->redraw();
}

QToolButton* ToolWindow::commandButton(int index) const {
  return qobject_cast<QToolButton*>(commandButtons_->button(index));
}

void ToolWindow::setDialogs(std::unique_ptr<Dialogs> dialogs) {
  dialogs_ = std::move(dialogs);
}

void ToolWindow::selected() {
  setWindowTitle(toQt(selectionCaption(canvas_->drafting().selection, session_.setup.texts)));
  canvas_->redraw();
}

void ToolWindow::importDxf() {
  const QString file =
      dialogs_->openFile(this, QStringLiteral("Sélection Fichier Source"), kDxfFilter, {});
  if (!file.isEmpty()) loadDxf(file);
}

void ToolWindow::saveDrawingAs() {
  const QString file =
      dialogs_->saveFile(this, QStringLiteral("Sélection Fichier Destination"), kGeoFilter, {});
  if (!file.isEmpty()) saveDrawing(file);
}

void ToolWindow::openDrawing() {
  const QString file =
      dialogs_->openFile(this, QStringLiteral("Sélection Fichier Géométrie"), kGeoFilter, {});
  if (!file.isEmpty()) loadDrawing(file);
}

void ToolWindow::clearDrawing() {
  checkOnly(commandButtons_, nullptr);
  canvas_->commands().end();
  canvas_->commands().recordUndo();
  canvas_->drafting().clear();
  canvas_->redraw();
  refreshLayerTree();
}

bool ToolWindow::loadDxf(const QString& path) {
  checkOnly(commandButtons_, nullptr);
  canvas_->commands().end();
  Drafting before = canvas_->drafting();
  const auto read = importDxfFile(canvas_->drafting(), toPath(path), session_.setup.texts);
  if (!read) return false;
  canvas_->commands().recordUndo(std::move(before));
  setWindowTitle(toQt(dxfCaption(toPath(path), session_.setup.texts)));
  canvas_->zoomToExtents();
  canvas_->redraw();
  refreshLayerTree();
  // What the reader could not take is said where it stays in sight.
  statusBar()->showMessage(read->clean() ? QString() : toQt(read->status()));
  return true;
}

bool ToolWindow::saveDrawing(const QString& path) {
  std::string error;
  if (saveGeoFile(canvas_->drafting().drawings, toPath(path), &error)) {
    statusBar()->clearMessage();
    return true;
  }
  dialogs_->message(this, toQt(session_.Msg(21150, {toUtf8(path), error})), windowTitle(),
                    MessageButtons::Ok, MessageIcon::Critical);
  return false;
}

bool ToolWindow::loadDrawing(const QString& path) {
  checkOnly(commandButtons_, nullptr);
  canvas_->commands().end();
  Drafting before = canvas_->drafting();
  const auto read = loadGeoFile(canvas_->drafting().drawings, toPath(path), session_.setup.texts);
  if (!read) return false;
  canvas_->commands().recordUndo(std::move(before));
  canvas_->redraw();
  statusBar()->showMessage(toQt(read->status));
  return true;
}

void ToolWindow::refreshLayerTree() {
  layerTree_->clear();
  const LayerTable& table = canvas_->drafting().layers;
  QTreeWidgetItem* root = nullptr;
  for (const LayerTreeNode& node : layerTree(table, session_.setup.texts)) {
    auto* item =
        root && !node.isRoot() ? new QTreeWidgetItem(root) : new QTreeWidgetItem(layerTree_);
    item->setText(0, toQt(node.text));
    item->setData(0, Qt::UserRole, toQt(node.key));
    if (node.isRoot()) {
      root = item;
      continue;
    }
    // The layer's colour beside its name, as the drawing shows it.
    if (const Attributes* layer = table.find(node.text)) {
      QPixmap swatch(10, 10);
      swatch.fill(toQColor(layer->colour));
      item->setIcon(0, QIcon(swatch));
    }
  }
  layerTree_->expandAll();
}

}  // namespace tarvelo
