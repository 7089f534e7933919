/*
 * Builds the non-modal window that joins a tool's values editor and its holder drawing editor,
 * with a scrollable left panel of four collapsible zones and the drawing area to its right. The
 * values editor reports edits, OK and Cancel through signals, which the window turns into confirm,
 * cancel and toolChanged. The public hooks are set by connectDrawing to act on the window's own
 * canvas, and confirm and open call them when they are set. The left panel must be built before
 * any zone toggle, since it creates the shared animation that toggleZone and zoneMoving use.
 */
#include "ui/tool_window.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/session.hpp"
#include "drafting/drafting.hpp"
#include "ui/dialogs.hpp"
#include "ui/drawing_canvas.hpp"
#include "ui/holder_drawing_editor.hpp"
#include "ui/qt_text.hpp"
#include "ui/tool_values_editor.hpp"

namespace tarvelo {

namespace {

constexpr uint32_t kPanelBackground = 0xFFC0C0;  // &HFFC0C0, blue-green-red
constexpr int kPanelWidth = 316;
constexpr int kHeaderHeight = 25;  // 375 twips

}  // namespace

// Both editors exist before buildLeftPanel because the panel places values_ and the drawing's
// frames into its zones. The hooks are connected before the drawing reads its options and fills
// its layer tree.
ToolWindow::ToolWindow(Session& session, std::function<int()> toolNumber, QWidget* parent)
    : QMainWindow(parent, Qt::Window), session_(session) {
  setObjectName(QStringLiteral("Def_Outil"));
  values_ = new ToolValuesEditor(session, std::move(toolNumber), this);
  drawing_ = new HolderDrawingEditor(session, this);

  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(buildLeftPanel());
  row->addWidget(drawing_->area(), 1);
  setCentralWidget(central);
  connectDrawing();
  drawing_->readOptions();
  drawing_->refreshLayerTree();

  buildMenus();
  resize(1040, 760);
}

ToolWindow::~ToolWindow() = default;

QString ToolWindow::text(int32_t id) const {
  return qtText(session_.setup.texts, id);
}

void ToolWindow::connectDrawing() {
  // The tool and its holder drawn to scale as the fields change, so that the operator checks
  // the profile by eye.
  onToolChanged = [this](const ToolRecord& tool, const HolderRecord& holder) {
    // Each change redraws the tool over its holder and reframes the view, so a change in size
    // stays in sight.
    canvas()->showToolOverlay(tool, holder);
    canvas()->zoomToExtents();
  };
  onHolderLoaded = [this](const HolderRecord& holder) {
    canvas()->loadHolder(holder);
    canvas()->zoomToExtents();
  };
  holderProfile = [this] {
    // Only polyline 0 counts as the holder; an empty drawing gives an empty profile.
    std::vector<HolderPoint> vertices;
    const auto& polylines = canvas()->drafting().main().polylines;
    if (!polylines.empty()) {
      for (const PointEntity& v : polylines[0].vertices)
        vertices.push_back({v.x, v.y});
    }
    return vertices;
  };
  onConfirmed = [this] {
    auto& polylines = canvas()->drafting().main().polylines;
    if (!polylines.empty()) {
      // After OK, polyline 0 takes the holder's colour and width, whatever it was drawn with.
      polylines[0].attributes.colour = kHolderColour;
      polylines[0].attributes.width = kHolderWidth;
    }
    canvas()->zoomToExtents();
  };
  onEscape = [this] {
    canvas()->drafting().selection.clear();
    canvas()->redraw();
  };
  // Both editors set the window title, so the caption emitted last is the one shown.
  connect(drawing_, &HolderDrawingEditor::captionChanged, this, &QWidget::setWindowTitle);
  connect(drawing_, &HolderDrawingEditor::statusMessage, this,
          [this](const QString& text) { statusBar()->showMessage(text); });
  connect(values_, &ToolValuesEditor::captionChanged, this, &QWidget::setWindowTitle);
  connect(values_, &ToolValuesEditor::toolEdited, this, &ToolWindow::toolChanged);
  connect(values_, &ToolValuesEditor::confirmRequested, this, [this] { confirm(); });
  connect(values_, &ToolValuesEditor::cancelRequested, this, &ToolWindow::cancel);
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

  // Zones 0 and 1 start open and zones 2 and 3 start closed; buildZone fills zones_ by the index
  // given here.
  zones->addWidget(buildZone(0, text(23217), values_, true));

  zones->addWidget(buildZone(1, text(23218), drawing_->buildDrawingFrames(panel), true));
  zones->addWidget(buildZone(2, text(23219), drawing_->buildLayerFrame(panel), false));
  zones->addWidget(buildZone(3, text(23078), drawing_->buildOptionFrame(panel), false));
  zones->addStretch(1);

  // The one animation is shared by all zones, so only one zone moves at a time.
  zoneAnimation_ = new QVariantAnimation(this);
  zoneAnimation_->setDuration(120);
  scroll->setWidget(panel);
  return scroll;
}

// index must be 0 to 3, the size of zones_. The body is reparented into the zone frame, and open
// sets both its visibility and the header arrow.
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

void ToolWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu(text(23220));
  openDxf_ = file->addAction(text(23221));
  saveDxf_ = file->addAction(text(23222));
  openDxf_->setObjectName(QStringLiteral("mnuOuvrirDXF"));
  saveDxf_->setObjectName(QStringLiteral("mnuEnregistrer"));
  connect(openDxf_, &QAction::triggered, drawing_, &HolderDrawingEditor::importDxf);
  connect(saveDxf_, &QAction::triggered, drawing_, &HolderDrawingEditor::saveDrawingAs);
  QMenu* about = menuBar()->addMenu(text(23223));
  connect(about->addAction(text(23224)), &QAction::triggered, this, [this] {
    // With no onAbout set, the action does nothing.
    if (onAbout) onAbout();
  });
  QAction* help = about->addAction(text(23225));
  help->setObjectName(QStringLiteral("mnuAide"));
  connect(help, &QAction::triggered, this, [this] {
    session_.ui.messageBox(session_.Msg(23226) + "\n", "*ZORAK* Instructions", MessageButtons::Ok,
                           MessageIcon::Information);
  });
}

