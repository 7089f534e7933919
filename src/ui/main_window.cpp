#include "ui/main_window.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QTimer>

#include "app/editor_services.hpp"
#include "app/navigation.hpp"
#include "app/pick_texts.hpp"
#include "app/run_commands.hpp"
#include "app/run_loop.hpp"
#include "app/situation.hpp"
#include "app/tree_events.hpp"
#include "config/user_settings.hpp"
#include "render/picking.hpp"
#include "ui/command_table.hpp"
#include "ui/config_window.hpp"
#include "ui/g77_window.hpp"
#include "ui/icons.hpp"
#include "ui/origin_window.hpp"
#include "ui/program_editor_widget.hpp"
#include "ui/qt_text.hpp"
#include "ui/session_tree_widget.hpp"
#include "ui/splitter.hpp"
#include "ui/stock_window.hpp"
#include "ui/tool_window.hpp"
#include "ui/view_navigation.hpp"
#include "ui/view_widget.hpp"

namespace fs = std::filesystem;

namespace tarvelo {

namespace {

// The window's geometry is given in twips; the screen has 15 of them per pixel.
constexpr int px(int twips) {
  return (twips + 7) / 15;
}

constexpr int kMarkLineMs = 200;  // the caret rests this long before its line is marked

// The example situation: installed beside the program's share folder, else in the sources.
fs::path bundledSituation() {
  const fs::path installed =
      toPath(QCoreApplication::applicationDirPath()) / ".." / "share" / "tarvelo" / "Base.dat";
  std::error_code ec;
  if (fs::is_regular_file(installed, ec)) return installed.lexically_normal();
  return fs::path(TARVELO_DATA_DIR) / "Base.dat";
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), session_(*this), dialogs_(std::make_unique<Dialogs>()) {
  setWindowTitle(toQt(session_.Msg(20000)) + QStringLiteral("[*]"));
  setWindowIcon(applicationIcon());
  setAcceptDrops(true);
  buildWidgets();
  buildMenus();
  buildToolbar();
  buildStatusBar();
  registerCommands();
  qApp->installEventFilter(this);
  yieldClock_.start();
  progressClock_.start();
  selectionClock_.start();
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
}

void MainWindow::buildWidgets() {
  editor_ = new ProgramEditorWidget;
  tree_ = new SessionTreeWidget(session_);
  view_ = new ViewWidget(session_);

  left_ = new QSplitter(Qt::Vertical);
  left_->setChildrenCollapsible(false);
  left_->setHandleWidth(px(200));
  left_->addWidget(editor_);
  left_->addWidget(tree_);
  // The horizontal bar stays 300 twips from the column's ends.
  editor_->setMinimumHeight(px(300));
  tree_->setMinimumHeight(px(300));

  columns_ = new CollapsingSplitter(Qt::Horizontal);
  columns_->setChildrenCollapsible(false);
  columns_->setHandleWidth(px(200));
  columns_->addWidget(left_);
  columns_->addWidget(view_);
  // The vertical bar stays 1000 twips from the left edge and 3000 from the right one.
  left_->setMinimumWidth(px(1000));
  view_->setMinimumWidth(px(3000));
  columns_->setStretchFactor(1, 1);
  setCentralWidget(columns_);

  connect(static_cast<CollapsingSplitter*>(columns_), &CollapsingSplitter::handleDoubleClicked,
          this, &MainWindow::collapseLeftColumn);
  connect(static_cast<CollapsingSplitter*>(columns_), &CollapsingSplitter::handlePressed, this,
          [this] { columns_->setCollapsible(0, false); });

  resize(px(14475), px(9390));
  columns_->setSizes({px(4695), px(14475) - px(4695)});
  left_->setSizes({px(3495), px(3615)});
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }

