// The main window: its commands, its runs and what it asks the operator.

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/editor_services.hpp"
#include "app/navigation.hpp"
#include "app/run_loop.hpp"
#include "app/session.hpp"
#include "app/situation.hpp"
#include "mesh/stl_reader.hpp"
#include "ports/memory_ports.hpp"
#include "ui/dialogs.hpp"
#include "ui/gl_support.hpp"
#include "ui/main_window.hpp"
#include "ui/program_editor_widget.hpp"
#include "ui/qt_text.hpp"
#include "ui/scripted_dialogs.hpp"
#include "ui/session_tree_widget.hpp"
#include "ui/view_widget.hpp"

#include <GL/glu.h>

namespace fs = std::filesystem;
using namespace tarvelo;

namespace {

// Example programs and Base.dat come from the source tree; start() copies Base.dat before any
// command can write it.
const fs::path kExamples = fs::path(TARVELO_SOURCE_DIR) / "examples";

// A program long enough that a run is still going when the test steps in.
fs::path writeLongProgram(const QTemporaryDir& dir, int lines) {
  // Binary mode and CRLF endings keep the bytes exactly as written.
  const fs::path path = toPath(dir.filePath(QStringLiteral("long.nc")));
  std::ofstream out(path, std::ios::binary);
  out << "T1 M6\r\nG0 X0 Y0 Z50\r\n";
  for (int i = 0; i < lines; ++i) {
    out << "G1 X" << (i % 100) << " Y" << (i / 100 % 100) << " Z" << (40 - i % 3) << " F800\r\n";
  }
  out << "M30\r\n";
  return path;
}

// Every node of the widget under a parent, as "key|text" lines in tree order.
void widgetNodes(const QTreeWidgetItem* parent, QStringList& out) {
  // Depth-first, each child listed before its own children: the same order modelNodes uses, so the
  // two lists compare line by line.
  for (int i = 0; i < parent->childCount(); ++i) {
    const QTreeWidgetItem* child = parent->child(i);
    // keyOf gives the model key stored on the item, joined to the shown text the same way
    // modelNodes joins key and text.
    out << toQt(SessionTreeWidget::keyOf(child)) + QLatin1Char('|') + child->text(0);
    widgetNodes(child, out);
  }
}

// Walks the core Tree from the given parent key, with the caller passing the empty key for the
// roots, in the same order and "key|text" form as widgetNodes.
void modelNodes(const Tree& tree, const std::string& parent, QStringList& out) {
  for (const TreeNode* node : tree.children(parent)) {
    out << toQt(node->key) + QLatin1Char('|') + toQt(node->text);
    modelNodes(tree, node->key, out);
  }
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 public:
  // QTest calls initMain before the application object exists, so the default surface format is
  // set before the GL view is created.
  static void initMain() { setDefaultSurfaceFormat(); }

 private:
  std::unique_ptr<MainWindow> window_;
  // Not owned: the window owns the ScriptedDialogs, so this pointer is valid only while window_
  // lives.
  ScriptedDialogs* dialogs_ = nullptr;
  // Holds settings.ini and the Base.dat copy; each start() replaces it, and QTemporaryDir deletes
  // the old folder when destroyed.
  std::unique_ptr<QTemporaryDir> dir_;

  // settings: the per-user settings file's text before the start-up reads it.
  void start(const fs::path& document = {}, const std::string& settings = {}) {
    // A fresh folder every time also keeps copy_file below from meeting an existing Base.dat.
    dir_ = std::make_unique<QTemporaryDir>();
    if (!settings.empty()) {
      std::ofstream(toPath(dir_->filePath(QStringLiteral("settings.ini")))) << settings;
    }
    window_ = std::make_unique<MainWindow>();
    auto dialogs = std::make_unique<ScriptedDialogs>();
    dialogs_ = dialogs.get();
    // The scripted dialogs are installed before startUp, so any question raised during start-up is
    // answered by the script.
    window_->setDialogs(std::move(dialogs));
    window_->show();
    // Waits until the window is exposed, so the GL view has a surface before start-up and before
    // any frame grab.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // The commands may write the situation (tool list, colours): a copy takes it.
    const fs::path situation = toPath(dir_->filePath(QStringLiteral("Base.dat")));
    fs::copy_file(kExamples / "Base.dat", situation);
    StartUpOptions options;
    options.situation = situation;
    options.document = document;
    options.settingsFile = toPath(dir_->filePath(QStringLiteral("settings.ini")));
    window_->startUp(options);
  }

  // Matches the full captions, & markers included, at each level. Returns null if a named submenu
  // is missing. If several submenus share a caption, the last one found is used.
  QAction* menuAction(const QString& menu, const QString& submenu, const QString& caption) {
    for (QAction* top : window_->menuBar()->actions()) {
      if (top->text() != menu || !top->menu()) continue;
      QMenu* target = top->menu();
      if (!submenu.isEmpty()) {
        target = nullptr;
        for (QAction* a : top->menu()->actions()) {
          if (a->text() == submenu) target = a->menu();
        }
        if (!target) return nullptr;
      }
      for (QAction* a : target->actions()) {
        if (a->text() == caption) return a;
      }
    }
    return nullptr;
  }

  // Panel 0 is where command messages such as refusals and export results appear.
  QString status() const { return window_->statusPanel(0)->text(); }

  // The pocket's floor at X60 Y40 after a run of the example, and where the view shows it.
  struct FloorSpot {
    StockCell cell;
    // The pixel in widget coordinates, with y counted down from the top.
    QPoint pixel;
  };
  // Runs the pocket example by the richtext command, grabs one frame so the view captures its
  // matrices, then projects the grid cell under machine X60 Y40 to a pixel.
  FloorSpot runThePocket() {
    start(kExamples / "pocket.nc");
    window_->runCommand("Simulation_richtext");
    window_->view()->grabFramebuffer();  // a frame: its matrices and depth
    Session& s = window_->session();
    const StockGrid& grid = s.stock.grid;
    const Point3 origin = s.stock.setup.origin;
    // The grid is laid out from the stock origin, so machine X60 becomes 60 - origin.x before
    // CellIndex turns it into a cell index at the grid increment.
    const StockCell floor = grid.cell(CellIndex(60 - origin.x, grid.increment),
                                      CellIndex(40 - origin.y, grid.increment));
    const CapturedMatrices& m = window_->view()->scene().captured;
    double wx = 0, wy = 0, wz = 0;
    // Projects the cell's top, at its height, with the matrices captured during the frame.
    gluProject(60 - origin.x, 40 - origin.y, floor.height, m.modelview.data(), m.projection.data(),
               m.viewport.data(), &wx, &wy, &wz);
    // GL counts window y upward from the bottom; the flip turns it into a widget row. A 600 pixel
    // viewport with wy 100 gives row 499.
    return {floor, QPoint(static_cast<int>(wx), m.viewport[3] - 1 - static_cast<int>(wy))};
  }

 private Q_SLOTS:
  void cleanup() {
    // Clears the modified flag before the window is destroyed, so no test leaves an edited
    // document behind at teardown.
    if (window_) window_->editor()->document()->setModified(false);
    window_.reset();
  }

  // Each row gives a menu path, the command key its action must emit and whether the action is
  // checkable; an empty submenu means a top-level item.
  void everyMenuItemReachesItsCommand_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("submenu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("checkable");
    const struct {
      const char *menu, *submenu, *caption, *command;
      bool checkable;
    } rows[] = {
        {"&Fichier", "", "&Ouvrir fichier ISO", "Open", false},
        {"&Fichier", "", "Ouvrir Projet", "OuvrirProjet", false},
        {"&Fichier", "", "Charger &outil", "ChargerOutil", false},
        {"&Fichier", "", "&Sauver Fichier ISO", "SauverIso", false},
        {"&Fichier", "", "Sauver Projet", "SauverProjet", false},
        {"&Fichier", "", "&Nouveau Fichier ISO", "NouveauFichier", false},
        {"&Fichier", "", "&Charger Fichier STL", "ChargerStl", false},
        {"&Fichier", "", "Sauver STL", "Save", false},
        {"&Fichier", "", "Copie Ecran", "CopieEcran", false},
        {"&Simulation", "", "S&imulation Controle Richtext", "Simulation_richtext", false},
        {"&Simulation", "", "Simulation Depuis Fichier", "Simulation_fichier", false},
        {"&Simulation", "", "Simulation ligne suivante", "Simulation_richtext_suivante", false},
        {"&Simulation", "", "Analyse fichier", "AnalyseFichier", false},
        {"&Simulation", "", "Transformer en  Maillage", "Maillage", false},
        {"&Simulation", "", "Exporter STL", "ExporterStl", false},
        {"&Simulation", "", "Supprimer bloc", "CleanB", false},
        {"&Simulation", "", "ReInitMaillage", "ReInitMaillage", false},
        {"&Simulation", "", "Init Couleur Resultat", "InitCouleur", false},
        {"&Simulation", "", "RAZ maillage STL", "RazStl", false},
        {"&Simulation", "", "Init Maillage selon STL", "InitMaillageStl", false},
        {"&Simulation", "", "Affichage &Zone Programme", "ZoneProgramme", false},
        {"&Simulation", "", "Re&Numérotation fichier Iso", "Renumeroter", false},
        {"&Simulation", "", "RAZ affichage", "RAZ_Affichage", false},
        {"Ou&tils", "", "&Sauver Liste outils", "SauverOutils", false},
        {"Ou&tils", "", "Changer couleur", "ChangerCouleur", false},
        {"Ou&tils", "", "Définir outil", "DefinirOutil", false},
        {"Ou&tils", "", "Charger Librairie", "ChargerLibrairie", false},
        {"&Pièce", "", "Pièce Visible", "VoirPièce", true},
        {"&Pièce", "Transfromation", "Convertir Metrique", "ConvertirMetrique", false},
        {"&Pièce", "Transfromation", "Convertir INCH", "ConvertirInch", false},
        {"Parcours", "", "Voir parcours", "VoirParcours", true},
        {"Parcours", "", "Visualisation exacte", "ModeCalcul", true},
        {"Vue", "VuevStandard", "Vue X+", "VueX+", false},
        {"Vue", "VuevStandard", "Vue Y+", "VueY+", false},
        {"Vue", "VuevStandard", "Vue Z+", "VueZ+", false},
        {"Vue", "VuevStandard", "Vue X-", "VueX-", false},
        {"Vue", "VuevStandard", "Vue Y-", "VueY-", false},
        {"Vue", "VuevStandard", "Vue Z-", "VueZ-", false},
        {"Vue", "", "Vue Base", "VueBase", false},
        {"Vue", "", "Vue Détail", "VueDétail", false},
        {"Vue", "", "Dernière Vue", "DerniereVue", false},
        {"Vue", "", "Voir Repère", "Repere", true},
        {"Vue", "", "Centrer Point", "CentrerPoint", false},
        {"Vue", "", "Raz position", "RazPosition", false},
        {"Vue", "", "Voir Point Rotation", "VoirPointRotation", true},
        {"O&ptions", "", "Définition Brut", "VisuOutil", false},
        {"O&ptions", "", "Def origine", "DefOrigine", false},
        {"O&ptions", "", "Info &Vue", "InfoVue", false},
        {"O&ptions", "", "&Update Info Vue", "UpdateInfoVue", false},
        {"O&ptions", "", "Update Info Vue Auxiliaire", "UpdateInfoVueAux", false},
        {"O&ptions", "", "Couleur Piece", "CouleurPiece", false},
        {"O&ptions", "", "&Raz Affichage parcours outil", "RazParcours", false},
        {"O&ptions", "", "&RAZ Log", "RazLog", false},
        {"O&ptions", "", "Options", "Option", false},
        {"A propos", "", "Version", "Version", false},
        {"&Fichier", "", "&Quitter", "Quitter", false},
    };
    for (const auto& r : rows) {
      // Naming rows "menu / caption" keeps every data row distinct in the report.
      QTest::newRow((QString::fromUtf8(r.menu) + " / " + QString::fromUtf8(r.caption)).toUtf8())
          << QString::fromUtf8(r.menu) << QString::fromUtf8(r.submenu)
          << QString::fromUtf8(r.caption) << QString::fromUtf8(r.command) << r.checkable;
    }
  }

  void everyMenuItemReachesItsCommand() {
    QFETCH(QString, menu);
    QFETCH(QString, submenu);
    QFETCH(QString, caption);
    QFETCH(QString, command);
    QFETCH(bool, checkable);
    start();
    QAction* action = menuAction(menu, submenu, caption);
    QVERIFY2(action, qPrintable(caption));
    QCOMPARE(action->isCheckable(), checkable);
    QSignalSpy reached(window_.get(), &MainWindow::commandRun);
    // Triggering must emit commandRun exactly once, carrying the expected key.
    action->trigger();
    QCOMPARE(reached.size(), 1);
    QCOMPARE(reached.first().first().toString(), command);
    // No question raised may contain "non affecté", the French counterpart of the "not assigned"
    // reply the language test checks for an unknown key.
    for (const QString& asked : dialogs_->asked) {
      QVERIFY2(!asked.contains(QStringLiteral("non affecté")), qPrintable(asked));
    }
  }

  void everyToolbarKeyReachesItsCommand() {
    start();
    // Position by position; "" is a separator.
    const char* const keys[34] = {"Open",
                                  "Save",
                                  "",
                                  "NouveauFichier",
                                  "Brut",
                                  "",
                                  "Simulation_fichier",
                                  "Simulation_richtext",
                                  "",
                                  "Maillage",
                                  "ReinitMapping",
                                  "CleanB",
                                  "Selection",
                                  "",
                                  "Selection_box",
                                  "Update_box",
                                  "",
                                  "ZoomFenetre",
                                  "Centrer",
                                  "Repere",
                                  "",
                                  "VueBase",
                                  "VueDétail",
                                  "VueX",
                                  "VueY",
                                  "VueDessus",
                                  "SauverVue",
                                  "FixerPoint",
                                  "",
                                  "ModeCalcul",
                                  "VoirParcours",
                                  "VisuPendantSimu",
                                  "TestCollAvecHolder",
                                  "VoirOutil"};
    // Separators included, exactly 34 entries, so inserting or moving a button fails here.
    const QList<QAction*> actions = window_->toolbar()->actions();
    QCOMPARE(actions.size(), 34);
    for (int i = 0; i < 34; ++i) {
      const QString key = QString::fromUtf8(keys[i]);
      QAction* action = actions[i];
      if (key.isEmpty()) {
        // On a separator mismatch, the message gives the 1-based position.
        QVERIFY2(action->isSeparator(), qPrintable(QString::number(i + 1)));
        continue;
      }
      // The object name carries the command key the action emits.
      QCOMPARE(action->objectName(), key);
      QVERIFY2(!action->icon().isNull(), qPrintable(key));
      // A new spy per action, so each count starts from zero.
      QSignalSpy reached(window_.get(), &MainWindow::commandRun);
      action->trigger();
      QCOMPARE(reached.size(), 1);
      QCOMPARE(reached.first().first().toString(), key);
    }
    for (const QString& asked : dialogs_->asked) {
      QVERIFY2(!asked.contains(QStringLiteral("non affecté")), qPrintable(asked));
    }
    QCOMPARE(window_->toolbarAction("TestCollAvecHolder")->toolTip(),
             QStringLiteral("Test avec porte outil"));
  }

  // The window is built before the settings are read: the language they name must still reach
  // the menus, the toolbar and the status bar.
  void theLanguageOfTheSettingsReachesTheBars() {
    // start() writes this settings text before startUp reads it, after the window and its bars
    // have already been built in the default language.
    start({}, "[Halvicor]\nMYLangId=" + std::to_string(kLanguageEnglish) + "\n");
    QVERIFY(menuAction(QStringLiteral("&File"), {}, QStringLiteral("&Open ISO file")));
    QVERIFY(menuAction(QStringLiteral("Path"), QStringLiteral("Program dialect"),
                       QStringLiteral("Automatic (from the program)")));
    QCOMPARE(window_->toolbarAction("TestCollAvecHolder")->toolTip(),
             QStringLiteral("Test with the tool holder"));
    QCOMPARE(window_->statusPanel(0)->toolTip(), QStringLiteral("Message area"));
    // An unknown key is answered by a question naming the key and 0, in the settings' language.
    window_->runCommand("NoSuchKey");
    QCOMPARE(dialogs_->asked.last(), QStringLiteral("Button NoSuchKey 0 not assigned"));
  }

  void togglesShowPressedAndCheckMarksFollow() {
    start();
    Session& s = window_->session();
    QVERIFY(window_->toolbarAction("Repere")->isChecked());
    QVERIFY(!window_->toolbarAction("ModeCalcul")->isChecked());  // exact mode: released
    // The toolbar button shows the inverse of the option: after the trigger ModeCalcul is off, the
    // button pressed and the menu entry unchecked.
    window_->toolbarAction("ModeCalcul")->trigger();
    QVERIFY(!s.run.options.ModeCalcul);
    QVERIFY(window_->toolbarAction("ModeCalcul")->isChecked());
    QVERIFY(!menuAction("Parcours", "", "Visualisation exacte")->isChecked());
    // Each toggle of the path empties it.
    s.display.PathPoints.resize(5);
    // Two toggles return the option to where it started; each empties the path, so five points end
    // as one.
    window_->runCommand("VoirParcours");
    window_->runCommand("VoirParcours");
    QCOMPARE(s.display.PathPoints.size(), size_t{1});
    // With the option back at its start, the menu check is off again.
    QVERIFY(!menuAction("Parcours", "", "Voir parcours")->isChecked());
  }

  void changerCouleurColoursTheToolOfTheSelectedNode() {
    start();
    SessionTreeWidget* tree = window_->tree();
    // The selected tree node decides which tool gets the colour: Outil_2 maps to tools[2].
    tree->setCurrentItem(tree->itemForKey("Outil_2"));
    dialogs_->colourAnswer = QColor(255, 0, 0);
    window_->runCommand("ChangerCouleur");
    // Red 255 with no green or blue is stored as 255.
    QCOMPARE(window_->session().magazine.tools[2].Couleur, 255);
    QCOMPARE(tree->itemForKey("Outil_2")->background(0).color(), QColor(255, 0, 0));
  }

  // Runs the file through the window. It then builds a core Session with a RecordingUi and a
  // MemoryEditor from the same Base.dat copy and program, and runs runFileCommand. The two must
  // show the same nodes and texts in the same order and an identical height grid.
  void aRunFromTheFileFillsTheTreeAsTheCoreRunDoes() {
    start(kExamples / "pocket.nc");
    window_->runCommand("Simulation_fichier");
    QStringList shown;
    widgetNodes(window_->tree()->invisibleRootItem(), shown);

    RecordingUi ui;
    Session core(ui);
    MemoryEditor editor;
    // Uses the copy in dir_, which the window's commands may have written, so both runs start from
    // the same situation.
    loadSituationAtStartUp(core, toPath(dir_->filePath(QStringLiteral("Base.dat"))));
    QVERIFY(openProgram(core.run, core.tree, core.setup.texts, editor, kExamples / "pocket.nc"));
    QVERIFY(runFileCommand(core, editor));
    QStringList expected;
    modelNodes(core.tree, "", expected);

    QCOMPARE(shown, expected);
    // Sizes are checked first, so std::equal never reads past the end of the window's grid.
    QVERIFY(window_->session().stock.grid.heights().size() == core.stock.grid.heights().size());
    QVERIFY(std::equal(core.stock.grid.heights().begin(), core.stock.grid.heights().end(),
                       window_->session().stock.grid.heights().begin()));
  }

  void theViewShowsTheSituationsBackground() {
    start();
    const QImage frame = window_->view()->grabFramebuffer();
    // examples/Base.dat: FondEcran=0,0,0.2
    QCOMPARE(frame.pixelColor(2, 2).rgb(), QColor(0, 0, 51).rgb());
  }

  void aClickOnACutSpotSelectsTheLineThatCutIt() {
    const FloorSpot floor = runThePocket();
    // A non-zero line position shows the floor cell recorded which program position cut it;
    // clicking its pixel must select from there in the editor.
    QVERIFY(floor.cell.linePosition != 0);
    QTest::mouseClick(window_->view(), Qt::LeftButton, {}, floor.pixel);
    QCOMPARE(window_->editor()->selectionStart(), floor.cell.linePosition);
    QVERIFY(window_->view()->toolTip().startsWith(QStringLiteral("Selection triangle N°")));
    QVERIFY(window_->statusPanel(1)->text().startsWith(QStringLiteral("Coord Point X ")));
  }

  // The other way: the caret on a line marks red what that line cut; on a line that cut
  // nothing, the marking goes.
  void theCaretsLineHasWhatItCutMarkedInTheView() {
    const FloorSpot floor = runThePocket();
    const auto colourThere = [&] {
      // Grabs a new frame on each call, so every check sees the current marking.
      return window_->view()->grabFramebuffer().pixelColor(floor.pixel);
    };
    QVERIFY(colourThere().green() > 120);  // the tool's yellow
    // The example is ASCII: its line positions count bytes.
    const std::string text = window_->editor()->text();
    // Counts the line breaks before the position, giving the zero-based number of the line that
    // cut the cell.
    const auto line = std::count(text.begin(), text.begin() + floor.cell.linePosition, '\n');
    ProgramEditorWidget* editor = window_->editor();
    QTextCursor caret(editor->document()->findBlockByNumber(static_cast<int>(line)));
    // Moves the caret one step so it stands inside the line rather than at its very start.
    caret.movePosition(QTextCursor::Right);
    editor->setTextCursor(caret);
    // QTRY retries until the timeout, since the marking is redrawn only after events are
    // processed.
    QTRY_VERIFY(colourThere().red() > 120 && colourThere().green() < 60);
    // The first line is taken here as one that cut nothing, so the tool's yellow must come back.
    editor->setTextCursor(QTextCursor(editor->document()->firstBlock()));
    QTRY_VERIFY(colourThere().green() > 120);
  }

  void escapeStopsARunWhileTheEditorHasTheFocus() {
    start();
    // 200000 lines keep the run going well past the 100 ms timer.
    const fs::path program = writeLongProgram(*dir_, 200000);
    window_->openDocument(toQt(program));
    window_->editor()->setFocus();
    // runCommand below returns only when the run ends, so this timer fires while the run yields to
    // events: the run must still be in progress, and Escape goes to the focused editor.
    QTimer::singleShot(100, window_->editor(), [this] {
      QVERIFY(window_->runInProgress());
      QTest::keyClick(window_->editor(), Qt::Key_Escape);
    });
    window_->runCommand("Simulation_fichier");
    // After the run returns, the stop request is recorded, no run is active and fewer than all
    // lines were counted.
    QVERIFY(window_->session().run.StopDemande);
    QVERIFY(!window_->runInProgress());
    QVERIFY(window_->session().run.counters.lines < 200000);
  }

  void commandsThatChangeWhatARunUsesAreRefusedDuringIt() {
    start();
    const fs::path program = writeLongProgram(*dir_, 200000);
    window_->openDocument(toQt(program));
    // The grid width before the run shows later that ReinitMapping did not rebuild the grid.
    const int32_t gridBefore = window_->session().stock.grid.countX();
    QStringList statuses;
    // A queued call, not a timer: it runs at the run's first yield, however fast the machine.
    QTimer::singleShot(0, window_.get(), [&] {
      // Each refused command must put message 20700 in the status panel and open no dialog.
      for (const char* key : {"Open", "NouveauFichier", "ReinitMapping", "Simulation_richtext",
                              "OuvrirProjet", "ChargerOutil"}) {
        window_->runCommand(key);
        statuses << status();
      }
      // Toggles still change during a run.
      window_->runCommand("VoirParcours");
      QTest::keyClick(window_->editor(), Qt::Key_Escape);
    });
    // Cleared just before the run, so any dialog a refused command opened would show up here.
    dialogs_->asked.clear();
    window_->runCommand("Simulation_fichier");
    QCOMPARE(statuses.size(), 6);
    for (const QString& text : statuses)
      QCOMPARE(text, toQt(window_->session().Msg(20700)));
    QVERIFY(dialogs_->asked.isEmpty());  // no dialog opened
    // VoirParcours starts off, so a true value proves the toggle took effect during the run.
    QVERIFY(window_->session().run.options.VoirParcours);
    QCOMPARE(window_->session().stock.grid.countX(), gridBefore);
    // The editor is left writable once the run ends.
    QVERIFY(window_->editor()->isReadOnly() == false);
  }

  void unsavedChangesAreAskedAbout() {
    start(kExamples / "pocket.nc");
    ProgramEditorWidget* editor = window_->editor();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "M30");
    QVERIFY(editor->document()->isModified());
    const std::string typed = editor->text();

    // Cancel keeps the edits, after exactly one question.
    dialogs_->messageAnswer = MessageAnswer::Cancel;
    window_->runCommand("NouveauFichier");
    QCOMPARE(editor->text(), typed);  // cancelled: the edits stay
    QCOMPARE(dialogs_->asked.size(), 1);

    // Yes saves first, through the save dialog.
    const QString saved = dir_->filePath(QStringLiteral("saved.nc"));
    // Yes opens the save dialog, writes to the scripted path, then empties the editor and records
    // the saved path as the session's ISO file.
    dialogs_->messageAnswer = MessageAnswer::Yes;
    dialogs_->saveAnswer = saved;
    window_->runCommand("NouveauFichier");
    QVERIFY(editor->text().empty());
    QVERIFY(QFile::exists(saved));
    QCOMPARE(window_->session().run.FichierIso, toUtf8(saved));

    // Closing with edits asks too; No discards them and the window closes.
    QTest::keyClicks(editor, "G0 X1");
    dialogs_->asked.clear();
    dialogs_->messageAnswer = MessageAnswer::No;
    // close() returns true once No discards the edits, again after a single question.
    QVERIFY(window_->close());
    QCOMPARE(dialogs_->asked.size(), 1);
  }

