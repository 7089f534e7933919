#pragma once

#include <QDialog>

#include <array>

class QLineEdit;
class QToolButton;

namespace tarvelo {

struct Session;

// "Définition du brut": the stock's size and the origin of its lower corner. A size typed
// changes the stock set-up and the tree's size nodes; the grid follows at the next
// re-initialisation, which the update button starts. An origin typed moves the stock at once.
class StockWindow : public QDialog {
  Q_OBJECT

 public:
  StockWindow(Session& session, QWidget* parent = nullptr);

  // The size boxes from the stock set-up (after a situation or project load, the toolbar "Brut",
  // a program directive).
  void fillSizes();
  // The origin boxes from StockOrigin (after a crop, a stock made from the part, a directive).
  void fillOrigin();

  // TextLG_X, TextLG_Y, TextLG_Z for axis 0, 1, 2.
  QLineEdit* sizeBox(int axis) const { return sizes_[axis]; }
  // AxeOrigine 1, 2, 3 for axis 0, 1, 2.
  QLineEdit* originBox(int axis) const { return origins_[axis]; }
  QToolButton* updateButton() const { return update_; }

 private:
  Session& session_;
  std::array<QLineEdit*, 3> sizes_{};
  std::array<QLineEdit*, 3> origins_{};
  QLineEdit* margin_ = nullptr;  // of the stock made from the program's extent
  QToolButton* update_ = nullptr;
};

}  // namespace tarvelo
