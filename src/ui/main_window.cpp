#include "ui/main_window.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>

#include "app/editor_services.hpp"
#include "app/full_run.hpp"
#include "app/navigation.hpp"
#include "app/part_commands.hpp"
#include "app/part_compare.hpp"
#include "app/program_analysis.hpp"
#include "app/project_file.hpp"
#include "app/run_loop.hpp"
#include "app/run_moves.hpp"
#include "app/simulation_tree.hpp"
#include "app/situation.hpp"
#include "app/stock_commands.hpp"
#include "app/stock_from_program.hpp"
#include "app/tool_library.hpp"
#include "app/tree_events.hpp"
#include "base/text.hpp"
#include "config/ini_file.hpp"
#include "config/user_settings.hpp"
#include "render/picking.hpp"
#include "ui/command_table.hpp"
#include "ui/config_window.hpp"
#include "ui/g77_window.hpp"
#include "ui/icons.hpp"
#include "ui/origin_window.hpp"
#include "ui/program_editor_widget.hpp"
#include "ui/qt_text.hpp"
#include "ui/screen_copy.hpp"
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

const QString kProgramFilter = QStringLiteral(
    "ISO (*.nc)|*.nc|NUM (*.num)|*.num|Siemens (*.mpf)|*.mpf|Tous les fichiers (*.*)|*.*");
const QString kProjectFilter = QStringLiteral("Projet (*.prj)|*.prj");
const QString kToolFilter = QStringLiteral("Fichier Outil  (*.dat)|*.dat");
const QString kStlOpenFilter = QStringLiteral("STL Ascii  (*.stl)|*.stl");
const QString kStlSaveFilter = QStringLiteral("Fichier STL|*.stl");
const QString kStlSaveTitle = QStringLiteral("Sauvegarde fichier STL");

constexpr int kRecentCount = 8;
constexpr int kYieldMs = 15;         // the window answers keys within this during a run
constexpr int kProgressMs = 150;     // status bar updates of a run
constexpr int kSelectionMs = 250;    // the editor follows the run's line this often
constexpr int kMarkLineMs = 200;     // the caret rests this long before its line is marked
constexpr int kLiveRebuildMs = 250;  // the stock follows a run with live update this often

QString shortDuration(double seconds) {
  const auto total = static_cast<long long>(std::llround(std::max(0.0, seconds)));
  return QStringLiteral("%1:%2:%3")
      .arg(total / 3600, 2, 10, QLatin1Char('0'))
      .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(total % 60, 2, 10, QLatin1Char('0'));
}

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
            openProgram(session_, *editor_, toPath(path));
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

void MainWindow::buildMenus() {
  std::unordered_map<std::string, QMenu*> menus;
  for (const MenuEntry& entry : menuEntries()) {
    const std::string menuKey(entry.menu);
    QMenu*& menu = menus[menuKey];
    if (!menu) {
      menu = menuBar()->addMenu(toQt(entry.menu));
      if (entry.menu == "Ou&tils") toolsMenu_ = menu;
    }
    QMenu* target = menu;
    if (!entry.submenu.empty()) {
      const std::string subKey = menuKey + "/" + std::string(entry.submenu);
      QMenu*& sub = menus[subKey];
      if (!sub) sub = menu->addMenu(toQt(entry.submenu));
      target = sub;
    }
    if (entry.caption == "-") {
      if (entry.menu == "&Fichier") {
        // Recent files sit above "&Quitter", as desktop programs have them.
        recentMenu_ = target->addMenu(toQt(session_.Msg(20701)));
      }
      target->addSeparator();
      continue;
    }
    QAction* action = target->addAction(toQt(entry.caption));
    const std::string command(entry.command);
    action->setObjectName(toQt(command));
    if (entry.checkable) {
      action->setCheckable(true);
      checkActions_[command] = action;
    }
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
  }
  for (const KeyEntry& key : keyEntries()) {
    auto* action = new QAction(toQt(key.description), this);
    action->setShortcut(QKeySequence(toQt(key.shortcut)));
    action->setShortcutContext(Qt::ApplicationShortcut);
    const std::string command(key.command);
    action->setObjectName(toQt(command));
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    addAction(action);
  }
  refreshRecentMenu();
}