void ToolWindow::open() {
  // An open window keeps its fields as they are; only a closed one reloads them through
  // values_->open.
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  values_->open();
  show();
  raise();
  activateWindow();
  // The holder goes into the drawing before toolChanged, so the tool overlay is drawn against the
  // loaded holder.
  if (onHolderLoaded) {
    if (const HolderRecord* holder = definition().holder()) onHolderLoaded(*holder);
  }
  drawing_->refreshLayerTree();
  toolChanged();
}

void ToolWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter confirms from any focused child that lets the key reach the window.
      confirm();
      return;
    case Qt::Key_Escape:
      // onEscape runs for every Esc, even when the window then closes.
      if (onEscape) onEscape();
      // In the drawing area Esc only ends what the drawing was doing.
      if (!drawing_->area()->isAncestorOf(focusWidget()) && focusWidget() != drawing_->area())
        cancel();
      return;
    default:
      QMainWindow::keyPressEvent(event);
  }
}

bool ToolWindow::confirm() {
  // A locked editor, or a focused field that is refused, stops OK before anything is written, and
  // the focus stays on that field.
  if (!values_->isEnabled() || !values_->settleFocusedField()) return false;
  const std::vector<HolderPoint> profile =
      holderProfile ? holderProfile() : std::vector<HolderPoint>{};
  const bool written = definition().confirm(toUtf8(values_->designation()), profile);
  // onConfirmed and toolChanged run even when the definition reports nothing written.
  if (onConfirmed) onConfirmed();
  toolChanged();
  return written;
}

void ToolWindow::cancel() {
  // Cancel writes nothing itself; closeEvent hands the designation to the definition.
  close();
}

