// The handlers of the menus "Fichier", "Simulation" and "Outils", with the run's keyboard
// commands: what each command key does once runCommand has let it through.

#include <QColor>

#include "app/display_commands.hpp"
#include "app/editor_services.hpp"
#include "app/full_run.hpp"
#include "app/part_commands.hpp"
#include "app/program_analysis.hpp"
#include "app/project_file.hpp"
#include "app/run_commands.hpp"
#include "app/run_loop.hpp"
#include "app/simulation_tree.hpp"
#include "app/stock_commands.hpp"
#include "app/tool_library.hpp"
#include "ui/main_window.hpp"
#include "ui/program_editor_widget.hpp"
#include "ui/qt_text.hpp"
#include "ui/screen_copy.hpp"
#include "ui/stock_window.hpp"
#include "ui/tool_window.hpp"
#include "ui/view_navigation.hpp"
#include "ui/view_widget.hpp"

namespace tarvelo {

void MainWindow::registerFileMenu() {
  auto& c = commands_;
  c["Open"] = [this] {
    if (!settleUnsavedProgram()) return;
    const QString path = askOpen(23100, 23150, toQt(session_.setup.config.Chemin_fichier));
    if (!path.isEmpty()) openProgramFile(path);
  };
  c["OuvrirProjet"] = [this] {
    if (!settleUnsavedProgram()) return;
    const QString path = askOpen(23021, 23151);
    if (!path.isEmpty()) openProjectFile(path);
  };
  c["ChargerOutil"] = [this] {
    const QString path = askOpen(23156, 23152);
    if (!path.isEmpty()) loadSituationFile(path, true);
  };
  c["SauverIso"] = [this] { saveProgramAs(); };
  c["SauverProjet"] = [this] {
    const QString path = askSave(23024, 23151);
    if (path.isEmpty()) return;
    if (SaveProject(session_, toPath(path))) noteRecent(path);
  };
  c["NouveauFichier"] = [this] {
    if (!settleUnsavedProgram()) return;
    newProgram(*editor_);
  };
  c["ChargerStl"] = [this] {
    const QString path = askOpen(23157, 23153);
    if (!path.isEmpty())
      loadPartCommand(session_.part, session_.display, session_.channel(), toPath(path));
    view_->rebuildMesh();
  };
  c["Save"] = [this] {
    saveMeshStlCommand(session_.part, session_.channel(),
                       [this] { return toPath(askSave(23155, 23154)); });
  };
  c["CopieEcran"] = [this] { copyScreen(*view_, *dialogs_, this, session_.setup.texts); };
  c["Quitter"] = [this] { close(); };
  // The recent files open through their own actions; the key only reaches the dispatch.
  c["RecentFile"] = [] {};
}

void MainWindow::registerSimulationMenu() {
  auto& c = commands_;
  c["Simulation_richtext"] = [this] {
    runGuarded([this] { runEditorCommand(session_, *editor_); });
  };
  c["Simulation_fichier"] = [this] {
    // The run from the file empties the editor first: nothing typed may be lost to it.
    if (!settleUnsavedProgram()) return;
    runGuarded([this] { runFileCommand(session_, *editor_); });
    openRunFileNodes(session_.tree, session_.run);
  };
  c["Simulation_richtext_suivante"] = [this] {
    runGuarded([this] { Simuler_Ligne_Suivante(session_, *editor_); });
  };
  c["AnalyseFichier"] = [this] {
    runGuarded([this] { Analyser_Fichier(session_, session_.run.FichierIso, true); });
  };
  c["Maillage"] = [this] {
    runGuarded(
        [this] { convertStockToMeshCommand(session_.stock, session_.part, session_.channel()); });
    view_->rebuildMesh();
  };
  c["ExporterStl"] = [this] {
    // The second entry of the filter list writes the binary layout.
    const QString filter = toQt(session_.Msg(23154)) + QLatin1Char('|') +
                           toQt(session_.Msg(21401)) + QStringLiteral("|*.stl");
    const Dialogs::SaveChoice choice = dialogs_->saveFileChoosing(
        this, toQt(session_.Msg(23155)), filter, toQt(session_.part.StlPath));
    session_.part.StlPath = toPath(choice.path);
    const StlFormat format = choice.filter == 1 ? StlFormat::Binary : StlFormat::Ascii;
    runGuarded([this, format] {
      exportStockStlCommand(session_.part, session_.stock.grid, session_.channel(),
                            session_.part.StlPath, format);
    });
  };
  c["CleanB"] = [this] { runGuarded([this] { view_->removePickedBlock(); }); };
  c["ReInitMaillage"] = [this] {
    runGuarded([this] {
      ReinitStock(session_.stock, session_.setup.user, session_.channel());
      repaint();
    });
  };
  c["InitCouleur"] = [this] { resetStockColoursCommand(session_.stock.grid, session_.ui); };
  c["RazStl"] = [this] {
    clearPartCommand(session_.part, session_.channel());
    view_->rebuildMesh();
  };
  c["InitMaillageStl"] = [this] {
    runGuarded([this] {
      stockFromPartCommand(session_, [this] { return toPath(askOpen(23157, 23153)); });
      if (stockWindow_) stockWindow_->fillSizes();
      // The new stock may lie anywhere and be of any size: the view frames it as "Centrer"
      // does, or the operator would be left looking at where the old one was.
      CentreOnStock(session_.display.view, navigation_->state(), session_.stock.setup);
    });
    view_->rebuildMesh();
  };
  c["ZoneProgramme"] = [this] {
    showProgramZone(session_.tree, session_.run, session_.setup, session_.part, session_.interp);
  };
  c["Renumeroter"] = [this] {
    runGuarded([this] { Renumeroter(session_.run, session_.ui, *editor_); });
    // The numbers are the operator's change to the program: quitting asks to save them.
    editor_->document()->setModified(true);
  };
  c["RAZ_Affichage"] = [this] {
    RAZ_Affichage(session_, *editor_);
    session_.Effacer_Statut();
  };

  // The run's keys, with no menu item of their own.
  c["Simulation_richtext_debut"] = [this] {
    runGuarded([this] {
      resetForRunFromStart(session_, *editor_);
      runEditorCommand(session_, *editor_);
      BuildSimulationTree(session_.tree, session_.run, session_.setup, session_.part,
                          session_.interp);
    });
  };
  c["ExecuteSuivant"] = [this] { runGuarded([this] { continueCommand(session_, *editor_); }); };
  c["Stop"] = [this] { session_.run.StopDemande = true; };
  c["StopErreur"] = [this] { toggle(session_.run.options.ArretSurErreur); };
}

void MainWindow::registerToolsMenu() {
  auto& c = commands_;
  c["SauverOutils"] = [this] {
    saveToolList(session_.magazine, session_.setup.CheminSituation, session_.channel());
  };
  c["ChangerCouleur"] = [this] {
    const int n = chosenToolNumber();
    const std::optional<uint32_t> current = toolColour(session_.magazine, n);
    if (!current) return;
    const QColor colour = dialogs_->colour(this, toQColor(*current));
    if (colour.isValid())
      changeToolColour(session_.magazine, session_.tree, session_.setup.CheminSituation,
                       session_.channel(), n, toColourNumber(colour));
  };
  c["DefinirOutil"] = [this] {
    toolNumber_ = chosenToolNumber();
    toolWindow()->open();
  };
  c["ChargerLibrairie"] = [this] {
    const QString path = askOpen(23047, 23152);
    if (!path.isEmpty()) loadSituationFile(path, false);
  };
}

}  // namespace tarvelo
