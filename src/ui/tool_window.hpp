#pragma once

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/tool_definition.hpp"
#include "tools/tool_profile.hpp"

class QAction;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QVariantAnimation;

namespace tarvelo {

class Dialogs;
class DrawingCanvas;
class HolderDrawingEditor;
class ToolValuesEditor;

struct Session;

// "Dessin Porte-outil n" (Def_Outil): the definition of one tool and its holder, non-modal. It
// puts together two editors: the tool's values (ToolValuesEditor) and the holder's drawing
// (HolderDrawingEditor). The left panel stacks four collapsible zones (the tool's values, the
// drawing commands, the layers, the options); the drawing area at the right is where the
// holder profile is drawn. OK writes the tool and its holder into the situation file, Cancel
// only closes.
// Keys: Enter is OK, Esc is Cancel (in the drawing area Esc is the drawing's own).
// The type buttons Type_outil(0..4) follow the order of the tool types from kToolBall.
constexpr int typeButtonId(int16_t type) {
  return type - kToolBall;
}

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
  QLineEdit* field(ToolField f) const;
  QLineEdit* toolNumberBox() const;
  QLineEdit* designationBox() const;
  // The message under a refused field ("" when it was accepted).
  QString fieldMessage(ToolField f) const;
  // Type_outil(typeButtonId(type)); Ref_outil(0) centre, (1) tip.
  QToolButton* typeButton(int k) const;
  QToolButton* referenceButton(int k) const;
  QPushButton* okButton() const;
  QPushButton* cancelButton() const;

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
  QToolButton* chainButton() const;
  // "Ouvrir DXF" (the import dialog) and "Enregistrer DXF" (which writes the drawing file).
  QAction* openDxfAction() const { return openDxf_; }
  QAction* saveDxfAction() const { return saveDxf_; }
  // The drafting command buttons of "Elements" by index (0, 1, 8..12), nullptr for others.
  QToolButton* commandButton(int index) const;
  // The layers of the drawing; a click on a node filters the drawing to it.
  QTreeWidget* layerTreeWidget() const;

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
  QWidget* drawingArea() const;
  DrawingCanvas* canvas() const;
  ToolDefinition& definition();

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

 private:
  struct Zone {
    QWidget* header = nullptr;
    QToolButton* toggle = nullptr;
    QWidget* body = nullptr;
    bool open = true;
  };

  // The hooks above answered by the window's own drawing.
  void connectDrawing();
  QWidget* buildLeftPanel();
  QWidget* buildZone(int index, const QString& title, QWidget* body, bool open);
  void buildMenus();
  void toolChanged();
  QString text(int32_t id) const;

  Session& session_;
  ToolValuesEditor* values_ = nullptr;
  HolderDrawingEditor* drawing_ = nullptr;
  QAction* openDxf_ = nullptr;
  QAction* saveDxf_ = nullptr;
  std::array<Zone, 4> zones_{};
  QVariantAnimation* zoneAnimation_ = nullptr;
};

}  // namespace tarvelo
