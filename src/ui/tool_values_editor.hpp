#pragma once

#include <QWidget>

#include <array>
#include <functional>

#include "app/tool_definition.hpp"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tarvelo {

struct Session;

// The values of one tool in "Définir outil": number, designation, the dimension fields, the
// type and the programmed point, OK and Cancel. Every edit goes at once into the tool table
// slot of the tool the tree names at that moment; a field is checked when it is left for
// another one, and a refusal keeps the focus there.
class ToolValuesEditor : public QWidget {
  Q_OBJECT

 public:
  // toolNumber: the tool chosen in the tree, read at each edit.
  ToolValuesEditor(Session& session, std::function<int()> toolNumber, QWidget* parent = nullptr);

  // The first display after a close: the definition and the fields from the tool.
  void open();
  // Checks the field that holds the focus, as leaving it would; false when it is refused.
  bool settleFocusedField();
  QString designation() const;

  QLineEdit* field(ToolField f) const { return fields_[static_cast<size_t>(f)]; }
  QLineEdit* toolNumberBox() const { return toolNumberBox_; }
  QLineEdit* designationBox() const { return designation_; }
  // The message under a refused field ("" when it was accepted).
  QString fieldMessage(ToolField f) const;
  QToolButton* typeButton(int k) const { return typeButtons_[static_cast<size_t>(k)]; }
  QToolButton* referenceButton(int k) const { return referenceButtons_[static_cast<size_t>(k)]; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  ToolDefinition& definition() { return definition_; }

 Q_SIGNALS:
  // The tool's dimensions, type or reference changed.
  void toolEdited();
  void confirmRequested();
  void cancelRequested();
  // "Dessin Porte-outil n" once the fields show tool n.
  void captionChanged(const QString& caption);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* makeRow(ToolField f);
  // The fields, buttons and caption from the edited tool.
  void fill();
  void showTypeFields(int16_t type);
  void showReference(bool atTip);
  void showType(int16_t type);
  // Checks a field as leaving it does; a refusal marks the field and shows its messages.
  bool checkField(ToolField f);
  void markField(ToolField f, const QString& message);

  Session& session_;
  ToolDefinition definition_;
  std::array<QLineEdit*, std::size(kToolFields)> fields_{};
  std::array<QWidget*, std::size(kToolFields)> rowWidgets_{};
  std::array<QLabel*, std::size(kToolFields)> messages_{};
  QLineEdit* toolNumberBox_ = nullptr;
  QLineEdit* designation_ = nullptr;
  std::array<QToolButton*, 5> typeButtons_{};
  std::array<QToolButton*, 2> referenceButtons_{};
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool filling_ = false;
  bool checking_ = false;
};

}  // namespace tarvelo
