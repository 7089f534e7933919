/*
 * Builds and drives the side panels of the holder drawing: a white area holding the DrawingCanvas,
 * and frames of file, element, selection, layer and option controls that the owning window places
 * through the build functions. Command buttons form a checkable group whose ids are canvas command
 * indexes, and the other buttons first release that group. Option controls write into the canvas
 * commands' options through readOptions on every change. File commands go through Dialogs; imports
 * and loads copy the drafting first so that copy can be recorded as the undo, and the layer tree
 * is rebuilt from the drafting's layers after imports, clears and edits.
 */
#include "ui/holder_drawing_editor.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

#include "app/session.hpp"
#include "base/text.hpp"
#include "drafting/drafting.hpp"
#include "drafting/dxf_reader.hpp"
#include "drafting/geo_file.hpp"
#include "ui/button_groups.hpp"
#include "ui/dialogs.hpp"
#include "ui/drawing_canvas.hpp"
#include "ui/qt_text.hpp"

namespace tarvelo {

namespace {

// Command buttons must show which one runs; disabled ones must look it.
const char* const kDraftingStyle =
    "QToolButton { border: 1px solid #9aa3c0; border-radius: 3px; background: #f4f5fb;"
    " padding: 2px 2px; min-height: 18px; }"
    "QToolButton:hover { background: #e2e8fa; }"
    "QToolButton:checked { border: 2px solid #203c9a; background: #9fb4ee; }"
    "QToolButton:disabled { color: #9a9a9a; }";

// Ids of the dialog filter texts, looked up through text() like every caption here.
constexpr int32_t kDxfFilter = 23286;
constexpr int32_t kGeoFilter = 23287;

QToolButton* textButton(QWidget* parent, const char* name, const QString& text,
                        const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromUtf8(name));
  button->setText(text);
  button->setToolTip(tip);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Buttons widen to share their grid row but keep a fixed height.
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
  // Fixed at 40 pixels so two fields fit side by side in one cell of the narrow panel.
  box->setFixedWidth(40);
  box->setAlignment(Qt::AlignCenter);
  return box;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text, bool checked) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromUtf8(name));
  box->setChecked(checked);
  // Toggling keeps keyboard focus where it was, as the buttons do.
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
  // Tight margins and spacing keep three buttons per row in the narrow panel.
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
  // The label's mnemonic, if it has one, moves focus to the field.
  text->setBuddy(field);
  row->addWidget(text);
  row->addWidget(field);
  if (!unit.isEmpty()) row->addWidget(new QLabel(unit, cell));
  // The stretch keeps label, field and unit packed to the left of the cell.
  row->addStretch(1);
  return cell;
}

}  // namespace

HolderDrawingEditor::HolderDrawingEditor(Session& session, QWidget* window)
    : QObject(window), session_(session), window_(window), dialogs_(std::make_unique<Dialogs>()) {
  area_ = new QWidget(window);
  area_->setObjectName(QStringLiteral("picDraw"));
  // The palette's white shows because the area fills its background itself.
  area_->setAutoFillBackground(true);
  QPalette white = area_->palette();
  white.setColor(QPalette::Window, Qt::white);
  area_->setPalette(white);
  // Clicking the drawing gives it focus, so its keys (Escape, Ctrl+Z) reach the canvas.
  area_->setFocusPolicy(Qt::ClickFocus);
  auto* drawingLayout = new QVBoxLayout(area_);
  drawingLayout->setContentsMargins(0, 0, 0, 0);
  canvas_ = new DrawingCanvas(area_);
  drawingLayout->addWidget(canvas_);

  connect(canvas_, &DrawingCanvas::captionChanged, this, &HolderDrawingEditor::captionChanged);
  // An undo can bring back the layers of an earlier import.
  connect(canvas_, &DrawingCanvas::drawingEdited, this, &HolderDrawingEditor::refreshLayerTree);
  // A command that ended by itself releases its button at the next move.
  connect(canvas_, &DrawingCanvas::drawingMoved, this, [this] {
    if (canvas_->commands().command() == DraftCommand::None) checkOnly(commandButtons_, nullptr);
  });
}

HolderDrawingEditor::~HolderDrawingEditor() = default;

QString HolderDrawingEditor::text(int32_t id) const {
  // Looks the id up in the session's texts, which decide every caption and tip shown.
  return qtText(session_.setup.texts, id);
}

