/*
 * Gives the application's Dialogs a default body on the Qt standard dialogs. qtFileFilter turns a
 * "Description|patterns" filter string into Qt's ";;" form, and the file methods pass it on.
 * saveFileChoosing maps the filter the user picked back to its index. message turns the
 * application's button and icon enums into a QMessageBox and maps the pressed button back to a
 * MessageAnswer.
 */
#include "ui/dialogs.hpp"

#include <algorithm>

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace tarvelo {

QString qtFileFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList entries;
  // Entries are read in description/pattern pairs; a trailing description with no pattern is
  // dropped. An empty string yields no entries and returns "".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString description = parts[i].trimmed();
    // Example: "ISO|*.nc;*.iso" gives the patterns "*.nc *.iso" and the entry "ISO (*.nc *.iso)".
    const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
    // A description that already has a parenthesis is kept as it is, so its patterns are not shown
    // twice.
    entries << (description.contains(QLatin1Char('(')) ? description
                                                       : description + " (" + patterns + ")");
  }
  return entries.join(QStringLiteral(";;"));
}

QString Dialogs::openFile(QWidget* parent, const QString& title, const QString& filter,
                          const QString& folder) {
  return QFileDialog::getOpenFileName(parent, title, folder, qtFileFilter(filter));
}

QString Dialogs::saveFile(QWidget* parent, const QString& title, const QString& filter,
                          const QString& name, bool confirmOverwrite) {
  // Passing DontConfirmOverwrite stops Qt's own overwrite prompt.
  return QFileDialog::getSaveFileName(
      parent, title, name, qtFileFilter(filter), nullptr,
      confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
}

Dialogs::SaveChoice Dialogs::saveFileChoosing(QWidget* parent, const QString& title,
                                              const QString& filter, const QString& name) {
  const QString entries = qtFileFilter(filter);
  QString selected;
  SaveChoice choice;
  choice.path = QFileDialog::getSaveFileName(parent, title, name, entries, &selected);
  // The selected text is looked up among the same converted entries. When it is not found, as when
  // the user cancels and nothing is selected, indexOf gives -1, which becomes 0.
  choice.filter =
      std::max<int>(0, static_cast<int>(entries.split(QStringLiteral(";;")).indexOf(selected)));
  return choice;
}

QColor Dialogs::colour(QWidget* parent, const QColor& initial) {
  return QColorDialog::getColor(initial, parent);
}

MessageAnswer Dialogs::message(QWidget* parent, const QString& text, const QString& title,
                               MessageButtons buttons, MessageIcon icon) {
  QMessageBox box(parent);
  box.setText(text);
  box.setWindowTitle(title);
  switch (icon) {
    case MessageIcon::None:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case MessageIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case MessageIcon::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case MessageIcon::Critical:
      box.setIcon(QMessageBox::Critical);
      break;
    case MessageIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
  }
  switch (buttons) {
    case MessageButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MessageButtons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MessageButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case MessageButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // exec blocks until the box closes.
  switch (box.exec()) {
    case QMessageBox::Ok:
      return MessageAnswer::Ok;
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    // Cancel and any result not listed above map to Cancel.
    default:
      return MessageAnswer::Cancel;
  }
}

}  // namespace tarvelo
