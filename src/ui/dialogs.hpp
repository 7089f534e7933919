#pragma once

#include <QColor>
#include <QString>

#include "ports/ui_port.hpp"

class QWidget;

namespace tarvelo {

// The modal questions the main window asks. The tests answer them without a user.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Filters in the situation files' notation: "Description|*.ext|Description|*.ext".
  // "" when the user cancels.
  virtual QString openFile(QWidget* parent, const QString& title, const QString& filter,
                           const QString& folder);
  // confirmOverwrite false: the caller asks its own question about an existing file.
  virtual QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                           const QString& name, bool confirmOverwrite = true);
  // The same question with several entries in `filter`: also which entry the user chose
  // (0 for the first).
  struct SaveChoice {
    QString path;
    int filter = 0;
  };
  virtual SaveChoice saveFileChoosing(QWidget* parent, const QString& title, const QString& filter,
                                      const QString& name);
  // Invalid when cancelled.
  virtual QColor colour(QWidget* parent, const QColor& initial);
  virtual MessageAnswer message(QWidget* parent, const QString& text, const QString& title,
                                MessageButtons buttons, MessageIcon icon);
};

// "ISO (*.nc)|*.nc|Tous (*.*)|*.*" → "ISO (*.nc);;Tous (*.*)": a description without its
// patterns gets them appended, as the Qt dialogs show them.
QString qtFileFilter(const QString& filter);

}  // namespace tarvelo