  // The reverse of a pick: what the caret's line cut is marked in the view. The caret rests a
  // moment first, so that walking through the lines with the arrows rebuilds the stock once.
  auto* markLine = new QTimer(this);
  markLine->setSingleShot(true);
  markLine->setInterval(kMarkLineMs);
  connect(markLine, &QTimer::timeout, this, [this] {
    if (!running_) view_->markLine(lineStartOf(*editor_, editor_->selectionStart()));
  });
  connect(editor_, &QPlainTextEdit::cursorPositionChanged, markLine, qOverload<>(&QTimer::start));
  connect(editor_, &ProgramEditorWidget::lineDoubleClicked, this, [this] {
    if (running_) {
      showStatus(session_.Msg(20700), 0);
      return;
    }
    runGuarded([this] { runFromCaretCommand(session_, *editor_); });
  });
  connect(editor_->document(), &QTextDocument::modificationChanged, this,
          [this](bool) { setWindowModified(editor_->document()->isModified()); });
  connect(tree_, &SessionTreeWidget::programFileActivated, this,
          [this](const QString& path, bool loadIntoEditor) {
            setProgramCaption(path);
            if (!loadIntoEditor) return;
            if (running_) {
              showStatus(session_.Msg(20700), 0);
              return;
            }
            if (!settleUnsavedProgram()) return;
            openProgram(session_.run, session_.tree, session_.setup.texts, *editor_, toPath(path));
          });
  connect(tree_, &SessionTreeWidget::stockChanged, this, [this] {
    if (stockWindow_) stockWindow_->fillSizes();
    repaint();
  });
  connect(tree_, &SessionTreeWidget::toolMenuRequested, this,
          [this](int toolNumber, const QPoint& where) {
            toolNumber_ = toolNumber;
            toolsMenu_->popup(where);
          });
}

void MainWindow::collapseLeftColumn() {
  columns_->setCollapsible(0, true);
  const QList<int> sizes = columns_->sizes();
  columns_->setSizes({0, sizes.value(0) + sizes.value(1)});
}

QAction* MainWindow::toolbarAction(const std::string& key) const {
  const auto it = toolbarActions_.find(key);
  return it == toolbarActions_.end() ? nullptr : it->second;
}

StockWindow* MainWindow::stockWindow() {
  if (!stockWindow_) {
    stockWindow_ = new StockWindow(session_, this);
    stockWindow_->fillSizes();
    stockWindow_->fillOrigin();
  }
  return stockWindow_;
}

OriginWindow* MainWindow::originWindow() {
  if (!originWindow_) originWindow_ = new OriginWindow(session_, this);
  return originWindow_;
}

G77TraceWindow* MainWindow::g77Window() {
  if (!g77Window_) {
    g77Window_ = new G77TraceWindow(session_, this);
    // Under the program editor, at the main window's left.
    g77Window_->setPlacement([this] {
      return QPoint(frameGeometry().left(), editor_->mapToGlobal(QPoint(0, editor_->height())).y());
    });
  }
  return g77Window_;
}

int MainWindow::chosenToolNumber() const {
  // From the menu bar the tree's selected node names the tool; from the popup, the node that
  // was right-clicked.
  if (const QTreeWidgetItem* item = tree_->currentItem()) {
    if (const auto tool = toolNumberOfNode(session_.tree, SessionTreeWidget::keyOf(item))) {
      return *tool;
    }
  }
  return toolNumber_;
}

ToolWindow* MainWindow::toolWindow() {
  if (!toolWindow_) {
    // Edits go to the tool chosen in the tree at the time of each edit.
    toolWindow_ = new ToolWindow(
        session_, [this] { return toolNumber_; }, this);
    toolWindow_->onAbout = [this] { runCommand("Version"); };
    toolWindow_->setEditingLocked(running_);
  }
  return toolWindow_;
}

ConfigWindow* MainWindow::configWindow() {
  if (!configWindow_) {
    configWindow_ = new ConfigWindow(session_, this);
    configWindow_->setReinitView([this] { view_->reinitialise(); });
  }
  return configWindow_;
}

void MainWindow::toggle(bool& flag) {
  flag = !flag;
  RefreshToolbarStates();
  repaint();
}

void MainWindow::registerCommands() {
  // The 3-D view's navigation: the mouse rules live in the filter on the view, the commands
  // change the view values and runCommand then asks for a frame.
  navigation_ = ViewNavigation::install(session_, view_);
  navigation_->setProbe(view_);
  connectViewSignals();
  registerFileMenu();
  registerSimulationMenu();
  registerToolsMenu();
  registerPartMenu();
  registerPathMenu();
  registerViewMenu();
  registerOptionsMenu();
  registerAboutMenu();
  registerToolbarOnlyCommands();
}

void MainWindow::connectViewSignals() {
  connect(view_, &ViewWidget::picked, this,
          [this](int element, int linePosition, const Point3& point, bool /*onSomething*/) {
            view_->setToolTip(toQt(pickTooltip(session_.setup.texts, element, linePosition)));
            panels_[1]->setText(toQt(pickedPointText(session_.setup.texts, point)));
            if (element >= 0) {
              panels_[2]->setText(
                  toQt(pickedElementText(session_.setup.texts, element, session_.part.mesh.name)));
            }
            // The block that cut the spot, unless a run is working through the program.
            if (element != 0 && linePosition != 0 && !running_) {
              Selectionner_Ligne(*editor_, linePosition);
              editor_->showSelection();
            }
          });
  // A gouge of the comparison: the line that cut it selected, the view centred on the spot.
  connect(tree_, &SessionTreeWidget::gougeActivated, this,
          [this](int linePosition, double x, double y, double z) {
            if (linePosition != 0 && !running_ && editor_->length() > 0) {
              Selectionner_Ligne(*editor_, linePosition);
              editor_->showSelection();
            }
            navigation_->state().rotationCentre = {x, y, z};
            CentreOnPickedPoint(session_.display.view, navigation_->state());
            repaint();
          });
  connect(navigation_, &ViewNavigation::zoomWindowChanged, this, [this](bool pressed) {
    zoomWindowArmed_ = pressed;
    RefreshToolbarStates();
  });
}

void MainWindow::runCommand(const std::string& key) {
  Q_EMIT commandRun(toQt(key));
  if (continueWaitingSubProgram(session_.interp, key)) return;
  if (running_ && changesWhatARunUses(key)) {
    showStatus(session_.Msg(20700), 0);
    RefreshToolbarStates();
    return;
  }
  const auto it = commands_.find(key);
  if (it == commands_.end()) {
    // A key that no command answers: the position it sits at, as the toolbar numbers them.
    int position = 0;
    const auto entries = toolbarEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].key == key) position = static_cast<int>(i) + 1;
    }
    messageBox(session_.Msg(23159, {key, std::to_string(position)}), "", MessageButtons::Ok,
               MessageIcon::None);
  } else {
    it->second();
  }
  RefreshToolbarStates();
  if (view_) view_->update();
}

