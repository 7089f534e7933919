#pragma once

#include <QOpenGLWidget>

#include "render/scene.hpp"

namespace tarvelo {

struct Session;

// The 3-D view `Pic`: the scene of the session drawn in this widget's GL context.
class ViewWidget : public QOpenGLWidget {
  Q_OBJECT
 public:
  explicit ViewWidget(Session& session, QWidget* parent = nullptr);

  // Rebuilds the coarse (ten cells per step, shown during runs) or the fine stock list, makes
  // it the one drawn, and schedules a repaint.
  void rebuildStock(bool coarse);
  // Rebuilds the part mesh's list (or drops it when the mesh is empty) and schedules a repaint.
  void rebuildMesh();
  // All GL state and lists anew from the session: background, lights, alpha, axes marker,
  // both stock lists, the mesh. After a situation or a project is loaded and after the
  // configuration changes.
  void reinitialise();

  // The drawing state the navigation and picking read and set (selection, overlays,
  // the matrices of the last paint). The GL calls need makeCurrent() first.
  Scene& scene() { return scene_; }

 protected:
  void initializeGL() override;
  void resizeGL(int width, int height) override;
  void paintGL() override;

 private:
  template <class Work>
  void inContext(Work&& work);
  int pixelWidth() const;
  int pixelHeight() const;

  Session& session_;
  Scene scene_;
  bool initialised_ = false;
};

}  // namespace tarvelo