  // "Exporter STL" offers both layouts; the entry chosen decides the file written.
  void exporterStlWritesTheLayoutChosenInItsDialog() {
    start();
    // Filter 0 must write an ASCII file and filter 1 a binary file, as the format check below
    // requires.
    for (const int filter : {0, 1}) {
      const QString path = dir_->filePath(QStringLiteral("stock%1.stl").arg(filter));
      dialogs_->saveAnswer = path;
      dialogs_->saveFilter = filter;
      window_->runCommand("ExporterStl");
      // The dialog must have been offered both entries, in this order.
      QCOMPARE(qtFileFilter(dialogs_->askedFilter),
               QStringLiteral("Fichier STL (*.stl);;STL binaire (*.stl)"));
      MeshRecord mesh;
      MeshBox box;
      const StlReadResult read = ReadStlFile(toPath(path), mesh, box);
      QVERIFY(read.ok());
      QCOMPARE(read.format, filter == 1 ? StlFormat::Binary : StlFormat::Ascii);
      QVERIFY(mesh.facetCount() > 0);
      // The status line reports the end of the write together with the file path.
      QCOMPARE(status(), QStringLiteral("Fin Ecriture Fichier STL :") + path);
    }
  }

  void splittersKeepTheirLimitsAndTheBarFoldsTheLeftColumn() {
    start();
    QSplitter* columns = window_->columnSplitter();
    const int total = columns->sizes().value(0) + columns->sizes().value(1);
    // Asks for 10 pixels, but the splitter holds the left column at no less than 1000 / 15 = 66
    // pixels, the right one at no less than 3000 / 15 = 200, and the left splitter's top pane at
    // no less than 300 / 15 = 20.
    columns->setSizes({10, total - 10});
    QVERIFY(columns->sizes().value(0) >= 1000 / 15);
    columns->setSizes({total - 10, 10});
    QVERIFY(columns->sizes().value(1) >= 3000 / 15);
    QSplitter* left = window_->leftSplitter();
    const int height = left->sizes().value(0) + left->sizes().value(1);
    left->setSizes({1, height - 1});
    QVERIFY(left->sizes().value(0) >= 300 / 15);

    // Handle 1 lies between the two columns; double-clicking it folds the left column to zero.
    QWidget* handle = columns->handle(1);
    QTest::mouseDClick(handle, Qt::LeftButton, {}, handle->rect().center());
    QCOMPARE(columns->sizes().value(0), 0);
  }

