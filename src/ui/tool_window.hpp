#pragma once

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/tool_definition.hpp"

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QVariantAnimation;

namespace tarvelo {

class Dialogs;
class DrawingCanvas;

struct Session;

// The type buttons Type_outil(0..4) follow the order of the tool types from kToolBall.
constexpr int typeButtonId(int16_t type) {
  return type - kToolBall;
}

// "Dessin Porte-outil n" (Def_Outil): the definition of one tool and its holder, non-modal. The
// left panel stacks four collapsible zones (the tool's fields, the drawing commands, the
// layers, the options); the drawing area at the right is where the holder profile is drawn.
// Every edit goes at once into the tool table slot of the tool the tree names at that moment;
// OK writes the tool and its holder into the situation file, Cancel only closes.
// Keys: Enter is OK, Esc is Cancel (in the drawing area Esc is the drawing's own).
class ToolWindow : public QMainWindow {
  Q_OBJECT

 public:
  // toolNumber: the tool chosen in the tree, read at each edit.
  ToolWindow(Session& session, std::function<int()> toolNumber, QWidget* parent = nullptr);
  ~ToolWindow() override;

  // "Définir outil": the first display after a close loads the fields from the tool; while
  // the window is open it is only brought forward.
  void open();
  // OK and Cancel as their buttons do them; OK reports whether the file was written.
  bool confirm();
  void cancel();
  // While a run goes on the tool's fields and buttons take no edit.
  void setEditingLocked(bool locked);

