/*
 * Opens and saves the window's documents: programs in the editor, projects, part meshes and
 * situation files, whether they come from menus, recent files or a drop. openDocument chooses the
 * loader by file suffix and refuses to act while a run is going on. Before anything replaces the
 * editor's text, settleUnsavedProgram asks what to do with unsaved changes. Each successful open
 * or save records the path through noteRecent and, for programs, sets the window caption.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

#include "app/display_commands.hpp"
#include "app/editor_services.hpp"
#include "app/part_commands.hpp"
#include "app/project_file.hpp"
#include "ui/main_window.hpp"
#include "ui/origin_window.hpp"
#include "ui/program_editor_widget.hpp"
#include "ui/qt_text.hpp"
#include "ui/stock_window.hpp"
#include "ui/view_widget.hpp"

// The documents of the window: programs, projects, parts and situations, opened from the
// menus, the recent files, the command line or a drop.

namespace tarvelo {

// Returns true when the caller may go on and replace the program: after No, after a successful
// save on Yes, or when nothing was changed.
bool MainWindow::settleUnsavedProgram() {
  if (!editor_->document()->isModified()) return true;
  const MessageAnswer answer =
      dialogs_->message(this, toQt(session_.Msg(20705)), toQt(session_.Msg(20000)),
                        MessageButtons::YesNoCancel, MessageIcon::Question);
  if (answer == MessageAnswer::Cancel) return false;
  if (answer == MessageAnswer::No) {
    // Clearing the flag means a later check in the same action does not ask a second time.
    editor_->document()->setModified(false);
    return true;
  }
  // Yes goes through the save dialog, so cancelling it or a failed write also stops the caller.
  return saveProgramAs();
}

bool MainWindow::saveProgramAs() {
  // The dialog suggests the current program path from session_.run.FichierIso.
  const QString path = askSave(23158, 23150, toQt(session_.run.FichierIso));
  if (path.isEmpty()) return false;
  // On a failed write the modified flag stays set, so the changes are still guarded.
  if (!saveProgram(session_.run, *editor_, toPath(path))) {
    messageBox(session_.Msg(20706, {toUtf8(path)}), session_.Msg(23158), MessageButtons::Ok,
               MessageIcon::Critical);
    return false;
  }
  editor_->document()->setModified(false);
  noteRecent(path);
  setProgramCaption(path);
  return true;
}

void MainWindow::openProgramFile(const QString& path) {
  if (!openProgram(session_.run, session_.tree, session_.setup.texts, *editor_, toPath(path))) {
    messageBox(session_.Msg(20707, {toUtf8(path)}), session_.Msg(23100), MessageButtons::Ok,
               MessageIcon::Critical);
    return;
  }
  noteRecent(path);
  setProgramCaption(path);
}

void MainWindow::openProjectFile(const QString& path) {
  // runGuarded wraps the project load, and an early return inside it skips the recent list and the
  // window refreshes.
  runGuarded([&] {
    if (!OpenProject(session_, toPath(path), editor_)) return;
    editor_->document()->setModified(false);
    noteRecent(path);
    // The caption changes only when the project named a program file.
    if (!session_.run.FichierIso.empty()) setProgramCaption(toQt(session_.run.FichierIso));
    if (stockWindow_) {
      stockWindow_->fillSizes();
      stockWindow_->fillOrigin();
    }
    if (originWindow_) originWindow_->refreshFromSession();
  });
  // The view is reinitialised even when the project did not open.
  view_->reinitialise();
}

void MainWindow::loadSituationFile(const QString& path, bool fromToolMenu) {
  loadSituationCommand(session_, toPath(path), fromToolMenu);
  if (stockWindow_) stockWindow_->fillSizes();
  view_->reinitialise();
}

// Dispatch by lower-cased suffix, so "PART.STL" loads as a mesh; any suffix other than prj, stl or
// dat is opened as a program.
void MainWindow::openDocument(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  // While a run is going on, nothing is opened and only a status message is shown.
  if (running_) {
    showStatus(session_.Msg(20700), 0);
    return;
  }
  if (suffix == QLatin1String("prj")) {
    if (settleUnsavedProgram()) openProjectFile(path);
  } else if (suffix == QLatin1String("stl")) {
    loadPartCommand(session_.part, session_.display, session_.channel(), toPath(path));
    view_->rebuildMesh();
    noteRecent(path);
  } else if (suffix == QLatin1String("dat")) {
    loadSituationFile(path, true);
  } else if (settleUnsavedProgram()) {
    openProgramFile(path);
  }
}

void MainWindow::setProgramCaption(const QString& path) {
  // Qt puts the "[*]" marker only while the window is marked modified.
  setWindowTitle(toQt(session_.Msg(20000)) + QLatin1Char(' ') + path + QStringLiteral("[*]"));
}

QString MainWindow::askOpen(int32_t title, int32_t filter, const QString& folder) {
  return dialogs_->openFile(this, toQt(session_.Msg(title)), toQt(session_.Msg(filter)), folder);
}

QString MainWindow::askSave(int32_t title, int32_t filter, const QString& name) {
  return dialogs_->saveFile(this, toQt(session_.Msg(title)), toQt(session_.Msg(filter)), name);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Accepts any drag that carries URLs; dropEvent then checks what arrived.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only the first URL is used, and only when it is a local file.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  openDocument(urls.first().toLocalFile());
}

}  // namespace tarvelo
