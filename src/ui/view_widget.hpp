#pragma once

#include <QOpenGLWidget>

#include "app/navigation.hpp"
#include "render/scene.hpp"

namespace tarvelo {

struct Session;

// The 3-D view `Pic`: the scene of the session drawn in this widget's GL context.
class ViewWidget : public QOpenGLWidget, public ViewProbe {
  Q_OBJECT
 public:
  explicit ViewWidget(Session& session, QWidget* parent = nullptr);

  // Rebuilds the coarse (ten cells per step, shown during runs) or the fine stock list, makes
  // it the one drawn, and schedules a repaint.
  void rebuildStock(bool coarse);
  // Rebuilds the part mesh's list (or drops it when the mesh is empty) and schedules a repaint.
  void rebuildMesh();
  // "Supprimer bloc" at the picked point; nothing without a picked stock element.
  void removePickedBlock();
  // Marks red what the program line starting at `linePosition` cut (0: nothing).
  void markLine(int32_t linePosition);
  // All GL state and lists anew from the session: background, lights, alpha, axes marker,
  // both stock lists, the mesh. After a situation or a project is loaded and after the
  // configuration changes.
  void reinitialise();

  // The drawing state the navigation and picking read and set (selection, overlays,
  // the matrices of the last paint). The GL calls need makeCurrent() first.
  Scene& scene() { return scene_; }

  // What the navigation asks of the drawn view: the matrices of the last paint, the depth
  // under the cursor, a frame drawn now, and the pick of a left click.
  ViewProjection matrices() override;
  double depthAt(const CursorPoint& cursor) override;
  void repaint() override;
  void pick(const CursorPoint& cursor, NavigationState& state) override;

 Q_SIGNALS:
  // A left click picked `element` (0: nothing) cut by the line at `linePosition`; `point` is
  // the point under the cursor, `onSomething` false when it lies on the background.
  void picked(int element, int linePosition, const Point3& point, bool onSomething);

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
