/*
 * Turns Qt mouse events on a view widget into calls to the navigation rules, which share one
 * NavigationState per view. Positions and depths come through a probe; the default probe builds
 * matrices from the session's view values and the widget's size. A replacement probe can be set
 * and reset at any time. zoomWindowChanged is emitted only when a call changes whether the zoom
 * window is pressed.
 */
#include "ui/view_navigation.hpp"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include "app/session.hpp"

namespace tarvelo {

class ViewNavigation::WidgetProbe : public ViewProbe {
 public:
  WidgetProbe(const Session& session, QWidget* view) : session_(session), view_(view) {}
  ViewProjection matrices() override {
    // A missing widget counts as 1 by 1, so the projection never gets a zero size.
    return viewProjectionOf(session_.display.view, view_ ? view_->width() : 1,
                            view_ ? view_->height() : 1);
  }
  // The default probe gives a fixed depth and no picking.
  double depthAt(const CursorPoint&) override { return 0.5; }
  void repaint() override {
    if (view_) view_->update();
  }
  void pick(const CursorPoint&, NavigationState&) override {}

 private:
  const Session& session_;
  QPointer<QWidget> view_;
};

// As a child of the view, the navigation is deleted with it, and of() finds it as a direct child.
ViewNavigation::ViewNavigation(Session& session, QWidget* view)
    : QObject(view),
      session_(session),
      view_(view),
      ownProbe_(std::make_unique<WidgetProbe>(session, view)),
      probe_(ownProbe_.get()) {
  setObjectName(QStringLiteral("ViewNavigation"));
}

ViewNavigation::~ViewNavigation() = default;

ViewNavigation* ViewNavigation::install(Session& session, QWidget* view) {
  // Installing twice returns the first navigation and adds no second filter.
  if (ViewNavigation* existing = of(view)) return existing;
  auto* navigation = new ViewNavigation(session, view);
  view->installEventFilter(navigation);
  view->setMouseTracking(true);
  return navigation;
}

ViewNavigation* ViewNavigation::of(const QWidget* view) {
  return view ? view->findChild<ViewNavigation*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ViewNavigation::setProbe(ViewProbe* probe) {
  // A null probe restores the widget probe, so probe_ is never null.
  probe_ = probe ? probe : ownProbe_.get();
}

ViewProbe& ViewNavigation::probe() {
  return *probe_;
}

void ViewNavigation::armZoomWindow() {
  const bool was = state_.zoom.pressed();
  ArmZoomWindow(state_);
  notifyZoomWindow(was);
  probe_->repaint();
}

void ViewNavigation::notifyZoomWindow(bool wasPressed) {
  if (state_.zoom.pressed() != wasPressed) Q_EMIT zoomWindowChanged(state_.zoom.pressed());
}

int navigationButtons(Qt::MouseButtons buttons) {
  int n = 0;
  // The flags add up, so left and right held together give kLeftButton plus kRightButton.
  if (buttons & Qt::LeftButton) n += kLeftButton;
  if (buttons & Qt::RightButton) n += kRightButton;
  if (buttons & Qt::MiddleButton) n += kMiddleButton;
  return n;
}

int navigationModifiers(Qt::KeyboardModifiers modifiers) {
  int n = 0;
  if (modifiers & Qt::ShiftModifier) n += kShiftKey;
  if (modifiers & Qt::ControlModifier) n += kCtrlKey;
  if (modifiers & Qt::AltModifier) n += kAltKey;
  return n;
}

bool ViewNavigation::eventFilter(QObject* watched, QEvent* event) {
  // Only events of the view are handled; the events taken return true so that the widget does not
  // also act on them.
  if (watched != view_) return false;
  ViewValues& view = session_.display.view;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // A press reads the one button that changed, while a move reads every held button.
      const int button = navigationButtons(mouse->button());
      // Buttons the view does not know (back, forward...) do nothing.
      if (button == 0) return false;
      const bool was = state_.zoom.pressed();
      OnViewMouseDown(view, state_, *probe_, button, navigationModifiers(mouse->modifiers()),
                      mouse->position().x(), mouse->position().y());
      notifyZoomWindow(was);
      return true;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      OnViewMouseMove(view, state_, *probe_, session_.setup.config.zoomFactor,
                      navigationButtons(mouse->buttons()), navigationModifiers(mouse->modifiers()),
                      mouse->position().x(), mouse->position().y());
      return true;
    }
    case QEvent::MouseButtonRelease:
      // Releases and double clicks are taken whichever button caused them.
      OnViewMouseUp(state_, *probe_);
      return true;
    case QEvent::MouseButtonDblClick:
      OnViewDoubleClick(view, state_);
      probe_->repaint();
      return true;
    default:
      return false;
  }
}

}  // namespace tarvelo
