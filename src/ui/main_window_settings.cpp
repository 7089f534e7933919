// Recent files and the window's geometry live in the per-user settings beside the
// preferences.

#include <QFileInfo>
#include <QMenu>
#include <QSplitter>

#include "config/user_settings.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_text.hpp"

namespace tarvelo {

namespace {

// The number of recent-file slots, stored as RecentFile1..RecentFile8.
constexpr int kRecentCount = 8;

}  // namespace

void MainWindow::noteRecent(const QString& path) {
  // Making the path absolute means the same file reached by different relative paths takes one
  // slot.
  const QString absolute = QFileInfo(path).absoluteFilePath();
  recent_.removeAll(absolute);
  // Moves the path to the front; for example, reopening the third entry makes it first and shifts
  // the first two down by one.
  recent_.prepend(absolute);
  while (recent_.size() > kRecentCount)
    recent_.removeLast();
  std::vector<std::pair<std::string, std::string>> values;
  // All eight slots are written, with unused ones empty, so entries that fell off the list are
  // also cleared from the settings.
  for (int i = 0; i < kRecentCount; ++i) {
    values.emplace_back("RecentFile" + std::to_string(i + 1),
                        i < recent_.size() ? toUtf8(recent_[i]) : std::string());
  }
  SaveUserSettingTexts(settingsFile(), values);
  refreshRecentMenu();
}

// Rebuilds the submenu from recent_; it does nothing until buildMenus has created recentMenu_.
void MainWindow::refreshRecentMenu() {
  if (!recentMenu_) return;
  recentMenu_->clear();
  for (const QString& path : recent_) {
    QAction* action = recentMenu_->addAction(QFileInfo(path).fileName());
    action->setToolTip(path);
    action->setStatusTip(path);
    connect(action, &QAction::triggered, this, [this, path] {
      // Reports the "RecentFile" command, whose handler does nothing, before opening the file
      // directly.
      Q_EMIT commandRun(QStringLiteral("RecentFile"));
      openDocument(path);
    });
  }
  // An empty list leaves the submenu disabled rather than empty and clickable.
  recentMenu_->setEnabled(!recent_.isEmpty());
}

void MainWindow::restoreWindowSettings() {
  recent_.clear();
  for (int i = 1; i <= kRecentCount; ++i) {
    const std::string path = GetUserSetting(settingsFile(), "RecentFile" + std::to_string(i));
    // Empty slots are skipped, so gaps in the stored list close up.
    if (!path.empty()) recent_ << toQt(path);
  }
  refreshRecentMenu();
  const auto restore = [this](const char* name) {
    // Geometry and splitter states are stored as base64 text, and decoding a missing setting gives
    // an empty array.
    return QByteArray::fromBase64(QByteArray::fromStdString(GetUserSetting(settingsFile(), name)));
  };
  // An empty value keeps the default geometry or splitter sizes instead of restoring nothing over
  // them.
  if (const QByteArray g = restore("FenetrePrincipale"); !g.isEmpty()) restoreGeometry(g);
  if (const QByteArray s = restore("SeparateurVertical"); !s.isEmpty()) columns_->restoreState(s);
  if (const QByteArray s = restore("SeparateurHorizontal"); !s.isEmpty()) left_->restoreState(s);
}

void MainWindow::saveWindowSettings() {
  // Encodes the raw Qt state as base64 so it can be stored as text with the other settings.
  const auto text = [](const QByteArray& value) { return value.toBase64().toStdString(); };
  const std::pair<std::string, std::string> values[] = {
      {"FenetrePrincipale", text(saveGeometry())},
      {"SeparateurVertical", text(columns_->saveState())},
      {"SeparateurHorizontal", text(left_->saveState())},
  };
  SaveUserSettingTexts(settingsFile(), values);
}

}  // namespace tarvelo