void ToolWindow::closeEvent(QCloseEvent* event) {
  // A window already closed has no designation of its own left to give the tree.
  if (isVisible()) definition().close(toUtf8(values_->designation()));
  // The close is always accepted, so a refused field never keeps the window open.
  event->accept();
}

void ToolWindow::setEditingLocked(bool locked) {
  // A locked editor also makes confirm return false.
  values_->setEnabled(!locked);
}

void ToolWindow::toggleZone(int zone) {
  // A click while a zone moves is dropped, so the animation's connections are never replaced
  // mid-run.
  if (zoneMoving()) return;
  Zone& z = zones_[static_cast<size_t>(zone)];
  z.open = !z.open;
  z.toggle->setArrowType(z.open ? Qt::UpArrow : Qt::DownArrow);
  QWidget* body = z.body;
  const int full = body->sizeHint().height();
  if (z.open) {
    // An opening body starts at height 0 and is shown first so that it can grow. For example, a
    // body whose size hint is 180 animates from 0 to 180 over 120 ms.
    body->setMaximumHeight(0);
    body->show();
  }
  // Drops the previous zone's connections, otherwise its body would follow this animation too.
  zoneAnimation_->disconnect();
  zoneAnimation_->setStartValue(z.open ? 0 : body->height());
  zoneAnimation_->setEndValue(z.open ? full : 0);
  connect(zoneAnimation_, &QVariantAnimation::valueChanged, body,
          [body](const QVariant& v) { body->setMaximumHeight(v.toInt()); });
  const bool open = z.open;
  connect(zoneAnimation_, &QVariantAnimation::finished, body, [body, open] {
    // The height limit is lifted at the end so that the open body can resize with its content; a
    // closed body is then hidden.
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
  // The hook runs only when the slot has both a tool and a holder.
  const ToolRecord* tool = definition().tool();
  const HolderRecord* holder = definition().holder();
  if (tool && holder) onToolChanged(*tool, *holder);
}

// The parts of the two editors, for the commands and the tests.

QLineEdit* ToolWindow::field(ToolField f) const {
  // These accessors only forward to the editor that owns each part.
  return values_->field(f);
}
QLineEdit* ToolWindow::toolNumberBox() const {
  return values_->toolNumberBox();
}
QLineEdit* ToolWindow::designationBox() const {
  return values_->designationBox();
}
QString ToolWindow::fieldMessage(ToolField f) const {
  return values_->fieldMessage(f);
}
QToolButton* ToolWindow::typeButton(int k) const {
  return values_->typeButton(k);
}
QToolButton* ToolWindow::referenceButton(int k) const {
  return values_->referenceButton(k);
}
QPushButton* ToolWindow::okButton() const {
  return values_->okButton();
}
QPushButton* ToolWindow::cancelButton() const {
  return values_->cancelButton();
}
ToolDefinition& ToolWindow::definition() {
  return values_->definition();
}
QGroupBox* ToolWindow::frame(const QString& title) const {
  return drawing_->frame(title);
}
QToolButton* ToolWindow::chainButton() const {
  return drawing_->chainButton();
}
QToolButton* ToolWindow::commandButton(int index) const {
  return drawing_->commandButton(index);
}
QTreeWidget* ToolWindow::layerTreeWidget() const {
  return drawing_->layerTreeWidget();
}
void ToolWindow::setDialogs(std::unique_ptr<Dialogs> dialogs) {
  drawing_->setDialogs(std::move(dialogs));
}
bool ToolWindow::loadDxf(const QString& path) {
  return drawing_->loadDxf(path);
}
bool ToolWindow::saveDrawing(const QString& path) {
  return drawing_->saveDrawing(path);
}
bool ToolWindow::loadDrawing(const QString& path) {
  return drawing_->loadDrawing(path);
}
void ToolWindow::refreshLayerTree() {
  drawing_->refreshLayerTree();
}
QWidget* ToolWindow::drawingArea() const {
  return drawing_->area();
}
DrawingCanvas* ToolWindow::canvas() const {
  return drawing_->canvas();
}

}  // namespace tarvelo