QGroupBox* HolderDrawingEditor::frame(const QString& title) const {
  // A linear search by shown title that returns the first match, or nullptr when no frame has that
  // title.
  for (QGroupBox* box : frames_) {
    if (box->title() == title) return box;
  }
  return nullptr;
}

QGroupBox* HolderDrawingEditor::frameBox(int32_t title, QWidget* parent) {
  auto* box = new QGroupBox(text(title), parent);
  // The object name comes from the default texts, so it stays the same whichever texts the session
  // uses for the title.
  box->setObjectName(toQt(defaultTexts().Msg(title)));
  frames_.push_back(box);
  return box;
}

QWidget* HolderDrawingEditor::buildDrawingFrames(QWidget* parent) {
  auto* body = new QWidget(parent);
  // A style sheet on the body reaches every button inside the three frames below.
  body->setStyleSheet(QString::fromUtf8(kDraftingStyle));
  QVBoxLayout* column = zoneColumn(body);
  column->addWidget(buildFileFrame(body));
  column->addWidget(buildElementsFrame(body));
  column->addWidget(buildSelectionFrame(body));
  return body;
}

QGroupBox* HolderDrawingEditor::buildFileFrame(QWidget* body) {
  QGroupBox* file = frameBox(23220, body);
  QGridLayout* fileGrid = frameGrid(file);
  struct FileCommand {
    const char* name;
    int32_t text;
    int32_t tip;
    void (HolderDrawingEditor::*run)();
  };
  const FileCommand fileCommands[] = {
      {"cmdImport", 23221, 23234, &HolderDrawingEditor::importDxf},
      {"cmdSave", 23235, 23236, &HolderDrawingEditor::saveDrawingAs},
      {"cmdLoad", 23237, 23238, &HolderDrawingEditor::openDrawing},
      {"cmdClear", 23239, 23240, &HolderDrawingEditor::clearDrawing},
  };
  int place = 0;
  for (const FileCommand& c : fileCommands) {
    QToolButton* button = textButton(file, c.name, text(c.text), text(c.tip));
    connect(button, &QToolButton::clicked, this, c.run);
    // Three buttons per row: the four file commands fill row 0 and the first cell of row 1.
    fileGrid->addWidget(button, place / 3, place % 3);
    ++place;
  }
  return file;
}