void MainWindow::buildToolbar() {
  toolbar_ = addToolBar(QStringLiteral("Toolbar1"));
  toolbar_->setObjectName(QStringLiteral("Toolbar1"));
  toolbar_->setMovable(false);
  toolbar_->setIconSize(QSize(24, 24));
  for (const ToolbarEntry& entry : toolbarEntries()) {
    if (entry.kind == ButtonKind::Separator) {
      toolbar_->addSeparator();
      continue;
    }
    const std::string key(entry.key);
    QAction* action = toolbar_->addAction(toolbarIcon(entry.key), toQt(entry.key));
    action->setObjectName(toQt(key));
    action->setToolTip(toQt(entry.tooltip));
    if (entry.kind != ButtonKind::Push) action->setCheckable(true);
    toolbarActions_[key] = action;
    connect(action, &QAction::triggered, this, [this, key] { runCommand(key); });
  }
}

void MainWindow::buildStatusBar() {
  static const char* const kTips[3] = {"Zone Message", "Coordonnées Point", "Pièce sélectionnée"};
  static const char* const kNames[3] = {"Informations", "Coordonnées Point", "Element"};
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel;
    panels_[i]->setObjectName(QString::fromUtf8(kNames[i]));
    panels_[i]->setToolTip(QString::fromUtf8(kTips[i]));
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panels_[i]->setMinimumWidth(i == 0 ? 200 : 120);
    panels_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(panels_[i], i == 0 ? 3 : 1);
  }
  progressBar_ = new QProgressBar;
  progressBar_->setRange(0, 1000);
  progressBar_->setMaximumWidth(160);
  progressBar_->setTextVisible(false);
  progressText_ = new QLabel;
  statusBar()->addPermanentWidget(progressText_);
  statusBar()->addPermanentWidget(progressBar_);
  progressBar_->hide();
  progressText_->hide();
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
  auto& c = commands_;
  Session& s = session_;

  // Files and programs.
  c["Open"] = [this] {
    if (!settleUnsavedProgram()) return;
    const QString path = askOpen(QStringLiteral("Ouvrir fichier ISO"), kProgramFilter,
                                 toQt(session_.setup.config.Chemin_fichier));
    if (!path.isEmpty()) openProgramFile(path);
  };
  c["SauverIso"] = [this] { saveProgramAs(); };
  c["NouveauFichier"] = [this] {
    if (!settleUnsavedProgram()) return;
    newProgram(*editor_);
  };
  c["OuvrirProjet"] = [this] {
    if (!settleUnsavedProgram()) return;
    const QString path = askOpen(QStringLiteral("Ouvrir Projet"), kProjectFilter);
    if (!path.isEmpty()) openProjectFile(path);
  };
  c["SauverProjet"] = [this] {
    const QString path = askSave(QStringLiteral("Sauver Projet"), kProjectFilter);
    if (path.isEmpty()) return;
    if (SaveProject(session_, toPath(path))) noteRecent(path);
  };
  c["ChargerOutil"] = [this] {
    const QString path = askOpen(QStringLiteral("Charger outil"), kToolFilter);
    if (!path.isEmpty()) loadSituationFile(path, true);
  };
  c["ChargerLibrairie"] = [this] {
    const QString path = askOpen(QStringLiteral("Charger Librairie"), kToolFilter);
    if (!path.isEmpty()) loadSituationFile(path, false);
  };
  c["Quitter"] = [this] { close(); };

  // Part and STL files.
  c["ChargerStl"] = [this] {
    const QString path = askOpen(QStringLiteral("Charger Fichier STL"), kStlOpenFilter);
    if (!path.isEmpty()) loadPartCommand(session_, toPath(path));
    view_->rebuildMesh();
  };
  c["Save"] = [this] {
    saveMeshStlCommand(session_, [this] { return toPath(askSave(kStlSaveTitle, kStlSaveFilter)); });
  };
  c["ExporterStl"] = [this] {
    // The second entry of the filter list writes the binary layout.
    const QString filter =
        kStlSaveFilter + QLatin1Char('|') + toQt(session_.Msg(21401)) + QStringLiteral("|*.stl");
    const Dialogs::SaveChoice choice =
        dialogs_->saveFileChoosing(this, kStlSaveTitle, filter, toQt(session_.part.StlPath));
    session_.part.StlPath = toPath(choice.path);
    const StlFormat format = choice.filter == 1 ? StlFormat::Binary : StlFormat::Ascii;
    runGuarded([this, format] { exportStockStlCommand(session_, session_.part.StlPath, format); });
  };
  c["Maillage"] = [this] {
    runGuarded([this] { convertStockToMeshCommand(session_); });
    view_->rebuildMesh();
  };
  c["RazStl"] = [this] {
    clearPartCommand(session_);
    view_->rebuildMesh();
  };
  c["InitMaillageStl"] = [this] {
    runGuarded([this] {
      stockFromPartCommand(session_, [this] {
        return toPath(askOpen(QStringLiteral("Charger Fichier STL"), kStlOpenFilter));
      });
      if (stockWindow_) stockWindow_->fillSizes();
      // The new stock may lie anywhere and be of any size: the view frames it as "Centrer"
      // does, or the operator would be left looking at where the old one was.
      if (ViewNavigation* navigation = ViewNavigation::of(view_))
        CentreOnStock(session_.display.view, navigation->state(), session_.stock.setup);
    });
    view_->rebuildMesh();
  };
  c["ConvertirMetrique"] = [this] {
    convertPartUnitsCommand(session_, true);
    view_->rebuildMesh();
  };
  c["ConvertirInch"] = [this] {
    convertPartUnitsCommand(session_, false);
    view_->rebuildMesh();
  };

  // Runs.
  c["Simulation_fichier"] = [this] {
    // The run from the file empties the editor first: nothing typed may be lost to it.
    if (!settleUnsavedProgram()) return;
    runGuarded([this] { runFileCommand(session_, *editor_); });
    // What the run met is what the operator looks for next: its file node opens.
    const std::string& file = session_.run.CleFichier;
    for (const std::string& key :
         {std::string("FICHIER"), file, "Outil_" + file, "Event_" + file}) {
      session_.tree.setExpanded(key, true);
    }
  };
  c["Simulation_richtext"] = [this] {
    runGuarded([this] { runEditorCommand(session_, *editor_); });
  };
  c["Simulation_richtext_debut"] = [this] {
    runGuarded([this] {
      RAZ_Affichage(session_, *editor_);
      session_.interp.EventList.clear();
      session_.interp.ToolChangeList.clear();
      BuildSimulationTree(session_);
      session_.interp.variables = {};
      session_.interp.machine.AxisFactors = {1, 1, 1, 1, 1, 1};
      editor_->setSelection(0, editor_->length());
      editor_->setSelectionColor(0);
      editor_->setSelectionUnderline(false);
      runEditorCommand(session_, *editor_);
      BuildSimulationTree(session_);
    });
  };
  c["Simulation_richtext_suivante"] = [this] {
    runGuarded([this] { Simuler_Ligne_Suivante(session_, *editor_); });
  };
  c["ExecuteSuivant"] = [this] { runGuarded([this] { continueCommand(session_, *editor_); }); };
  c["AnalyseFichier"] = [this] {
    runGuarded([this] { Analyser_Fichier(session_, session_.run.FichierIso, true); });
  };
  c["ZoneProgramme"] = [this] {
    BuildSimulationTree(session_);
    session_.tree.setExpanded("ZONE", true);
    session_.tree.setExpanded("PT_Mini", true);
    session_.tree.setExpanded("PT_Maxi", true);
  };
  c["Stop"] = [this] { session_.run.StopDemande = true; };
  c["StopErreur"] = [this] { toggle(session_.run.options.ArretSurErreur); };
  c["Renumeroter"] = [this] {
    runGuarded([this] { Renumeroter(session_, *editor_); });
    // The numbers are the operator's change to the program: quitting asks to save them.
    editor_->document()->setModified(true);
  };
  c["RAZ_Affichage"] = [this] {
    RAZ_Affichage(session_, *editor_);
    session_.Effacer_Statut();
  };

  // Stock.
  c["Brut"] = [this] {
    runGuarded([this] { stockDimensionsCommand(session_); });
    if (stockWindow_) stockWindow_->fillSizes();
  };
  c["ReinitMapping"] = [this] { runGuarded([this] { reinitMappingCommand(session_); }); };
  c["ReInitMaillage"] = [this] {
    runGuarded([this] {
      ReinitStock(session_);
      repaint();
    });
  };
  c["InitCouleur"] = [this] { resetStockColoursCommand(session_); };
  c["CleanB"] = [this] { runGuarded([this] { view_->removePickedBlock(); }); };
  // The rectangle selection is unfinished: no command draws a rectangle, so arming it and
  // cropping the stock to it do nothing (the keys are taken, so no "non affecté" box).
  for (const char* key : {"Selection", "Selection_box", "Update_box"})
    c[key] = [] {};
  c["VisuOutil"] = [this] {
    stockWindow()->show();
    stockWindow_->raise();
  };
  c["DefOrigine"] = [this] {
    originWindow()->show();
    originWindow_->raise();
  };

  // Tools.
  c["SauverOutils"] = [this] { saveToolList(session_); };
  c["ChangerCouleur"] = [this] {
    const int n = chosenToolNumber();
    if (n < 1 || static_cast<size_t>(n) >= session_.magazine.tools.size()) return;
    const QColor colour =
        dialogs_->colour(this, toQColor(static_cast<uint32_t>(session_.magazine.tools[n].Couleur)));
    if (colour.isValid()) changeToolColour(session_, n, toColourNumber(colour));
  };
  c["DefinirOutil"] = [this] {
    toolNumber_ = chosenToolNumber();
    toolWindow()->open();
  };

  // Display toggles.
  c["Repere"] = [&s, this] { toggle(s.display.Repere); };
  c["VoirParcours"] = [&s, this] {
    s.display.PathPoints.assign(1, PathPoint{});
    toggle(s.run.options.VoirParcours);
  };
  c["VisuPendantSimu"] = [&s, this] { toggle(s.run.options.VisuPendantSimu); };
  c["TestCollAvecHolder"] = [&s, this] { toggle(s.run.options.TestCollAvecHolder); };
  c["VoirOutil"] = [&s, this] { toggle(s.display.VoirOutil); };
  c["ModeCalcul"] = [&s, this] { toggle(s.run.options.ModeCalcul); };
  c["RapidesAxeParAxe"] = [&s, this] {
    toggle(s.setup.user.dogLegRapids);
    SaveUserSettings(s.setup, s.ui);
  };
  // The dialect is the machine's: it goes into the situation file with the machine's rates.
  for (const char* dialect : {"auto", "num", "iso", "rs274", "siemens"}) {
    c[std::string("Dialecte_") + dialect] = [&s, dialect] {
      s.setup.config.programs.dialect = std::string(dialect) == "auto" ? "" : dialect;
      if (!WriteIniString("MACHINE", "Dialecte", dialect, s.setup.CheminSituation))
        s.Afficher_Statut(s.Msg(20667, {"MACHINE", s.setup.CheminSituation.string()}), 0);
    };
  }
  c["ComparerPiece"] = [this] {
    runGuarded([this] { compareWithPartCommand(session_, editor_); });
    showComparisonLegend();
  };
  c["CarteComparaison"] = [&s, this] {
    toggle(s.display.showComparison);
    view_->rebuildStock(true);
    view_->rebuildStock(false);
    showComparisonLegend();
  };
  c["VoirPièce"] = [this] { toggle(session_.part.mesh.visible); };
  c["CouleurPiece"] = [this] {
    MeshRecord& mesh = session_.part.mesh;
    const QColor colour = dialogs_->colour(
        this, QColor::fromRgbF(static_cast<float>(mesh.red), static_cast<float>(mesh.green),
                               static_cast<float>(mesh.blue)));
    if (!colour.isValid()) return;
    mesh.red = colour.redF();
    mesh.green = colour.greenF();
    mesh.blue = colour.blueF();
    repaint();
  };
  c["RazParcours"] = [this] {
    session_.display.PathPoints.assign(1, PathPoint{});
    repaint();
  };
  c["RazLog"] = [this] { session_.Effacer_Statut(); };
  c["Option"] = [this] {
    configWindow()->show();
    configWindow_->raise();
  };
  c["Version"] = [this] {
    const QString title = toQt(session_.Msg(20000));
    // Not modal: the about box must not hold up a run that is going on.
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Application ") + title);
    box->setIconPixmap(applicationIcon().pixmap(64, 64));
    box->setText(
        QStringLiteral("<b>%1</b><br>Version %2 <br>Français").arg(title, TARVELO_VERSION));
    box->setInformativeText(toQt(session_.Msg(20703)));
    box->open();
  };

  // The 3-D view's navigation: the mouse rules live in the filter on the view, the commands
  // below change the view values and runCommand then asks for a frame.
  ViewNavigation* navigation = ViewNavigation::install(session_, view_);
  navigation->setProbe(view_);
  connect(view_, &ViewWidget::picked, this,
          [this](int element, int linePosition, const Point3& point, bool /*onSomething*/) {
            view_->setToolTip(toQt(pickTooltip(element, linePosition)));
            panels_[1]->setText(toQt(pickedPointText(point)));
            if (element >= 0) {
              panels_[2]->setText(toQt(pickedElementText(element, session_.part.mesh.name)));
            }
            // The block that cut the spot, unless a run is working through the program.
            if (element != 0 && linePosition != 0 && !running_) {
              Selectionner_Ligne(*editor_, linePosition);
              editor_->showSelection();
            }
          });
  // A gouge of the comparison: the line that cut it selected, the view centred on the spot.
  connect(tree_, &SessionTreeWidget::gougeActivated, this,
          [this, navigation](int linePosition, double x, double y, double z) {
            if (linePosition != 0 && !running_ && editor_->length() > 0) {
              Selectionner_Ligne(*editor_, linePosition);
              editor_->showSelection();
            }
            navigation->state().rotationCentre = {x, y, z};
            CentreOnPickedPoint(session_.display.view, navigation->state());
            repaint();
          });
  c["VoirPointRotation"] = [this, navigation] {
    ToggleRotationCentre(navigation->state());
    RefreshToolbarStates();
    repaint();
  };
  connect(navigation, &ViewNavigation::zoomWindowChanged, this, [this](bool pressed) {
    zoomWindowArmed_ = pressed;
    RefreshToolbarStates();
  });
  ViewValues& view = s.display.view;
  c["ZoomFenetre"] = [this, navigation] {
    zoomWindowArmed_ = true;
    navigation->armZoomWindow();
  };
  c["Centrer"] = [&s, &view, navigation] {
    CentreOnStock(view, navigation->state(), s.stock.setup);
  };
  c["VueBase"] = [&s] { RecallView(s, kBaseView); };
  c["VueDétail"] = [&s] { RecallView(s, kDetailView); };
  c["DerniereVue"] = [&s] { RecallView(s, kLastView); };
  c["SauverVue"] = [&s] { SaveView(s, kDetailView); };
  c["InfoVue"] = [&s] { ShowViewInfo(s); };
  c["UpdateInfoVue"] = [&s] {
    ShowViewInfo(s);
    SaveView(s, kBaseView);
  };
  c["UpdateInfoVueAux"] = [&s] {
    ShowViewInfo(s);
    SaveView(s, kDetailView);
  };
  c["VueDessus"] = [&view] { SetToolbarView(view, ToolbarView::Dessus); };
  c["VueX"] = [&view] { SetToolbarView(view, ToolbarView::X); };
  c["VueY"] = [&view] { SetToolbarView(view, ToolbarView::Y); };
  const char* standardViews[] = {"VueX+", "VueY+", "VueZ+", "VueX-", "VueY-", "VueZ-"};
  for (int i = 0; i < 6; ++i) {
    c[standardViews[i]] = [&view, i] { SetStandardView(view, i + 1); };
  }
  c["FixerPoint"] = [&view, navigation] { CentreOnPickedPoint(view, navigation->state()); };
  c["CentrerPoint"] = c["FixerPoint"];
  c["RazPosition"] = [&view] { ResetPosition(view); };

  c["CopieEcran"] = [this] { copyScreen(*view_, *dialogs_, this); };
  c["RecentFile"] = [] {};
}