  void recentFilesAndGeometryAreRemembered() {
    start(kExamples / "pocket.nc");
    window_->columnSplitter()->setSizes({150, 700});
    const QList<int> sizes = window_->columnSplitter()->sizes();
    // Closing the window writes the recent files and the splitter sizes into settings.ini.
    QVERIFY(window_->close());
    const fs::path settings = toPath(dir_->filePath(QStringLiteral("settings.ini")));
    // The folder moves to a local, so it outlives the first window and is deleted when the test
    // ends.
    auto dir = std::move(dir_);
    // The second window is built by hand instead of through start(), which would make a new folder
    // and a fresh settings file.
    window_ = std::make_unique<MainWindow>();
    window_->setDialogs(std::make_unique<ScriptedDialogs>());
    window_->show();
    StartUpOptions options;
    // Uses the Base.dat copy next to the settings file.
    options.situation = fs::path(settings).replace_filename("Base.dat");
    options.settingsFile = settings;
    window_->startUp(options);
    QVERIFY(!window_->recentFiles().isEmpty());
    QVERIFY(window_->recentFiles().first().endsWith(QStringLiteral("pocket.nc")));
    // The column sizes must come back exactly as they were before the close.
    QCOMPARE(window_->columnSplitter()->sizes(), sizes);
  }