QGroupBox* HolderDrawingEditor::buildElementsFrame(QWidget* body) {
  QGroupBox* elements = frameBox(23230, body);
  QGridLayout* grid = frameGrid(elements);
  // Exclusive by default as a QButtonGroup, so checking one command button releases the one
  // checked before.
  commandButtons_ = new QButtonGroup(this);
  struct Command {
    int index;
    int32_t text;
    int32_t tip;
    int row;
    int column;
  };
  // Each entry is a command index with its caption, tip and grid cell; e.g. index 9 sits at row 0,
  // column 2, and index 12 alone on row 2.
  const Command commands[] = {
      {0, 23241, 23242, 0, 0},  {1, 23243, 23244, 0, 1}, {9, 23245, 23246, 0, 2},
      {10, 23247, 23248, 1, 0}, {8, 23231, 23249, 1, 1}, {11, 23250, 23250, 1, 2},
      {12, 23288, 23288, 2, 0},
  };
  for (const Command& c : commands) {
    QToolButton* button = textButton(elements, "", text(c.text), text(c.tip));
    button->setObjectName(QStringLiteral("optCommand%1").arg(c.index));
    button->setCheckable(true);
    // The button's id is its command index, which is how commandButton() finds it.
    commandButtons_->addButton(button, c.index);
    grid->addWidget(button, c.row, c.column);
    connect(button, &QToolButton::clicked, this, [this, index = c.index] {
      // The redraw rebuilds the snap points before the command starts picking.
      canvas_->redraw();
      canvas_->startCommand(index);
    });
  }
  struct Edit {
    const char* name;
    int32_t text;
    int32_t tip;
    int row;
    int column;
    // A plain function rather than a member pointer: a member pointer captured by the slot's
    // lambda made the address sanitizer report a read below the slot's frame.
    bool (*run)(DrawingCanvas&);
  };
  // These share the rows of the command buttons: zooms at (2,2) and (3,0), chain at (3,1), undo at
  // (3,2), the three edits on row 4, size and rotation fields on row 5, chain button and erase on
  // row 6.
  const Edit edits[] = {
      {"cmdZoomAll", 23251, 23251, 2, 1, [](DrawingCanvas& c) { return c.zoomToExtents(); }},
      {"CommandTrim", 23252, 23252, 4, 0, [](DrawingCanvas& c) { return c.trim(); }},
      {"CommandExplode", 23253, 23254, 4, 1, [](DrawingCanvas& c) { return c.explode(); }},
      {"CmdRotation", 23255, 23256, 4, 2, [](DrawingCanvas& c) { return c.rotate(); }},
      {"CommandCoupe", 23257, 23258, 6, 2, [](DrawingCanvas& c) { return c.eraseSelection(); }},
      {"cmdUndo", 23259, 23260, 3, 2, [](DrawingCanvas& c) { return c.undo(); }},
  };
  for (const Edit& e : edits) {
    QToolButton* button = textButton(elements, e.name, text(e.text), text(e.tip));
    grid->addWidget(button, e.row, e.column);
    connect(button, &QToolButton::clicked, this, [this, run = e.run] {
      // No command stays marked while an edit runs; the edit's result is not used.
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
  chkChain_ = checkBox(elements, "chkChain", text(23261), false);
  chkChain_->setToolTip(text(23262));
  grid->addWidget(chkChain_, 3, 1);
  // Start values: a rotation of 90 degrees and a text size of 5 mm, read into the options by
  // readOptions.
  txtRot_ = smallField(elements, "txtRot", QStringLiteral("90"), text(23263));
  grid->addWidget(labelled(elements, text(23205), txtRot_, QStringLiteral("°")), 5, 2);
  textSize_ = smallField(elements, "TextSize_Value", QStringLiteral("5"), text(23264));
  grid->addWidget(labelled(elements, text(23265), textSize_, QStringLiteral("mm")), 5, 0, 1, 2);
  chain_ = textButton(elements, "CommandLink", text(23266), text(23267));
  connect(chain_, &QToolButton::clicked, this, [this] {
    checkOnly(commandButtons_, nullptr);
    // Any running command is released first, then the selected lines are chained.
    canvas_->chainSelectedLines();
  });
  grid->addWidget(chain_, 6, 0, 1, 2);
  return elements;
}

QGroupBox* HolderDrawingEditor::buildSelectionFrame(QWidget* body) {
  QGroupBox* selection = frameBox(23231, body);
  QGridLayout* selectionGrid = frameGrid(selection);
  QToolButton* single = textButton(selection, "CommandSelectBox", text(23268), text(23269));
  connect(single, &QToolButton::clicked, this, [this] {
    checkOnly(commandButtons_, nullptr);
    // Starts command 8 with every command button released, unlike the command 8 button of the
    // elements frame, which stays checked.
    canvas_->startCommand(8);
  });
  selectionGrid->addWidget(single, 0, 0);
  struct Select {
    const char* name;
    int32_t text;
    int32_t tip;
    int row;
    int column;
    // A std::function here: the entry for CmdMultiLayer reads the two layer fields at click time.
    std::function<void(HolderDrawingEditor&)> run;
  };
  const Select selects[] = {
      {"CmdSelectBox", 23289, 23270, 0, 1,
       [](HolderDrawingEditor& w) {
         // Selection left of the axis is limited to the part of the drawing the view shows.
         w.canvas_->drafting().selectLeftOfAxis(w.canvas_->view().visible());
       }},
      {"CmdLayer", 23232, 23271, 0, 2,
       [](HolderDrawingEditor& w) { w.canvas_->drafting().selectFilteredLayer(); }},
      {"CmdSelecttype", 23272, 23273, 1, 0,
       [](HolderDrawingEditor& w) { w.canvas_->drafting().selectDxfOnlyKinds(); }},
      {"CmdMultiLayer", 23274, 23275, 1, 1,
       [](HolderDrawingEditor& w) {
         // The two layer fields are passed as UTF-8, read when the button is clicked.
         w.canvas_->drafting().selectOtherLayers(toUtf8(w.textLayer_->text()),
                                                 toUtf8(w.textLayer2_->text()));
       }},
  };
  for (const Select& s : selects) {
    QToolButton* button = textButton(selection, s.name, text(s.text), text(s.tip));
    selectionGrid->addWidget(button, s.row, s.column);
    connect(button, &QToolButton::clicked, this, [this, run = s.run] {
      checkOnly(commandButtons_, nullptr);
      // The running command is ended before the selection changes under it.
      canvas_->commands().end();
      run(*this);
      // The caption then gives the new selection count and the drawing is repainted.
      selected();
    });
  }
  textLayer_ = smallField(selection, "TextLayer", QStringLiteral("1"), text(23276));
  // Start values "1" and "SK1"; both fields share one tip.
  textLayer2_ = smallField(selection, "TextLayer2", QStringLiteral("SK1"), text(23276));
  auto* layers = new QWidget(selection);
  auto* layersRow = new QHBoxLayout(layers);
  layersRow->setContentsMargins(0, 0, 0, 0);
  layersRow->setSpacing(3);
  layersRow->addWidget(textLayer_);
  layersRow->addWidget(textLayer2_);
  layersRow->addStretch(1);
  selectionGrid->addWidget(layers, 1, 2);
  QToolButton* erase = textButton(selection, "CmdEfface", text(23257), text(23258));
  connect(erase, &QToolButton::clicked, this, [this] {
    checkOnly(commandButtons_, nullptr);
    // Erases the selection like the erase button of the elements frame; the result is not used.
    canvas_->eraseSelection();
  });
  selectionGrid->addWidget(erase, 2, 2);
  return selection;
}

QWidget* HolderDrawingEditor::buildLayerFrame(QWidget* parent) {
  auto* body = new QWidget(parent);
  QVBoxLayout* column = zoneColumn(body);
  QGroupBox* frame = frameBox(23232, body);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(4, 4, 4, 4);
  layerTree_ = new QTreeWidget(frame);
  layerTree_->setObjectName(QStringLiteral("TreeViewLayer"));
  layerTree_->setHeaderHidden(true);
  // A fixed height of 110 pixels keeps the frame's size whatever the number of layers.
  layerTree_->setFixedHeight(110);
  layerTree_->setFocusPolicy(Qt::NoFocus);
  connect(layerTree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    // The node is rebuilt from the clicked item's stored key and shown text, so a root item
    // filters as its key says.
    const LayerTreeNode node{toUtf8(item->data(0, Qt::UserRole).toString()), toUtf8(item->text(0))};
    // The filter is replaced at each click and then drawn.
    canvas_->drafting().layerFilter = layerFilterOf(node);
    canvas_->redraw();
  });
  layout->addWidget(layerTree_);
  column->addWidget(frame);
  return body;
}

QWidget* HolderDrawingEditor::buildOptionFrame(QWidget* parent) {
  auto* body = new QWidget(parent);
  QVBoxLayout* column = zoneColumn(body);
  QGroupBox* frame = frameBox(23233, body);
  QGridLayout* grid = frameGrid(frame);
  // Start state: grid shown with steps of 1 in X and Y, and only the edit snap on.
  chkGrid_ = checkBox(frame, "chkGrid", text(23233), true);
  txtGridX_ = smallField(frame, "txtGridX", QStringLiteral("1"), text(23277));
  txtGridY_ = smallField(frame, "txtGridY", QStringLiteral("1"), text(23278));
  grid->addWidget(chkGrid_, 0, 0);
  grid->addWidget(labelled(frame, QStringLiteral("X"), txtGridX_), 0, 1);
  grid->addWidget(labelled(frame, QStringLiteral("Y"), txtGridY_), 0, 2);
  chkSnapEndMid_ = checkBox(frame, "chkSnapEndMid", text(23279), false);
  chkSnapEdit_ = checkBox(frame, "chkSnapEdit", text(23280), true);
  chkSnapIntersect_ = checkBox(frame, "chkSnapIntersect", text(23281), false);
  chkSnapGrid_ = checkBox(frame, "chkSnapGrid", text(23282), false);
  int row = 1;
  for (QCheckBox* box : {chkSnapEndMid_, chkSnapEdit_, chkSnapIntersect_, chkSnapGrid_})
    grid->addWidget(box, row++, 0, 1, 3);
  column->addWidget(frame);

  // chkChain_, textSize_ and txtRot_ belong to the elements frame, so buildElementsFrame must run
  // before this.
  for (QCheckBox* box :
       {chkChain_, chkGrid_, chkSnapEndMid_, chkSnapEdit_, chkSnapIntersect_, chkSnapGrid_})
    connect(box, &QCheckBox::toggled, this, [this] { readOptions(); });
  for (QLineEdit* box : {txtGridX_, txtGridY_, textSize_, txtRot_})
    connect(box, &QLineEdit::textChanged, this, [this] { readOptions(); });
  return body;
}

void HolderDrawingEditor::readOptions() {
  // Boxes can signal before the option frame exists; the options are then left alone.
  if (!chkGrid_) return;  // the option frame is not built yet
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
  // The drawn grid takes the same steps as grid snap, so both always agree.
  canvas_->setGrid(chkGrid_->isChecked(), o.snap.gridX, o.snap.gridY);
  canvas_->redraw();
}

QToolButton* HolderDrawingEditor::commandButton(int index) const {
  // nullptr when no button has that command index, e.g. index 2.
  return qobject_cast<QToolButton*>(commandButtons_->button(index));
}

void HolderDrawingEditor::setDialogs(std::unique_ptr<Dialogs> dialogs) {
  dialogs_ = std::move(dialogs);
}

void HolderDrawingEditor::selected() {
  Q_EMIT captionChanged(
      toQt(selectionCaption(canvas_->drafting().selection, session_.setup.texts)));
  canvas_->redraw();
}

void HolderDrawingEditor::importDxf() {
  // An empty name means the dialog was cancelled; nothing is read.
  const QString file = dialogs_->openFile(window_, text(23283), text(kDxfFilter), {});
  if (!file.isEmpty()) loadDxf(file);
}

void HolderDrawingEditor::saveDrawingAs() {
  const QString file = dialogs_->saveFile(window_, text(23284), text(kGeoFilter), {});
  if (!file.isEmpty()) saveDrawing(file);
}

void HolderDrawingEditor::openDrawing() {
  const QString file = dialogs_->openFile(window_, text(23285), text(kGeoFilter), {});
  if (!file.isEmpty()) loadDrawing(file);
}

void HolderDrawingEditor::clearDrawing() {
  checkOnly(commandButtons_, nullptr);
  canvas_->commands().end();
  // The undo is recorded before the clear, so Ctrl+Z brings the drawing back.
  canvas_->commands().recordUndo();
  canvas_->drafting().clear();
  canvas_->redraw();
  // The layer tree is rebuilt from whatever layers the drafting holds after the clear.
  refreshLayerTree();
}

bool HolderDrawingEditor::loadDxf(const QString& path) {
  checkOnly(commandButtons_, nullptr);
  canvas_->commands().end();
  // A copy taken before reading: it becomes the undo only when the import succeeds.
  Drafting before = canvas_->drafting();
  const auto read = importDxfFile(canvas_->drafting(), toPath(path), session_.setup.texts);
  if (!read) return false;
  canvas_->commands().recordUndo(std::move(before));
  Q_EMIT captionChanged(toQt(dxfCaption(toPath(path), session_.setup.texts)));
  // Framing the imported drawing comes before painting it.
  canvas_->zoomToExtents();
  canvas_->redraw();
  refreshLayerTree();
  // What the reader could not take is said where it stays in sight.
  Q_EMIT statusMessage(read->clean() ? QString() : toQt(read->status()));
  return true;
}

bool HolderDrawingEditor::saveDrawing(const QString& path) {
  std::string error;
  // Only the drawings are written, not the layer table or the selection.
  if (saveGeoFile(canvas_->drafting().drawings, toPath(path), &error)) {
    Q_EMIT statusMessage(QString());
    return true;
  }
  // The failing path and the writer's error go into a message box titled like the window.
  dialogs_->message(window_, toQt(session_.Msg(21150, {toUtf8(path), error})),
                    window_->windowTitle(), MessageButtons::Ok, MessageIcon::Critical);
  return false;
}

bool HolderDrawingEditor::loadDrawing(const QString& path) {
  checkOnly(commandButtons_, nullptr);
  canvas_->commands().end();
  Drafting before = canvas_->drafting();
  const auto read = loadGeoFile(canvas_->drafting().drawings, toPath(path), session_.setup.texts);
  if (!read) return false;
  // The undo is the drafting as it was before the load; the view is not reframed and the layer
  // tree not rebuilt here.
  canvas_->commands().recordUndo(std::move(before));
  canvas_->redraw();
  Q_EMIT statusMessage(toQt(read->status));
  return true;
}

void HolderDrawingEditor::refreshLayerTree() {
  layerTree_->clear();
  const LayerTable& table = canvas_->drafting().layers;
  QTreeWidgetItem* root = nullptr;
  for (const LayerTreeNode& node : layerTree(table, session_.setup.texts)) {
    // A root node becomes a top-level item and the nodes after it go under it; a non-root node
    // before any root is top-level.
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
  // Every root is opened so all layers show at once.
  layerTree_->expandAll();
}

}  // namespace tarvelo
