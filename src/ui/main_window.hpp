#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/session.hpp"
#include "ports/ui_port.hpp"
#include "ui/dialogs.hpp"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QToolBar;

namespace tarvelo {

class ConfigWindow;
class G77TraceWindow;
class OriginWindow;
class ProgramEditorWidget;
class SessionTreeWidget;
class StockWindow;
class ToolWindow;
class ViewNavigation;
class ViewWidget;

// What the command line and the tests hand to the start-up.
struct StartUpOptions {
  std::filesystem::path situation;     // "" = Base.dat beside the program, else the bundled one
  std::filesystem::path document;      // a program or a project (*.prj); "" = none
  std::filesystem::path settingsFile;  // the per-user settings; "" = the default place
};

// The main window: it owns the session and every command, and is the session's user
// interface. Runs stay on this thread and let the window breathe through processEvents.
class MainWindow : public QMainWindow, public UiPort {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // The start-up of the application: settings, situation, then the document if any.
  void startUp(const StartUpOptions& options);

  // Runs a command by its key (toolbar keys, menu commands, extra keys). Refuses, with a
  // status text, a command that changes what a run uses while one is in progress.
  void runCommand(const std::string& key);
  // Opens a file by its kind: program, project, STL part or situation.
  void openDocument(const QString& path);

  Session& session() { return session_; }
  ProgramEditorWidget* editor() const { return editor_; }
  SessionTreeWidget* tree() const { return tree_; }
  ViewWidget* view() const { return view_; }
  QSplitter* columnSplitter() const { return columns_; }
  QSplitter* leftSplitter() const { return left_; }
  QToolBar* toolbar() const { return toolbar_; }
  QAction* toolbarAction(const std::string& key) const;
  QLabel* statusPanel(int index) const { return panels_[index]; }
  bool runInProgress() const { return running_; }
  StockWindow* stockWindow();
  OriginWindow* originWindow();
  G77TraceWindow* g77Window();
  ConfigWindow* configWindow();
  // "Définir outil" (Def_Outil), made at its first opening.
  ToolWindow* toolWindow();
  QStringList recentFiles() const { return recent_; }
  void setDialogs(std::unique_ptr<Dialogs> dialogs) { dialogs_ = std::move(dialogs); }
  // Presses or releases the toolbar buttons and the check marks from the toggles.
  void RefreshToolbarStates();

  // UiPort
  void showStatus(std::string_view text, int level) override;
  MessageAnswer messageBox(std::string_view text, std::string_view title, MessageButtons buttons,
                           MessageIcon icon) override;
  void processEvents() override;
  void progress(int64_t done, int64_t total) override;
  void repaint() override;
  void rebuildStockDisplay(bool coarse) override;
  void setBusy(bool busy) override;
  void showProgramOrigin(const Point3& origin) override;
  void showStockOrigin(const Point3& origin) override;
  void setCaption(std::string_view caption) override;
  void showG77Window(bool visible, std::string_view text,
                     std::span<const uint32_t> blockColours) override;

 Q_SIGNALS:
  // Every command that was reached, refused or not (the tests follow the dispatch with it).
  void commandRun(const QString& key);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The comparison map's legend over the view, while the map is shown.
  void showComparisonLegend();
  void buildWidgets();
  // Shows the text numbered id through `show`, and again in the language the settings give.
  void showText(int32_t id, std::function<void(const QString&)> show);
  void applyTexts();
  void buildMenus();
  void buildToolbar();
  void buildStatusBar();
  void registerCommands();
  // The picks of the view and of the comparison's gouges, the zoom window's button.
  void connectViewSignals();
  // The command handlers, one function per menu of the command table; the run's keys sit with
  // "Simulation", the toolbar buttons without a menu item in the last one.
  void registerFileMenu();
  void registerSimulationMenu();
  void registerToolsMenu();
  void registerPartMenu();
  void registerPathMenu();
  void registerViewMenu();
  void registerOptionsMenu();
  void registerAboutMenu();
  void registerToolbarOnlyCommands();
  // A plain display toggle: flipped, the buttons and marks refreshed, a frame asked for.
  void toggle(bool& flag);
  // Runs work that yields to the window as a run: the editor is read-only meanwhile, the
  // progress shows, and commands that change what it uses are refused.
  void runGuarded(const std::function<void()>& work);
  void endProgress();
  // False when the user cancelled; true when the editor holds nothing unsaved any more.
  bool settleUnsavedProgram();
  bool saveProgramAs();
  void openProgramFile(const QString& path);
  void openProjectFile(const QString& path);
  void loadSituationFile(const QString& path, bool fromToolMenu);
  void noteRecent(const QString& path);
  void refreshRecentMenu();
  void restoreWindowSettings();
  void saveWindowSettings();
  void setProgramCaption(const QString& path);
  void collapseLeftColumn();
  // The tool the tools menu acts on: the tree's selected tool node, else the last one
  // right-clicked.
  int chosenToolNumber() const;
  // The file dialogs, their title and filter given by text numbers.
  QString askOpen(int32_t title, int32_t filter, const QString& folder = {});
  QString askSave(int32_t title, int32_t filter, const QString& name = {});
  std::filesystem::path settingsFile() const { return session_.setup.settingsFile; }

  Session session_;
  std::unique_ptr<Dialogs> dialogs_;
  ProgramEditorWidget* editor_ = nullptr;
  SessionTreeWidget* tree_ = nullptr;
  ViewWidget* view_ = nullptr;
  QSplitter* columns_ = nullptr;
  QSplitter* left_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QLabel* panels_[3] = {nullptr, nullptr, nullptr};
  QProgressBar* progressBar_ = nullptr;
  QLabel* progressText_ = nullptr;
  QLabel* legend_ = nullptr;  // the comparison map's colours, over the view
  QMenu* toolsMenu_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  StockWindow* stockWindow_ = nullptr;
  OriginWindow* originWindow_ = nullptr;
  G77TraceWindow* g77Window_ = nullptr;
  ConfigWindow* configWindow_ = nullptr;
  ToolWindow* toolWindow_ = nullptr;
  ViewNavigation* navigation_ = nullptr;
  std::unordered_map<std::string, std::function<void()>> commands_;
  std::unordered_map<std::string, QAction*> toolbarActions_;
  std::unordered_map<std::string, QAction*> checkActions_;
  std::vector<std::pair<int32_t, std::function<void(const QString&)>>> shownTexts_;
  QStringList recent_;
  bool running_ = false;
  bool zoomWindowArmed_ = false;
  int toolNumber_ = 0;  // the tool of the tree's tool menu
  QElapsedTimer yieldClock_;
  QElapsedTimer progressClock_;
  QElapsedTimer runClock_;
  QElapsedTimer selectionClock_;
  QElapsedTimer liveRebuildClock_;
};

}  // namespace tarvelo
