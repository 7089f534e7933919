#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

#include "app/navigation.hpp"

class QWidget;

namespace tarvelo {

struct Session;

// The mouse on the 3-D view: an event filter on the view widget that hands its presses,
// moves, releases and double clicks to the navigation rules and keeps their state. The view
// gets mouse tracking so that the zoom box follows the cursor between its two clicks.
class ViewNavigation : public QObject {
  Q_OBJECT
 public:
  // The view's navigation, made and installed on first call (a child of the view).
  static ViewNavigation* install(Session& session, QWidget* view);
  // The navigation installed on the view, if any.
  static ViewNavigation* of(const QWidget* view);
  ~ViewNavigation() override;

  NavigationState& state() { return state_; }
  const NavigationState& state() const { return state_; }
  // The view's own probe (captured matrices, depth readback, pick); null restores the probe
  // computed from the view values and the widget's size. Not owned.
  void setProbe(ViewProbe* probe);
  ViewProbe& probe();

  // The toolbar's ZoomFenetre.
  void armZoomWindow();

 Q_SIGNALS:
  // The ZoomFenetre button goes down (armed or drawing) or up (finished).
  void zoomWindowChanged(bool pressed);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ViewNavigation(Session& session, QWidget* view);
  void notifyZoomWindow(bool wasPressed);

  Session& session_;
  QPointer<QWidget> view_;
  NavigationState state_;
  // Matrices from the view values and the widget's size; asks the widget for a frame.
  class WidgetProbe;
  std::unique_ptr<WidgetProbe> ownProbe_;
  ViewProbe* probe_ = nullptr;
};

// A Qt mouse button or buttons, and modifier keys, as the navigation rules number them.
int navigationButtons(Qt::MouseButtons buttons);
int navigationModifiers(Qt::KeyboardModifiers modifiers);

}  // namespace tarvelo
