#include "ui/tool_window.hpp"

#include <QAction>
#include <QButtonGroup>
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
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/session.hpp"
#include "drafting/drafting.hpp"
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
    case 1:  // ball: a half circle of the cutting radius
      cut.lineTo(cx + cutHalf, bottom - cutHalf);
      cut.arcTo(QRectF(cx - cutHalf, bottom - 2 * cutHalf, 2 * cutHalf, 2 * cutHalf), 0, -180);
      break;
    case 3: {  // torus: rounded corners
      const double r = cutHalf * 0.6;
      cut.lineTo(cx + cutHalf, bottom - r);
      cut.arcTo(QRectF(cx + cutHalf - 2 * r, bottom - 2 * r, 2 * r, 2 * r), 0, -90);
      cut.lineTo(cx - cutHalf + r, bottom);
      cut.arcTo(QRectF(cx - cutHalf, bottom - 2 * r, 2 * r, 2 * r), 270, -90);
      break;
    }
    case 4: {  // cone: a taper down to a small flat tip
      const double tipHalf = cutHalf * 0.3;
      cut.lineTo(cx + cutHalf, shoulder + (bottom - shoulder) * 0.3);
      cut.lineTo(cx + tipHalf, bottom);
      cut.lineTo(cx - tipHalf, bottom);
      cut.lineTo(cx - cutHalf, shoulder + (bottom - shoulder) * 0.3);
      break;
    }
    case 5:  // drill: a pointed tip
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
      definition_(session, std::move(toolNumber)) {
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

  auto frameBox = [this](const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(title);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(6, 4, 6, 4);
    box->setMinimumHeight(34);
    frames_.push_back(box);
    return box;
  };
  auto* drawing = new QWidget(panel);
  auto* drawingLayout = new QVBoxLayout(drawing);
  drawingLayout->setContentsMargins(0, 0, 0, 0);
  drawingLayout->addWidget(frameBox(QStringLiteral("Fichier"), drawing));
  QGroupBox* elements = frameBox(QStringLiteral("Elements"), drawing);
  chain_ = new QToolButton(elements);
  chain_->setObjectName(QStringLiteral("CommandLink"));
  chain_->setToolTip(QStringLiteral("Créer Polyligne pour définir Porte-outil"));
  chain_->setText(QStringLiteral("Polyligne"));
  chain_->setEnabled(false);
  elements->layout()->addWidget(chain_);
  static_cast<QHBoxLayout*>(elements->layout())->addStretch(1);
  drawingLayout->addWidget(elements);
  drawingLayout->addWidget(frameBox(QStringLiteral("Sélection"), drawing));
  zones->addWidget(buildZone(1, QStringLiteral("Dessin"), drawing, true));

  auto* layers = new QWidget(panel);
  auto* layersLayout = new QVBoxLayout(layers);
  layersLayout->setContentsMargins(0, 0, 0, 0);
  layersLayout->addWidget(frameBox(QStringLiteral("Calques"), layers));
  zones->addWidget(buildZone(2, QStringLiteral("Layer"), layers, false));

  auto* options = new QWidget(panel);
  auto* optionsLayout = new QVBoxLayout(options);
  optionsLayout->setContentsMargins(0, 0, 0, 0);
  optionsLayout->addWidget(frameBox(QStringLiteral("Grille"), options));
  zones->addWidget(buildZone(3, QStringLiteral("Options"), options, false));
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
    int k;
    const char* tip;
  };
  constexpr TypeButton kTypes[] = {{0, "Fraise boule"},
                                   {2, "Fraise torique"},
                                   {1, "Fraise plate"},
                                   {3, "Fraise conique"},
                                   {4, "Foret"}};
  for (const TypeButton& t : kTypes) {
    const auto type = static_cast<int16_t>(t.k + 1);
    QToolButton* button = pictureButton(zone, toolPicture(type, -1), QString::fromUtf8(t.tip));
    button->setObjectName(QStringLiteral("Type_outil%1").arg(t.k));
    types->addButton(button, t.k);
    typeButtons_[static_cast<size_t>(t.k)] = button;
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
        pictureButton(zone, toolPicture(1, k), QString::fromUtf8(referenceTips[k]));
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
  // The DXF commands come with the drawing's import and export.
  openDxf_->setEnabled(false);
  saveDxf_->setEnabled(false);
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
  QAbstractButton* button =
      type >= 1 && type <= 5 ? typeButtons_[static_cast<size_t>(type - 1)] : nullptr;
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
