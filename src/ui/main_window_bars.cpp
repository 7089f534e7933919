/*
 * Builds the menu bar, the application-wide shortcut actions, the toolbar and the status bar from
 * the tables given by menuEntries, keyEntries and toolbarEntries, and keeps their check marks in
 * step with the session. Every visible text goes through showText, which sets it once from
 * session_.Msg and records the setter, so applyTexts can set all of them again later. Menu items,
 * keys and toolbar buttons all send their triggered signal to runCommand with the entry's command
 * key. Checkable items are indexed by that key in checkActions_ and toolbarActions_, and
 * RefreshToolbarStates looks them up there.
 */
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>

#include "app/display_commands.hpp"
#include "ui/command_table.hpp"
#include "ui/icons.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_text.hpp"
#include "ui/view_navigation.hpp"

// The menus, the toolbar and the status bar from the command table, and their check marks.

namespace tarvelo {

// Sets the text now, then keeps the id and setter so applyTexts can replay it; the setters hold
// raw widget pointers, so the widgets must outlive shownTexts_.
void MainWindow::showText(int32_t id, std::function<void(const QString&)> show) {
  show(toQt(session_.Msg(id)));
  shownTexts_.emplace_back(id, std::move(show));
}

// Asks session_.Msg again for every recorded id, so each menu title, action text and tooltip picks
// up whatever text the session now returns.
void MainWindow::applyTexts() {
  for (const auto& [id, show] : shownTexts_)
    show(toQt(session_.Msg(id)));
}

void MainWindow::buildMenus() {
  // Submenu keys are menu * 100000 + submenu, so a submenu stays apart from its menu and from
  // other menus' submenus as long as submenu numbers stay below 100000; for example, menu 3 with
  // submenu 7 gives 300007.
  std::unordered_map<int64_t, QMenu*> menus;  // by menu number, submenus by both numbers
  const auto addMenu = [this](auto* parent, int32_t id) {
    QMenu* menu = parent->addMenu(QString());
    showText(id, [menu](const QString& text) { menu->setTitle(text); });
    return menu;
  };
  for (const MenuEntry& entry : menuEntries()) {
    // The reference into the map lets the first entry of a menu create it and later entries reuse
    // it, so menus appear in the order their first entry has in the table.
    QMenu*& menu = menus[entry.menu];
    if (!menu) {
      menu = addMenu(menuBar(), entry.menu);
      if (entry.menu == kToolsMenu) toolsMenu_ = menu;
    }
    QMenu* target = menu;
    if (entry.submenu != 0) {
      // The multiplication is done in 64 bits, so a large menu number times 100000 cannot overflow
      // an int32_t.
      QMenu*& sub = menus[int64_t{entry.menu} * 100000 + entry.submenu];
      if (!sub) sub = addMenu(menu, entry.submenu);
      target = sub;
    }
    // A caption of 0 marks a separator rather than an item.
    if (entry.caption == 0) {
      if (entry.menu == kFileMenu) {
        // Recent files sit above "&Quitter", as desktop programs have them.
        recentMenu_ = addMenu(target, 20701);
      }
      target->addSeparator();
      continue;
    }
    QAction* action = target->addAction(QString());
    showText(entry.caption, [action](const QString& text) { action->setText(text); });
    const std::string command(entry.command);
    action->setObjectName(toQt(command));
    if (entry.checkable) {
      action->setCheckable(true);
      // Only checkable items are indexed, so RefreshToolbarStates can set their checks by command
      // key.
      checkActions_[command] = action;
    }
    // The command is copied into the lambda so the slot keeps its own key after the table entry is
    // gone.
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
  }
  for (const KeyEntry& key : keyEntries()) {
    // Key entries get actions that sit on the window itself, in no menu; ApplicationShortcut lets
    // them fire while another window of the program has focus.
    auto* action = new QAction(this);
    showText(key.description, [action](const QString& text) { action->setText(text); });
    action->setShortcut(QKeySequence(toQt(key.shortcut)));
    action->setShortcutContext(Qt::ApplicationShortcut);
    const std::string command(key.command);
    action->setObjectName(toQt(command));
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    addAction(action);
  }
  // recentMenu_ only exists once the File menu's separator entry has been reached, so the list can
  // be filled only after the loop.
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
    // The button's text is the raw key, while its tooltip comes from the messages through
    // showText.
    QAction* action = toolbar_->addAction(toolbarIcon(entry.key), toQt(entry.key));
    action->setObjectName(toQt(key));
    showText(entry.tooltip, [action](const QString& text) { action->setToolTip(text); });
    // Every kind other than Push and Separator makes a button that stays pressed.
    if (entry.kind != ButtonKind::Push) action->setCheckable(true);
    toolbarActions_[key] = action;
    connect(action, &QAction::triggered, this, [this, key] { runCommand(key); });
  }
}

void MainWindow::buildStatusBar() {
  // Three panels, each with a tooltip id and an object name taken from these parallel arrays at
  // the same index.
  static const int32_t kTips[3] = {23162, 23163, 23164};
  static const char* const kNames[3] = {"Informations", "Coordonnées Point", "Element"};
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel;
    panels_[i]->setObjectName(QString::fromUtf8(kNames[i]));
    QLabel* panel = panels_[i];
    showText(kTips[i], [panel](const QString& text) { panel->setToolTip(text); });
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Panel 0 is wider and gets stretch 3 against 1 for each of the others, so it takes most of
    // the spare width.
    panels_[i]->setMinimumWidth(i == 0 ? 200 : 120);
    panels_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(panels_[i], i == 0 ? 3 : 1);
  }
  progressBar_ = new QProgressBar;
  // Range 0..1000 lets progress show tenths of a percent, for example 0.4567 done shows as 456.
  progressBar_->setRange(0, 1000);
  progressBar_->setMaximumWidth(160);
  progressBar_->setTextVisible(false);
  progressText_ = new QLabel;
  statusBar()->addPermanentWidget(progressText_);
  statusBar()->addPermanentWidget(progressBar_);
  // Both stay hidden until a run reports progress.
  progressBar_->hide();
  progressText_->hide();
}

void MainWindow::RefreshToolbarStates() {
  const DisplayState& d = session_.display;
  const RunOptions& o = session_.run.options;
  // Pressed states of the toolbar buttons: the ModeCalcul button shows pressed when ModeCalcul is
  // off, while its menu item below is checked when it is on.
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
    // Keys with no button in the toolbar table are skipped.
    if (QAction* a = toolbarAction(key)) a->setChecked(on);
  }
  const std::pair<const char*, bool> checks[] = {
      {"Repere", d.Repere},
      {"VoirParcours", o.VoirParcours},
      {"ModeCalcul", o.ModeCalcul},
      {"VoirPièce", session_.part.mesh.visible},
      {"RapidesAxeParAxe", session_.setup.user.dogLegRapids},
      {"CarteComparaison", d.showComparison},
      {"VoirPointRotation", navigation_ && navigation_->state().showRotationCentre},
  };
  for (const auto& [key, on] : checks) {
    const auto it = checkActions_.find(key);
    if (it != checkActions_.end()) it->second->setChecked(on);
  }
  for (std::string_view dialect : kDialectKeys) {
    // Builds the same "Dialecte_" key that registerPathMenu registers, so each dialect item's
    // check follows dialectChosen.
    const auto it = checkActions_.find("Dialecte_" + std::string(dialect));
    if (it != checkActions_.end()) it->second->setChecked(dialectChosen(session_.setup, dialect));
  }
}

}  // namespace tarvelo
