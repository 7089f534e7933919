#pragma once

#include <QDialog>

#include <array>

#include "base/point3.hpp"

class QLineEdit;

namespace tarvelo {

struct Session;

// "Def origine": the program origin's boxes X, Y, Z and ED. What is typed stays in the
// session's AxeOrigine as typed (projects store it so); X, Y and Z also set the program origin.
class OriginWindow : public QDialog {
  Q_OBJECT

 public:
  OriginWindow(Session& session, QWidget* parent = nullptr);

  // A program set its origin (motion code 55): X, Y and Z show it.
  void showOrigin(const Point3& origin);
  // The four boxes from the session's AxeOrigine (after a project load, or whenever the core
  // has written them).
  void refreshFromSession();

  // AxeOrigine 1..4 for box 0..3.
  QLineEdit* box(int index) const { return boxes_[index]; }

 private:
  Session& session_;
  std::array<QLineEdit*, 4> boxes_{};
};

}  // namespace tarvelo
