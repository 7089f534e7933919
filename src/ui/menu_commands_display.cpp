// The handlers of the menus "Pièce", "Parcours", "Vue", "Options" and "A propos", and of the
// toolbar buttons that have no menu item.

#include <QColor>
#include <QMessageBox>

#include "app/display_commands.hpp"
#include "app/navigation.hpp"
#include "app/part_commands.hpp"
#include "app/part_compare.hpp"
#include "app/stock_commands.hpp"
#include "app/stock_from_program.hpp"
#include "ui/config_window.hpp"
#include "ui/icons.hpp"
#include "ui/main_window.hpp"
#include "ui/origin_window.hpp"
#include "ui/program_editor_widget.hpp"
#include "ui/qt_text.hpp"
#include "ui/stock_window.hpp"
#include "ui/view_navigation.hpp"
#include "ui/view_widget.hpp"

namespace tarvelo {

void MainWindow::registerPartMenu() {
  auto& c = commands_;
  c["VoirPièce"] = [this] {
    // Each handler here changes session state and then asks the view to redraw or rebuild the part
    // it affects.
    togglePartVisible(session_.part);
    repaint();
  };
  c["ConvertirMetrique"] = [this] {
    convertPartUnitsCommand(session_.part, session_.ui, true);
    view_->rebuildMesh();
  };
  c["ConvertirInch"] = [this] {
    convertPartUnitsCommand(session_.part, session_.ui, false);
    view_->rebuildMesh();
  };
  c["ComparerPiece"] = [this] {
    // The legend is updated after the guarded comparison, so it reflects whatever comparison data
    // that run left.
    runGuarded([this] { compareWithPartCommand(session_, editor_); });
    showComparisonLegend();
  };
  c["CarteComparaison"] = [this] {
    toggle(session_.display.showComparison);
    // Switching the comparison map changes the colours of both the coarse and the fine stock
    // lists, so both are rebuilt before the legend is shown or hidden.
    view_->rebuildStock(true);
    view_->rebuildStock(false);
    showComparisonLegend();
  };
}

void MainWindow::registerPathMenu() {
  auto& c = commands_;
  c["VoirParcours"] = [this] {
    // Recording the path touches both the run options and the display state.
    togglePathRecording(session_.run.options, session_.display);
    repaint();
  };
  c["ModeCalcul"] = [this] { toggle(session_.run.options.ModeCalcul); };
  c["RapidesAxeParAxe"] = [this] {
    toggleDogLegRapids(session_.setup, session_.ui);
    repaint();
  };
  for (std::string_view dialect : kDialectKeys) {
    // Each key is "Dialecte_" plus the table's key, the same name buildMenus and
    // RefreshToolbarStates look up.
    c["Dialecte_" + std::string(dialect)] = [this, dialect] {
      chooseDialect(session_.setup, session_.ui, dialect);
    };
  }
}

void MainWindow::registerViewMenu() {
  auto& c = commands_;
  ViewValues& view = session_.display.view;
  const char* standardViews[] = {"VueX+", "VueY+", "VueZ+", "VueX-", "VueY-", "VueZ-"};
  // Standard views are numbered from 1 in array order; for example, "VueZ+" is i = 2 and asks for
  // view 3.
  for (int i = 0; i < 6; ++i) {
    // The lambda holds a reference to session_.display.view, so it stays valid only while session_
    // does.
    c[standardViews[i]] = [&view, i] { SetStandardView(view, i + 1); };
  }
  c["VueBase"] = [this] {
    // Base, detail and last views are read from the situation folder
    // session_.setup.CheminSituation.
    RecallView(session_.display.view, session_.setup.CheminSituation, kBaseView);
  };
  c["VueDétail"] = [this] {
    RecallView(session_.display.view, session_.setup.CheminSituation, kDetailView);
  };
  c["DerniereVue"] = [this] {
    RecallView(session_.display.view, session_.setup.CheminSituation, kLastView);
  };
  c["Repere"] = [this] { toggle(session_.display.Repere); };
  // Needs navigation_ to be set, since it reads the picked point from its state.
  c["CentrerPoint"] = [this, &view] { CentreOnPickedPoint(view, navigation_->state()); };
  c["RazPosition"] = [&view] { ResetPosition(view); };
  c["VoirPointRotation"] = [this] {
    ToggleRotationCentre(navigation_->state());
    // The rotation-centre check lives in navigation state that no other handler refreshes, so the
    // marks are updated here.
    RefreshToolbarStates();
    repaint();
  };
}

void MainWindow::registerOptionsMenu() {
  auto& c = commands_;
  c["VisuOutil"] = [this] {
    // The accessor is called first so it can create the window; the member is then used for raise.
    stockWindow()->show();
    stockWindow_->raise();
  };
  c["DefOrigine"] = [this] {
    originWindow()->show();
    originWindow_->raise();
  };
  c["InfoVue"] = [this] { ShowViewInfo(session_.display.view, session_.channel()); };
  c["UpdateInfoVue"] = [this] {
    ShowViewInfo(session_.display.view, session_.channel());
    // Shows the view values and saves them as the base view; UpdateInfoVueAux below saves the same
    // values as the detail view.
    SaveView(session_.display.view, session_.setup.CheminSituation, session_.channel(), kBaseView);
  };
  c["UpdateInfoVueAux"] = [this] {
    ShowViewInfo(session_.display.view, session_.channel());
    SaveView(session_.display.view, session_.setup.CheminSituation, session_.channel(),
             kDetailView);
  };
  c["CouleurPiece"] = [this] {
    MeshRecord& mesh = session_.part.mesh;
    const QColor colour = dialogs_->colour(
        this, QColor::fromRgbF(static_cast<float>(mesh.red), static_cast<float>(mesh.green),
                               static_cast<float>(mesh.blue)));
    // An invalid colour means the dialog was cancelled, so the mesh keeps its colour.
    if (!colour.isValid()) return;
    // Stored as fractions 0..1; for example, a channel of 255 becomes 1.0.
    mesh.red = colour.redF();
    mesh.green = colour.greenF();
    mesh.blue = colour.blueF();
    repaint();
  };
  c["RazParcours"] = [this] {
    clearRecordedPath(session_.display);
    repaint();
  };
  c["RazLog"] = [this] { session_.Effacer_Statut(); };
  c["Option"] = [this] {
    configWindow()->show();
    configWindow_->raise();
  };
}

void MainWindow::registerAboutMenu() {
  commands_["Version"] = [this] {
    const QString title = toQt(session_.Msg(20000));
    // Not modal: the about box must not hold up a run that is going on.
    auto* box = new QMessageBox(this);
    // The box deletes itself on close, so opening it many times does not pile up hidden boxes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(toQt(session_.Msg(23160, {toUtf8(title)})));
    box->setIconPixmap(applicationIcon().pixmap(64, 64));
    box->setText(QStringLiteral("<b>%1</b><br>Version %2 <br>%3")
                     .arg(title, TARVELO_VERSION, toQt(session_.Msg(23161))));
    box->setInformativeText(toQt(session_.Msg(20703)));
    // open() shows the box and returns at once rather than running a nested loop as exec() would.
    box->open();
  };
}

void MainWindow::registerToolbarOnlyCommands() {
  auto& c = commands_;
  ViewValues& view = session_.display.view;
  c["Brut"] = [this] {
    // The stock window, if open, shows the new dimensions.
    runGuarded([this] { stockDimensionsCommand(session_); });
    if (stockWindow_) stockWindow_->fillSizes();
  };
  c["ReinitMapping"] = [this] {
    runGuarded(
        [this] { reinitMappingCommand(session_.stock, session_.setup.user, session_.channel()); });
  };
  // The rectangle selection is unfinished: no command draws a rectangle, so arming it and
  // cropping the stock to it do nothing (the keys are taken, so no "non affecté" box).
  for (const char* key : {"Selection", "Selection_box", "Update_box"})
    c[key] = [] {};
  c["ZoomFenetre"] = [this] {
    // The flag makes RefreshToolbarStates show the zoom button pressed while navigation waits for
    // the window.
    zoomWindowArmed_ = true;
    navigation_->armZoomWindow();
  };
  // Frames the stock from session_.stock.setup using navigation_'s state.
  c["Centrer"] = [this, &view] { CentreOnStock(view, navigation_->state(), session_.stock.setup); };
  c["VueDessus"] = [&view] { SetToolbarView(view, ToolbarView::Dessus); };
  c["VueX"] = [&view] { SetToolbarView(view, ToolbarView::X); };
  c["VueY"] = [&view] { SetToolbarView(view, ToolbarView::Y); };
  c["SauverVue"] = [this] {
    SaveView(session_.display.view, session_.setup.CheminSituation, session_.channel(),
             kDetailView);
  };
  // at() throws std::out_of_range if "CentrerPoint" is not registered yet, so registerViewMenu
  // must run before this function.
  c["FixerPoint"] = commands_.at("CentrerPoint");
  c["VisuPendantSimu"] = [this] { toggle(session_.run.options.VisuPendantSimu); };
  c["TestCollAvecHolder"] = [this] { toggle(session_.run.options.TestCollAvecHolder); };
  c["VoirOutil"] = [this] { toggle(session_.display.VoirOutil); };
}

}  // namespace tarvelo
