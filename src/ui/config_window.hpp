#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarvelo {

struct Session;

// "Configuration logiciel": the display settings held in memory (colours, zoom factor, lights,
// transparency), the folder of ISO files and the language. Every change applies at once;
// "Sauver" writes the situation file and closing the window writes the user's preferences.
//
// Controls are named as in their forms for tests: Picture_Piece, Picture_Parcours,
// Picture_FondEcran and their "..." buttons Command_Couleur_Piece,
// Command_Couleur_Picture_Parcours, Command_Couleur_fond_ecran; Text_Chemin_Fichier with
// Command_Chemin; Text_Facteur_Zoom; ComboLangue; CommandLampe; Lampe2; sldAlpha.
class ConfigWindow : public QDialog {
  Q_OBJECT

 public:
  ConfigWindow(Session& session, QWidget* parent = nullptr);

  // Fills and shows the page of a tree key: "OPTIONS" (general), "COULEUR" (lights), "TRI"
  // (no page). Other keys change nothing.
  void showPage(const QString& key);
  // The key of the page shown ("" before the first).
  QString currentPage() const { return page_; }

  // What rebuilds the view once the lights, the transparency or a colour changed: by default
  // the stock display is rebuilt fine and the view repainted through the session's UiPort.
  void setReinitView(std::function<void()> reinitView) { reinitView_ = std::move(reinitView); }
  // The folder and colour dialogs, replaceable (tests). A folder "" or a colour that is not
  // valid means the operator cancelled.
  void setFolderChooser(std::function<QString(QWidget*)> chooser) {
    chooseFolder_ = std::move(chooser);
  }
  void setColourChooser(std::function<QColor(const QColor&, QWidget*)> chooser) {
    chooseColour_ = std::move(chooser);
  }

  // Light 0 or 1; column 0 position, 1 ambient, 2 diffuse, 3 specular; component 0..2.
  QLineEdit* lightBox(int light, int column, int component) const {
    return lightBoxes_[light][column][component];
  }
  QTreeWidget* pageTree() const { return tree_; }
  QAction* saveAction() const { return save_; }
  QAction* quitAction() const { return quit_; }

  // Closing by any way (close box, Esc, "Quitter") writes the user's preferences.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum Colour { PartColour, PathColour, BackgroundColour };

  QWidget* buildGeneralPage();
  QWidget* buildColourPage();
  void load();
  void rebuildTree();
  void fillGeneral();
  void fillLights();
  void chooseFolder();
  void chooseColour(Colour which);
  QColor colour(Colour which) const;
  void setColour(Colour which, const QColor& colour);
  void applyLamp();
  void alphaMoved(int value);
  void alphaSettled();
  void reinitView();

  Session& session_;
  QString page_;
  QTreeWidget* tree_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  std::array<QLabel*, 3> swatches_{};
  QLineEdit* folder_ = nullptr;
  QLineEdit* zoom_ = nullptr;
  QLineEdit* tolerance_ = nullptr;
  QLineEdit* maxNodes_ = nullptr;
  double shownTolerance_ = 0;
  double shownMaxNodes_ = 0;
  QComboBox* language_ = nullptr;
  QCheckBox* secondLight_ = nullptr;
  QSlider* alpha_ = nullptr;
  bool alphaPending_ = false;  // the transparency moved since the view was last rebuilt
  std::array<std::array<std::array<QLineEdit*, 3>, 4>, 2> lightBoxes_{};
  QAction* save_ = nullptr;
  QAction* quit_ = nullptr;
  std::function<void()> reinitView_;
  std::function<QString(QWidget*)> chooseFolder_;
  std::function<QColor(const QColor&, QWidget*)> chooseColour_;
};

}  // namespace tarvelo
