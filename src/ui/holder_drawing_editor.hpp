#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace tarvelo {

class Dialogs;
class DrawingCanvas;

struct Session;

// The drawing side of "Définir outil", where the holder profile is drawn: the white drawing
// area, and the bodies of the zones "Dessin" (file, element and selection commands), "Layer"
// (the drawing's layers) and "Options" (grid and snaps) that the window stacks at its left.
class HolderDrawingEditor : public QObject {
  Q_OBJECT

 public:
  HolderDrawingEditor(Session& session, QWidget* window);
  ~HolderDrawingEditor() override;

  // The zone bodies, each built once under `parent`.
  QWidget* buildDrawingFrames(QWidget* parent);
  QWidget* buildLayerFrame(QWidget* parent);
  QWidget* buildOptionFrame(QWidget* parent);

  // The white area where the holder profile is drawn; its layout takes the drawing widget.
  QWidget* area() const { return area_; }
  DrawingCanvas* canvas() const { return canvas_; }
  // The frames of the drawing zones by their titles: "Fichier", "Elements", "Sélection",
  // "Calques", "Grille".
  QGroupBox* frame(const QString& title) const;
  QToolButton* chainButton() const { return chain_; }
  // The drafting command buttons of "Elements" by index (0, 1, 8..12), nullptr for others.
  QToolButton* commandButton(int index) const;
  QTreeWidget* layerTreeWidget() const { return layerTree_; }

  void setDialogs(std::unique_ptr<Dialogs> dialogs);
  // The file commands through their dialogs.
  void importDxf();
  void saveDrawingAs();
  // The drawing commands once their dialog has answered. A file that does not exist changes
  // nothing (false). The import frames the drawing and rebuilds the layer tree; the drawing
  // file's load keeps the view.
  bool loadDxf(const QString& path);
  bool saveDrawing(const QString& path);
  bool loadDrawing(const QString& path);
  // The layer tree from the drawing's layer table.
  void refreshLayerTree();
  // The option fields into the commands' options and the grid.
  void readOptions();

 Q_SIGNALS:
  // What the window shows in its caption and its status bar.
  void captionChanged(const QString& caption);
  void statusMessage(const QString& text);

 private:
  QString text(int32_t id) const;
  // The frames of "Dessin": file commands, drawing elements and edits, selections.
  QGroupBox* buildFileFrame(QWidget* body);
  QGroupBox* buildElementsFrame(QWidget* body);
  QGroupBox* buildSelectionFrame(QWidget* body);
  // A frame titled by text `title`; its object name is the title's French wording.
  QGroupBox* frameBox(int32_t title, QWidget* parent);
  // After a selection command: its count in the caption, the drawing redrawn.
  void selected();
  void openDrawing();
  void clearDrawing();

  Session& session_;
  QWidget* window_;
  QWidget* area_ = nullptr;
  DrawingCanvas* canvas_ = nullptr;
  std::unique_ptr<Dialogs> dialogs_;
  QToolButton* chain_ = nullptr;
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
  std::vector<QGroupBox*> frames_;
};

}  // namespace tarvelo