  // The tool's fields, by what they store; the tool number and the designation.
  QLineEdit* field(ToolField f) const { return fields_[static_cast<size_t>(f)]; }
  QLineEdit* toolNumberBox() const { return toolNumberBox_; }
  QLineEdit* designationBox() const { return designation_; }
  // The message under a refused field ("" when it was accepted).
  QString fieldMessage(ToolField f) const;
  // Type_outil(typeButtonId(type)); Ref_outil(0) centre, (1) tip.
  QToolButton* typeButton(int k) const { return typeButtons_[static_cast<size_t>(k)]; }
  QToolButton* referenceButton(int k) const { return referenceButtons_[static_cast<size_t>(k)]; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

  // Zones 0..3: "Définition Outil", "Dessin", "Layer", "Options". A toggle while one zone is
  // moving does nothing.
  bool zoneOpen(int zone) const { return zones_[static_cast<size_t>(zone)].open; }
  void toggleZone(int zone);
  bool zoneMoving() const;
  // The frames of the drawing zones, for their commands: "Fichier", "Elements", "Sélection",
  // "Calques", "Grille".
  QGroupBox* frame(const QString& title) const;
  // "Créer Polyligne pour définir Porte-outil" in "Elements": the selected lines become the
  // holder polyline.
  QToolButton* chainButton() const { return chain_; }
  // "Ouvrir DXF" (the import dialog) and "Enregistrer DXF" (which writes the drawing file).
  QAction* openDxfAction() const { return openDxf_; }
  QAction* saveDxfAction() const { return saveDxf_; }
  // The drafting command buttons of "Elements" by index (0, 1, 8..12), nullptr for others.
  QToolButton* commandButton(int index) const;
  // The layers of the drawing; a click on a node filters the drawing to it.
  QTreeWidget* layerTreeWidget() const { return layerTree_; }

  // The file questions of the drawing commands; tests answer them.
  void setDialogs(std::unique_ptr<Dialogs> dialogs);
  // The drawing commands once their dialog has answered. A file that does not exist changes
  // nothing (false). The import frames the drawing and rebuilds the layer tree; the drawing
  // file's load keeps the view.
  bool loadDxf(const QString& path);
  bool saveDrawing(const QString& path);
  bool loadDrawing(const QString& path);
  // The layer tree from the drawing's layer table.
  void refreshLayerTree();
  // The white area where the holder profile is drawn; its layout takes the drawing widget.
  QWidget* drawingArea() const { return drawingArea_; }
  DrawingCanvas* canvas() const { return canvas_; }
  ToolDefinition& definition() { return definition_; }

  // What the drawing side of the window answers.
  // The tool's dimensions, type or reference, or the holder's mounting length changed.
  std::function<void(const ToolRecord&, const HolderRecord&)> onToolChanged;
  // The opening: the holder of the slot goes into the drawing (as polyline 0).
  std::function<void(const HolderRecord&)> onHolderLoaded;
  // OK: polyline 0's vertices, x the radius and y the height, as drawn.
  std::function<std::vector<HolderPoint>()> holderProfile;
  // After OK stored (or kept) the holder: the profile shown green and the view centred.
  std::function<void()> onConfirmed;
  // Esc: the drawing's selection is cleared.
  std::function<void()> onEscape;
  // "De cette application".
  std::function<void()> onAbout;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The hooks below answered by the window's own drawing.
  void connectDrawing();
  // The frames of "Dessin", "Layer" and "Options" with their commands.
  QWidget* buildDrawingFrames(QWidget* parent);
  QWidget* buildLayerFrame(QWidget* parent);
  QWidget* buildOptionFrame(QWidget* parent);
  QGroupBox* frameBox(const QString& title, QWidget* parent);
  // The option fields into the commands' options and the grid.
  void readOptions();
  // After a selection command: its count in the caption, the drawing redrawn.
  void selected();
  // The file commands through their dialogs.
  void importDxf();
  void saveDrawingAs();
  void openDrawing();
  void clearDrawing();
  struct Zone {
    QWidget* header = nullptr;
    QToolButton* toggle = nullptr;
    QWidget* body = nullptr;
    bool open = true;
  };

  QWidget* buildLeftPanel();
  QWidget* buildToolZone();
  QWidget* buildZone(int index, const QString& title, QWidget* body, bool open);
  void buildMenus();
  // The fields, buttons and caption from the edited tool.
  void fill();
  void showTypeFields(int16_t type);
  void showReference(bool atTip);
  void showType(int16_t type);
  // Checks a field as leaving it does; a refusal marks the field and shows its messages.
  bool checkField(ToolField f);
  void markField(ToolField f, const QString& message);
  // The field that holds the focus, checked before OK.
  bool settleFocusedField();
  void toolChanged();

  Session& session_;
  ToolDefinition definition_;
  std::array<QLineEdit*, std::size(kToolFields)> fields_{};
  std::array<QLabel*, std::size(kToolFields)> fieldRows_{};  // the labels
  std::array<QWidget*, std::size(kToolFields)> rowWidgets_{};
  std::array<QLabel*, std::size(kToolFields)> messages_{};
  QLineEdit* toolNumberBox_ = nullptr;
  QLineEdit* designation_ = nullptr;
  std::array<QToolButton*, 5> typeButtons_{};
  std::array<QToolButton*, 2> referenceButtons_{};
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QWidget* toolFieldsArea_ = nullptr;
  QToolButton* chain_ = nullptr;
  QAction* openDxf_ = nullptr;
  QAction* saveDxf_ = nullptr;
  QWidget* drawingArea_ = nullptr;
  DrawingCanvas* canvas_ = nullptr;
  std::unique_ptr<Dialogs> dialogs_;
  QButtonGroup* commandButtons_ = nullptr;
  QTreeWidget* layerTree_ = nullptr;
  QCheckBox* chkChain_ = nullptr;
  QCheckBox* chkGrid_ = nullptr;
  QCheckBox* chkSnapEndMid_ = nullptr;
  QCheckBox* chkSnapEdit_ = nullptr;
  QCheckBox* chkSnapIntersect_ = nullptr;
  QCheckBox* chkSnapGrid_ = nullptr;
  QLineEdit* txtGridX_ = nullptr;
  QLineEdit* txtGridY_ = nullptr;
  QLineEdit* textSize_ = nullptr;
  QLineEdit* txtRot_ = nullptr;
  QLineEdit* textLayer_ = nullptr;
  QLineEdit* textLayer2_ = nullptr;
  std::array<Zone, 4> zones_{};
  QVariantAnimation* zoneAnimation_ = nullptr;
  std::vector<QGroupBox*> frames_;
  bool filling_ = false;
  bool checking_ = false;
};

}  // namespace tarvelo
