#pragma once

#include <QOpenGLWidget>

namespace tarvelo {

struct Session;

// The 3-D view `Pic`. For now it clears to the background colour of the situation; the
// scene drawing lands here.
class ViewWidget : public QOpenGLWidget {
  Q_OBJECT
 public:
  explicit ViewWidget(Session& session, QWidget* parent = nullptr);

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  Session& session_;
};

}  // namespace tarvelo