  // "Init Maillage selon STL" frames the stock it makes, wherever the part lies.
  void theStockMadeFromAPartIsFramed() {
    start();
    const fs::path part = toPath(dir_->filePath(QStringLiteral("plate.stl")));
    // A 40 x 20 plate far from program zero, its top at Z 5.
    std::ofstream(part) << "solid plate\n"
                           "facet normal 0 0 1\nouter loop\nvertex -300 200 5\n"
                           "vertex -260 200 5\nvertex -260 220 5\nendloop\nendfacet\n"
                           "facet normal 0 0 1\nouter loop\nvertex -300 200 5\n"
                           "vertex -260 220 5\nvertex -300 220 5\nendloop\nendfacet\n"
                           "endsolid plate\n";
    dialogs_->openAnswer = toQt(part);
    window_->runCommand("InitMaillageStl");
    const StockSetup& stock = window_->session().stock.setup;
    QCOMPARE(stock.lengthX, 40.0);
    QCOMPARE(stock.lengthY, 20.0);
    // Centring a copy of the resulting view afresh must change nothing, which shows the command
    // already framed the new stock.
    ViewValues centred = window_->session().display.view;
    NavigationState state;
    CentreOnStock(centred, state, stock);
    const ViewValues& view = window_->session().display.view;
    QCOMPARE(view.posX, centred.posX);
    QCOMPARE(view.posY, centred.posY);
    QCOMPARE(view.posZ, centred.posZ);
    QCOMPARE(view.zoom, centred.zoom);
  }