void MainWindow::runGuarded(const std::function<void()>& work) {
  if (running_) {
    showStatus(session_.Msg(20700), 0);
    return;
  }
  running_ = true;
  const bool wasReadOnly = editor_->isReadOnly();
  editor_->setReadOnly(true);
  if (stockWindow_) stockWindow_->setEnabled(false);
  if (toolWindow_) toolWindow_->setEditingLocked(true);
  tree_->setEditingLocked(true);
  runClock_.start();
  progressClock_.start();
  work();
  editor_->setReadOnly(wasReadOnly);
  if (stockWindow_) stockWindow_->setEnabled(true);
  if (toolWindow_) toolWindow_->setEditingLocked(false);
  tree_->setEditingLocked(false);
  editor_->showSelection();
  endProgress();
  running_ = false;
  RefreshToolbarStates();
}

void MainWindow::endProgress() {
  progressBar_->hide();
  progressText_->hide();
}

void MainWindow::startUp(const StartUpOptions& options) {
  SetupState& setup = session_.setup;
  setup.settingsFile = options.settingsFile.empty() ? defaultSettingsPath() : options.settingsFile;
  CheckLocaleAndLoadSettings(setup);
  // The window was built before the settings named the language.
  applyTexts();
  SetDefaultLights(setup.config);

  fs::path situation = options.situation;
  if (situation.empty()) {
    const fs::path beside = options.document.parent_path() / "Base.dat";
    std::error_code ec;
    situation =
        !options.document.empty() && fs::is_regular_file(beside, ec) ? beside : bundledSituation();
  }
  setup.applicationFolder = situation.parent_path();
  loadSituationAtStartUp(session_, situation);
  // The view may have set up its GL state when it was first shown, before the situation gave
  // the background, the lights and the stock.
  view_->reinitialise();
  restoreWindowSettings();
  RefreshToolbarStates();
  if (!options.document.empty()) openDocument(toQt(options.document));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!settleUnsavedProgram()) {
    event->ignore();
    return;
  }
  // A run in progress ends with the window: it stops at its next line.
  requestStop(session_.run);
  saveWindowSettings();
  if (configWindow_) configWindow_->close();
  if (toolWindow_) toolWindow_->close();
  if (g77Window_) g77Window_->hide();
  event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    QWidget* widget = qobject_cast<QWidget*>(watched);
    // Esc stops a run from this window and from the small windows it owns.
    if (widget && key->key() == Qt::Key_Escape &&
        (widget->window() == this || widget->window()->parentWidget() == this)) {
      requestStop(session_.run);
      return running_;
    }
    if (widget && widget->window() == this) {
      // The arrows pan the view; in the editor and the tree they keep moving the caret and
      // the selection.
      if ((watched == view_ || watched == this) && !running_) {
        ViewValues& v = session_.display.view;
        switch (key->key()) {
          case Qt::Key_Left:
            panWithArrow(v, ArrowKey::Left);
            break;
          case Qt::Key_Right:
            panWithArrow(v, ArrowKey::Right);
            break;
          case Qt::Key_Up:
            panWithArrow(v, ArrowKey::Up);
            break;
          case Qt::Key_Down:
            panWithArrow(v, ArrowKey::Down);
            break;
          default:
            return false;
        }
        repaint();
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace tarvelo
