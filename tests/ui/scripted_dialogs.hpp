#pragma once

#include <QColor>
#include <QStringList>

#include "ui/dialogs.hpp"

namespace tarvelo {

// Dialogs answered by the test: what was asked is recorded, the answers are set beforehand.
class ScriptedDialogs : public Dialogs {
 public:
  QString openFile(QWidget*, const QString& title, const QString& filter, const QString&) override {
    asked << title;
    filters << filter;
    return openAnswer;
  }
  QString saveFile(QWidget*, const QString& title, const QString& filter, const QString&,
                   bool) override {
    asked << title;
    filters << filter;
    return saveAnswer;
  }
  SaveChoice saveFileChoosing(QWidget*, const QString& title, const QString& filter,
                              const QString&) override {
    asked << title;
    filters << filter;
    askedFilter = filter;
    return {saveAnswer, saveFilter};
  }
  QColor colour(QWidget*, const QColor&) override {
    asked << QStringLiteral("colour");
    return colourAnswer;
  }
  MessageAnswer message(QWidget*, const QString& text, const QString&, MessageButtons,
                        MessageIcon) override {
    asked << text;
    return messageAnswer;
  }

  QStringList asked;    // titles of the file dialogs, texts of the messages
  QStringList filters;  // of the file dialogs, in turn
  QString openAnswer;
  QString saveAnswer;
  int saveFilter = 0;   // the entry of the filter list chosen with saveAnswer
  QString askedFilter;  // of the last dialog that lets the user choose the file type
  QColor colourAnswer;
  MessageAnswer messageAnswer = MessageAnswer::Cancel;
};

}  // namespace tarvelo