void MainWindow::runCommand(const std::string& key) {
  Q_EMIT commandRun(toQt(key));
  // A G77 range waiting in step mode goes on with either key.
  if ((key == "ExecuteSuivant" || key == "Simulation_richtext_suivante") &&
      session_.interp.subPrograms.DansSousProgramme) {
    session_.interp.subPrograms.ContinuerDemande = true;
    return;
  }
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
    messageBox("Bouton " + key + " " + std::to_string(position) + " non affecté", "",
               MessageButtons::Ok, MessageIcon::None);
  } else {
    it->second();
  }
  RefreshToolbarStates();
  if (view_) view_->update();
}

void MainWindow::RefreshToolbarStates() {
  const DisplayState& d = session_.display;
  const RunOptions& o = session_.run.options;
  const ViewNavigation* navigation = view_ ? ViewNavigation::of(view_) : nullptr;
  const std::pair<const char*, bool> pressed[] = {
      {"Repere", d.Repere},
      {"VoirParcours", o.VoirParcours},
      {"VisuPendantSimu", o.VisuPendantSimu},
      {"VoirOutil", d.VoirOutil},
      {"TestCollAvecHolder", o.TestCollAvecHolder},
      {"ModeCalcul", !o.ModeCalcul},
      {"ZoomFenetre", zoomWindowArmed_},
  };
  for (const auto& [key, on] : pressed) {
    if (QAction* a = toolbarAction(key)) a->setChecked(on);
  }
  const std::pair<const char*, bool> checks[] = {
      {"Repere", d.Repere},
      {"VoirParcours", o.VoirParcours},
      {"ModeCalcul", o.ModeCalcul},
      {"VoirPièce", session_.part.mesh.visible},
      {"RapidesAxeParAxe", session_.setup.user.dogLegRapids},
      {"CarteComparaison", d.showComparison},
      {"VoirPointRotation", navigation && navigation->state().showRotationCentre},
  };
  for (const auto& [key, on] : checks) {
    const auto it = checkActions_.find(key);
    if (it != checkActions_.end()) it->second->setChecked(on);
  }
  const std::string& dialect = session_.setup.config.programs.dialect;
  for (const char* name : {"auto", "num", "iso", "rs274", "siemens"}) {
    const auto it = checkActions_.find(std::string("Dialecte_") + name);
    const bool chosen = dialect.empty() ? std::string(name) == "auto" : dialect == name;
    if (it != checkActions_.end()) it->second->setChecked(chosen);
  }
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

bool MainWindow::settleUnsavedProgram() {
  if (!editor_->document()->isModified()) return true;
  const MessageAnswer answer =
      dialogs_->message(this, toQt(session_.Msg(20705)), toQt(session_.Msg(20000)),
                        MessageButtons::YesNoCancel, MessageIcon::Question);
  if (answer == MessageAnswer::Cancel) return false;
  if (answer == MessageAnswer::No) {
    editor_->document()->setModified(false);
    return true;
  }
  return saveProgramAs();
}

bool MainWindow::saveProgramAs() {
  const QString path =
      askSave(QStringLiteral("Sauver Fichier ISO"), kProgramFilter, toQt(session_.run.FichierIso));
  if (path.isEmpty()) return false;
  if (!saveProgram(session_, *editor_, toPath(path))) {
    messageBox(session_.Msg(20706, {toUtf8(path)}), "Sauver Fichier ISO", MessageButtons::Ok,
               MessageIcon::Critical);
    return false;
  }
  editor_->document()->setModified(false);
  noteRecent(path);
  setProgramCaption(path);
  return true;
}

void MainWindow::openProgramFile(const QString& path) {
  if (!openProgram(session_, *editor_, toPath(path))) {
    messageBox(session_.Msg(20707, {toUtf8(path)}), "Ouvrir fichier ISO", MessageButtons::Ok,
               MessageIcon::Critical);
    return;
  }
  noteRecent(path);
  setProgramCaption(path);
}

void MainWindow::openProjectFile(const QString& path) {
  runGuarded([&] {
    if (!OpenProject(session_, toPath(path), editor_)) return;
    editor_->document()->setModified(false);
    noteRecent(path);
    if (!session_.run.FichierIso.empty()) setProgramCaption(toQt(session_.run.FichierIso));
    if (stockWindow_) {
      stockWindow_->fillSizes();
      stockWindow_->fillOrigin();
    }
    if (originWindow_) originWindow_->refreshFromSession();
  });
  view_->reinitialise();
}

void MainWindow::loadSituationFile(const QString& path, bool fromToolMenu) {
  session_.setup.CheminSituation = toPath(path);
  Charger_Situation(session_, session_.setup.CheminSituation);
  if (fromToolMenu && session_.stock.IncrementCourant == 0) session_.stock.IncrementCourant = 1;
  if (stockWindow_) stockWindow_->fillSizes();
  view_->reinitialise();
}

void MainWindow::openDocument(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (running_) {
    showStatus(session_.Msg(20700), 0);
    return;
  }
  if (suffix == QLatin1String("prj")) {
    if (settleUnsavedProgram()) openProjectFile(path);
  } else if (suffix == QLatin1String("stl")) {
    loadPartCommand(session_, toPath(path));
    view_->rebuildMesh();
    noteRecent(path);
  } else if (suffix == QLatin1String("dat")) {
    loadSituationFile(path, true);
  } else if (settleUnsavedProgram()) {
    openProgramFile(path);
  }
}

void MainWindow::setProgramCaption(const QString& path) {
  setWindowTitle(toQt(session_.Msg(20000)) + QLatin1Char(' ') + path + QStringLiteral("[*]"));
}

void MainWindow::collapseLeftColumn() {
  columns_->setCollapsible(0, true);
  const QList<int> sizes = columns_->sizes();
  columns_->setSizes({0, sizes.value(0) + sizes.value(1)});
}

QString MainWindow::askOpen(const QString& title, const QString& filter, const QString& folder) {
  return dialogs_->openFile(this, title, filter, folder);
}

QString MainWindow::askSave(const QString& title, const QString& filter, const QString& name) {
  return dialogs_->saveFile(this, title, filter, name);
}

// Recent files and the window's geometry live in the per-user settings beside the
// preferences.

void MainWindow::noteRecent(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  recent_.removeAll(absolute);
  recent_.prepend(absolute);
  while (recent_.size() > kRecentCount)
    recent_.removeLast();
  std::vector<std::pair<std::string, std::string>> values;
  for (int i = 0; i < kRecentCount; ++i) {
    values.emplace_back("RecentFile" + std::to_string(i + 1),
                        i < recent_.size() ? toUtf8(recent_[i]) : std::string());
  }
  SaveUserSettingTexts(settingsFile(), values);
  refreshRecentMenu();
}

void MainWindow::refreshRecentMenu() {
  if (!recentMenu_) return;
  recentMenu_->clear();
  for (const QString& path : recent_) {
    QAction* action = recentMenu_->addAction(QFileInfo(path).fileName());
    action->setToolTip(path);
    action->setStatusTip(path);
    connect(action, &QAction::triggered, this, [this, path] {
      Q_EMIT commandRun(QStringLiteral("RecentFile"));
      openDocument(path);
    });
  }
  recentMenu_->setEnabled(!recent_.isEmpty());
}

void MainWindow::restoreWindowSettings() {
  recent_.clear();
  for (int i = 1; i <= kRecentCount; ++i) {
    const std::string path = GetUserSetting(settingsFile(), "RecentFile" + std::to_string(i));
    if (!path.empty()) recent_ << toQt(path);
  }
  refreshRecentMenu();
  const auto restore = [this](const char* name) {
    return QByteArray::fromBase64(QByteArray::fromStdString(GetUserSetting(settingsFile(), name)));
  };
  if (const QByteArray g = restore("FenetrePrincipale"); !g.isEmpty()) restoreGeometry(g);
  if (const QByteArray s = restore("SeparateurVertical"); !s.isEmpty()) columns_->restoreState(s);
  if (const QByteArray s = restore("SeparateurHorizontal"); !s.isEmpty()) left_->restoreState(s);
}

void MainWindow::saveWindowSettings() {
  const auto text = [](const QByteArray& value) { return value.toBase64().toStdString(); };
  const std::pair<std::string, std::string> values[] = {
      {"FenetrePrincipale", text(saveGeometry())},
      {"SeparateurVertical", text(columns_->saveState())},
      {"SeparateurHorizontal", text(left_->saveState())},
  };
  SaveUserSettingTexts(settingsFile(), values);
}

void MainWindow::startUp(const StartUpOptions& options) {
  SetupState& setup = session_.setup;
  setup.settingsFile = options.settingsFile.empty() ? defaultSettingsPath() : options.settingsFile;
  CheckLocaleAndLoadSettings(setup);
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

// UiPort

void MainWindow::showStatus(std::string_view text, int /*level*/) {
  panels_[0]->setText(toQt(text));
}

MessageAnswer MainWindow::messageBox(std::string_view text, std::string_view title,
                                     MessageButtons buttons, MessageIcon icon) {
  return dialogs_->message(this, toQt(text), title.empty() ? windowTitle() : toQt(title), buttons,
                           icon);
}

void MainWindow::processEvents() {
  if (yieldClock_.elapsed() < kYieldMs) return;
  yieldClock_.restart();
  if (running_ && selectionClock_.elapsed() >= kSelectionMs) {
    selectionClock_.restart();
    editor_->showSelection();
  }
  QApplication::processEvents();
}

void MainWindow::progress(int64_t done, int64_t total) {
  if (!running_ || total <= 0 || progressClock_.elapsed() < kProgressMs) return;
  progressClock_.restart();
  const double fraction =
      std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
  const double seconds = runClock_.elapsed() / 1000.0;
  const int64_t lines = session_.run.counters.lines;
  const double rate = seconds > 0 ? static_cast<double>(lines) / seconds : 0;
  const double left = fraction > 0 ? seconds * (1 - fraction) / fraction : 0;
  progressBar_->setValue(static_cast<int>(fraction * 1000));
  progressText_->setText(
      toQt(session_.Msg(20708, {std::to_string(lines), std::to_string(std::llround(rate)),
                                toUtf8(shortDuration(left))})));
  progressBar_->show();
  progressText_->show();
}

void MainWindow::repaint() {
  if (view_) view_->update();
}

void MainWindow::showComparisonLegend() {
  const std::vector<LegendEntry> legend =
      session_.display.showComparison ? comparisonLegend(session_) : std::vector<LegendEntry>{};
  if (legend.empty()) {
    if (legend_) legend_->hide();
    return;
  }
  if (!legend_) {
    // Over the view's corner: the map means nothing without the meaning of its colours.
    legend_ = new QLabel(view_);
    legend_->setObjectName(QStringLiteral("comparisonLegend"));
    legend_->setAttribute(Qt::WA_TransparentForMouseEvents);
    legend_->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(255, 255, 255, 220); color: black; padding: 4px; }"));
    legend_->move(8, 8);
  }
  QString html;
  for (const LegendEntry& e : legend) {
    html += QStringLiteral(
                "<div><span style=\"background:%1\">&nbsp;&nbsp;&nbsp;&nbsp;</span> %2</div>")
                .arg(toQColor(e.colour).name(), toQt(e.text).toHtmlEscaped());
  }
  legend_->setText(html);
  legend_->adjustSize();
  legend_->show();
  legend_->raise();
}

void MainWindow::rebuildStockDisplay(bool coarse) {
  if (!view_) return;
  // During a run with live update the coarse list follows the moves only as often as the eye
  // can: a rebuild after every move would make the run several times slower.
  if (coarse && session_.run.SimulationEnCours && liveRebuildClock_.isValid() &&
      liveRebuildClock_.elapsed() < kLiveRebuildMs) {
    return;
  }
  liveRebuildClock_.start();
  view_->rebuildStock(coarse);
}

void MainWindow::setBusy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (QApplication::overrideCursor()) {
    QApplication::restoreOverrideCursor();
  }
}

void MainWindow::showProgramOrigin(const Point3& origin) {
  originWindow()->showOrigin(origin);
  originWindow_->refreshFromSession();
}

void MainWindow::showStockOrigin(const Point3& /*origin*/) {
  stockWindow()->fillOrigin();
}

void MainWindow::setCaption(std::string_view caption) {
  setWindowTitle(toQt(caption) + QStringLiteral("[*]"));
}

void MainWindow::showG77Window(bool visible, std::string_view text,
                               std::span<const uint32_t> blockColours) {
  if (!visible && !g77Window_) return;
  g77Window()->update(visible, text, blockColours);
}

// Events

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!settleUnsavedProgram()) {
    event->ignore();
    return;
  }
  // A run in progress ends with the window: it stops at its next line.
  session_.run.StopDemande = true;
  session_.run.SimulationEnCours = false;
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
      session_.run.StopDemande = true;
      session_.run.SimulationEnCours = false;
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

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  openDocument(urls.first().toLocalFile());
}

}  // namespace tarvelo