  // Pictures of the window for the documentation and for looking at it as a user does:
  // TARVELO_SCREENSHOT_DIR=docs/screenshots ctest -R ui_main_window
  void screenshots() {
    // Skips unless a folder is named, so ordinary runs write no pictures.
    const QString folder = qEnvironmentVariable("TARVELO_SCREENSHOT_DIR");
    if (folder.isEmpty()) QSKIP("TARVELO_SCREENSHOT_DIR is not set");
    start(kExamples / "pocket.nc");
    window_->resize(1200, 800);
    // Waits so the window finishes painting before the grab.
    QTest::qWait(200);
    window_->grab().save(folder + QStringLiteral("/main-window-start.png"));
    window_->runCommand("Simulation_richtext");
    QTest::qWait(200);
    window_->grab().save(folder + QStringLiteral("/main-window.png"));
    // A rapid through material and a holder collision hang under the file's events.
    window_->openDocument(toQt(kExamples / "collisions.nc"));
    // TestCollAvecHolder is turned on before the file run, so holder collisions are recorded among
    // the events.
    window_->runCommand("TestCollAvecHolder");
    window_->runCommand("Simulation_fichier");
    QTest::qWait(200);
    window_->grab().save(folder + QStringLiteral("/main-window-events.png"));
    // A stock made from a part of another program's, the part then cleared to show the stock.
    const QString part =
        QStringLiteral(TARVELO_SOURCE_DIR "/../shared/real-world/stl/rear_case.stl");
    // The part lies outside this source tree; without it, only that picture is skipped.
    if (QFileInfo::exists(part)) {
      dialogs_->openAnswer = part;
      window_->runCommand("InitMaillageStl");
      // RazStl clears the part so the stock made from it is what shows.
      window_->runCommand("RazStl");
      QTest::qWait(200);
      window_->grab().save(folder + QStringLiteral("/main-window-stock-from-part.png"));
    }
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
